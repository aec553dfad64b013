# SPDX-License-Identifier: Apache-2.0
"""Tarn gateway simulator: an HTTPS server on loopback that plays the gateway's web API.

In-process (pytest):
    sim = GatewaySim(make_certs(folder)); sim.start(); ... sim.stop()
As a program:
    /usr/bin/python3 tools/gateway-sim/gatewaysim.py --port 0 --cert-dir DIR
prints "PORT <n>" once it listens and runs until SIGTERM.

Every request is recorded in `sim.requests` as a dict: conn (the number of the connection it came
on), method, path (with query), headers ((name, value) pairs in the order sent), body bytes, and
the status, headers and body (before any gzip) of the answer and how many seconds it was held back. `sim.script(...)` queues answers that replace or bend the
normal ones. `sim.after_save(callback)` plays a rival writer that saves right after the client.
`sim.ntlm.enable()` makes get-session-info ask for NTLM (ntlm_server.py).
`GatewaySim(certs, tls=False)` plays the same gateway in plain HTTP, as a place that must never
be reached: `sim.url` names it with the right scheme.
"""

import argparse
import json
import signal
import ssl
import sys
import threading
from dataclasses import dataclass, field
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from certs import make_certs  # noqa: E402
from gateway_api import GatewayApi  # noqa: E402
from ntlm_server import NtlmServer  # noqa: E402
from wire import MAX_BODY, Reply, TlsServer, header_values  # noqa: E402

__all__ = ["GatewaySim", "Reply", "header_values", "make_certs"]


@dataclass
class _Script:
    path: str
    times: int | None
    status: int | None = None
    headers: list = field(default_factory=list)
    body: bytes | None = None
    gzip: bool = False
    close: bool = False
    close_mid_body: bool = False
    stall_seconds: float = 0
    redirect_to: str | None = None
    handler: object = None

    def replaces(self):
        return self.handler is not None or self.status is not None or self.body is not None or self.redirect_to is not None


