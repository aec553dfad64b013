# SPDX-License-Identifier: Apache-2.0
"""HTTP/1.1 over TLS for the gateway simulator: connections, requests as seen, answers as sent.

The server accepts on loopback, runs each connection in a thread of its own, does the TLS
handshake there (so a client that stalls in it blocks nobody), and keeps the connection open
for further requests until the client closes it. An owner without TLS speaks plain HTTP, to
stand where a client must never send anything.
"""

import gzip as gzip_module
import http
import http.server
import socket
import socketserver
import ssl
import threading
import time
from dataclasses import dataclass, field

IDLE_SECONDS = 60
MAX_BODY = 16 * 1024 * 1024  # of a request, unless the owner sets max_request_body


@dataclass
class Connection:
    """One TCP connection; `state` is free for handlers that bind a handshake to a connection."""

    number: int
    alpn: str | None = None
    tls_version: str | None = None
    state: dict = field(default_factory=dict)


@dataclass
class Exchange:
    """One request as it arrived."""

    conn: Connection
    method: str
    target: str  # path with query, as sent
    version: str
    headers: list  # (name, value) in the order sent
    body: bytes
    chunked: bool = False

    @property
    def path(self):
        return self.target.split("?", 1)[0]

    @property
    def query(self):
        parts = self.target.split("?", 1)
        if len(parts) < 2:
            return {}
        pairs = (item.partition("=") for item in parts[1].split("&") if item)
        return {name: value for name, _, value in pairs}

    def header_values(self, name):
        return header_values(self.headers, name)

    def header(self, name):
        values = self.header_values(name)
        return values[0] if values else None

    def cookies(self):
        """Cookie name → value, the first of each name as the client listed them."""
        found = {}
        for line in self.header_values("Cookie"):
            for item in line.split(";"):
                name, sep, value = item.strip().partition("=")
                if sep and name not in found:
                    found[name] = value
        return found


@dataclass
class Reply:
    """An answer and how to misbehave while sending it."""

    status: int = 200
    headers: list = field(default_factory=list)
    body: bytes = b""
    gzip: bool = False
    close: bool = False
    close_mid_body: bool = False
    stall_seconds: float = 0


def header_values(headers, name):
    wanted = name.lower()
    return [value for key, value in headers if key.lower() == wanted]


def _reason(status):
    try:
        return http.HTTPStatus(status).phrase
    except ValueError:
        return "Status"


def _bodiless(status):
    return status < 200 or status in (204, 304)


def encode_reply(reply):
    """The head and the body bytes of `reply`, Content-Length set from the body that goes out."""
    body = gzip_module.compress(reply.body) if reply.gzip else reply.body
    headers = list(reply.headers)
    if reply.gzip:
        headers.append(("Content-Encoding", "gzip"))
    if not _bodiless(reply.status):
        headers.append(("Content-Length", str(len(body))))
    if reply.close:
        headers.append(("Connection", "close"))
    lines = ["HTTP/1.1 %d %s" % (reply.status, _reason(reply.status))]
    lines += ["%s: %s" % (name, value) for name, value in headers]
    head = ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8")
    return head, (b"" if _bodiless(reply.status) else body)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = IDLE_SECONDS

    def __init__(self, sock, address, server, conn):
        self.conn = conn
        super().__init__(sock, address, server)

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        try:
            self.raw_requestline = self.rfile.readline(65537)
        except (OSError, ssl.SSLError):
            self.close_connection = True
            return
        if not self.raw_requestline:
            self.close_connection = True
            return
        if not self.parse_request():
            return
        try:
            body, chunked = self._read_body()
        except (OSError, ValueError, ssl.SSLError):
            self.close_connection = True
            return
        exchange = Exchange(
            conn=self.conn,
            method=self.command,
            target=self.path,
            version=self.request_version,
            headers=list(self.headers.items()),
            body=body,
            chunked=chunked,
        )
        self._send(self.server.respond(exchange))

    def _read_body(self):
        if "chunked" in (self.headers.get("Transfer-Encoding") or "").lower():
            return self._read_chunked(), True
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > self._max_body():
            raise ValueError("bad Content-Length")
        return self._read_exactly(length), False

    def _max_body(self):
        return getattr(self.server.owner, "max_request_body", MAX_BODY)

    def _read_exactly(self, length):
        data = self.rfile.read(length)
        if len(data) != length:
            raise ValueError("body cut short")
        return data

    def _read_chunked(self):
        body = b""
        while True:
            size = int(self.rfile.readline(1024).split(b";")[0].strip(), 16)
            if size == 0:
                break
            body += self._read_exactly(size)
            self.rfile.readline(1024)
            if len(body) > self._max_body():
                raise ValueError("body too large")
        while self.rfile.readline(65537) not in (b"\r\n", b"\n", b""):
            pass
        return body

    def _send(self, reply):
        if reply.stall_seconds:
            time.sleep(reply.stall_seconds)
        head, body = encode_reply(reply)
        try:
            if reply.close_mid_body:
                self.wfile.write(head + body[: len(body) // 2])
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            self.wfile.write(head + body)
        except OSError:
            self.close_connection = True
            return
        if reply.close:
            self.close_connection = True


class TlsServer(socketserver.ThreadingTCPServer):
    """Accepts on loopback; `owner` answers the requests and counts connections and handshakes.

    `owner` provides: tls (False: plain HTTP), tls_context(), tls_fault, note_connection() ->
    number, note_handshake(ok), respond(exchange) -> Reply.
    """

    allow_reuse_address = True
    daemon_threads = True

    def __init__(self, address, owner):
        self.owner = owner
        self._open = set()
        self._busy = 0
        self._idle = threading.Condition()
        super().__init__(address, None)

    def respond(self, exchange):
        return self.owner.respond(exchange)

    def get_request(self):
        sock, address = self.socket.accept()
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with self._idle:
            self._busy += 1
            self._open.add(sock)
        # The connection number travels with the address into the connection's thread.
        return sock, (address, self.owner.note_connection())

    def finish_request(self, request, client_address):
        address, number = client_address
        try:
            self._serve_connection(request, address, Connection(number=number))
        finally:
            request.close()
            with self._idle:
                self._busy -= 1
                self._open.discard(request)
                self._idle.notify_all()

    def _serve_connection(self, request, address, conn):
        if not self.owner.tls:
            request.settimeout(IDLE_SECONDS)
            try:
                _Handler(request, address, self, conn)
            except OSError:
                pass
            return
        fault = self.owner.tls_fault
        if fault == "close":
            return
        if fault == "plain":
            request.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        request.settimeout(IDLE_SECONDS)
        try:
            tls = self.owner.tls_context().wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            self.owner.note_handshake(False)
            return
        conn.alpn = tls.selected_alpn_protocol()
        conn.tls_version = tls.version()
        self.owner.note_handshake(True)
        with self._idle:
            self._open.add(tls)
        try:
            _Handler(tls, address, self, conn)
        except (OSError, ssl.SSLError):
            pass
        finally:
            with self._idle:
                self._open.discard(tls)
            tls.close()

    def shutdown_request(self, request):
        pass

    def handle_error(self, request, client_address):
        pass

    def wait_idle(self, timeout):
        """Waits until every accepted connection has ended; returns whether it did in time."""
        with self._idle:
            return self._idle.wait_for(lambda: self._busy == 0, timeout)

    def close_all(self):
        with self._idle:
            open_sockets = list(self._open)
        for sock in open_sockets:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
