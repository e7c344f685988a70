#!/usr/bin/env python3
"""Fails on an include that runs against the module order in scripts/layers.txt.

Reads every quoted include of another tree or module ("engine/core/Log.h",
"game/match/Arena.h") in the source files of the trees the table names, and reports each
include that goes to a higher rung, to another module of the same rung without a
"same-rung" line, or to a tree the includer may not use. Also reports "allow" lines that the
tree no longer needs, so that the list of known back edges only shrinks.

Usage: check-layers.py [--root DIR] [--table FILE]
  --root DIR    the source tree to check (default: the repository holding this script)
  --table FILE  the layer table (default: scripts/layers.txt under the repository)
Exit code 0 when every include keeps the order, 1 when one does not, 2 on a bad table.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class TableError(Exception):
    pass


class Table:
    def __init__(self):
        self.trees = {}  # tree -> set of trees it may include
        self.rungs = {}  # "tree/module" -> (tree, rung index)
        self.same_rung = {}  # (from module, to module) -> reason
        self.allowed = {}  # (file, included file) -> (reason, table line)


def parse_table(path):
    table = Table()
    rung_count = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            where = f"{path}:{number}"
            key, sep, rest = line.partition(" ")
            if not sep:
                raise TableError(f"{where}: expected '<kind> ...', got '{line}'")
            if key == "tree":
                name, colon, uses = rest.partition(":")
                if not colon:
                    raise TableError(f"{where}: expected 'tree <name>: <trees>'")
                table.trees[name.strip()] = set(uses.split())
            elif key == "layer":
                tree, colon, modules = rest.partition(":")
                tree = tree.strip()
                if not colon or not modules.split():
                    raise TableError(f"{where}: expected 'layer <tree>: <modules>'")
                if tree not in table.trees:
                    raise TableError(f"{where}: tree '{tree}' has no 'tree' line")
                index = rung_count.get(tree, 0)
                rung_count[tree] = index + 1
                for module in modules.split():
                    full = f"{tree}/{module}"
                    if full in table.rungs:
                        raise TableError(f"{where}: module '{full}' is on two rungs")
                    table.rungs[full] = (tree, index)
            elif key in ("same-rung", "allow"):
                edge, colon, reason = rest.partition(":")
                source, arrow, target = edge.partition("->")
                source, target, reason = source.strip(), target.strip(), reason.strip()
                if not arrow or not colon or not source or not target:
                    raise TableError(f"{where}: expected '{key} <from> -> <to>: <reason>'")
                if not reason:
                    raise TableError(f"{where}: '{key}' line without a reason")
                if key == "same-rung":
                    for m in (source, target):
                        if m not in table.rungs:
                            raise TableError(f"{where}: unknown module '{m}'")
                    if table.rungs[source] != table.rungs[target]:
                        raise TableError(f"{where}: '{source}' and '{target}' are not on one rung")
                    table.same_rung[(source, target)] = reason
                else:
                    if (source, target) in table.allowed:
                        raise TableError(f"{where}: the same edge is allowed twice")
                    table.allowed[(source, target)] = (reason, where)
            else:
                raise TableError(f"{where}: unknown kind '{key}'")
    for tree, uses in table.trees.items():
        for used in uses:
            if used not in table.trees:
                raise TableError(f"{path}: tree '{tree}' uses unknown tree '{used}'")
    return table


def module_of(path, table):
    """'game/cars/Car.h' -> 'game/cars' when game is a layered tree; else the tree or None."""
    parts = path.split("/")
    if parts[0] not in table.trees:
        return None
    if len(parts) >= 3 and any(m.startswith(parts[0] + "/") for m in table.rungs):
        return f"{parts[0]}/{parts[1]}"
    return parts[0]


def check_include(source_file, line_no, included, table):
    """Returns a message for a bad include, or None."""
    src_mod = module_of(source_file, table)
    dst_mod = module_of(included, table)
    if dst_mod is None:
        return None  # a library header or a path relative to the includer
    src_tree = source_file.split("/")[0]
    dst_tree = included.split("/")[0]
    where = f'{source_file}:{line_no}: #include "{included}"'
    if src_tree != dst_tree:
        if dst_tree not in table.trees[src_tree]:
            return f"{where}: {src_tree}/ may not include {dst_tree}/"
        return None
    if src_mod == dst_mod:
        return None
    for mod in (src_mod, dst_mod):
        if mod not in table.rungs:
            return f"{where}: module '{mod}' has no rung in the layer table"
    src_rung = table.rungs[src_mod][1]
    dst_rung = table.rungs[dst_mod][1]
    if dst_rung < src_rung:
        return None
    if dst_rung == src_rung:
        if (src_mod, dst_mod) in table.same_rung:
            return None
        return f"{where}: {src_mod} -> {dst_mod} joins two modules of one rung"
    return f"{where}: {src_mod} -> {dst_mod} runs against the layer order"


def scan(root, table):
    """Yields (file relative to root, 0, None) for every source file, then
    (file, line number, included path) for each of its quoted includes."""
    for tree in sorted(table.trees):
        top = os.path.join(root, tree)
        if not os.path.isdir(top):
            continue
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                yield rel, 0, None
                with open(full, encoding="utf-8", errors="replace") as f:
                    for line_no, line in enumerate(f, 1):
                        m = INCLUDE_RE.match(line)
                        if m:
                            yield rel, line_no, m.group(1)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    repo = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=repo)
    parser.add_argument("--table", default=os.path.join(repo, "scripts", "layers.txt"))
    args = parser.parse_args(argv)
    try:
        table = parse_table(args.table)
    except (OSError, TableError) as e:
        print(f"check-layers: bad layer table: {e}", file=sys.stderr)
        return 2
    if not any(os.path.isdir(os.path.join(args.root, t)) for t in table.trees):
        print(f"check-layers: {args.root} holds none of the trees of the table", file=sys.stderr)
        return 2

    failures = []
    used_allowances = set()
    files_seen = set()
    for source_file, line_no, included in scan(args.root, table):
        if included is None:
            files_seen.add(source_file)
            src_mod = module_of(source_file, table)
            if "/" in src_mod and src_mod not in table.rungs:
                failures.append(f"{source_file}: module '{src_mod}' has no rung in the layer table")
            continue
        problem = check_include(source_file, line_no, included, table)
        if problem is None:
            continue
        if (source_file, included) in table.allowed:
            used_allowances.add((source_file, included))
            continue
        failures.append(problem)

    stale = [(edge, where) for edge, (_, where) in table.allowed.items()
             if edge not in used_allowances]
    for (source_file, included), where in stale:
        failures.append(f"{where}: allow {source_file} -> {included} is no longer needed;"
                        " delete the line")

    for message in dict.fromkeys(failures):
        print(message, file=sys.stderr)
    if failures:
        print(f"check-layers: {len(failures)} problem(s); the order is in {args.table}"
              " and docs/architecture.md", file=sys.stderr)
        return 1
    print(f"check-layers: {len(files_seen)} files keep the layer order"
          f" ({len(used_allowances)} known back edges left)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
