#!/usr/bin/env python3
"""Runs clang-tidy (the repo's .clang-tidy) over the sources of a build and fails on any finding.

    python3 scripts/tidy.py [-p build] [-j JOBS] [--no-cache] [REGEX]

REGEX picks the files of compile_commands.json to check (default 'engine/|game/|server/', the
same as `run-clang-tidy -p build -quiet 'engine/|game/|server/'`), matched against paths
relative to the repo. Each file runs in its own clang-tidy, JOBS at a time (default: the cores
this process may use), with every warning counted as an error.

A file that passed is remembered in a cache outside the tree ($SKIDLARK_TIDY_CACHE, default
~/.cache/skidlark-tidy) under a key made of its compile command, the contents of the file and
of every header it includes (as the build's dependency records of the last build list them),
.clang-tidy and the clang-tidy version. A file whose key is in the cache is not checked again;
any change to one of those inputs checks it again. Without dependency records for a file (no
build yet) it is always checked. --no-cache checks every file and leaves the cache alone.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def ninja_deps(build):
    """Object file -> the files it was built from, by the build's own dependency records."""
    try:
        out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            # "CMakeFiles/x.dir/a.cpp.o: #deps 12, deps mtime 123 (VALID)"
            target = line.split(":", 1)[0]
            current = [] if "(VALID)" in line else None
            if current is not None:
                deps[os.path.normpath(os.path.join(build, target))] = current
        elif current is not None:
            current.append(os.path.normpath(os.path.join(build, line.strip())))
    return deps


class Hasher:
    def __init__(self):
        self.seen = {}

    def file(self, path):
        if path not in self.seen:
            try:
                with open(path, "rb") as f:
                    # Generated files (CMake's precompiled-header stubs) name the checkout's
                    # own path; it is left out so clones and worktrees share the cache.
                    self.seen[path] = hashlib.sha256(f.read().replace(ROOT.encode(), b"@")).hexdigest()
            except OSError:
                self.seen[path] = "missing"
        return self.seen[path]


def entry_command(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def object_of(entry, args):
    if "output" in entry:
        return os.path.normpath(os.path.join(entry["directory"], entry["output"]))
    for i, a in enumerate(args[:-1]):
        if a == "-o":
            return os.path.normpath(os.path.join(entry["directory"], args[i + 1]))
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("-p", dest="build", default="build", help="build folder with compile_commands.json")
    ap.add_argument("-j", dest="jobs", type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument("--no-cache", action="store_true")
    ap.add_argument("--skip", action="append", default=[], help="a file (relative to the repo) not to check")
    ap.add_argument("regex", nargs="?", default="engine/|game/|server/")
    opts = ap.parse_args()

    build = os.path.abspath(opts.build)
    db_path = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(db_path):
        sys.exit(f"tidy: {db_path} is missing: build first (bash scripts/build.sh)")
    with open(db_path) as f:
        db = json.load(f)
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True, check=True).stdout
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
        config = f.read()
    pick = re.compile(opts.regex)
    deps = ninja_deps(build)
    hasher = Hasher()

    cache_dir = os.environ.get("SKIDLARK_TIDY_CACHE") or os.path.expanduser("~/.cache/skidlark-tidy")
    os.makedirs(cache_dir, exist_ok=True)

    todo, cached, seen = [], 0, set()
    for entry in db:
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        rel = os.path.relpath(source, ROOT)
        if rel.startswith("..") or not pick.search(rel) or source in seen or rel in opts.skip:
            continue
        seen.add(source)
        args = entry_command(entry)
        key = None
        inputs = deps.get(object_of(entry, args) or "")
        if inputs is not None and not opts.no_cache:
            h = hashlib.sha256()
            # The worktree's own path is left out, so clones and worktrees share the cache.
            for part in (version, config.decode(), " ".join(args).replace(ROOT, "@"), rel):
                h.update(part.encode() + b"\0")
            for dep in sorted(set(inputs + [source])):
                h.update(dep.replace(ROOT, "@").encode() + b"\0" + hasher.file(dep).encode() + b"\0")
            key = h.hexdigest()
            if os.path.exists(os.path.join(cache_dir, key)):
                cached += 1
                continue
        todo.append((rel, source, key))

    def check(item):
        rel, source, key = item
        r = subprocess.run(
            ["clang-tidy", "-p", build, "--quiet", "--warnings-as-errors=*", source],
            capture_output=True,
            text=True,
            cwd=ROOT,
        )
        text = r.stdout + r.stderr
        findings = [l for l in text.splitlines() if re.search(r": (warning|error): ", l)]
        ok = r.returncode == 0 and not findings
        if ok and key:
            open(os.path.join(cache_dir, key), "w").close()
        return rel, ok, text

    start = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for rel, ok, text in pool.map(check, todo):
            if not ok:
                failed.append(rel)
                # Only the findings and their context, not clang-tidy's "N warnings generated".
                lines = [l for l in text.splitlines() if not re.match(r"^\d+ warnings? (and \d+ errors? )?generated", l)]
                print("\n".join(lines), flush=True)
    took = time.monotonic() - start
    print(f"tidy: {len(todo)} files checked ({cached} unchanged since they passed) in {took:.0f} s, "
          f"{len(failed)} with findings", flush=True)
    if failed:
        print("tidy: findings in " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
