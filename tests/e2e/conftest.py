# SPDX-License-Identifier: Apache-2.0
import pytest

import e2e_support
import os
import shutil
import tempfile

from e2e_support import PASSWORD, USER, check_run, local_login, make_config as write_config, run_rule_tool, run_tool as run_binary
from gatewaysim import GatewaySim, make_certs
from kdc import Kdc
from negotiate_server import NegotiateGate
from syslog_socket import Syslog, namespace_usable


# What the tests of a file share that only one of them may use at a time, when pytest-xdist runs
# them on several workers (the Makefile runs them with --dist loadgroup): the packaging tests run
# make in the tool's build folder, whose build step two runs at once would race on, and the
# package is built once a process, so one worker runs them all; the CrowdSec tests share one
# Local API per module, which one worker starts once rather than each worker its own.
ONE_WORKER_FILES = {"test_packaging.py": "build-folder", "test_crowdsec.py": "crowdsec"}


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "alone: the outcome rests on the machine's timing; run with no other test beside it")


@pytest.hookimpl(tryfirst=True)
def pytest_collection_modifyitems(items):
    for item in items:
        group = ONE_WORKER_FILES.get(item.path.name)
        if group is not None:
            item.add_marker(pytest.mark.xdist_group(group))


@pytest.fixture(autouse=True)
def every_run_is_clean():
    """Whatever a test expects of its runs: none ends by a signal or with a sanitizer report,
    and no configured secret shows on standard output or standard error."""
    e2e_support.RUNS.clear()
    e2e_support.SECRETS.clear()
    yield
    for run in e2e_support.RUNS:
        assert run.returncode >= 0, "ended by signal %d: %r" % (-run.returncode, run)
        for report in e2e_support.SANITIZER_REPORTS:
            assert report not in run.stderr, run.stderr.decode(errors="replace")
        for secret in e2e_support.SECRETS:
            for form in e2e_support.secret_forms(secret):
                assert form not in run.stdout, "secret on standard output: %r" % (run,)
                assert form not in run.stderr, "secret on standard error: %r" % (run,)


@pytest.fixture(scope="session")
def certs(tmp_path_factory):
    return make_certs(tmp_path_factory.mktemp("certs"))


@pytest.fixture
def sim(certs):
    with GatewaySim(certs, users={USER: PASSWORD}) as gateway:
        yield gateway


@pytest.fixture
def make_config():
    return write_config


@pytest.fixture
def run_tool():
    return run_binary


@pytest.fixture
def local_config(tmp_path, sim):
    """A 0600 configuration for a local login to `sim` as the test account."""
    return local_login(tmp_path, sim)


@pytest.fixture
def tarn(sim, certs, local_config):
    """Runs the tool against `sim` with the test account, trusting the test CA unless `trust`
    gives other TLS options, under `wrapper` (a command such as prlimit) when given; waits until
    the simulator has seen the connection end."""

    def run(*args, config=None, trust=None, env=None, wrapper=()):
        trust = ["--cacert", certs.ca] if trust is None else trust
        result = run_binary("--config", config or local_config, *trust, *args, env=env, wrapper=wrapper)
        assert sim.wait_idle()
        check_run(result)
        return result

    return run


@pytest.fixture(scope="session")
def kdc(tmp_path_factory):
    """A throw-away Kerberos realm with its KDC running for the whole session."""
    with Kdc(tmp_path_factory.mktemp("realm")) as realm:
        yield realm


@pytest.fixture
def negotiate(sim, kdc):
    """`sim` asking for Negotiate tokens on get-session-info, accepted with the realm's
    HTTP/localhost key."""
    return NegotiateGate(sim, kdc.service_keytab)


@pytest.fixture
def rule_tool(sim, certs, local_config, tmp_path):
    """Runs `tarn-rule SUBCOMMAND --config C --cacert CA ARGS` against `sim` with the test's own
    runtime folder, so its lock files stay there; waits until the simulator has seen the
    connections end."""
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)

    def run(subcommand, *args, config=None, input=None, trust=None):
        trust = ["--cacert", certs.ca] if trust is None else trust
        result = run_rule_tool(subcommand, "--config", config or local_config, *trust, *args,
                               env={**os.environ, "XDG_RUNTIME_DIR": str(runtime)}, input=input)
        assert sim.wait_idle()
        return result

    return run


@pytest.fixture
def syslog():
    if not namespace_usable():
        if os.environ.get("CI"):
            pytest.fail("unshare --mount is not permitted, and CI needs the syslog tests")
        pytest.skip("unshare --mount is not permitted here")
    top = tempfile.mkdtemp(prefix="tarn-syslog-")
    log = Syslog(top)
    yield log
    log.close()
    shutil.rmtree(top)
