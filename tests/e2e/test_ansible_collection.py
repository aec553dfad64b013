# SPDX-License-Identifier: Apache-2.0
"""The Ansible collection tarn.gateway with the real ansible-core against three simulated gateways
at once (three inventory hosts, three forks, the modules finding tarn-rule on PATH): the worked
example of the collection's README as written, with --check --diff first; present and absent
scoped by a description; a gateway that is down; rule_info. Then ansible-doc, and the collection
where `cmake --install` and `make ansible-collection` put it."""

import ast
import copy
import json
import py_compile
import re
import shutil
import subprocess
import tarfile
from pathlib import Path

import pytest

from ansible_support import COLLECTION, MODULES, ansible_env, collections_folder, run_ansible, run_playbook
from e2e_support import PASSWORD, ROOT, USER, closed_port, make_config, rule_binary
from gatewaysim import GatewaySim

RULE_ID = 42
MANAGED = "Фид"
HOSTS = ("gw-msk", "gw-spb", "gw-test")
HAND = {"d": "Вручную", "m": ["hand@x.example"], "i": ["203.0.113.0/24"]}
FEED = "# today's feed\nnew@x.example\nkeep@x.example\n198.51.100.0/24\n2001:db8::/32\n"
FEED_ADDRESSES = {"new@x.example", "keep@x.example", "198.51.100.0/24", "2001:db8::/32"}


def v3_rule(*managed_groups):
    senders = [copy.deepcopy(HAND), *managed_groups, "прочее"]
    return {"id": RULE_ID, "name": "Спам", "belongingCriteria": {"sender": senders, "recipient": []}}


# Each gateway starts in another state: extra and missing addresses, two managed groups, none.
START = {
    "gw-msk": v3_rule({"d": MANAGED, "m": ["keep@x.example", "old@x.example"]}),
    "gw-spb": v3_rule({"d": MANAGED, "m": ["gone@x.example"]}, {"d": MANAGED, "i": ["198.51.100.0/24"]}),
    "gw-test": v3_rule(),
}
LEGACY = {"id": RULE_ID, "belongingCriteria": {
    "sender": [{"type": "EMailMask", "value": "a@x.example"}, {"type": "CIDR", "value": "192.0.2.0/24"}],
    "recipient": [{"type": "EMailMask", "value": "*@corp.example"}]}}


def managed_addresses(rule, desc=MANAGED):
    senders = rule["belongingCriteria"]["sender"]
    groups = [g for g in senders if isinstance(g, dict) and g.get("d") == desc]
    return {address for group in groups for key in ("m", "i") for address in group.get(key, [])}


def unmanaged(rule, desc=MANAGED):
    return [e for e in rule["belongingCriteria"]["sender"] if not (isinstance(e, dict) and e.get("d") == desc)]


def saves(sim):
    return len(sim.requests_to("/web/api/edit-rule"))


@pytest.fixture(scope="module")
def collections(tmp_path_factory):
    return collections_folder(tmp_path_factory.mktemp("collections"))


@pytest.fixture
def gateways(certs):
    """Three simulated gateways on loopback, by inventory host, each with its rule 42."""
    sims = {host: GatewaySim(certs, users={USER: PASSWORD}, rules={RULE_ID: copy.deepcopy(START[host])}).start()
            for host in HOSTS}
    yield sims
    for sim in sims.values():
        sim.stop()


@pytest.fixture
def site(tmp_path, gateways, certs):
    """The folder of the README's worked example: its inventory and play as the README writes
    them, the feed, the gateways' CA and one configuration file per host (each with its own lock
    folder, as separate machines' runs would have)."""
    readme = (COLLECTION / "README.md").read_text(encoding="utf-8")
    folder = tmp_path / "site"
    (folder / "gateways").mkdir(parents=True)
    (folder / "inventory.ini").write_text(readme_block(readme, "ini", "inventory.ini"))
    (folder / "feed.yml").write_text(readme_block(readme, "yaml", "feed.yml"), encoding="utf-8")
    (folder / "feed.txt").write_text(FEED)
    shutil.copy(certs.ca, folder / "gateway-ca.pem")
    for host, sim in gateways.items():
        locks = tmp_path / "locks" / host
        locks.mkdir(parents=True, mode=0o700)
        make_config(folder / "gateways", {
            "tarn": {"host": sim.address, "auth_type": "local"},
            "local": {"username": USER, "password": PASSWORD},
            "tarn-rule": {"lock_dir": locks},
        }, name=host + ".conf")
    return folder


