"""A gateway that answers with documents, headers or timing meant to hurt the client: the run
ends with status 1 and a message that names the cause, or succeeds where the document is valid
and within the tool's bounds. Nothing is saved after a failed step. (Answers cut mid-body and
redirect loops are in test_bad_input.py.)"""

import json
import re
import struct
import zlib

import pytest

ADD = ("--id", "1", "--action", "add", "--email", "new@spam.example")
FETCH = "/web/api/get-rule?id=1"
EDIT_401 = "edit-rule: edit-rule: неожиданный статус 401: ".encode()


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


def gzip_bomb(unpacked_gib=1):
    """A valid gzip stream of about 1 MB that unpacks to `unpacked_gib` GiB of zeros: one
    fully flushed deflate piece of 1 MiB repeated, since a piece after a full flush refers to
    nothing before it. Deflate packs at most about 1032:1, so no smaller stream can do this."""
    mebibyte = bytes(1 << 20)
    packer = zlib.compressobj(9, zlib.DEFLATED, -zlib.MAX_WBITS)
    piece = packer.compress(mebibyte) + packer.flush(zlib.Z_FULL_FLUSH)
    count = unpacked_gib << 10
    crc = 0
    for _ in range(count):
        crc = zlib.crc32(mebibyte, crc)
    last_block = b"\x03\x00"  # an empty final block with fixed codes
    header = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff"
    trailer = struct.pack("<II", crc, (count << 20) & 0xFFFFFFFF)
    return header + piece * count + last_block + trailer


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
