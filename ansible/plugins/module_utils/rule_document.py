# SPDX-License-Identifier: Apache-2.0
"""A rule as `tarn-rule show --json` prints it, read for the modules: its layout, the addresses of
the groups that a description manages, and the facts that rule_info returns.

The layout is told as tarn-rule tells it: a rule is "legacy" when the first element of its
recipient list is an object with a "type" member, and "v3" otherwise."""


def rule_layout(rule):
    criteria = rule.get("belongingCriteria") if isinstance(rule, dict) else None
    recipients = criteria.get("recipient") if isinstance(criteria, dict) else None
    if not isinstance(recipients, list) or not recipients:
        return "v3"
    first = recipients[0]
    return "legacy" if isinstance(first, dict) and "type" in first else "v3"


def _senders(rule):
    criteria = rule.get("belongingCriteria") if isinstance(rule, dict) else None
    senders = criteria.get("sender") if isinstance(criteria, dict) else None
    return senders if isinstance(senders, list) else []


def _is_group(element):
    """A v3 sender group is an element with an "m" or an "i" member; other elements the edits
    only carry along."""
    return isinstance(element, dict) and ("m" in element or "i" in element)


def _texts(group, key):
    items = group.get(key)
    return [item for item in items if isinstance(item, str)] if isinstance(items, list) else []


def managed_addresses(rule, desc):
    """The addresses of the v3 groups whose description is `desc`, as a set."""
    found = set()
    for element in _senders(rule):
        if _is_group(element) and element.get("d") == desc:
            found.update(_texts(element, "m"))
            found.update(_texts(element, "i"))
    return found


def _v3_facts(senders):
    groups = []
    for position, element in enumerate(senders, 1):
        if _is_group(element):
            desc = element.get("d")
            groups.append(dict(position=position, desc=desc if isinstance(desc, str) else None,
                               emails=_texts(element, "m"), ips=_texts(element, "i")))
    counts = dict(groups=len(groups), entries=0, emails=sum(len(g["emails"]) for g in groups),
                  ips=sum(len(g["ips"]) for g in groups), others=len(senders) - len(groups))
    return groups, [], counts


def _legacy_facts(senders):
    entries = [dict(position=position, type=element.get("type"), value=element.get("value"))
               for position, element in enumerate(senders, 1) if isinstance(element, dict)]

    def listed(kind):
        return sum(1 for entry in entries if entry["type"] == kind and isinstance(entry["value"], str))

    counts = dict(groups=0, entries=len(entries), emails=listed("EMailMask"), ips=listed("CIDR"),
                  others=len(senders) - len(entries))
    return [], entries, counts


def rule_facts(rule, rule_id):
    """What rule_info returns of a rule: its layout, its name when that is a string, its v3 groups
    or legacy entries (each with its 1-based position in the sender list) and the counts."""
    layout = rule_layout(rule)
    senders = _senders(rule)
    groups, entries, counts = _legacy_facts(senders) if layout == "legacy" else _v3_facts(senders)
    facts = dict(id=rule_id, layout=layout, groups=groups, entries=entries, counts=counts)
    name = rule.get("name") if isinstance(rule, dict) else None
    if isinstance(name, str):
        facts["name"] = name
    return facts
