# SPDX-License-Identifier: Apache-2.0
"""NTLM over HTTP as the gateway plays it on get-session-info (MS-NLMP, NTLMv2 only).

The anonymous request gets a 401 that offers `offers`; Basic credentials are checked against
`basic_users`; a Negotiate message gets a Challenge built from `plan`, bound to the connection;
the Authenticate message must come on that connection and is verified against `users` (user
name as the message names it -> password) with an NTLMv2 check of the simulator's own.
Everything the client sent is kept in `negotiations` and `authentications` for the tests.
"""

import base64
import binascii
import hmac
import json
import os
import struct
import time
from dataclasses import dataclass

from wire import Reply

NEGOTIATE_UNICODE = 0x00000001
NEGOTIATE_LM_KEY = 0x00000080
NEGOTIATE_OEM_DOMAIN_SUPPLIED = 0x00001000
NEGOTIATE_TARGET_INFO = 0x00800000
NEGOTIATE_VERSION = 0x02000000
NEGOTIATE_KEY_EXCH = 0x40000000
# What a Windows server typically answers with: Unicode, NTLM, always sign, domain target,
# extended session security, target information, version, 128 and 56 bits.
SERVER_FLAGS = 0xA2898205

AV_EOL = 0
AV_NB_COMPUTER = 1
AV_NB_DOMAIN = 2
AV_DNS_DOMAIN = 4
AV_TIMESTAMP = 7

SIGNATURE = b"NTLMSSP\0"


# MD4 (RFC 1320) in plain Python, since hashlib's depends on OpenSSL's legacy provider.
def md4(data):
    def rotate(x, s):
        x &= 0xFFFFFFFF
        return ((x << s) | (x >> (32 - s))) & 0xFFFFFFFF

    message = data + b"\x80" + b"\0" * ((55 - len(data)) % 64) + struct.pack("<Q", len(data) * 8)
    state = [0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476]
    rounds = [
        (lambda x, y, z: (x & y) | (~x & z), 0, range(16), (3, 7, 11, 19)),
        (lambda x, y, z: (x & y) | (x & z) | (y & z), 0x5A827999,
         [0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15], (3, 5, 9, 13)),
        (lambda x, y, z: x ^ y ^ z, 0x6ED9EBA1,
         [0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15], (3, 9, 11, 15)),
    ]
    for offset in range(0, len(message), 64):
        words = struct.unpack("<16I", message[offset:offset + 64])
        a, b, c, d = state
        for mix, constant, order, shifts in rounds:
            for i, k in enumerate(order):
                a, b, c, d = d, rotate(a + mix(b, c, d) + words[k] + constant, shifts[i % 4]), b, c
        state = [(s + v) & 0xFFFFFFFF for s, v in zip(state, (a, b, c, d))]
    return struct.pack("<4I", *state)


def hmac_md5(key, data):
    return hmac.new(key, data, "md5").digest()


def ntowf_v2(password, user, domain_utf16):
    return hmac_md5(md4(password.encode("utf-16-le")), user.upper().encode("utf-16-le") + domain_utf16)


def filetime_now():
    return 116444736000000000 + time.time_ns() // 100


def av_pair(av_id, value):
    return struct.pack("<HH", av_id, len(value)) + value


def target_info(domain, timestamp=None):
    """NetBIOS and DNS domain, the server's name, the time stamp when given, end of list."""
    info = av_pair(AV_NB_DOMAIN, domain.encode("utf-16-le"))
    info += av_pair(AV_NB_COMPUTER, b"G\0W\0")
    info += av_pair(AV_DNS_DOMAIN, (domain.lower() + ".example").encode("utf-16-le"))
    if timestamp is not None:
        info += av_pair(AV_TIMESTAMP, struct.pack("<Q", timestamp))
    return info + av_pair(AV_EOL, b"")


def challenge_message(flags, server_challenge, target_name=b"", info=b""):
    """A Challenge message with fields in order after a 48-byte fixed part."""
    head = SIGNATURE + struct.pack("<I", 2)
    head += struct.pack("<HHI", len(target_name), len(target_name), 48)
    head += struct.pack("<I", flags) + server_challenge + b"\0" * 8
    head += struct.pack("<HHI", len(info), len(info), 48 + len(target_name))
    return head + target_name + info


def _field(message, at):
    length, _, offset = struct.unpack_from("<HHI", message, at)
    if offset + length > len(message):
        raise ValueError("field past the end")
    return message[offset:offset + length]


def parse_negotiate(message):
    flags = struct.unpack_from("<I", message, 12)[0]
    return {"flags": flags, "domain": _field(message, 16), "workstation": _field(message, 24),
            "version": message[32:40], "raw": message}


def parse_authenticate(message):
    return {
        "lm": _field(message, 12),
        "nt": _field(message, 20),
        "domain": _field(message, 28),
        "user": _field(message, 36),
        "workstation": _field(message, 44),
        "session_key": _field(message, 52),
        "flags": struct.unpack_from("<I", message, 60)[0],
        "raw": message,
    }


