# SPDX-License-Identifier: Apache-2.0
"""A throw-away MIT Kerberos realm for the end-to-end tests.

    kdc = Kdc(folder); kdc.start(); ... kdc.stop()

creates the realm's database, configuration and keytabs inside `folder` and runs `krb5kdc` on
a free loopback port (UDP and TCP); krb5kdc binds the port itself, so when another program takes
the number first, it is started again on another. `krb5_conf()` writes client configurations
that point at it; `write_keytab()` writes keytabs of our own making (wrong keys, other
principals, format versions).
"""

import os
import secrets
import socket
import struct
import subprocess
import time
from pathlib import Path

REALM = "TARN.TEST"
USER = "tarn-user"
PRINCIPAL = "%s@%s" % (USER, REALM)
SERVICE = "HTTP/localhost"
MASTER_PASSWORD = "master-" + secrets.token_hex(8)

AES256 = 18  # aes256-cts-hmac-sha1-96

# How often krb5kdc is started on a fresh port before giving up, and how long one start may take:
# a guard against a hang, far beyond a start on a loaded machine.
KDC_STARTS = 10
KDC_START_SECONDS = 300


def free_port():
    """A loopback port free for both TCP and UDP right now; it may be taken by the time it is used."""
    for _ in range(100):
        with socket.socket() as tcp:
            tcp.bind(("127.0.0.1", 0))
            port = tcp.getsockname()[1]
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
                try:
                    udp.bind(("127.0.0.1", port))
                except OSError:
                    continue
                return port
    raise RuntimeError("no free loopback port")


def keytab_entry(principal, key, enctype=AES256, kvno=1, version=2):
    """One keytab entry (with its size) for "name/parts@REALM" in the MIT format: version 2 in
    network byte order, version 1 in this machine's order with the realm counted as a component
    and no name type."""
    name, _, realm = principal.rpartition("@")
    components = [part.encode() for part in name.split("/")]
    order = ">" if version == 2 else "="

    def counted(data):
        return struct.pack(order + "H", len(data)) + data

    count = len(components) + (1 if version == 1 else 0)
    body = struct.pack(order + "H", count) + counted(realm.encode())
    body += b"".join(counted(c) for c in components)
    if version == 2:
        body += struct.pack(">I", 1)  # NT-PRINCIPAL
    body += struct.pack(order + "IB", int(time.time()), kvno & 0xFF)
    body += struct.pack(order + "H", enctype) + counted(key)
    body += struct.pack(order + "I", kvno)
    return struct.pack(order + "i", len(body)) + body


def keytab_bytes(entries, version=2):
    return bytes([5, version]) + b"".join(entries)


def keytab_keys(data):
    """The key bytes of every entry of a version 2 keytab, for checking that none leaks."""
    keys, pos = [], 2
    while pos + 4 <= len(data):
        (size,) = struct.unpack_from(">i", data, pos)
        pos += 4
        if size <= 0:
            pos += -size
            continue
        entry, pos = data[pos : pos + size], pos + size
        (count,) = struct.unpack_from(">H", entry, 0)
        at = 2
        for _ in range(count + 1):
            (length,) = struct.unpack_from(">H", entry, at)
            at += 2 + length
        at += 4 + 4 + 1 + 2  # name type, timestamp, kvno, enctype
        (length,) = struct.unpack_from(">H", entry, at)
        keys.append(entry[at + 2 : at + 2 + length])
    return keys


