"""How the two commands reach a system: `make install` and `make package`, the manual pages, the
bash completions and the example configuration."""

import gzip
import json
import os
import re
import subprocess
from pathlib import Path

import pytest

from e2e_support import PASSWORD, ROOT, USER, rule_binary, run_rule_tool, run_tool, tool_binary, tool_is_sanitized

BUILD_DIR = Path(tool_binary()).resolve().parent
COMMANDS = ["tarn-block", "tarn-rule"]
EXAMPLE = ROOT / "examples" / "tarn-block.conf"
OPTIONS = ["--action", "--cacert", "--config", "--desc", "--email", "--id", "--insecure", "--ip"]
SUBCOMMANDS = ["show", "check", "apply", "restore"]
UTF8 = {**os.environ, "LC_ALL": "C.UTF-8"}

# Installing and packaging are about files and dependencies: the normal build shows them, and a
# sanitizer build is never installed.
pytestmark = pytest.mark.skipif(tool_is_sanitized(), reason="a sanitizer build is never installed")

needs_build_dir = pytest.mark.skipif(
    not (BUILD_DIR / "CPackConfig.cmake").exists(), reason="the tool was not taken from a CMake build folder"
)


def run(*command, cwd=None, env=UTF8):
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    assert done.returncode == 0, done
    return done


def make(target, **variables):
    """Runs a Makefile target as a user types it; its build step finds the build folder up to date."""
    args = ["%s=%s" % item for item in variables.items()]
    return run("make", "--no-print-directory", "-C", str(ROOT), target, "BUILD_DIR=%s" % BUILD_DIR, *args)


def usage_entries(listing):
    """(option, help text) pairs of the tool's usage listing, in listing order."""
    lines = listing.splitlines()[1:]
    return [(re.match(r"  -(\w+)", head).group(1), text.strip()) for head, text in zip(lines[::2], lines[1::2])]


def man_page(command):
    return ROOT / "doc" / ("%s.1" % command)


def completion(command):
    return ROOT / "completions" / command


def check_help_runs(binary):
    """The binary starts and prints its usage: tarn-block's on standard error, tarn-rule's on
    standard output."""
    done = subprocess.run([str(binary), "-h"], capture_output=True, text=True)
    assert done.returncode == 0, done
    if Path(binary).name == "tarn-block":
        assert done.stdout == ""
        assert len(usage_entries(done.stderr)) == len(OPTIONS), done.stderr
    else:
        assert done.stderr == ""
        assert all("\n  %s " % name in done.stdout for name in SUBCOMMANDS), done.stdout


# Installation


@needs_build_dir
def test_make_install_puts_each_file_under_the_prefix(tmp_path):
    make("install", PREFIX=tmp_path / "prefix")
    prefix = tmp_path / "prefix"
    for command in COMMANDS:
        binary = prefix / "bin" / command
        assert os.access(binary, os.X_OK), command
        check_help_runs(binary)
        with gzip.open(prefix / "share" / "man" / "man1" / ("%s.1.gz" % command)) as page:
            assert page.read() == man_page(command).read_bytes(), command
        installed = prefix / "share" / "bash-completion" / "completions" / command
        assert installed.read_bytes() == completion(command).read_bytes(), command
    example = prefix / "share" / "doc" / "tarn-block" / "examples" / "tarn-block.conf"
    assert example.read_bytes() == EXAMPLE.read_bytes()


@needs_build_dir
def test_make_install_honours_destdir(tmp_path):
    run(
        "make", "--no-print-directory", "-C", str(ROOT), "install", "BUILD_DIR=%s" % BUILD_DIR, "PREFIX=/opt/tarn",
        env={**UTF8, "DESTDIR": str(tmp_path / "stage")},
    )
    for command in COMMANDS:
        assert os.access(tmp_path / "stage" / "opt" / "tarn" / "bin" / command, os.X_OK), command


# Debian package


def needed_libraries(binary):
    """Path of each shared library that `binary` names as NEEDED, as the loader resolves it."""
    dynamic = run("readelf", "-d", str(binary)).stdout
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)
    listing = run("ldd", str(binary)).stdout
    resolved = dict(re.findall(r"^\s*(\S+) => (/\S+)", listing, re.M))
    # The program interpreter is listed by its path alone: "/lib64/ld-linux-x86-64.so.2 (0x...)".
    resolved.update((os.path.basename(path), path) for path in re.findall(r"^\s*(/\S+) \(0x", listing, re.M))
    assert set(needed) <= set(resolved), (needed, resolved)
    return {name: resolved[name] for name in needed}