class GatewaySim(GatewayApi):
    def __init__(self, certs, cert="leaf", users=None, rules=None, host="127.0.0.1", port=0, log=None, tls=True):
        super().__init__(users=users, rules=rules)
        self.certs = certs
        self.tls = tls  # False: plain HTTP, no handshake
        self.cert = cert  # which server identity to show: "leaf", "self" or "wrong"
        self.host = host
        self.port = port
        self.log = log  # a text stream that gets one line per request, or None
        self.requests = []
        self.connections = 0
        self.handshakes = 0
        self.handshake_failures = 0
        self.tls_fault = None  # None, "close" (hang up before TLS) or "plain" (answer in clear)
        self.before_request = None  # callable(exchange) -> Reply or None, run ahead of routing
        self.ntlm = NtlmServer(self)  # answers get-session-info once enabled
        self.max_request_body = MAX_BODY  # larger request bodies end the connection unanswered
        self._scripts = []
        self._lock = threading.Lock()
        self._server = None
        self._thread = None
        self._contexts = {}

    # Lifecycle

    def start(self):
        self._server = TlsServer((self.host, self.port), self)
        self.port = self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, args=(0.05,), daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if self._server is None:
            return
        self._server.shutdown()
        self._server.server_close()
        self._server.close_all()
        self._thread.join()
        self._server = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def wait_idle(self, timeout=10):
        """Waits until every connection has ended, so the counters are final."""
        return self._server.wait_idle(timeout)

    @property
    def address(self):
        return "localhost:%d" % self.port

    def url(self, path="/", host="localhost"):
        """The address of `path` here, as a client would be sent to it."""
        return "%s://%s:%d%s" % ("https" if self.tls else "http", host, self.port, path)

    # Scripting

    def script(
        self,
        path,
        status=None,
        headers=(),
        body=None,
        gzip=False,
        times=1,
        close=False,
        close_mid_body=False,
        stall_seconds=0,
        redirect_to=None,
        handler=None,
    ):
        """Queues an answer for the next `times` requests whose target starts with `path`
        (times=None: every one). Given a status, body, redirect_to or handler(exchange) -> Reply,
        it replaces the gateway's answer; otherwise it bends the normal answer. `headers` are
        added; gzip packs the body; close ends the connection after the answer; close_mid_body
        hangs up halfway through the body."""
        with self._lock:
            self._scripts.append(
                _Script(
                    path=path,
                    times=times,
                    status=status,
                    headers=list(headers),
                    body=body,
                    gzip=gzip,
                    close=close,
                    close_mid_body=close_mid_body,
                    stall_seconds=stall_seconds,
                    redirect_to=redirect_to,
                    handler=handler,
                )
            )

    def _take_script(self, target):
        with self._lock:
            for entry in self._scripts:
                if target.startswith(entry.path):
                    if entry.times is not None:
                        entry.times -= 1
                        if entry.times <= 0:
                            self._scripts.remove(entry)
                    return entry
        return None

    # Recording and answering (called from the connection threads)

    def note_connection(self):
        with self._lock:
            self.connections += 1
            return self.connections

    def note_handshake(self, ok):
        with self._lock:
            if ok:
                self.handshakes += 1
            else:
                self.handshake_failures += 1

    def tls_context(self):
        cert, key = self.certs.pair(self.cert)
        context = self._contexts.get(self.cert)
        if context is None:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.minimum_version = ssl.TLSVersion.TLSv1_2
            context.load_cert_chain(cert, key)
            # Offered so that a client that asks for protocol negotiation shows up in conn.alpn.
            context.set_alpn_protocols(["http/1.1"])
            self._contexts[self.cert] = context
        return context

    def requests_to(self, path):
        return [r for r in self.requests if r["path"].split("?", 1)[0] == path]

    def respond(self, exchange):
        record = self._record(exchange)
        entry = self._take_script(exchange.target)
        reply = self._base_reply(entry, exchange)
        if entry is not None:
            reply.headers = reply.headers + entry.headers
            reply.gzip = reply.gzip or entry.gzip
            reply.close = reply.close or entry.close
            reply.close_mid_body = reply.close_mid_body or entry.close_mid_body
            reply.stall_seconds = reply.stall_seconds or entry.stall_seconds
        record["status"] = reply.status
        record["reply_headers"] = list(reply.headers)
        record["reply_body"] = reply.body
        record["stall_seconds"] = reply.stall_seconds
        return reply

    def _base_reply(self, entry, exchange):
        if entry is not None and entry.replaces():
            if entry.handler is not None:
                return entry.handler(exchange)
            if entry.redirect_to is not None:
                return Reply(entry.status or 302, [("Location", entry.redirect_to)], entry.body or b"")
            return Reply(entry.status or 200, [], entry.body or b"")
        if self.before_request is not None:
            early = self.before_request(exchange)
            if early is not None:
                return early
        return self.route(exchange)

    def _record(self, exchange):
        record = {
            "conn": exchange.conn.number,
            "method": exchange.method,
            "path": exchange.target,
            "version": exchange.version,
            "headers": list(exchange.headers),
            "body": exchange.body,
            "chunked": exchange.chunked,
            "alpn": exchange.conn.alpn,
            "tls": exchange.conn.tls_version,
            "status": None,  # the answer's, filled in once it is known
            "reply_headers": [],
            "reply_body": b"",
            "stall_seconds": 0,
        }
        with self._lock:
            self.requests.append(record)
        if self.log is not None:
            print("[conn %d] %s %s" % (record["conn"], record["method"], record["path"]), file=self.log, flush=True)
        return record


def _parse_args(argv):
    parser = argparse.ArgumentParser(description="Tarn gateway simulator")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert-dir", required=True, help="folder for the fresh certificates")
    parser.add_argument("--cert", choices=("leaf", "self", "wrong"), default="leaf")
    parser.add_argument("--user", action="append", default=[], metavar="NAME:PASSWORD")
    parser.add_argument("--rules", help="JSON file: an object from rule id to rule")
    parser.add_argument("--ntlm-user", action="append", default=[], metavar="NAME:PASSWORD",
                        help="log in this account through NTLM on get-session-info")
    parser.add_argument("--log", action="store_true", help="one line per request on stderr")
    return parser.parse_args(argv)


def main(argv=None):
    args = _parse_args(argv)
    users = dict(item.split(":", 1) for item in args.user) or None
    rules = None
    if args.rules:
        rules = {int(key): value for key, value in json.loads(Path(args.rules).read_text()).items()}
    sim = GatewaySim(
        make_certs(args.cert_dir),
        cert=args.cert,
        users=users,
        rules=rules,
        host=args.host,
        port=args.port,
        log=sys.stderr if args.log else None,
    )
    if args.ntlm_user:
        sim.ntlm.users = dict(item.split(":", 1) for item in args.ntlm_user)
        sim.ntlm.enable()
    stopping = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stopping.set())
    signal.signal(signal.SIGINT, lambda *_: stopping.set())
    sim.start()
    print("PORT %d" % sim.port, flush=True)
    stopping.wait()
    sim.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
