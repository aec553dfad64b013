# SPDX-License-Identifier: Apache-2.0
"""tarn.gateway.rule_info: a Tarn gateway rule's sender groups (or legacy entries) and counts,
read through the installed tarn-rule; changes nothing."""

DOCUMENTATION = r"""
---
module: rule_info
short_description: Read the sender list of a Tarn mail gateway rule
description:
  - Fetches a rule of a Tarn mail gateway by running the installed C(tarn-rule show --json) and
    returns its layout, its sender groups (v3) or entries (legacy) and their counts.
  - Changes nothing; runs in check mode as well.
  - The password stays in the configuration file on the host that runs the module (mode 0600);
    no option of the module carries a secret.
author:
  - Tarn Block Maintainers (tarn-block@example.org)
requirements:
  - tarn-rule (the tarn-block package) on the host that runs the module
attributes:
  check_mode:
    description: Reads the rule in check mode as in a normal run.
    support: full
  diff_mode:
    description: Changes nothing, so there is no difference to show.
    support: none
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
seealso:
  - module: tarn.gateway.sender_list
"""

EXAMPLES = r"""
- name: Read rule 42
  tarn.gateway.rule_info:
    config: /etc/tarn-block.conf
    rule_id: 42
  register: rule

- name: Show the feed's group
  ansible.builtin.debug:
    msg: "{{ rule.groups | selectattr('desc', 'equalto', 'Фид') | map(attribute='emails') | flatten }}"
"""

RETURN = r"""
id:
  description: The rule's identifier.
  returned: success
  type: int
  sample: 42
layout:
  description: The rule's layout, C(v3) or C(legacy), as tarn-rule tells it.
  returned: success
  type: str
  sample: v3
name:
  description: The rule's name.
  returned: success, when the rule's name is a string
  type: str
groups:
  description:
    - The v3 sender groups in list order, each with its 1-based C(position) in the sender list,
      C(desc) (null when missing or no string), C(emails) and C(ips) (the string items of its
      C(m) and C(i) lists). Empty for a legacy rule.
  returned: success
  type: list
  elements: dict
  sample: [{position: 1, desc: feed, emails: [spam@bad.example], ips: [198.51.100.0/24]}]
entries:
  description:
    - The legacy sender entries in list order, each with its 1-based C(position), C(type) and
      C(value) as the rule holds them. Empty for a v3 rule.
  returned: success
  type: list
  elements: dict
  sample: [{position: 1, type: EMailMask, value: spam@bad.example}]
counts:
  description:
    - C(groups), C(entries), C(emails) and C(ips) (the listed addresses of each kind) and
      C(others), the elements of the sender list that are neither a group nor an entry.
  returned: success
  type: dict
  sample: {groups: 1, entries: 0, emails: 1, ips: 1, others: 0}
step:
  description: On failure, the step of the run that failed, as tarn-rule names it (C(config), C(login), C(get-rule), ...).
  returned: failure
  type: str
rc:
  description: On failure, the exit status of tarn-rule.
  returned: failure
  type: int
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tarn.gateway.plugins.module_utils.rule_document import rule_facts
from ansible_collections.tarn.gateway.plugins.module_utils.tarn_rule import TarnRule, target_options


def main():
    module = AnsibleModule(argument_spec=target_options(), supports_check_mode=True)
    rule = TarnRule(module).report("show")
    module.exit_json(changed=False, **rule_facts(rule, module.params["rule_id"]))


if __name__ == "__main__":
    main()