def readme_block(readme, language, name):
    """The README's code block of `language` whose first line is the comment "# NAME"."""
    found = re.search(r"```%s\n# %s\n(.*?)```" % (language, re.escape(name)), readme, re.S)
    assert found, name
    return found.group(1)


@pytest.fixture
def playbook(site, tmp_path, collections):
    """Runs ansible-playbook in the site folder on its inventory, with three forks."""
    home = tmp_path / "home"
    home.mkdir()
    env = {**ansible_env(home, collections, path_first=Path(rule_binary()).resolve().parent), "ANSIBLE_FORKS": "3"}

    def run(play, *args):
        played = run_playbook(play, "-i", "inventory.ini", *args, env=env, cwd=site)
        assert "[WARNING]" not in played.stderr, played.stderr
        return played

    return run


def write_play(site, name, tasks):
    """A play on every gateway whose tasks run on the control node with the host's configuration."""
    common = {"config": "{{ playbook_dir }}/gateways/{{ inventory_hostname }}.conf",
              "cacert": "{{ playbook_dir }}/gateway-ca.pem", "rule_id": RULE_ID}
    play = [{"hosts": "gateways", "gather_facts": False, "tasks": [
        {"name": task_name, module: {**common, **options}, "delegate_to": "localhost"}
        for task_name, module, options in tasks]}]
    (site / name).write_text(json.dumps(play, ensure_ascii=False), encoding="utf-8")
    return name


def printed_diffs(stdout):
    """Host -> (removed, added) address sets, from the diff that the default output prints before
    each host's "changed" line."""
    diffs = {}
    for body, host in re.findall(r"--- before[^\n]*\n\+\+\+ after[^\n]*\n(.*?)\nchanged: \[(\S+) -> localhost\]", stdout, re.S):
        lines = body.splitlines()
        diffs[host] = ({line[1:] for line in lines if line.startswith("-")},
                       {line[1:] for line in lines if line.startswith("+")})
    return diffs


TASK = 'Rule 42, group "Фид", holds exactly feed.txt'


def test_the_worked_example_checks_then_keeps_three_gateways_in_step(playbook, gateways):
    checked = playbook("feed.yml", "--check", "--diff")
    assert checked.returncode == 0, checked
    assert [sim.rules[RULE_ID] for sim in gateways.values()] == [START[host] for host in HOSTS]
    assert [saves(sim) for sim in gateways.values()] == [0, 0, 0]
    assert printed_diffs(checked.stdout) == {
        "gw-msk": ({"old@x.example"}, {"new@x.example", "198.51.100.0/24", "2001:db8::/32"}),
        "gw-spb": ({"gone@x.example"}, {"new@x.example", "keep@x.example", "2001:db8::/32"}),
        "gw-test": (set(), FEED_ADDRESSES),
    }

    real = playbook("feed.yml", "-f", "3")
    assert real.returncode == 0, real
    results = real.of(TASK)
    for host, sim in gateways.items():
        rule = sim.rules[RULE_ID]
        assert managed_addresses(rule) == FEED_ADDRESSES, host
        assert unmanaged(rule) == unmanaged(START[host]), host
        assert (results[host]["changed"], results[host]["saved"], results[host]["attempts"]) == (True, True, 1), host
        assert saves(sim) == 1, host
    assert (results["gw-msk"]["added"], results["gw-msk"]["removed"], results["gw-msk"]["kept"]) == (
        ["new@x.example", "198.51.100.0/24", "2001:db8::/32"], ["old@x.example"], ["keep@x.example"])
    assert results["gw-spb"]["groups_removed"] == []  # gone@ went, but its group took the adds

    again = playbook("feed.yml")
    assert again.returncode == 0, again
    assert {host: result["changed"] for host, result in again.of(TASK).items()} == dict.fromkeys(HOSTS, False)
    assert re.findall(r"^(\S+)\s+: ok=1\s+changed=0 ", again.stdout, re.M) == list(HOSTS)
    assert [saves(sim) for sim in gateways.values()] == [1, 1, 1]


