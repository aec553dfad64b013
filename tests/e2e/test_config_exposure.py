# SPDX-License-Identifier: Apache-2.0
"""A configuration file that the group or others may access holds secrets that may already have
leaked: the run stops before any connection to the gateway, whatever the login it names."""

import collections
import itertools
import os
import threading

import pytest

from e2e_support import LOGINS, tool_is_sanitized

ADD = ("--id", "1", "--action", "add", "--email", "new@spam.example")


@pytest.mark.parametrize("login", sorted(LOGINS))
@pytest.mark.parametrize("mode", [0o640, 0o620, 0o610, 0o604, 0o602, 0o601, 0o644, 0o666, 0o777], ids=oct)
def test_exposed_configuration_is_refused_before_any_connection(sim, kdc, tmp_path, run_tool, login, mode):
    config, env = LOGINS[login](tmp_path, sim, kdc, mode)
    run = run_tool("--config", config, "--insecure", *ADD, env=env)
    assert run == (
        1,
        b"",
        "конфиг: небезопасные права на файле {0} (0{1:o}). Ожидается 600 (chmod 600 {0})\n".format(config, mode).encode(),
    )
    assert sim.wait_idle()
    assert (sim.connections, sim.requests) == (0, [])


@pytest.mark.parametrize("login", sorted(LOGINS))
@pytest.mark.parametrize("mode", [0o600, 0o400, 0o700], ids=oct)
def test_owner_only_configuration_is_used(sim, kdc, tmp_path, run_tool, certs, login, mode):
    config, env = LOGINS[login](tmp_path, sim, kdc, mode)
    run = run_tool("--config", config, "--cacert", certs.ca, *ADD, env=env)
    assert run.returncode == 0, run
    assert len(sim.saved) == 1


# A race of file names, not of memory: three hundred runs under the sanitizers add time, not cover.
@pytest.mark.skipif(tool_is_sanitized(), reason="the race is the normal build's to show")
def test_link_swapped_during_runs_never_lets_the_open_file_be_read(tmp_path, run_tool):
    """A link flipped between an owner-only file and a 0644 one while the tool runs: each run
    reads the file whose permissions it checked, so the 0644 file is refused, never read. The
    two files fail with different messages, which tell which one a run read."""
    private = tmp_path / "private.ini"
    private.write_text("[tarn]\nhost = gw.example\n")
    private.chmod(0o600)
    exposed = tmp_path / "exposed.ini"
    exposed.write_text("[elsewhere]\n")
    exposed.chmod(0o644)
    link = tmp_path / "tarn.ini"
    link.symlink_to(private)

    read_private = "конфиг: в секции [tarn] должны быть заданы host и auth_type\n".encode()
    refused = "конфиг: небезопасные права на файле {0} (0644). Ожидается 600 (chmod 600 {0})\n".format(link).encode()
    stop = threading.Event()

    def flip():
        for target in itertools.cycle([exposed, private]):
            if stop.is_set():
                return
            staged = tmp_path / "staged.ini"
            staged.symlink_to(target)
            os.replace(staged, link)

    flipper = threading.Thread(target=flip)
    flipper.start()
    try:
        runs = [run_tool("--config", link, *ADD) for _ in range(300)]
    finally:
        stop.set()
        flipper.join()
    outcomes = collections.Counter(run.stderr for run in runs)
    shown = {stderr.decode(errors="replace"): count for stderr, count in outcomes.items()}
    assert set(outcomes) <= {read_private, refused}, shown
    assert {run.returncode for run in runs} == {1}
    # Both files were met, so the race was really run.
    assert outcomes[read_private] and outcomes[refused], shown
