# SPDX-License-Identifier: Apache-2.0
"""Throw-away certificates for the gateway simulator.

Every run writes a fresh set into a folder of its own; nothing private is kept in the
repository. The set holds:
  ca.pem                  a CA that tests hand to the tool with --cacert
  leaf.pem / leaf.key     "localhost" and 127.0.0.1, signed by the CA
  self.pem / self.key     "localhost" and 127.0.0.1, self-signed
  wrong.pem / wrong.key   "wrong.example" only, signed by the CA
"""

import datetime
import ipaddress
import os
from dataclasses import dataclass
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

LOCAL_NAMES = (x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1")))
WRONG_NAMES = (x509.DNSName("wrong.example"),)


@dataclass(frozen=True)
class CertSet:
    folder: Path

    def path(self, name):
        return self.folder / name

    @property
    def ca(self):
        return self.path("ca.pem")

    def pair(self, kind):
        """Certificate and key paths of the server identity `kind`: leaf, self or wrong."""
        return self.path(kind + ".pem"), self.path(kind + ".key")


def _name(common_name):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])


def _key():
    return ec.generate_private_key(ec.SECP256R1())


def _builder(subject, issuer, public_key):
    now = datetime.datetime.now(datetime.timezone.utc)
    return (
        x509.CertificateBuilder()
        .subject_name(subject)
        .issuer_name(issuer)
        .public_key(public_key)
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=1))
        .not_valid_after(now + datetime.timedelta(days=30))
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(public_key), critical=False)
    )


def _make_ca():
    key = _key()
    name = _name("Tarn simulator test CA")
    cert = (
        _builder(name, name, key.public_key())
        .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
        .add_extension(
            x509.KeyUsage(
                digital_signature=False,
                content_commitment=False,
                key_encipherment=False,
                data_encipherment=False,
                key_agreement=False,
                key_cert_sign=True,
                crl_sign=True,
                encipher_only=False,
                decipher_only=False,
            ),
            critical=True,
        )
        .sign(key, hashes.SHA256())
    )
    return cert, key


def _make_server(names, issuer_cert, issuer_key):
    """A server certificate for `names`; self-signed when no issuer is given."""
    key = _key()
    subject = _name(names[0].value if isinstance(names[0], x509.DNSName) else "server")
    issuer = issuer_cert.subject if issuer_cert is not None else subject
    builder = (
        _builder(subject, issuer, key.public_key())
        .add_extension(x509.SubjectAlternativeName(list(names)), critical=False)
        .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
    )
    if issuer_cert is not None:
        builder = builder.add_extension(
            x509.BasicConstraints(ca=False, path_length=None), critical=True
        ).add_extension(
            x509.AuthorityKeyIdentifier.from_issuer_public_key(issuer_cert.public_key()),
            critical=False,
        )
    return builder.sign(issuer_key if issuer_key is not None else key, hashes.SHA256()), key


def _write_cert(path, cert):
    path.write_bytes(cert.public_bytes(serialization.Encoding.PEM))


def _write_key(path, key):
    data = key.private_bytes(
        serialization.Encoding.PEM,
        serialization.PrivateFormat.PKCS8,
        serialization.NoEncryption(),
    )
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as out:
        out.write(data)


def make_certs(folder):
    """Writes a fresh certificate set into `folder` (created if needed) and returns it."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    ca_cert, ca_key = _make_ca()
    _write_cert(folder / "ca.pem", ca_cert)
    servers = {
        "leaf": _make_server(LOCAL_NAMES, ca_cert, ca_key),
        "self": _make_server(LOCAL_NAMES, None, None),
        "wrong": _make_server(WRONG_NAMES, ca_cert, ca_key),
    }
    for kind, (cert, key) in servers.items():
        _write_cert(folder / (kind + ".pem"), cert)
        _write_key(folder / (kind + ".key"), key)
    return CertSet(folder)
