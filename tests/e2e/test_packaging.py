# SPDX-License-Identifier: Apache-2.0
"""How the two commands reach a system: `make install` and the Debian package that `make package`
builds (its files, dependencies, lintian's and hardening-check's verdicts, installing and removing
it), the manual pages in both languages, the bash completions, the example configuration, and
tarn-rule's systemd units, fail2ban action and tmpfiles.d entry."""

import gzip
import json
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from e2e_support import PASSWORD, ROOT, USER, rule_binary, run_rule_tool, run_tool, tool_binary, tool_is_sanitized

BUILD_DIR = Path(tool_binary()).resolve().parent
COMMANDS = ["tarn-block", "tarn-rule"]
EXAMPLE = ROOT / "examples" / "tarn-block.conf"
OPTIONS = ["--action", "--cacert", "--config", "--desc", "--email", "--id", "--insecure", "--ip"]
SUBCOMMANDS = ["show", "check", "apply", "sync", "restore", "expire", "crowdsec"]
# The manual pages' languages: the folder of the page under doc/ and under share/man/, and two
# section headings of the page. The Russian pages are the originals; the English ones translate them.
LANGUAGES = {
    "en": ("en", "", ("NAME", "EXIT STATUS")),
    "ru": ("", "ru", ("ИМЯ", "КОД ЗАВЕРШЕНИЯ")),
}
UTF8 = {**os.environ, "LC_ALL": "C.UTF-8"}

# Installing and packaging are about files and dependencies: the normal build shows them, and a
# sanitizer build is never installed.
pytestmark = pytest.mark.skipif(tool_is_sanitized(), reason="a sanitizer build is never installed")