def owning_package(path):
    real = os.path.realpath(path)
    for candidate in (path, real, real.replace("/usr/lib/", "/lib/", 1)):
        done = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout.split(":", 1)[0].split(",")[0].strip()
    raise AssertionError("no package owns %s" % path)


def depends_names(deb):
    field = run("dpkg-deb", "-f", str(deb), "Depends").stdout
    return {re.match(r"\s*([^\s(:]+)", part).group(1) for part in field.split(",") if part.strip()}


@pytest.fixture(scope="module")
def deb(tmp_path_factory):
    if not (BUILD_DIR / "CPackConfig.cmake").exists():
        pytest.skip("the tool was not taken from a CMake build folder")
    out = tmp_path_factory.mktemp("package")
    make("package", PACKAGE_DIR=out)
    (package,) = out.glob("tarn-block_*.deb")
    return package


def test_package_holds_each_command_its_page_and_completion_and_the_example(deb):
    listing = run("dpkg-deb", "-c", str(deb)).stdout
    paths = ["./usr/share/doc/tarn-block/examples/tarn-block.conf"]
    for command in COMMANDS:
        paths += [
            "./usr/bin/%s" % command,
            "./usr/share/man/man1/%s.1.gz" % command,
            "./usr/share/bash-completion/completions/%s" % command,
        ]
    for path in paths:
        assert re.search(r"\s%s$" % re.escape(path), listing, re.M), listing


def test_package_description_names_both_commands(deb):
    description = run("dpkg-deb", "-f", str(deb), "Description").stdout
    for command in COMMANDS:
        assert command in description, description


@pytest.mark.parametrize("command", COMMANDS)
def test_package_depends_on_every_library_the_binary_links(deb, tmp_path, command):
    run("dpkg", "-x", str(deb), str(tmp_path))
    binary = tmp_path / "usr" / "bin" / command
    check_help_runs(binary)
    libraries = needed_libraries(binary)
    for soname in ("libcurl.so.4", "libssl.so.3", "libcrypto.so.3", "libkrb5.so.3"):
        assert soname in libraries
    depends = depends_names(deb)
    for soname, path in libraries.items():
        assert owning_package(path) in depends, (soname, depends)
    for name in depends:
        status = run("dpkg-query", "-W", "-f=${Status}", name).stdout
        assert status == "install ok installed", (name, status)


@pytest.mark.skipif(
    os.environ.get("CI") != "true" or os.geteuid() != 0, reason="installs into the system only in CI runs as root"
)
def test_installed_package_is_found_by_man_and_bash_completion(deb):
    if subprocess.run(["dpkg-query", "-W", "tarn-block"], capture_output=True).returncode == 0:
        pytest.skip("a tarn-block package is already installed")
    if Path("/usr/bin/tarn-block").exists():
        pytest.skip("/usr/bin/tarn-block exists outside the package")
    run("dpkg", "-i", str(deb))
    try:
        for command in COMMANDS:
            check_help_runs("/usr/bin/%s" % command)
            assert run("man", "-w", command).stdout.strip() == "/usr/share/man/man1/%s.1.gz" % command
            loaded = run(
                "bash", "--norc", "-c",
                ". /usr/share/bash-completion/bash_completion; _completion_loader %s; complete -p %s"
                % (command, command),
            )
            assert "-F _%s" % command.replace("-", "_") in loaded.stdout
    finally:
        run("dpkg", "--purge", "tarn-block")


# Manual page


@pytest.mark.parametrize("command", COMMANDS)
@pytest.mark.parametrize("width", ["60", "80", "120"])
def test_man_renders_the_page_without_warnings(command, width):
    done = run("man", "--warnings=w", "-l", str(man_page(command)), env={**UTF8, "MANWIDTH": width})
    assert done.stderr == ""
    assert "ИМЯ" in done.stdout and "КОД ЗАВЕРШЕНИЯ" in done.stdout


@pytest.mark.parametrize("command", COMMANDS)
def test_groff_finds_nothing_to_warn_about(command):
    done = run("groff", "-k", "-man", "-Tutf8", "-ww", "-z", str(man_page(command)))
    assert done.stderr == ""


@pytest.mark.parametrize("command", COMMANDS)
def test_whatis_finds_the_name_line(command):
    page = man_page(command)
    done = run("lexgrog", str(page))
    assert done.stdout.startswith('%s: "%s - ' % (page, command)), done.stdout


def rendered_page(command="tarn-block"):
    """The page as one line of text, so that line breaks and hyphenation cannot split a phrase."""
    text = run("man", "-l", str(man_page(command)), env={**UTF8, "MANWIDTH": "1000"}).stdout
    return " ".join(text.split())


