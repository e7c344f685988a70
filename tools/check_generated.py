#!/usr/bin/env python3
"""Checks that the generated files under content/ are what their generators write now.

Runs every generator of tools/ in a scratch folder (they write relative to the folder they
run in) and compares each file they write with the one under content/. Exits 1, naming the
files, when one differs or is missing, so a hand edit of a generated file or a generator
change without its output is caught. Files that no generator writes are not looked at.
Run from anywhere: python3 tools/check_generated.py [--scratch DIR]
"""
import argparse
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TOOLS)
GENERATORS = [
    os.path.join("arenas", "make_arenas.py"),
    os.path.join("cars", "make_car_templates.py"),
    os.path.join("cars", "make_test_arena.py"),
    os.path.join("bonuses", "make_bonus_templates.py"),
    os.path.join("arenas", "make_special_arenas.py"),
    os.path.join("audio", "make_sounds.py"),
    os.path.join("audio", "make_music.py"),
    os.path.join("ui", "make_ui_art.py"),
    os.path.join("boss", "make_boss.py"),
    os.path.join("desktop", "make_licenses.py"),
]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def rendered_pictures():
    """The pictures tools/ui/render_previews.py renders with the game (not byte for byte: they
    depend on the GL driver): every level has its preview card and every car its picture."""
    problems = []
    sprites = os.path.join(ROOT, "content", "ui", "sprites")
    wanted = []
    levels = os.path.join(ROOT, "content", "levels")
    for name in sorted(os.listdir(levels)):
        with open(os.path.join(levels, name)) as f:
            level = json.load(f)
        wanted.append((level.get("Preview", ""), (480, 300), "levels/" + name))
    with open(os.path.join(ROOT, "content", "progression", "cars.json")) as f:
        for car in json.load(f)["cars"]:
            wanted.append((car.get("Icon", ""), (256, 192), "car " + car["Id"]))
    for sprite, size, owner in wanted:
        path = os.path.join(sprites, sprite + ".png")
        if not sprite or not os.path.isfile(path):
            problems.append("no rendered picture '%s' for %s (tools/ui/render_previews.py)" % (sprite, owner))
        elif png_size(path) != size:
            problems.append("the picture %s is not a %dx%d PNG (tools/ui/render_previews.py)" % (sprite, size[0], size[1]))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scratch", help="folder to generate into (emptied first; default: a temporary one)")
    args = parser.parse_args()
    scratch = args.scratch or tempfile.mkdtemp(prefix="skidlark-content-check-")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    try:
        for gen in GENERATORS:
            run = subprocess.run([sys.executable, os.path.join(TOOLS, gen)], cwd=scratch,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                print("content check: %s failed (exit %d)\n%s" % (gen, run.returncode, run.stderr), file=sys.stderr)
                return 1
        problems = []
        checked = 0
        for folder, _, files in os.walk(scratch):
            for name in sorted(files):
                made = os.path.join(folder, name)
                rel = os.path.relpath(made, scratch)
                committed = os.path.join(ROOT, rel)
                checked += 1
                if not os.path.isfile(committed):
                    problems.append("missing: " + rel)
                elif not filecmp.cmp(made, committed, shallow=False):
                    problems.append("differs from its generator: " + rel)
        problems += rendered_pictures()
        if problems:
            for p in sorted(problems):
                print("content check: " + p, file=sys.stderr)
            print("content check: run the generators from the repository root and commit their output",
                  file=sys.stderr)
            return 1
        print("content check: %d generated files match their generators" % checked)
        return 0
    finally:
        if not args.scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