def test_present_and_absent_scoped_by_the_description(playbook, site, gateways):
    play = write_play(site, "hand.yml", [
        ("block", "tarn.gateway.sender_list",
         {"addresses": ["a@x.example", "192.0.2.9", "hand@x.example"], "desc": MANAGED}),
        ("unblock", "tarn.gateway.sender_list",
         {"addresses": ["a@x.example", "hand@x.example"], "state": "absent", "desc": MANAGED}),
    ])
    played = playbook(play, "--diff")
    assert played.returncode == 0, played
    for host, sim in gateways.items():
        before = managed_addresses(START[host])
        block, unblock = played.of("block")[host], played.of("unblock")[host]
        assert (block["changed"], block["added"], block["unchanged"]) == (
            True, ["a@x.example", "192.0.2.9"], ["hand@x.example"]), host
        assert block["diff"]["after"] == "".join(a + "\n" for a in sorted(before | {"a@x.example", "192.0.2.9"}))
        # The hand-listed copy is outside the description's groups: absent leaves it.
        assert (unblock["changed"], unblock["removed"], unblock["unchanged"]) == (
            True, ["a@x.example"], ["hand@x.example"]), host
        assert managed_addresses(sim.rules[RULE_ID]) == before | {"192.0.2.9"}, host
        assert unmanaged(sim.rules[RULE_ID]) == unmanaged(START[host]), host


def test_a_gateway_that_is_down_fails_its_host_alone(playbook, site, gateways):
    with closed_port() as port:
        down = site / "gateways" / "gw-spb.conf"
        down.write_text(re.sub(r"host = \S+", "host = localhost:%d" % port, down.read_text()))
        play = write_play(site, "block.yml", [("block", "tarn.gateway.sender_list", {"addresses": ["a@x.example"]})])
        played = playbook(play)
    assert played.returncode == 2, played
    results = played.of("block")
    failed = results["gw-spb"]
    assert (failed["status"], failed["step"], failed["rc"]) == ("failed", "login", 1)
    assert failed["msg"].startswith("логин: ") and "localhost:%d" % port in failed["msg"], failed["msg"]
    assert "fatal: [gw-spb -> localhost]: FAILED!" in played.stdout
    for host in ("gw-msk", "gw-test"):
        assert (results[host]["status"], results[host]["changed"], results[host]["saved"]) == ("ok", True, True), host
        assert "a@x.example" in gateways[host].rules[RULE_ID]["belongingCriteria"]["sender"][0]["m"], host
    assert saves(gateways["gw-spb"]) == 0


def test_rule_info_returns_the_groups_in_check_mode(playbook, site, gateways):
    gateways["gw-test"].rules[RULE_ID] = copy.deepcopy(LEGACY)
    play = write_play(site, "info.yml", [("info", "tarn.gateway.rule_info", {})])
    played = playbook(play, "--check")
    assert played.returncode == 0, played
    results = played.of("info")
    assert results["gw-spb"]["groups"] == [
        {"position": 1, "desc": "Вручную", "emails": ["hand@x.example"], "ips": ["203.0.113.0/24"]},
        {"position": 2, "desc": MANAGED, "emails": ["gone@x.example"], "ips": []},
        {"position": 3, "desc": MANAGED, "emails": [], "ips": ["198.51.100.0/24"]},
    ]
    assert (results["gw-spb"]["layout"], results["gw-spb"]["name"], results["gw-spb"]["counts"]) == (
        "v3", "Спам", {"groups": 3, "entries": 0, "emails": 2, "ips": 2, "others": 1})
    assert (results["gw-test"]["layout"], results["gw-test"]["groups"], results["gw-test"]["entries"]) == (
        "legacy", [], [{"position": 1, "type": "EMailMask", "value": "a@x.example"},
                       {"position": 2, "type": "CIDR", "value": "192.0.2.0/24"}])
    assert "name" not in results["gw-test"]
    assert [result["changed"] for result in results.values()] == [False] * 3
    assert [saves(sim) for sim in gateways.values()] == [0, 0, 0]


# Documentation and installation