def test_page_lists_every_option_with_its_help_text():
    listing = subprocess.run([tool_binary(), "-h"], capture_output=True, text=True).stderr
    entries = usage_entries(listing)
    assert ["--" + name for name, _ in entries] == OPTIONS
    page = rendered_page()
    for name, help_text in entries:
        assert re.search(r"--%s(?: \S+)? %s" % (name, re.escape(help_text)), page), name


def test_page_quotes_the_option_check_messages_as_the_tool_prints_them(tmp_path):
    page = rendered_page()
    config = tmp_path / "tarn.conf"
    runs = [
        (),
        ("--config", config),
        ("--config", config, "--id", "1"),
        ("--config", config, "--id", "1", "--action", "add"),
        ("--config", config, "--id", "1", "--action", "add", "--ip", "192.0.2.1", "--cacert", "x", "--insecure"),
    ]
    for args in runs:
        result = run_tool(*args)
        assert result.returncode == 1
        assert result.stderr.decode().strip() in page, result


def subcommand_entries(subcommand):
    """(option, help text) pairs of `tarn-rule SUBCOMMAND -h`, in listing order."""
    done = subprocess.run([rule_binary(), subcommand, "-h"], capture_output=True, text=True)
    assert done.returncode == 0, done
    return re.findall(r"^  -(\S+)[^\n]*\n\s+(.*\S)", done.stdout, re.M)


def test_rule_page_lists_every_subcommand_option_with_its_help_text():
    page = rendered_page("tarn-rule")
    for subcommand in SUBCOMMANDS:
        entries = subcommand_entries(subcommand)
        assert {"config", "id", "cacert", "insecure"} <= {name for name, _ in entries}, subcommand
        for name, help_text in entries:
            assert re.search(r"--%s(?: \S+)? %s" % (re.escape(name), re.escape(help_text)), page), (
                subcommand, name)


RULE_CHECK_RUNS = [
    ("show",),
    ("show", "--config", "c"),
    ("check", "--config", "c", "--id", "1"),
    ("apply", "--config", "c", "--id", "1"),
    ("restore", "--config", "c", "--id", "1"),
    ("show", "--config", "c", "--id", "1", "--cacert", "x", "--insecure"),
]


@pytest.mark.parametrize("args", RULE_CHECK_RUNS, ids=" ".join)
def test_rule_page_quotes_the_option_check_messages_as_the_tool_prints_them(args):
    result = run_rule_tool(*args)
    assert result.returncode == 1, result
    assert result.stderr.decode().strip() in rendered_page("tarn-rule"), result


# Bash completion


def complete(words, cwd, wordbreaks=None):
    """COMPREPLY of the completion function for the command line `words`, the cursor in the last;
    the command, and so the completion file and function, is the first word."""
    command = words[0]
    script = (
        ". %s\n"
        'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))\n'
        '[ -n "$BREAKS" ] && COMP_WORDBREAKS=$BREAKS\n'
        "_%s\n"
        'printf "%%s\\n" "${COMPREPLY[@]}"\n'
    ) % (completion(command), command.replace("-", "_"))
    env = {**UTF8, "BREAKS": wordbreaks or ""}
    done = run("bash", "--norc", "--noprofile", "-c", script, command, *words, cwd=cwd, env=env)
    return sorted(line for line in done.stdout.split("\n") if line)


@pytest.fixture
def files(tmp_path):
    (tmp_path / "tarn.conf").touch()
    (tmp_path / "gateway.pem").touch()
    (tmp_path / "keys").mkdir()
    return tmp_path


