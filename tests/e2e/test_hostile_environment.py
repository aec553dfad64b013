# SPDX-License-Identifier: Apache-2.0
"""An environment that works against the run: a TLS key log asked for through SSLKEYLOGFILE,
and too little memory. No secret reaches a file, and running out of memory ends the run with a
message and status 1, never with an abort."""

import os

import pytest

from e2e_support import tool_is_sanitized

ADD = ("--id", "1", "--action", "add", "--email", "new@spam.example")


def test_key_log_file_is_never_written(sim, tarn, tmp_path):
    keys = tmp_path / "keys.log"
    run = tarn(*ADD, env={**os.environ, "SSLKEYLOGFILE": str(keys)})
    assert run == (0, run.stdout, b"")
    assert len(sim.saved) == 1
    assert not keys.exists()


@pytest.fixture
def large_rule(sim):
    """A rule of a million addresses, 26 MB: its answer, tree and saved body need far more than
    the address space the runs below get, and far less than the tool's bounds."""
    addresses = ["user%07d@bulk.example" % n for n in range(1_000_000)]
    sim.rules[1] = {"belongingCriteria": {"sender": [{"d": "bulk", "m": addresses}]}}
    sim.max_request_body = 64 << 20


# With this rule the lowest limits run out while the answer arrives, in the transport's write
# callback inside libcurl, and the higher ones while the tree is built; a run needs about
# 16 MiB just to load its libraries and about 80 MiB to succeed.
@pytest.mark.skipif(tool_is_sanitized(), reason="a sanitizer build reserves terabytes of address space")
@pytest.mark.parametrize("mebibytes", [32, 48, 64])
def test_running_out_of_memory_ends_with_a_message(sim, tarn, large_rule, mebibytes):
    run = tarn(*ADD, wrapper=("prlimit", "--as=%d" % (mebibytes << 20), "--"))
    assert run == (1, b"", "не хватило памяти\n".encode())
    assert sim.saved == []


# The tree of a rule costs a small multiple of its text: twice the address space the run needs
# today is enough, and a tree that grew back to the old per-value costs would not fit.
@pytest.mark.skipif(tool_is_sanitized(), reason="a sanitizer build reserves terabytes of address space")
def test_a_large_rule_is_edited_within_little_memory(sim, tarn, large_rule):
    run = tarn(*ADD, wrapper=("prlimit", "--as=%d" % (160 << 20), "--"))
    assert run.returncode == 0, run.stderr
    assert len(sim.saved) == 1