class Kdc:
    def __init__(self, folder):
        self.folder = Path(folder)
        self.port = None
        self.process = None
        self.user_keytab = self.folder / "user.keytab"
        self.service_keytab = self.folder / "http.keytab"

    # Lifecycle

    def start(self):
        self.port = free_port()
        self._write_kdc_conf()
        self.client_conf = self.krb5_conf(name="krb5.conf")
        self._run("kdb5_util", "-r", REALM, "create", "-s", "-P", MASTER_PASSWORD)
        self.kadmin("addprinc -randkey +requires_preauth %s" % USER)
        self.kadmin("addprinc -randkey %s" % SERVICE)
        self.kadmin("ktadd -k %s %s" % (self.user_keytab, USER))
        self.kadmin("ktadd -k %s %s" % (self.service_keytab, SERVICE))
        for _ in range(KDC_STARTS):
            if self._launch():
                return self
            self.port = free_port()
            self._write_kdc_conf()
            self.client_conf = self.krb5_conf(name="krb5.conf")
        raise RuntimeError("krb5kdc did not start: %s" % self._kdc_output())

    def stop(self):
        if self.process is None:
            return
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # Administration

    def kadmin(self, query):
        self._run("kadmin.local", "-r", REALM, "-q", query)

    def krb5_conf(self, name="krb5-client.conf", libdefaults=(), realm_lines=None, kdc=None, extra=""):
        """Writes a client krb5.conf for the realm; `kdc` replaces the realm's KDC address and
        `realm_lines` its whole entry; returns the path."""
        if realm_lines is None:
            realm_lines = ["kdc = %s" % (kdc or "127.0.0.1:%d" % self.port)]
        lines = [
            "[libdefaults]",
            "    default_realm = %s" % REALM,
            "    dns_lookup_kdc = false",
            "    dns_lookup_realm = false",
            "    rdns = false",
            *("    %s" % line for line in libdefaults),
            "",
            "[realms]",
            "    %s = {" % REALM,
            *("        %s" % line for line in realm_lines),
            "    }",
            "",
            extra,
        ]
        path = self.folder / name
        path.write_text("\n".join(lines) + "\n")
        return path

    def write_keytab(self, name, data):
        path = self.folder / name
        path.write_bytes(data)
        path.chmod(0o600)
        return path

    # Helpers

    def _write_kdc_conf(self):
        db = self.folder / "db"
        db.mkdir(exist_ok=True)
        (self.folder / "kdc.conf").write_text(
            "\n".join(
                [
                    "[kdcdefaults]",
                    "    kdc_listen = 127.0.0.1:%d" % self.port,
                    "    kdc_tcp_listen = 127.0.0.1:%d" % self.port,
                    "[realms]",
                    "    %s = {" % REALM,
                    "        database_name = %s" % (db / "principal"),
                    "        key_stash_file = %s" % (db / "stash"),
                    "        acl_file = %s" % (db / "kadm5.acl"),
                    "        max_life = 1h",
                    "    }",
                    "[logging]",
                    "    kdc = FILE:%s" % (self.folder / "kdc.log"),
                    "",
                ]
            )
        )

    def _env(self):
        env = dict(os.environ)
        env["KRB5_CONFIG"] = str(self.folder / "krb5.conf")
        env["KRB5_KDC_PROFILE"] = str(self.folder / "kdc.conf")
        return env

    def _run(self, *command):
        subprocess.run(command, env=self._env(), check=True, capture_output=True, timeout=60)

    def _launch(self):
        """Runs krb5kdc and waits until its log says it serves; False when it ended first, as it
        does when its port was taken (a connection to the port could reach that other program)."""
        with open(self.folder / "krb5kdc.out", "wb") as log:
            self.process = subprocess.Popen(
                ["krb5kdc", "-n", "-r", REALM], env=self._env(), stdout=log, stderr=subprocess.STDOUT
            )
        serving = "krb5kdc[%d](info): commencing operation" % self.process.pid
        deadline = time.monotonic() + KDC_START_SECONDS
        while time.monotonic() < deadline:
            if serving in self._kdc_log():
                return True
            if self.process.poll() is not None:
                self.process = None
                return False
            time.sleep(0.05)
        self.stop()
        raise RuntimeError("krb5kdc did not start within %d s: %s" % (KDC_START_SECONDS, self._kdc_output()))

    def _kdc_log(self):
        path = self.folder / "kdc.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def _kdc_output(self):
        return (self.folder / "krb5kdc.out").read_text(errors="replace") + self._kdc_log()[-2000:]