COMPLETIONS = [
    (["tarn-block", ""], OPTIONS),
    (["tarn-block", "--c"], ["--cacert", "--config"]),
    (["tarn-block", "-i"], ["-id", "-insecure", "-ip"]),
    (["tarn-block", "--config", ""], ["gateway.pem", "keys", "tarn.conf"]),
    (["tarn-block", "--cacert", "g"], ["gateway.pem"]),
    (["tarn-block", "-config", "t"], ["tarn.conf"]),
    (["tarn-block", "--action", ""], ["add", "delete"]),
    (["tarn-block", "--action", "d"], ["delete"]),
    (["tarn-block", "--id", ""], []),
    (["tarn-block", "--email", ""], []),
    (["tarn-block", "--desc", "--"], []),
    (["tarn-block", "--insecure", "--i"], ["--id", "--insecure", "--ip"]),
    (["tarn-block", "--config", "x", "--id", "3", "--ac"], ["--action"]),
    (["tarn-block", "--config", "=", "x", "--id", "=", "3", "--e"], ["--email"]),
    (["tarn-block", "--config", "=", "t"], ["tarn.conf"]),
    (["tarn-block", "--action", "=", ""], ["add", "delete"]),
    (["tarn-block", "--insecure", "=", "f"], ["false"]),
    (["tarn-block", "stray", "--"], []),
    (["tarn-block", "--", "--"], []),
    (["tarn-block", "-", "--"], []),
    (["tarn-rule", ""], SUBCOMMANDS + ["help"]),
    (["tarn-rule", "-"], []),
    (["tarn-rule", "help", "r"], ["restore"]),
    (["tarn-rule", "help", "show", ""], []),
    (["tarn-rule", "show", ""], ["--cacert", "--config", "--id", "--insecure", "--json"]),
    (["tarn-rule", "check", "--"], ["--cacert", "--config", "--email", "--id", "--insecure", "--ip"]),
    (["tarn-rule", "restore", "--"], ["--cacert", "--config", "--dry-run", "--file", "--id", "--insecure"]),
    (
        ["tarn-rule", "apply", ""],
        ["--action", "--cacert", "--config", "--desc", "--dry-run", "--file", "--id", "--insecure", "--json"],
    ),
    (["tarn-rule", "apply", "--d"], ["--desc", "--dry-run"]),
    (["tarn-rule", "apply", "-d"], ["-desc", "-dry-run"]),
    (["tarn-rule", "show", "--e"], []),
    (["tarn-rule", "apply", "--action", ""], ["add", "delete"]),
    (["tarn-rule", "apply", "--action", "=", "a"], ["add"]),
    (["tarn-rule", "apply", "--file", "t"], ["tarn.conf"]),
    (["tarn-rule", "restore", "-file", "=", "g"], ["gateway.pem"]),
    (["tarn-rule", "show", "--config", ""], ["gateway.pem", "keys", "tarn.conf"]),
    (["tarn-rule", "check", "--cacert", "g"], ["gateway.pem"]),
    (["tarn-rule", "apply", "--desc", "--"], []),
    (["tarn-rule", "apply", "--dry-run", "--j"], ["--json"]),
    (["tarn-rule", "apply", "--json", "=", "f"], ["false"]),
    (["tarn-rule", "check", "--config", "x", "--id", "3", "--e"], ["--email"]),
    (["tarn-rule", "bogus", "--"], []),
    (["tarn-rule", "show", "stray", "--"], []),
    (["tarn-rule", "show", "--", "--"], []),
]


@pytest.mark.parametrize("words, expected", COMPLETIONS, ids=[" ".join(w) for w, _ in COMPLETIONS])
def test_completion_offers(files, words, expected):
    assert complete(words, files) == sorted(expected)


def test_completion_keeps_the_option_when_equals_does_not_break_words(files):
    breaks = " \t\n\"'><;|&(:"
    assert complete(["tarn-block", "--action=d"], files, breaks) == ["--action=delete"]
    assert complete(["tarn-block", "--cacert=g"], files, breaks) == ["--cacert=gateway.pem"]
    assert complete(["tarn-rule", "apply", "--action=d"], files, breaks) == ["--action=delete"]
    assert complete(["tarn-rule", "apply", "--file=g"], files, breaks) == ["--file=gateway.pem"]


@pytest.mark.parametrize("command", COMMANDS)
def test_completion_is_registered_for_the_command(command):
    done = run("bash", "--norc", "--noprofile", "-c", ". %s; complete -p %s" % (completion(command), command))
    assert done.stdout.strip() == "complete -F _%s %s" % (command.replace("-", "_"), command)


# Example configuration


def test_example_configuration_logs_in_with_its_local_section(tmp_path, sim, certs):
    """The example as shipped, with only the host and the local account's values replaced."""
    text = EXAMPLE.read_text(encoding="utf-8")
    for key, value in (("host", sim.address), ("username", USER), ("password", PASSWORD)):
        text, count = re.subn(r"(?m)^%s = .*$" % key, "%s = %s" % (key, value), text, count=1)
        assert count == 1, key
    config = tmp_path / "tarn.conf"
    config.write_text(text, encoding="utf-8")
    config.chmod(0o600)
    sim.rules[7] = {"belongingCriteria": {"sender": [{"d": "Спам", "m": []}], "recipient": []}}
    result = run_tool("--config", config, "--cacert", certs.ca, "--id", "7", "--action", "add", "--ip", "192.0.2.1")
    assert result.returncode == 0, result
    assert json.loads(result.stdout)["success"] is True
    (saved,) = sim.saved
    assert json.loads(saved)["rule"]["belongingCriteria"]["sender"] == [
        {"d": "Спам", "m": []},
        {"d": "Added by script", "i": ["192.0.2.1"]},
    ]
