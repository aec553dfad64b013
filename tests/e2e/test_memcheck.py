# SPDX-License-Identifier: Apache-2.0
"""Whole successful runs under valgrind's memcheck, for every login the tool has: no invalid
read or write, no use of uninitialised memory, no leak."""

import shutil

import pytest

from e2e_support import LOGINS, tool_is_sanitized

VALGRIND = shutil.which("valgrind")

pytestmark = [
    pytest.mark.skipif(VALGRIND is None, reason="valgrind is not installed"),
    pytest.mark.skipif(
        tool_is_sanitized(), reason="memcheck cannot run a sanitizer build, which checks these runs itself"
    ),
]

MEMCHECK = (
    "--tool=memcheck",
    "--error-exitcode=99",
    "--leak-check=full",
    "--show-leak-kinds=definite,indirect,possible",
    "--errors-for-leak-kinds=definite,indirect,possible",
    "--quiet",
)


@pytest.mark.parametrize("login", sorted(LOGINS))
def test_successful_run_is_clean_under_memcheck(sim, kdc, certs, tmp_path, run_tool, login):
    config, env = LOGINS[login](tmp_path, sim, kdc, 0o600)
    run = run_tool(
        *("--config", config, "--cacert", certs.ca, "--id", "1", "--action", "add", "--email", "new@spam.example"),
        env=env,
        wrapper=(VALGRIND, *MEMCHECK),
        timeout=600,
    )
    assert run.returncode == 0, run.stderr.decode(errors="replace")
    assert run.stderr == b""
    assert len(sim.saved) == 1
