# SPDX-License-Identifier: Apache-2.0
"""The Debian package's crowdsec run as a Local API alone, for the tests and the benchmark: its own
configuration, sqlite database, data and hub folders and a random loopback port in a folder of
the caller's, no online API; `cscli` with the same configuration adds and deletes decisions."""

import json
import socket
import subprocess
import time
import urllib.request
from pathlib import Path

CROWDSEC = "/usr/bin/crowdsec"
CSCLI = "/usr/bin/cscli"

CONFIG = """common:
  daemonize: false
  log_media: stdout
  log_level: warning
  working_dir: .
config_paths:
  config_dir: {dir}/
  data_dir: {dir}/data/
  simulation_path: {dir}/simulation.yaml
  hub_dir: {dir}/hub/
  index_path: {dir}/hub/.index.json
  notification_dir: {dir}/notifications/
  plugin_dir: /usr/lib/crowdsec/plugins/
cscli:
  output: human
db_config:
  log_level: warning
  type: sqlite
  db_path: {dir}/data/crowdsec.db
  use_wal: true
api:
  client:
    credentials_path: {dir}/local_api_credentials.yaml
  server:
    log_level: warning
    listen_uri: 127.0.0.1:{port}
    profiles_path: {dir}/profiles.yaml
    trusted_ips:
      - 127.0.0.1
prometheus:
  enabled: false
"""
PROFILES = """name: default_ip_remediation
filters:
 - Alert.Remediation == true && Alert.GetScope() == "Ip"
decisions:
 - type: ban
   duration: 4h
on_success: break
"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class LocalApi:
    """crowdsec -no-cs with a configuration of its own; `cscli` adds and deletes decisions."""

    def __init__(self, folder):
        self.dir = Path(folder)
        for sub in ("data", "hub", "notifications"):
            (self.dir / sub).mkdir(parents=True)
        self.port = free_port()
        self.config = self.dir / "config.yaml"
        self.config.write_text(CONFIG.format(dir=self.dir, port=self.port))
        (self.dir / "profiles.yaml").write_text(PROFILES)
        (self.dir / "simulation.yaml").write_text("simulation: off\n")
        self.url = "http://127.0.0.1:%d/" % self.port
        self.process = None
        self.bouncers = 0
        self.start()
        self.cscli("machines", "add", "tester", "--auto", "-f", str(self.dir / "local_api_credentials.yaml"))
        self.observer = self.bouncer()

    def start(self):
        self.process = subprocess.Popen([CROWDSEC, "-no-cs", "-c", str(self.config)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, cwd=self.dir)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                assert self.process.poll() is None, "crowdsec ended with %d" % self.process.returncode
                time.sleep(0.05)
        raise RuntimeError("crowdsec did not listen on %d" % self.port)

    def stop(self):
        self.process.terminate()
        self.process.wait(30)

    def cscli(self, *words):
        done = subprocess.run([CSCLI, "-c", str(self.config), *words], capture_output=True, timeout=60)
        assert done.returncode == 0, done
        return done.stdout

    def bouncer(self):
        self.bouncers += 1
        return self.cscli("bouncers", "add", "tarn-%d" % self.bouncers, "-o", "raw").decode().strip()

    def ban(self, value, scope="ip", duration="1h", kind="ban"):
        place = {"ip": ["--ip", value], "range": ["--range", value]}.get(scope, ["--scope", scope, "--value", value])
        self.cscli("decisions", "add", *place, "--duration", duration, "--type", kind)

    def ids(self, value):
        """The ids of the active decisions on `value`, shortest first."""
        request = urllib.request.Request(self.url + "v1/decisions", headers={"X-Api-Key": self.observer})
        with urllib.request.urlopen(request, timeout=10) as answer:
            decisions = json.loads(answer.read()) or []
        mine = [d for d in decisions if d["value"] == value]
        return [d["id"] for d in sorted(mine, key=lambda d: d["duration"])]

    def delete(self, decision_id):
        self.cscli("decisions", "delete", "--id", str(decision_id))

    def reset(self):
        self.cscli("decisions", "delete", "--all")
