# SPDX-License-Identifier: Apache-2.0
"""tarn.gateway.sender_list: the sender addresses of a Tarn gateway rule, present, absent or
exactly a feed, through the installed tarn-rule."""

DOCUMENTATION = r"""
---
module: sender_list
short_description: Keep sender addresses of a Tarn mail gateway rule present, absent or exact
description:
  - Adds addresses to, deletes them from, or makes one managed group of a Tarn mail gateway
    rule equal to a feed, with one login and one save per task, by running the installed
    C(tarn-rule) with C(--json) and reading its one-line report.
  - I(state=present) runs C(tarn-rule apply --action add), I(state=absent) runs
    C(tarn-rule apply --action delete) and I(state=exact) runs C(tarn-rule sync).
  - Each saving run waits a settle time of at least one second after the save and looks at the
    rule again before it reports, so a change lost to a rival writer is applied again.
  - The password stays in the configuration file on the host that runs the module (mode 0600);
    no option of the module carries a secret, and the module never reads that file.
  - To manage gateways from the control node, give each inventory host its own configuration
    file there and run the task with C(delegate_to=localhost).
author:
  - Tarn Block Maintainers (tarn-block@example.org)
requirements:
  - tarn-rule (the tarn-block package) on the host that runs the module
attributes:
  check_mode:
    description: Runs tarn-rule with C(--dry-run), which saves nothing and reports what would change.
    support: full
  diff_mode:
    description: Returns the managed group's addresses (or the named addresses that are listed) before and after.
    support: full
options:
  config:
    description:
      - The tarn-rule configuration file (mode 0600) on the host that runs the module, naming the
        gateway and the login.
    type: path
    required: true
  rule_id:
    description: The rule's identifier on the gateway.
    type: int
    required: true
  addresses:
    description:
      - The sender addresses, each an e-mail address or an IP address or network
        (C(198.51.100.0/24)), one element each.
      - An empty list with I(state=exact) empties the managed groups, and only with
        I(allow_empty=true).
    type: list
    elements: str
  src:
    description:
      - A feed file on the host that runs the module, one address a line; empty lines and lines
        that begin with C(#) are skipped.
    type: path
  state:
    description:
      - C(present) adds each address that the rule does not list yet; with I(desc), new
        addresses go into the group with that description.
      - C(absent) deletes each address from the rule; with I(desc), only from the groups with
        that description, so a copy of it listed by hand elsewhere stays.
      - C(exact) makes the addresses of the groups described by I(desc) equal to the feed. It
        adds what is missing (an address listed in any group counts as kept) and removes the
        rest from those groups alone. Only for rules of the v3 layout.
    type: str
    choices: [present, absent, exact]
    default: present
  desc:
    description:
      - The description (C(d)) of the groups that the list manages. Required with
        I(state=exact).
    type: str
  max_delete:
    description:
      - With I(state=exact), fail without saving when more addresses than this would be removed.
    type: int
  allow_empty:
    description:
      - With I(state=exact), let an empty feed remove every address of the managed groups;
        without it an empty feed fails.
    type: bool
    default: false
  cacert:
    description: The CA (or self-signed) certificate that the gateway's certificate must chain to.
    type: path
  insecure:
    description: Do not check the gateway's certificate (for debugging only).
    type: bool
    default: false
  binary:
    description: The tarn-rule program; by default the one found on C(PATH).
    type: path
notes:
  - Runs of tarn-rule on the same gateway and rule on one machine take turns through a lock file
    (see C([tarn-rule] lock_dir) in the configuration); each host's task names its own gateway,
    so the hosts of a play run in parallel.
  - What tarn-rule writes on standard error in a successful run, such as the notice of a feed
    without any address, is returned as a warning.
seealso:
  - module: tarn.gateway.rule_info
"""

EXAMPLES = r"""
- name: Block two senders on rule 42
  tarn.gateway.sender_list:
    config: /etc/tarn-block.conf
    rule_id: 42
    addresses:
      - spam@bad.example
      - 198.51.100.23
    desc: Рассылка

- name: Unblock a sender, only where the feed put it
  tarn.gateway.sender_list:
    config: /etc/tarn-block.conf
    rule_id: 42
    addresses: [spam@bad.example]
    state: absent
    desc: Рассылка

- name: Keep the feed's group of every gateway equal to the feed (run with --check --diff first)
  tarn.gateway.sender_list:
    config: "{{ playbook_dir }}/gateways/{{ inventory_hostname }}.conf"
    rule_id: 42
    src: "{{ playbook_dir }}/feed.txt"
    state: exact
    desc: Фид
    max_delete: 500
  delegate_to: localhost
"""