@pytest.mark.parametrize("module", MODULES)
def test_ansible_doc_renders_the_module_without_a_warning(module, collections, tmp_path):
    done = run_ansible("ansible-doc", "tarn.gateway." + module, env=ansible_env(tmp_path, collections))
    assert (done.returncode, done.stderr) == (0, b""), done
    text = done.stdout.decode()
    assert text.startswith("> TARN.GATEWAY.%s " % module.upper())
    for heading in ("OPTIONS (= is mandatory):", "EXAMPLES:", "RETURN VALUES:"):
        assert heading in text, heading


def test_every_python_file_of_the_collection_compiles(tmp_path):
    files = sorted(COLLECTION.rglob("*.py"))
    assert {path.stem for path in files} >= set(MODULES)
    done = subprocess.run(["/usr/bin/python3", "-m", "py_compile", *files], capture_output=True,
                          env={"PYTHONPYCACHEPREFIX": str(tmp_path)})
    assert (done.returncode, done.stderr) == (0, b""), done


def source_files():
    """The collection's files as the work tree holds them, without Python's byte code, which is
    made beside each module here as any import of it leaves it (the installed collection and the
    tarball must not take it along)."""
    for path in COLLECTION.rglob("*.py"):
        py_compile.compile(str(path), doraise=True)
    return {path.relative_to(COLLECTION).as_posix(): path.read_bytes() for path in COLLECTION.rglob("*")
            if path.is_file() and "__pycache__" not in path.parts and path.suffix != ".pyc"}


def test_cmake_install_puts_the_collection_where_ansible_core_looks_under_usr(tmp_path):
    build = Path(rule_binary()).resolve().parent
    if not (build / "CMakeCache.txt").exists():
        pytest.skip("the tool was not taken from a CMake build folder")
    expected = source_files()
    prefix = tmp_path / "prefix"
    done = subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix), "--component", "ansible"],
                          capture_output=True)
    assert done.returncode == 0, done
    collections = prefix / "share" / "ansible" / "collections"
    installed = collections / "ansible_collections" / "tarn" / "gateway"
    assert {path.relative_to(installed).as_posix(): path.read_bytes()
            for path in installed.rglob("*") if path.is_file()} == expected
    home = tmp_path / "home"
    home.mkdir()
    listed = run_ansible("ansible-doc", "-l", "tarn.gateway", env=ansible_env(home, collections))
    assert sorted(re.findall(r"^tarn\.gateway\.(\w+)", listed.stdout.decode(), re.M)) == sorted(MODULES), listed
    # With the prefix /usr, the folder is one that ansible-core searches by default.
    env = ansible_env(home, collections)
    del env["ANSIBLE_COLLECTIONS_PATH"]
    dumped = run_ansible("ansible-config", "dump", env=env).stdout.decode()
    default = re.search(r"^COLLECTIONS_PATHS\(default\) = (\[.*\])$", dumped, re.M)
    assert default and "/usr/share/ansible/collections" in ast.literal_eval(default.group(1)), dumped


def test_make_ansible_collection_builds_a_tarball_that_installs(tmp_path):
    expected = set(source_files())
    done = subprocess.run(["make", "--no-print-directory", "-C", str(ROOT), "ansible-collection",
                           "BUILD_DIR=%s" % tmp_path], capture_output=True)
    assert done.returncode == 0, done
    version = re.search(r"project\(tarn-block VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
    tarball = tmp_path / ("tarn-gateway-%s.tar.gz" % version)
    with tarfile.open(tarball) as archive:
        members = {member.name for member in archive.getmembers() if member.isfile()}
    # galaxy.yml becomes MANIFEST.json.
    assert members == expected - {"galaxy.yml"} | {"MANIFEST.json", "FILES.json"}
    home = tmp_path / "home"
    home.mkdir()
    env = ansible_env(home, tmp_path / "installed")
    installed = run_ansible("ansible-galaxy", "collection", "install", tarball, "-p", tmp_path / "installed", env=env)
    assert installed.returncode == 0, installed
    listed = run_ansible("ansible-doc", "-l", "tarn.gateway", env=env)
    assert sorted(re.findall(r"^tarn\.gateway\.(\w+)", listed.stdout.decode(), re.M)) == sorted(MODULES), listed
