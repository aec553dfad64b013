"""Shared helpers of the end-to-end tests: the account, configuration files, running the tool."""

import os
import subprocess
import sys
from pathlib import Path
from typing import NamedTuple

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "gateway-sim"))

USER = "admin"
# Characters that the tool's JSON writer escapes, and Cyrillic that it must keep as UTF-8.
PASSWORD = "Пароль<s3cr&t>"


class Run(NamedTuple):
    returncode: int
    stdout: bytes
    stderr: bytes


def tool_binary():
    return os.environ.get("TARN_BINARY") or str(ROOT / "build" / "tarn-block")


def make_config(tmp_path, sections, mode=0o600, name="tarn.ini"):
    """Writes `sections` (name -> {key: value}) as an INI file of the given mode; returns its path."""
    lines = []
    for section, pairs in sections.items():
        lines.append("[%s]" % section)
        lines += ["%s = %s" % (key, value) for key, value in pairs.items()]
    path = Path(tmp_path) / name
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    path.chmod(mode)
    return path


def run_tool(*args, env=None, timeout=60):
    """Runs the tool with `args`; returns (returncode, stdout bytes, stderr bytes)."""
    done = subprocess.run(
        [tool_binary(), *map(str, args)],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        env=env,
        timeout=timeout,
    )
    return Run(done.returncode, done.stdout, done.stderr)
