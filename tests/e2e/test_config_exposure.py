"""A configuration file that the group or others may access holds secrets that may already have
leaked: the run stops before any connection to the gateway, whatever the login it names."""

import pytest

from e2e_support import LOGINS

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