RETURN = r"""
added:
  description: The addresses added (in check mode, that would be added), in feed order.
  returned: success
  type: list
  elements: str
  sample: [spam@bad.example]
removed:
  description: The addresses deleted (in check mode, that would be deleted).
  returned: success
  type: list
  elements: str
  sample: [198.51.100.1]
kept:
  description: The feed's addresses that the rule already listed (I(state=exact)).
  returned: success and state is exact
  type: list
  elements: str
unchanged:
  description:
    - The addresses that needed no change with I(state=present) (already listed) or
      I(state=absent) (not found).
  returned: success and state is present or absent
  type: list
  elements: str
groups_removed:
  description: The sender groups that a removal emptied and took away, each with its C(desc) and 1-based C(position).
  returned: success
  type: list
  elements: dict
attempts:
  description: How many saves it took (0 when nothing was saved).
  returned: success
  type: int
  sample: 1
saved:
  description: Whether the rule was saved; false in check mode and when nothing changed.
  returned: success
  type: bool
answer:
  description: The gateway's answer to the last save, null when nothing was saved.
  returned: success
  type: dict
layout:
  description: The rule's layout, C(v3) or C(legacy); null when the feed held no address.
  returned: success
  type: str
  sample: v3
diff:
  description:
    - In diff mode, the sorted addresses of the groups described by I(desc) (without I(desc),
      the named addresses that the rule lists) before and after, one a line.
  returned: success and diff mode
  type: dict
step:
  description: On failure, the step of the run that failed, as tarn-rule names it (C(config), C(feed), C(login), C(get-rule), C(edit), C(edit-rule), C(verify), ...).
  returned: failure
  type: str
  sample: login
rc:
  description: On failure, the exit status of tarn-rule.
  returned: failure
  type: int
"""

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tarn.gateway.plugins.module_utils.rule_document import managed_addresses, rule_layout
from ansible_collections.tarn.gateway.plugins.module_utils.tarn_rule import TarnRule, target_options

APPLY_MEMBERS = ("attempts", "changed", "unchanged", "saved", "answer", "layout", "groups_removed")
SYNC_MEMBERS = ("attempts", "added", "removed", "kept", "saved", "answer", "layout", "groups_removed")


def argument_spec():
    options = target_options()
    options.update(
        addresses=dict(type="list", elements="str"),
        src=dict(type="path"),
        state=dict(type="str", choices=["present", "absent", "exact"], default="present"),
        desc=dict(type="str"),
        max_delete=dict(type="int"),
        allow_empty=dict(type="bool", default=False),
    )
    return options


def feed_of(addresses):
    """The feed for standard input, one element a line, or the message of an element that would
    not be one address line of it (a line break splits it in two; a blank or # line is skipped).
    An empty list is the feed of one empty line: standard input must be a pipe even then, or
    tarn-rule would read the module's own."""
    for number, address in enumerate(addresses, 1):
        line = address.strip()
        if "\n" in address or not line or line.startswith("#"):
            return None, "addresses: элемент %d не адрес одной строкой: %s" % (number, json.dumps(address, ensure_ascii=False))
    return "\n".join(addresses) + "\n", None


def option_problem(params):
    if params["state"] != "exact":
        if params["max_delete"] is not None:
            return "max_delete только при state=exact"
        if params["allow_empty"]:
            return "allow_empty только при state=exact"
    if params["desc"] == "":
        return "desc не может быть пустым"
    return None


def command_of(params, check_mode):
    """The subcommand and its options for the task's state."""
    state = params["state"]
    if state == "exact":
        subcommand, args = "sync", []
    else:
        subcommand, args = "apply", ["--action=" + ("add" if state == "present" else "delete")]
    if params["desc"] is not None:
        args.append("--desc=" + params["desc"])
    if params["src"] is not None:
        args.append("--file=" + params["src"])
    if params["max_delete"] is not None:
        args.append("--max-delete=%d" % params["max_delete"])
    if params["allow_empty"]:
        args.append("--allow-empty")
    if check_mode:
        args.append("--dry-run")
    return subcommand, args


def result_of(state, report):
    """The task's result: changed exactly when the report names an address added or removed."""
    if state == "exact":
        added, removed = report["added"], report["removed"]
        result = dict(kept=report["kept"])
    else:
        touched = report["changed"]
        added, removed = (touched, []) if state == "present" else ([], touched)
        result = dict(unchanged=report["unchanged"])
    result.update(changed=bool(added or removed), added=added, removed=removed, groups_removed=report["groups_removed"],
                  attempts=report["attempts"], saved=report["saved"], answer=report["answer"], layout=report["layout"])
    return result


def lines(addresses):
    return "".join(address + "\n" for address in sorted(addresses))


def diff_of(params, result, managed):
    """Before and after as sorted lists: of the managed groups when `managed` holds their
    addresses before the run, and otherwise of the named addresses that the rule lists, which the
    report itself tells."""
    if managed is None:
        header = "правило %d, названные адреса" % params["rule_id"]
        managed = set(result["unchanged"]) if params["state"] == "present" else set(result["removed"])
    else:
        header = 'правило %d, группы "%s"' % (params["rule_id"], params["desc"])
    after = (managed - set(result["removed"])) | set(result["added"])
    return dict(before=lines(managed), after=lines(after), before_header=header, after_header=header)


def managed_before(tool, params):
    """The managed groups' addresses before the run, for the diff, read by a run of their own;
    None where the groups do not exist as such (no desc, or a legacy rule, in which a description
    has no effect)."""
    if params["desc"] is None:
        return None
    rule = tool.report("show")
    return managed_addresses(rule, params["desc"]) if rule_layout(rule) == "v3" else None


def main():
    module = AnsibleModule(
        argument_spec=argument_spec(),
        mutually_exclusive=[("addresses", "src")],
        required_one_of=[("addresses", "src")],
        required_if=[("state", "exact", ["desc"])],
        supports_check_mode=True,
    )
    params = module.params
    problem = option_problem(params)
    data = None
    if problem is None and params["addresses"] is not None:
        data, problem = feed_of(params["addresses"])
    if problem is not None:
        module.fail_json(msg=problem)
    tool = TarnRule(module)
    managed = managed_before(tool, params) if module._diff else None
    members = SYNC_MEMBERS if params["state"] == "exact" else APPLY_MEMBERS
    subcommand, args = command_of(params, module.check_mode)
    report = tool.report(subcommand, args, data=data, members=members)
    result = result_of(params["state"], report)
    if module._diff:
        result["diff"] = diff_of(params, result, managed)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