needs_build_dir = pytest.mark.skipif(
    not (BUILD_DIR / "CMakeCache.txt").exists(), reason="the tool was not taken from a CMake build folder"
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


def man_page(command, language="en"):
    return ROOT / "doc" / LANGUAGES[language][0] / ("%s.1" % command)


def installed_man_page(prefix, command, language):
    return prefix / "share" / "man" / LANGUAGES[language][1] / "man1" / ("%s.1.gz" % command)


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


# tarn-rule's files for systemd and fail2ban: (folder in the tree, name), written with the path of
# the installed program where the tree has @TARN_RULE_PROGRAM@.
UNITS = ["tarn-rule-crowdsec@.service", "tarn-rule-expire@.service", "tarn-rule-expire@.timer"]
ACTION = ("fail2ban/action.d", "tarn-rule.conf")
TMPFILES = ("tmpfiles.d", "tarn-rule.conf")


def integration(folder, name, program):
    text = (ROOT / "integrations" / folder / name).read_text(encoding="utf-8")
    return text.replace("@TARN_RULE_PROGRAM@", program)


def installed_integrations(root, units, etc, tmpfiles):
    """{path under root: expected text} of the units, the action and the tmpfiles.d entry."""
    return {
        **{root / units / unit: ("systemd", unit) for unit in UNITS},
        root / etc / "fail2ban" / "action.d" / ACTION[1]: ACTION,
        root / tmpfiles / TMPFILES[1]: TMPFILES,
    }


def check_integrations(root, program, units, etc, tmpfiles):
    for path, (folder, name) in installed_integrations(root, units, etc, tmpfiles).items():
        assert path.read_text(encoding="utf-8") == integration(folder, name, program), path
        assert path.stat().st_mode & 0o777 == 0o644, path


def verify_units(folder):
    """systemd-analyze verify of each unit as instance 42 (a template is verified as an
    instance), with nothing to say; the manual page is left out, not being installed here."""
    analyze = shutil.which("systemd-analyze")
    if analyze is None:
        pytest.skip("systemd-analyze is not installed")
    instances = []
    for unit in UNITS:
        instance = folder / "verify" / unit.replace("@.", "@42.")
        instance.parent.mkdir(exist_ok=True)
        shutil.copy(folder / unit, instance)
        instances.append(str(instance))
    done = subprocess.run([analyze, "verify", "--man=no", *instances], capture_output=True, text=True)
    assert (done.returncode, done.stdout, done.stderr) == (0, "", ""), done


# Installation


@needs_build_dir
def test_make_install_puts_each_file_under_the_prefix(tmp_path):
    make("install", PREFIX=tmp_path / "prefix")
    prefix = tmp_path / "prefix"
    for command in COMMANDS:
        binary = prefix / "bin" / command
        assert os.access(binary, os.X_OK), command
        check_help_runs(binary)
        for language in LANGUAGES:
            with gzip.open(installed_man_page(prefix, command, language)) as page:
                assert page.read() == man_page(command, language).read_bytes(), (command, language)
        installed = prefix / "share" / "bash-completion" / "completions" / command
        assert installed.read_bytes() == completion(command).read_bytes(), command
    example = prefix / "share" / "doc" / "tarn-block" / "examples" / "tarn-block.conf"
    assert example.read_bytes() == EXAMPLE.read_bytes()
    check_integrations(prefix, str(prefix / "bin" / "tarn-rule"), "lib/systemd/system", "etc", "lib/tmpfiles.d")
    verify_units(prefix / "lib" / "systemd" / "system")


# Where each prefix puts the units, the action and the tmpfiles.d entry: the system's /usr as a
# Debian package does (the action in /etc, never /usr/etc), /usr/local and /opt/NAME as
# GNUInstallDirs places their configuration.
INTEGRATION_PLACES = [
    ("/usr", "lib/systemd/system", "etc", "usr/lib/tmpfiles.d"),
    ("/usr/", "lib/systemd/system", "etc", "usr/lib/tmpfiles.d"),
    ("/usr/local", "usr/local/lib/systemd/system", "usr/local/etc", "usr/local/lib/tmpfiles.d"),
    ("/opt/tarn", "opt/tarn/lib/systemd/system", "etc/opt/tarn", "opt/tarn/lib/tmpfiles.d"),
]


@needs_build_dir
@pytest.mark.parametrize("prefix, units, etc, tmpfiles", INTEGRATION_PLACES, ids=[p[0] for p in INTEGRATION_PLACES])
def test_cmake_install_places_the_units_and_the_action_by_the_install_prefix(tmp_path, prefix, units, etc, tmpfiles):
    """The prefix given to `cmake --install`, not the configured one, decides."""
    stage = tmp_path / "stage"
    run("cmake", "--install", str(BUILD_DIR), "--prefix", prefix, env={**UTF8, "DESTDIR": str(stage)})
    program = prefix.rstrip("/") + "/bin/tarn-rule"
    assert os.access(stage / program.lstrip("/"), os.X_OK)
    check_integrations(stage, program, units, etc, tmpfiles)
    assert not (stage / "usr" / "etc").exists()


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


def build_id(binary):
    notes = run("readelf", "-n", str(binary)).stdout
    return re.search(r"Build ID: ([0-9a-f]+)", notes).group(1)


class Packages:
    """The files of one `make package` run: the package, its -dbgsym package and the .changes."""

    def __init__(self, folder):
        (self.deb,) = folder.glob("tarn-block_*.deb")
        (self.dbgsym,) = folder.glob("tarn-block-dbgsym_*.deb")
        (self.changes,) = folder.glob("tarn-block_*.changes")


@pytest.fixture(scope="session")
def packages(tmp_path_factory):
    """The packages are built once a session, by a full compile of their own; TARN_PACKAGE_DIR
    names a folder where `make package` has already left them."""
    given = os.environ.get("TARN_PACKAGE_DIR")
    if given:
        return Packages(Path(given))
    if not (BUILD_DIR / "CMakeCache.txt").exists():
        pytest.skip("the tool was not taken from a CMake build folder")
    out = tmp_path_factory.mktemp("package")
    make("package", PACKAGE_DIR=out)
    return Packages(out)


@pytest.fixture(scope="session")
def unpacked(packages, tmp_path_factory):
    folder = tmp_path_factory.mktemp("unpacked")
    run("dpkg", "-x", str(packages.deb), str(folder))
    return folder


def test_package_holds_each_command_its_pages_and_completion_and_the_example(packages):
    listing = run("dpkg-deb", "-c", str(packages.deb)).stdout
    paths = [
        "./usr/share/doc/tarn-block/examples/tarn-block.conf",
        "./usr/share/doc/tarn-block/copyright",
        "./usr/share/doc/tarn-block/changelog.gz",
    ]
    # The Ansible collection, where ansible-core looks for collections under /usr.
    collection = "./usr/share/ansible/collections/ansible_collections/tarn/gateway/"
    paths += [collection + name for name in (
        "galaxy.yml", "meta/runtime.yml", "plugins/modules/sender_list.py", "plugins/modules/rule_info.py")]
    paths += ["./lib/systemd/system/%s" % unit for unit in UNITS]
    paths += ["./etc/fail2ban/action.d/tarn-rule.conf", "./usr/lib/tmpfiles.d/tarn-rule.conf"]
    for command in COMMANDS:
        paths += [
            "./usr/bin/%s" % command,
            "./usr/share/bash-completion/completions/%s" % command,
        ]
        paths += ["./%s" % installed_man_page(Path("usr"), command, language) for language in LANGUAGES]
    for path in paths:
        assert re.search(r"\s%s$" % re.escape(path), listing, re.M), listing


def test_package_integrations_name_the_packaged_program_and_verify(unpacked, tmp_path):
    check_integrations(unpacked, "/usr/bin/tarn-rule", "lib/systemd/system", "etc", "usr/lib/tmpfiles.d")
    units = tmp_path / "units"
    shutil.copytree(unpacked / "lib" / "systemd" / "system", units)
    for unit in UNITS:
        path = units / unit
        path.write_text(path.read_text().replace("/usr/bin/tarn-rule", str(unpacked / "usr" / "bin" / "tarn-rule")))
    verify_units(units)


def control_files(deb, folder):
    run("dpkg-deb", "--control", str(deb), str(folder))
    return {path.name: path.read_text() for path in folder.iterdir()}


def test_package_keeps_the_action_as_a_conffile_and_enables_and_starts_no_unit(packages, tmp_path):
    """The action is the administrator's to edit; the units are templates that the
    administrator enables per rule, so installing starts nothing. The tmpfiles.d entry makes the
    lock folder at once."""
    control = control_files(packages.deb, tmp_path)
    assert control["conffiles"].split() == ["/etc/fail2ban/action.d/tarn-rule.conf"]
    scripts = "".join(control.get(name, "") for name in ("preinst", "postinst", "prerm", "postrm"))
    assert "tarn-rule-" not in scripts, scripts
    assert re.search(r"systemd-tmpfiles .*--create tarn-rule\.conf", control["postinst"]), control["postinst"]


def test_package_control_names_both_commands_and_a_real_maintainer(packages):
    description = run("dpkg-deb", "-f", str(packages.deb), "Description").stdout
    for command in COMMANDS:
        assert command in description, description
    maintainer = run("dpkg-deb", "-f", str(packages.deb), "Maintainer").stdout.strip()
    assert re.fullmatch(r"[^<>]+ <[^@\s]+@example\.org>", maintainer), maintainer


def test_package_depends_are_the_packages_of_the_libraries_the_binaries_link(packages, unpacked):
    """dpkg-shlibdeps took Depends from the binaries: each library they link is in it, and
    nothing else is."""
    owners = set()
    for command in COMMANDS:
        binary = unpacked / "usr" / "bin" / command
        check_help_runs(binary)
        libraries = needed_libraries(binary)
        for soname in ("libcurl.so.4", "libssl.so.3", "libcrypto.so.3", "libkrb5.so.3", "libstdc++.so.6"):
            assert soname in libraries, (command, libraries)
        owners |= {owning_package(path) for path in libraries.values()}
    assert depends_names(packages.deb) == owners
    for name in owners:
        status = run("dpkg-query", "-W", "-f=${Status}", name).stdout
        assert status == "install ok installed", (name, status)


def test_package_version_is_the_build_version_and_the_pages_version():
    changelog = run("dpkg-parsechangelog", "-l", str(ROOT / "debian" / "changelog"), "-S", "Version").stdout.strip()
    project = re.search(r"project\(tarn-block VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
    assert changelog == project
    for command in COMMANDS:
        for language in LANGUAGES:
            heading = man_page(command, language).read_text(encoding="utf-8")
            assert re.search(r'^\.TH \S+ 1 \d{4}-\d\d-\d\d "tarn-block %s" ' % re.escape(project), heading, re.M), (
                command, language)


def test_dbgsym_package_holds_the_debug_file_of_each_binary(packages, unpacked):
    listing = run("dpkg-deb", "-c", str(packages.dbgsym)).stdout
    for command in COMMANDS:
        identity = build_id(unpacked / "usr" / "bin" / command)
        path = "./usr/lib/debug/.build-id/%s/%s.debug" % (identity[:2], identity[2:])
        assert re.search(r"\s%s$" % re.escape(path), listing, re.M), (command, listing)


def test_lintian_finds_no_error_and_no_warning(packages):
    """On the .changes, which takes in both packages and the .buildinfo. Tags of the levels below
    a warning are listed in the failure message, not failures themselves."""
    done = subprocess.run(
        ["lintian", "--pedantic", "-I", "-E", "--fail-on", "error,warning", str(packages.changes)],
        capture_output=True, text=True,
    )
    tags = [line for line in done.stdout.splitlines() if re.match(r"[A-Z]: ", line)]
    assert done.returncode == 0 and not [tag for tag in tags if tag[0] in "EW"], (done.returncode, tags, done.stderr)


def start_files_carry_cet():
    """Whether the C library's start files are marked for indirect-branch tracking and shadow
    stacks; when one is not, the linker cannot mark any program that it starts."""
    start = run("gcc", "-print-file-name=Scrt1.o").stdout.strip()
    return "IBT, SHSTK" in run("readelf", "-n", start).stdout


@pytest.mark.parametrize("command", COMMANDS)
def test_hardening_check_finds_every_protection(unpacked, command):
    binary = unpacked / "usr" / "bin" / command
    done = subprocess.run(["hardening-check", str(binary)], capture_output=True, text=True)
    verdicts = dict(re.findall(r"^ (\S.*?): (.*)$", done.stdout, re.M))
    for name in ("Position Independent Executable", "Stack protected", "Fortify Source functions",
                 "Read-only relocations", "Immediate binding"):
        assert verdicts[name].startswith("yes"), (name, done.stdout)
    # hardening-check knows the probe loop of a variable-size allocation only; the loop GCC writes
    # for a fixed frame larger than a page is "orq $0x0,(%rsp)" after each page.
    if not verdicts["Stack clash protection"].startswith("yes"):
        assert re.search(r"\sorq\s+\$0x0,\(%rsp\)", run("objdump", "-d", str(binary)).stdout), done.stdout
    if start_files_carry_cet():
        assert verdicts["Control flow integrity"] == "yes", done.stdout


@pytest.mark.skipif(
    os.environ.get("CI") != "true" or os.geteuid() != 0, reason="installs into the system only in CI runs as root"
)
def test_installed_package_is_found_by_man_and_bash_completion_and_removed_whole(packages):
    if subprocess.run(["dpkg-query", "-W", "tarn-block"], capture_output=True).returncode == 0:
        pytest.skip("a tarn-block package is already installed")
    if Path("/usr/bin/tarn-block").exists():
        pytest.skip("/usr/bin/tarn-block exists outside the package")
    run("dpkg", "-i", str(packages.deb))
    try:
        installed = run("dpkg-query", "-L", "tarn-block").stdout.split()
        # Nothing enabled: no unit of the package is wanted by any target.
        assert not [path for path in Path("/etc/systemd/system").rglob("tarn-rule-*")]
        for command in COMMANDS:
            check_help_runs("/usr/bin/%s" % command)
            for language, (_, _, headings) in LANGUAGES.items():
                page = str(installed_man_page(Path("/usr"), command, language))
                assert run("man", "-L", language, "-w", command).stdout.strip() == page
                shown = run("man", "-L", language, command, env={**UTF8, "MANWIDTH": "80"}).stdout
                assert all(heading in shown for heading in headings), (language, shown[:200])
            loaded = run(
                "bash", "--norc", "-c",
                ". /usr/share/bash-completion/bash_completion; _completion_loader %s; complete -p %s"
                % (command, command),
            )
            assert "-F _%s" % command.replace("-", "_") in loaded.stdout
    finally:
        run("dpkg", "--purge", "tarn-block")
    assert subprocess.run(["dpkg-query", "-W", "tarn-block"], capture_output=True).returncode != 0
    left = [path for path in installed if os.path.isfile(path)]
    assert left == []


# Manual page


every_page = pytest.mark.parametrize("command", COMMANDS)
every_language = pytest.mark.parametrize("language", LANGUAGES)


@every_page
@every_language
@pytest.mark.parametrize("width", ["60", "80", "120"])
def test_man_renders_the_page_without_warnings(command, language, width):
    done = run("man", "--warnings=w", "-l", str(man_page(command, language)), env={**UTF8, "MANWIDTH": width})
    assert done.stderr == ""
    assert all(heading in done.stdout for heading in LANGUAGES[language][2])


@every_page
@every_language
def test_groff_and_mandoc_find_nothing_to_warn_about(command, language):
    page = str(man_page(command, language))
    assert run("groff", "-k", "-man", "-Tutf8", "-ww", "-z", page).stderr == ""
    linted = run("mandoc", "-Tlint", page)
    assert linted.stdout + linted.stderr == ""


@every_page
@every_language
def test_whatis_finds_the_name_line(command, language):
    page = man_page(command, language)
    done = run("lexgrog", str(page))
    assert done.stdout.startswith('%s: "%s - ' % (page, command)), done.stdout


def rendered_page(command, language):
    """The page as one line of text, so that line breaks and hyphenation cannot split a phrase."""
    text = run("man", "-l", str(man_page(command, language)), env={**UTF8, "MANWIDTH": "1000"}).stdout
    return " ".join(text.split())


# Both languages quote the usage texts and messages as the tools print them, in Russian.
@every_language
def test_page_lists_every_option_with_its_help_text(language):
    listing = subprocess.run([tool_binary(), "-h"], capture_output=True, text=True).stderr
    entries = usage_entries(listing)
    assert ["--" + name for name, _ in entries] == OPTIONS
    page = rendered_page("tarn-block", language)
    for name, help_text in entries:
        assert re.search(r"--%s(?: \S+)? %s" % (name, re.escape(help_text)), page), name


@every_language
def test_page_quotes_the_option_check_messages_as_the_tool_prints_them(tmp_path, language):
    page = rendered_page("tarn-block", language)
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


@every_language
def test_rule_page_lists_every_subcommand_option_with_its_help_text(language):
    page = rendered_page("tarn-rule", language)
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


@every_language
@pytest.mark.parametrize("args", RULE_CHECK_RUNS, ids=" ".join)
def test_rule_page_quotes_the_option_check_messages_as_the_tool_prints_them(args, language):
    result = run_rule_tool(*args)
    assert result.returncode == 1, result
    assert result.stderr.decode().strip() in rendered_page("tarn-rule", language), result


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
    (["tarn-rule", ""], SUBCOMMANDS + ["lock-path", "help", "version"]),
    (["tarn-rule", "help", "e"], ["expire"]),
    (["tarn-rule", "expire", ""], ["--backup-dir", "--cacert", "--config", "--dry-run", "--id", "--insecure", "--json", "--now"]),
    (["tarn-rule", "expire", "--now", ""], []),
    (["tarn-rule", "sync", "--u"], ["--until"]),
    (["tarn-rule", "apply", "--until", ""], []),
    (["tarn-rule", "-"], []),
    (["tarn-rule", "--v"], ["--version"]),
    (["tarn-rule", "v"], ["version"]),
    (["tarn-rule", "version", ""], []),
    (["tarn-rule", "help", "v"], []),
    (["tarn-rule", "help", "r"], ["restore"]),
    (["tarn-rule", "help", "show", ""], []),
    (["tarn-rule", "show", ""], ["--cacert", "--config", "--desc", "--feed", "--id", "--insecure", "--json", "--summary"]),
    (["tarn-rule", "show", "--s"], ["--summary"]),
    (["tarn-rule", "show", "--summary", "=", "f"], ["false"]),
    (["tarn-rule", "check", "--"], ["--cacert", "--config", "--email", "--id", "--insecure", "--ip", "--json"]),
    (["tarn-rule", "restore", "--"], ["--backup-dir", "--cacert", "--config", "--dry-run", "--file", "--force", "--id", "--insecure", "--json"]),
    (["tarn-rule", "sync", "--m"], ["--max-delete"]),
    (["tarn-rule", "sync", "--max-delete", ""], []),
    (["tarn-rule", "sync", "--allow-empty", "=", "t"], ["true"]),
    (["tarn-rule", "sync", "--sk"], ["--skip-invalid"]),
    (["tarn-rule", "apply", "--skip-invalid", "=", "f"], ["false"]),
    (["tarn-rule", "lock-path", "-c"], ["-config"]),
    (["tarn-rule", "help", "l"], ["lock-path"]),
    (
        ["tarn-rule", "apply", ""],
        ["--action", "--backup-dir", "--cacert", "--config", "--desc", "--dry-run", "--file", "--id", "--insecure", "--json",
         "--skip-invalid", "--until"],
    ),
    (["tarn-rule", "sync", "--b"], ["--backup-dir"]),
    (["tarn-rule", "sync", "--backup-dir", ""], ["keys"]),
    (["tarn-rule", "restore", "--backup-dir", "=", "k"], ["keys"]),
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


def is_shell_script(path):
    with open(path, "rb") as script:
        return re.match(rb"#!\S*(/| )(ba)?sh\n", script.readline()) is not None


def test_shellcheck_finds_nothing_in_the_completions_and_scripts():
    """The completion files name their shell in a directive, as they have no "#!" line."""
    scripts = [completion(command) for command in COMMANDS]
    scripts += [path for path in sorted((ROOT / "scripts").iterdir()) if is_shell_script(path)]
    scripts += sorted(ROOT.glob("bench/*.sh"))
    assert len(scripts) > len(COMMANDS) + 1, scripts
    done = subprocess.run(["shellcheck", *map(str, scripts)], capture_output=True, text=True)
    assert done.returncode == 0, done.stdout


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
