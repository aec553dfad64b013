# SPDX-License-Identifier: Apache-2.0
"""Running the installed tarn-rule with --json for the modules of tarn.gateway, and reading its
one-line reports and failures.

The modules never see a password: tarn-rule reads the login from its own 0600 configuration file,
and only that file's path is passed on the command line."""

import json
from collections import namedtuple

# A failed run as a task reports it: tarn-rule's message, the step it names (None when the run
# left no JSON form to name one) and the exit status.
Failure = namedtuple("Failure", ["message", "step", "rc"])

# tarn-rule's exit status when it refused its command line; it then writes its usage, no JSON.
REFUSED_COMMAND_LINE = 2


def target_options():
    """The options that name the tarn-rule binary, the configuration, the rule and the trust, as
    both modules declare them."""
    return dict(
        config=dict(type="path", required=True),
        rule_id=dict(type="int", required=True),
        cacert=dict(type="path"),
        insecure=dict(type="bool", default=False),
        binary=dict(type="path"),
    )


def target_args(params):
    """The options that name the gateway, the rule and the trust, each as one NAME=VALUE word, so
    that no value (a path beginning with "-") can read as an option of its own."""
    args = ["--config=" + params["config"], "--id=%d" % params["rule_id"]]
    if params["cacert"]:
        args.append("--cacert=" + params["cacert"])
    if params["insecure"]:
        args.append("--insecure")
    return args


def read_report(rc, out, err):
    """The report of a run (a dict) from its exit status and outputs, or a Failure."""
    document = _one_json_line(out)
    if rc == 0:
        if isinstance(document, dict):
            return document
        return Failure("tarn-rule: нет отчёта JSON на стандартном выводе: %r" % out[:200], None, rc)
    error = document.get("error") if isinstance(document, dict) else None
    if rc == 1 and isinstance(error, dict) and isinstance(error.get("message"), str):
        return Failure(error["message"], error.get("step"), rc)
    if rc == REFUSED_COMMAND_LINE:
        first = err.strip().splitlines()[:1]
        return Failure(first[0] if first else "tarn-rule: неверная командная строка", "options", rc)
    if rc < 0:
        return Failure("tarn-rule завершён сигналом %d" % -rc, None, rc)
    return Failure(err.strip() or "tarn-rule: статус %d без отчёта JSON" % rc, None, rc)


def _one_json_line(out):
    try:
        return json.loads(out) if out.strip() else None
    except ValueError:
        return None


class TarnRule:
    """Runs tarn-rule for one module: each run ends the task with fail_json when it fails, and
    what a successful run writes on standard error (notices such as the empty feed's) becomes a
    warning of the task."""

    def __init__(self, module):
        self.module = module
        self.binary = module.params["binary"] or module.get_bin_path("tarn-rule", required=True)
        self.target = target_args(module.params)

    def report(self, subcommand, args=(), data=None, members=()):
        """The report of one run, which must have each of `members`."""
        command = [self.binary, subcommand] + self.target + list(args) + ["--json"]
        # No expansion: a description such as "$HOME" or "~x" is meant as written.
        rc, out, err = self.module.run_command(command, data=data, binary_data=True, expand_user_and_vars=False)
        outcome = read_report(rc, out, err)
        if isinstance(outcome, Failure):
            self.module.fail_json(msg=outcome.message, step=outcome.step, rc=outcome.rc)
        missing = [name for name in members if name not in outcome]
        if missing:
            self.module.fail_json(msg="tarn-rule %s: в отчёте нет %s (другая версия tarn-rule?)" % (subcommand, ", ".join(missing)),
                                  step=None, rc=rc)
        for line in err.splitlines():
            if line.strip():
                self.module.warn(line)
        return outcome
