#!/usr/bin/env python3
"""Writes component field keys without the old "m_" prefix ("m_viewId" -> "viewId").

Rewrites, in place:
  - every template under content/templates/ (keys of component entries, at any depth),
  - the scripts under tools/ that write or read those keys (their "m_..." string literals), so
    that tools/check_generated.py still finds content/ as they write it.
Only the keys change: the text around them (order, spacing) is kept as it is. A template
is checked before it is written: it must parse, no object may end up with one key twice
(a file giving both "m_speed" and "speed"), and no key may take the name of a component
entry's own keys ("type", "enabled", "comment"); such a file is named and left untouched,
and the script exits 1. Running it again changes nothing.

Usage: python3 tools/content/migrate_field_keys.py [--check] [--root DIR]
  --check   write nothing; exit 1 when a file still has old keys (names them)
"""
import argparse
import json
import os
import re
import sys

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(TOOLS)

# Old keys whose plain name is taken by a component entry's own keys.
RENAMED = {"m_enabled": "notificationsEnabled"}
RESERVED = {"type", "enabled", "comment"}
# Components that may carry a renamed key (anywhere else it is an error).
RENAMED_OWNERS = {"m_enabled": "MobileNotificationManager"}

KEY = re.compile(r'"m_([A-Za-z0-9_]+)"(\s*:)')
LITERAL = re.compile(r'(["\'])m_([A-Za-z0-9_]+)\1')


def new_key(old):
    return RENAMED.get(old, old[2:])


class Duplicate(Exception):
    pass


def no_duplicates(pairs):
    seen = set()
    for k, _ in pairs:
        if k in seen:
            raise Duplicate(k)
        seen.add(k)
    return dict(pairs)


def check_tree(node, path, problems):
    """Old keys outside the components they belong to, renamed keys on the wrong component."""
    if isinstance(node, dict):
        for k, v in node.items():
            if k.startswith("m_"):
                owner = RENAMED_OWNERS.get(k)
                if owner is not None and node.get("type") != owner:
                    problems.append("%s/%s: '%s' would become the component's own '%s'" % (path, k, k, new_key(k)))
                elif owner is None and k[2:] in RESERVED:
                    problems.append("%s/%s: '%s' would become the component's own '%s'" % (path, k, k, k[2:]))
            check_tree(v, path + "/" + k, problems)
    elif isinstance(node, list):
        for i, v in enumerate(node):
            check_tree(v, "%s/%d" % (path, i), problems)


def migrate_template(text):
    """The new text, or raises ValueError with the reason."""
    try:
        tree = json.loads(text, object_pairs_hook=no_duplicates)
    except (ValueError, Duplicate) as e:
        raise ValueError("does not parse as it is: %s" % e)
    problems = []
    check_tree(tree, "", problems)
    if problems:
        raise ValueError("; ".join(problems))
    out = KEY.sub(lambda m: '"%s"%s' % (new_key("m_" + m.group(1)), m.group(2)), text)
    try:
        json.loads(out, object_pairs_hook=no_duplicates)
    except Duplicate as e:
        raise ValueError("both the old and the new key of '%s' are given: keep one" % e)
    return out


def migrate_generator(text):
    return LITERAL.sub(lambda m: "%s%s%s" % (m.group(1), new_key("m_" + m.group(2)), m.group(1)), text)


def files(root):
    templates = os.path.join(root, "content", "templates")
    for d, _, names in os.walk(templates):
        for n in sorted(names):
            if n.endswith(".json"):
                yield "template", os.path.join(d, n)
    # Not this folder: the script and its test hold the old keys on purpose.
    here = os.path.dirname(os.path.abspath(__file__))
    for d, _, names in os.walk(os.path.join(root, "tools")):
        if os.path.abspath(d) == here:
            continue
        for n in sorted(names):
            if n.endswith(".py"):
                yield "generator", os.path.join(d, n)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="write nothing; exit 1 when old keys are left")
    ap.add_argument("--root", default=ROOT, help="the repository (default: this script's)")
    args = ap.parse_args()
    changed, failed = [], []
    for kind, path in sorted(files(args.root)):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        try:
            out = migrate_template(text) if kind == "template" else migrate_generator(text)
        except ValueError as e:
            failed.append("%s: %s" % (os.path.relpath(path, args.root), e))
            continue
        if out == text:
            continue
        changed.append(os.path.relpath(path, args.root))
        if not args.check:
            with open(path, "w", encoding="utf-8") as f:
                f.write(out)
    for line in failed:
        print("error: " + line, file=sys.stderr)
    verb = "has old keys" if args.check else "rewritten"
    for p in changed:
        print("%s %s" % (p, verb))
    print("%d file(s) %s, %d refused" % (len(changed), verb, len(failed)))
    return 1 if failed or (args.check and changed) else 0


if __name__ == "__main__":
    sys.exit(main())
