# SPDX-License-Identifier: Apache-2.0
"""Helpers of the tests of the Ansible collection tarn.gateway: the repository's ansible/ seen as an
installed collection, and ansible-core's commands run with a private home and settings."""

import json
import os
import subprocess
from pathlib import Path
from typing import NamedTuple

from e2e_support import ROOT, RUNS, Run

COLLECTION = ROOT / "ansible"
MODULES = ("sender_list", "rule_info")
CALLBACKS = Path(__file__).resolve().parent / "ansible_callbacks"


def collections_folder(folder):
    """A collections folder in which tarn.gateway is the repository's ansible/ itself, so that the
    tests run the modules as they are in the work tree."""
    namespace = folder / "ansible_collections" / "tarn"
    namespace.mkdir(parents=True)
    (namespace / "gateway").symlink_to(COLLECTION)
    return folder


def ansible_env(home, collections, path_first=None):
    """The environment of an ansible-core command: `home` as its home (its temporary files and an
    empty ansible.cfg, so no setting of the machine's applies), `collections` as the only
    collections folder, and `path_first` ahead on PATH, where the modules look for tarn-rule."""
    config = home / "ansible.cfg"
    if not config.exists():
        config.write_text("[defaults]\n")
    env = {
        **os.environ,
        "HOME": str(home),
        "ANSIBLE_CONFIG": str(config),
        "ANSIBLE_COLLECTIONS_PATH": str(collections),
        "ANSIBLE_COLLECTIONS_SCAN_SYS_PATH": "False",
        "ANSIBLE_LOCAL_TEMP": str(home / "tmp"),
        "ANSIBLE_NOCOLOR": "1",
    }
    if path_first is not None:
        env["PATH"] = "%s:%s" % (path_first, os.environ.get("PATH", "/usr/bin:/bin"))
    return env


def run_ansible(*command, env, cwd=None, timeout=120):
    """Runs an ansible-core command; the run joins the test's runs, whose outputs the conftest
    checks for the configured secrets."""
    done = subprocess.run([str(word) for word in command], env=env, cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=timeout)
    RUNS.append(Run(done.returncode, done.stdout, done.stderr))
    return done


class Played(NamedTuple):
    """An ansible-playbook run: its exit status and outputs, and each task's result per host."""

    returncode: int
    stdout: str
    stderr: str
    results: dict  # task name -> host -> the module's result, with "status" ok or failed

    def of(self, task):
        return self.results[task]


def run_playbook(playbook, *args, env, cwd):
    """Runs ansible-playbook with the recording callback; the recorded results join the run's
    standard output for the conftest's check of secrets."""
    record = Path(cwd) / "results.jsonl"
    record.unlink(missing_ok=True)
    env = {**env, "ANSIBLE_CALLBACK_PLUGINS": str(CALLBACKS), "ANSIBLE_CALLBACKS_ENABLED": "tarn_record",
           "TARN_RECORD": str(record)}
    done = run_ansible("ansible-playbook", playbook, *args, env=env, cwd=cwd)
    lines = record.read_bytes() if record.exists() else b""
    RUNS[-1] = Run(done.returncode, done.stdout + lines, done.stderr)
    results = {}
    for line in lines.decode().splitlines():
        entry = json.loads(line)
        results.setdefault(entry["task"], {})[entry["host"]] = {**entry["result"], "status": entry["status"]}
    return Played(done.returncode, done.stdout.decode(), done.stderr.decode(), results)
