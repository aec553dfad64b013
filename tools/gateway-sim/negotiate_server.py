# SPDX-License-Identifier: Apache-2.0
"""The Negotiate side of the simulated gateway (RFC 4559), with python3-gssapi as the acceptor.

    gate = NegotiateGate(sim, keytab)          # answers get-session-info with Negotiate
    gate.protect("/web/api/get-rule")          # and asks for a token on other paths too

A request without "Authorization: Negotiate <token>" gets 401 with "WWW-Authenticate:
Negotiate". A token is accepted with the service keytab; get-session-info then logs the
session in as the token's client. Every token seen is kept in `gate.tokens` with what the
acceptor and a look at its DER framing found.
"""

import base64
import binascii
import threading

import gssapi

from gateway_api import GET_SESSION_INFO, json_reply
from wire import Reply

KRB5_OID = "1.2.840.113554.1.2.2"
SPNEGO_OID = "1.3.6.1.5.5.2"


def challenge(body=b'{"success": false, "message": "negotiate"}'):
    return Reply(401, [("WWW-Authenticate", "Negotiate"), ("Content-Type", "application/json")], body)


def _tlv(data, pos):
    """(tag, content, next position) of the DER element at `pos`."""
    tag, first = data[pos], data[pos + 1]
    pos += 2
    if first < 0x80:
        length = first
    else:
        count = first & 0x7F
        length = int.from_bytes(data[pos : pos + count], "big")
        pos += count
    if pos + length > len(data):
        raise ValueError("element runs past the end")
    return tag, data[pos : pos + length], pos + length


def _elements(content):
    pos, found = 0, []
    while pos < len(content):
        tag, inner, pos = _tlv(content, pos)
        found.append((tag, inner))
    return found


def _oid(content):
    first = content[0]
    parts, value = [first // 40, first % 40], 0
    for byte in content[1:]:
        value = value << 7 | (byte & 0x7F)
        if not byte & 0x80:
            parts.append(value)
            value = 0
    return ".".join(map(str, parts))


def _bits(bit_string):
    """Set bit numbers of a DER BIT STRING's content, bit 0 being the first."""
    unused, data = bit_string[0], bit_string[1:]
    total = len(data) * 8 - unused
    return {i for i in range(total) if data[i // 8] & (0x80 >> (i % 8))}


def describe_token(token):
    """What the framing says: the outer OID, the NegTokenInit's fields and mechanism list, the
    mechanism token's OID and token id, and the AP-REQ's options."""
    tag, content, end = _tlv(token, 0)
    assert tag == 0x60 and end == len(token)
    oid_tag, oid, pos = _tlv(content, 0)
    init_tag, init, _ = _tlv(content, pos)
    fields = dict(_elements(_tlv(init, 0)[1]))
    mech_types = [_oid(inner) for _, inner in _elements(_tlv(fields[0xA0], 0)[1])]
    mech_token = _tlv(fields[0xA2], 0)[1]
    _, krb5, _ = _tlv(mech_token, 0)
    _, mech_oid, pos = _tlv(krb5, 0)
    token_id = krb5[pos : pos + 2]
    _, ap_req, _ = _tlv(krb5, pos + 2)  # [APPLICATION 14]
    ap_fields = dict(_elements(_tlv(ap_req, 0)[1]))
    ap_options = _bits(_tlv(ap_fields[0xA2], 0)[1])
    return {
        "outer_oid": _oid(oid) if oid_tag == 0x06 else None,
        "choice": init_tag,
        "fields": sorted(fields),
        "mech_types": mech_types,
        "mech_oid": _oid(mech_oid),
        "token_id": token_id,
        "ap_options": ap_options,
    }


class NegotiateGate:
    def __init__(self, sim, keytab):
        self.sim = sim
        # No replay cache: the acceptor writes nothing outside the test's folder.
        self.store = {"keytab": str(keytab), "rcache": "none:"}
        self.tokens = []  # one dict per token seen
        self.refuse_all = False  # answer every token with 401 "Negotiate" again
        self.protected = set()
        self._lock = threading.Lock()
        sim.session_info_handler = self.session_info
        sim.before_request = self.guard

    def protect(self, *paths):
        self.protected.update(paths)

    def accept(self, exchange):
        """The client name of a valid token in `exchange`, or None."""
        header = exchange.header("Authorization") or ""
        if not header.startswith("Negotiate "):
            return None
        record = {"path": exchange.path, "client": None}
        with self._lock:
            self.tokens.append(record)
        try:
            token = base64.b64decode(header[len("Negotiate ") :], validate=True)
            record["framing"] = describe_token(token)
            creds = gssapi.Credentials(usage="accept", store=self.store)
            context = gssapi.SecurityContext(creds=creds, usage="accept")
            record["output"] = context.step(token)
            if not context.complete:
                return None
            record["client"] = str(context.initiator_name)
            record["flags"] = set(context.actual_flags)
        except (binascii.Error, ValueError, IndexError, KeyError, AssertionError, gssapi.exceptions.GSSError) as e:
            record["error"] = repr(e)
            return None
        return None if self.refuse_all else record["client"]

    def session_info(self, exchange):
        client = self.accept(exchange)
        if client is None:
            return challenge()
        cookies = self.sim.complete_login(exchange, client)
        return json_reply(200, {"success": True, "data": {"user": client}}, cookies)

    def guard(self, exchange):
        if exchange.path == GET_SESSION_INFO or exchange.path not in self.protected:
            return None
        return None if self.accept(exchange) is not None else challenge()
