# SPDX-License-Identifier: Apache-2.0
"""A gateway that answers with documents, headers or timing meant to hurt the client: the run
ends with status 1 and a message that names the cause, or succeeds where the document is valid
and within the tool's bounds. Nothing is saved after a failed step. Every run here has 2 GiB of
address space and must stay under 1 GiB of resident memory, whatever the answer. (Answers cut
mid-body and redirect loops are in test_bad_input.py.)"""

import json
import re
import struct
import zlib

import pytest

from e2e_support import check_run, run_tool, tool_is_sanitized

ADD = ("--id", "1", "--action", "add", "--email", "new@spam.example")
ADDRESS_SPACE = 2 << 30
PEAK_BOUND_KIB = 1 << 20
FETCH = "/web/api/get-rule?id=1"
EDIT_401 = "edit-rule: edit-rule: неожиданный статус 401: ".encode()


@pytest.fixture
def tarn(sim, certs, local_config, tmp_path):
    """Runs the tool as the shared `tarn` fixture does, within ADDRESS_SPACE (`ulimit -v`), and
    checks its peak resident memory, read by GNU time: a child of this process would start its
    peak at this process's own. A sanitizer build reserves terabytes of address space for its
    shadow memory and keeps freed blocks in quarantine, so it runs without either bound."""
    measured = tmp_path / "peak-kib"
    bounded = not tool_is_sanitized()
    wrapper = ("prlimit", "--as=%d" % ADDRESS_SPACE, "--", "/usr/bin/time", "-f", "%M", "-o", measured)

    def run(*args):
        result = run_tool("--config", local_config, "--cacert", certs.ca, *args, wrapper=wrapper if bounded else ())
        assert sim.wait_idle()
        check_run(result)
        if bounded:
            peak_kib = int(measured.read_text().split()[-1])
            assert peak_kib < PEAK_BOUND_KIB, "peak RSS %d KiB" % peak_kib
        return result

    return run


def request_error(step, method, sim, path, cause):
    return '%s: %s "https://%s%s": %s\n' % (step, method, sim.address, path, cause)


def envelope(rule_text):
    return b'{"data":{"rule":' + rule_text + b"}}"


def nested(depth, inner=b"1"):
    return b"[" * depth + inner + b"]" * depth


@pytest.mark.parametrize(
    "answer",
    [
        envelope(nested(100_000)),
        envelope(b'{"belongingCriteria":{"sender":[' + nested(100_000) + b"]}}"),
        b"[" * 100_000,
    ],
    ids=["rule", "sender-element", "unclosed"],
)
def test_answer_nested_too_deep_is_refused(sim, tarn, answer):
    sim.rules[1] = answer
    run = tarn(*ADD)
    assert run.returncode == 1 and run.stdout == b""
    message = "get-rule: JSON: вложенность глубже 10000 уровней \\(смещение \\d+\\)\n"
    assert re.fullmatch(message.encode(), run.stderr), run.stderr
    assert sim.requests_to("/web/api/edit-rule") == []


def test_deep_document_within_bound_is_saved_and_printed(sim, tarn):
    deep = nested(9_990, b'"bottom"')
    sim.rules[1] = envelope(b'{"deep":' + deep + b',"belongingCriteria":{"sender":[' + deep + b"]}}")
    sim.script("/web/api/edit-rule", status=200, body=b'{"echo":' + deep + b"}")
    run = tarn(*ADD)
    assert run == (0, b'{"echo":' + deep + b"}\n", b"")
    [save] = sim.requests_to("/web/api/edit-rule")
    assert save["body"] == (
        b'{"id":1,"rule":{"belongingCriteria":{"sender":['
        + deep
        + b',{"d":"Added by script","m":["new@spam.example"]}]},"deep":'
        + deep
        + b"}}"
    )


def test_rule_of_50_megabytes_is_edited_and_saved(sim, tarn):
    padding = "x" * 80
    addresses = ["user%07d.%s@bulk.example" % (n, padding) for n in range(500_000)]
    rule = {"belongingCriteria": {"sender": [{"d": "bulk", "m": addresses}, {"d": "ips", "i": ["192.0.2.1"]}]}}
    sim.rules[1] = envelope(json.dumps(rule, separators=(",", ":")).encode())
    assert len(sim.rules[1]) > 50_000_000
    sim.max_request_body = 64 << 20
    assert tarn(*ADD).returncode == 0
    addresses.append("new@spam.example")
    assert sim.saved == [b'{"id":1,"rule":' + json.dumps(rule, separators=(",", ":")).encode() + b"}"]


def gzip_of(parts):
    """A valid gzip stream of `parts`, (bytes, times) pairs, each packed once as a fully flushed
    deflate piece and repeated: a piece after a full flush refers to nothing before it. So a
    stream that unpacks to hundreds of MiB is built in a moment and weighs a few hundred KB."""
    stream, crc, size = [], 0, 0
    for data, times in parts:
        packer = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
        stream.append((packer.compress(data) + packer.flush(zlib.Z_FULL_FLUSH)) * times)
        for _ in range(times):
            crc = zlib.crc32(data, crc)
        size += len(data) * times
    last_block = b"\x03\x00"  # an empty final block with fixed codes
    header = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff"
    trailer = struct.pack("<II", crc, size & 0xFFFFFFFF)
    return header + b"".join(stream) + last_block + trailer


def gzip_bomb(unpacked_gib=1):
    """A gzip stream of about 1 MB that unpacks to `unpacked_gib` GiB of zeros. Deflate packs at
    most about 1032:1, so no smaller stream can do this."""
    return gzip_of([(bytes(1 << 20), unpacked_gib << 10)])