@dataclass
class ChallengePlan:
    """What the Challenge looks like. `message` replaces the built one with raw bytes, `header`
    replaces the whole WWW-Authenticate value (for forms that are not even base64), and
    `bend(exchange, reply) -> Reply` has the last word on the answer that carries it."""

    flags: int = SERVER_FLAGS
    target_name: str = "CORP"
    with_target_info: bool = True
    with_timestamp: bool = True
    message: bytes | None = None
    header: str | None = None
    bend: object = None


class NtlmServer:
    def __init__(self, api):
        self.api = api
        self.users = {}
        self.basic_users = {}
        self.offers = ["NTLM"]  # WWW-Authenticate values of a 401
        self.challenge_scheme = None  # None: the scheme the client used
        self.unauthorized_cookies = []  # Set-Cookie values put on every 401
        self.plan = ChallengePlan()
        self.negotiations = []
        self.authentications = []

    def enable(self):
        self.api.session_info_handler = self.handle
        return self

    def handle(self, exchange):
        values = exchange.header_values("Authorization")
        if not values:
            return self._unauthorized()
        scheme, _, data = values[0].partition(" ")
        if scheme == "Basic":
            return self._basic(exchange, data)
        if scheme not in ("NTLM", "Negotiate"):
            return self._unauthorized()
        try:
            message = base64.b64decode(data, validate=True)
        except binascii.Error:
            return Reply(400, [], b"bad token")
        kind = struct.unpack_from("<I", message, 8)[0] if len(message) >= 12 else 0
        if message[:8] == SIGNATURE and kind == 1:
            return self._challenge(exchange, scheme, message)
        if message[:8] == SIGNATURE and kind == 3:
            return self._authenticate(exchange, scheme, message)
        return Reply(400, [], b"not an NTLM message")

    def _unauthorized(self, extra=()):
        headers = [("WWW-Authenticate", offer) for offer in self.offers]
        headers += [("Set-Cookie", cookie) for cookie in self.unauthorized_cookies]
        return Reply(401, headers + list(extra), b'{"success":false,"message":"unauthorized"}')

    def login_reply(self, exchange, user):
        """The answer that logs `user` in: the new session cookies."""
        cookies = self.api.complete_login(exchange, user)
        body = json.dumps({"success": True, "data": {"user": user}}).encode("utf-8")
        return Reply(200, [("Content-Type", "application/json"), *cookies], body)

    def _basic(self, exchange, data):
        try:
            user, _, password = base64.b64decode(data, validate=True).decode("utf-8").partition(":")
        except (binascii.Error, UnicodeDecodeError):
            return self._unauthorized()
        if user in self.basic_users and self.basic_users[user] == password:
            return self.login_reply(exchange, user)
        return self._unauthorized()

    def _challenge(self, exchange, scheme, negotiate):
        self.negotiations.append({"conn": exchange.conn.number, "scheme": scheme, **parse_negotiate(negotiate)})
        plan = self.plan
        server_challenge = os.urandom(8)
        timestamp = filetime_now() if plan.with_timestamp and plan.with_target_info else None
        name = plan.target_name.encode("utf-16-le")
        info = target_info(plan.target_name, timestamp) if plan.with_target_info else b""
        message = plan.message if plan.message is not None else challenge_message(plan.flags, server_challenge, name, info)
        exchange.conn.state["ntlm"] = {
            "server_challenge": server_challenge,
            "target_info": info,
            "timestamp": timestamp,
            "challenge": message,
        }
        value = plan.header or "%s %s" % (self.challenge_scheme or scheme, base64.b64encode(message).decode())
        headers = [("WWW-Authenticate", value)]
        headers += [("Set-Cookie", cookie) for cookie in self.unauthorized_cookies]
        reply = Reply(401, headers, b'{"success":false,"message":"challenge"}')
        return plan.bend(exchange, reply) if plan.bend is not None else reply

    def _authenticate(self, exchange, scheme, message):
        state = exchange.conn.state.pop("ntlm", None)
        try:
            fields = parse_authenticate(message)
        except (ValueError, struct.error):
            return Reply(400, [], b"bad authenticate message")
        record = {"conn": exchange.conn.number, "scheme": scheme, "verified": False, **fields}
        self.authentications.append(record)
        if state is None:
            # NTLM binds the handshake to its connection: a new one starts over.
            return self._unauthorized()
        record.update(state)
        user = fields["user"].decode("utf-16-le", "replace")
        record["user_text"] = user
        password = self.users.get(user)
        if password is not None and self.verify(record, password):
            record["verified"] = True
            return self.login_reply(exchange, user)
        return self._unauthorized()

    @staticmethod
    def verify(record, password):
        """The NTLMv2 check: NTProofStr over the server challenge and the client's blob, keyed
        with NTOWFv2 of the user and domain the message names; the blob must carry the target
        information as sent."""
        nt = record["nt"]
        if len(nt) < 16 + 28:
            return False
        user = record["user"].decode("utf-16-le", "replace")
        proof, blob = nt[:16], nt[16:]
        key = ntowf_v2(password, user, record["domain"])
        if not hmac.compare_digest(proof, hmac_md5(key, record["server_challenge"] + blob)):
            return False
        info = record["target_info"]
        return blob[:2] == b"\x01\x01" and blob[28:28 + len(info)] == info