def filling_the_body_bound(head, unit, tail):
    """`head`, then `unit` repeated, then `tail`: just under the 256 MiB that the transport
    takes, as the gzip stream that the gateway sends (about 260 KB)."""
    mebibyte = unit * ((1 << 20) // len(unit))
    return gzip_of([(head, 1), (mebibyte, 255), (tail, 1)])


TOO_MANY_VALUES = "JSON: в документе больше 4000000 значений \\(смещение \\d+\\)"
TOO_MUCH_TEXT = "JSON: в строках документа больше 128 МиБ текста \\(смещение \\d+\\)"


# The shapes that cost the most memory per byte or per value, each filling the body bound; the
# tree of any of them came to several GB, now each is refused once it goes over the budget.
@pytest.mark.parametrize(
    "head, unit, tail, message",
    [
        (b"[", b"0,", b"0]", TOO_MANY_VALUES),
        (b"[", b"{},", b"{}]", TOO_MANY_VALUES),
        (b"[", b"[],", b"[]]", TOO_MANY_VALUES),
        (b"[", b'"",', b'""]', TOO_MANY_VALUES),
        (b"[", b"[[[[[[[[0]]]]]]]],", b"0]", TOO_MANY_VALUES),
        (b"[", b'{"":{"":{"":{}}}},', b"0]", TOO_MANY_VALUES),
        (b'{"', b"0123456789abcdef", b'":0}', TOO_MUCH_TEXT),
        (b'["', b"text", b'"]', TOO_MUCH_TEXT),
        (b'["', b"\xff", b'"]', TOO_MUCH_TEXT),
    ],
    ids=["zeros", "objects", "arrays", "strings", "nested-arrays", "nested-members", "name", "string", "invalid-utf8"],
)
def test_answer_over_the_reading_budget_is_refused(sim, tarn, head, unit, tail, message):
    sim.script("/web/api/get-rule", status=200, headers=[("Content-Encoding", "gzip")], body=filling_the_body_bound(head, unit, tail))
    run = tarn(*ADD)
    assert run.returncode == 1 and run.stdout == b""
    assert re.fullmatch(("get-rule: " + message + "\n").encode(), run.stderr), run.stderr
    assert sim.requests_to("/web/api/edit-rule") == []


def test_save_answer_over_the_reading_budget_is_refused(sim, tarn):
    sim.script("/web/api/edit-rule", status=200, headers=[("Content-Encoding", "gzip")], body=filling_the_body_bound(b"[", b"0,", b"0]"))
    run = tarn(*ADD)
    assert run.returncode == 1 and run.stdout == b""
    assert re.fullmatch(("edit-rule: " + TOO_MANY_VALUES + "\n").encode(), run.stderr), run.stderr
    assert len(sim.requests_to("/web/api/edit-rule")) == 1


@pytest.fixture(scope="module")
def bomb():
    return gzip_bomb()


@pytest.mark.parametrize(
    "path, step, method, target",
    [
        ("/web/api/get-rule", "get-rule", "Get", FETCH),
        ("/web/api/edit-rule", "edit-rule", "Post", "/web/api/edit-rule"),
    ],
)
def test_gzip_bomb_is_stopped_at_the_unpacked_bound(sim, tarn, bomb, path, step, method, target):
    assert len(bomb) < 1_100_000
    sim.script(path, status=200, headers=[("Content-Encoding", "gzip")], body=bomb)
    run = tarn(*ADD)
    cause = "распакованный ответ сервера больше 256 МиБ"
    assert run == (1, b"", request_error(step, method, sim, target, cause).encode())
    assert len(sim.requests_to("/web/api/edit-rule")) == (1 if step == "edit-rule" else 0)


def test_set_cookie_header_of_a_megabyte_is_refused(sim, tarn):
    sim.script("/web/api/get-rule", headers=[("Set-Cookie", "huge=" + "x" * (1 << 20))])
    run = tarn(*ADD)
    cause = "строка заголовка ответа сервера длиннее 102400 байт"
    assert run == (1, b"", request_error("get-rule", "Get", sim, FETCH, cause).encode())
    assert sim.requests_to("/web/api/edit-rule") == []


def sent_cookie_names(record):
    return [
        item.strip().partition("=")[0]
        for name, value in record["headers"]
        if name.lower() == "cookie"
        for item in value.split(";")
    ]


def test_ten_thousand_cookies_are_cut_to_the_store_bound(sim, tarn):
    # The store keeps 3000 cookies and evicts the least recently used first (RFC 6265 5.3):
    # the session cookies, sent with the fetch, go before the flood that its answer brought.
    flood = [("Set-Cookie", "c%05d=v; Path=/" % n) for n in range(10_000)]
    sim.script("/web/api/get-rule", headers=flood)
    run = tarn(*ADD)
    [save] = sim.requests_to("/web/api/edit-rule")
    assert sent_cookie_names(save) == ["c%05d" % n for n in range(7_000, 10_000)]
    assert run == (1, b"", EDIT_401 + save["reply_body"] + b"\n")
    assert sim.saved == []


def test_answer_that_stalls_below_the_limit_completes(sim, tarn):
    # The transfer stall limit is 300 s and fixed in the tool; its expiry is a unit test of the
    # transport with a shorter limit. Here a pause well below it must not end the run.
    sim.script("/web/api/get-rule", stall_seconds=3)
    assert tarn(*ADD).returncode == 0
    [fetch] = sim.requests_to("/web/api/get-rule")
    assert fetch["stall_seconds"] == 3
    assert len(sim.saved) == 1
