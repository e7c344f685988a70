#!/usr/bin/env python3
"""Frame rate and peak memory of the windowed game, per arena, on software GL.

    bench/window_fps.py [--cores 11-14] [--size 540x1170] [--seconds 20] [--level high]
                        [--arenas arena_foundry,arena_crater] [--auto-seconds 0] BINARY

Each arena runs in its own process under Xvfb (`xvfb-run -a`), pinned with taskset to the
given cores, with LP_NUM_THREADS set to their number and a fresh profile. Through the
console the quality is fixed (`--level`), the match is waited for, and after a 2 s warm-up
the 30-frame average `frame_ms` of the quality answer is read after every 0.5 s of
`advance`. The row per arena: the median and worst of those windows, the fps of the
median, the CPU time the game's process (all its threads: the game and the software GL's
drawing threads) spent per frame over the windows, which depends far less than the wall
clock on what else the machine runs, and its peak resident set (`/usr/bin/time`). With --auto-seconds N the
quality is then set to `auto` and the levels it passes through in N s are printed.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

ARENAS = ["arena_foundry", "arena_crater", "arena_docks", "arena_football", "arena_hextiles",
          "arena_moon", "arena_rooftop", "race_canyon", "race_harbour", "race_loop"]


def cores_count(cpu_list):
    """How many cores a taskset list such as "11-14" or "2,5-6" names."""
    n = 0
    for part in cpu_list.split(","):
        a, _, b = part.partition("-")
        n += (int(b) - int(a) + 1) if b else 1
    return n


def find_game(root, name):
    """The game's pid among root's descendants (xvfb-run, time and taskset come between)."""
    todo = [root]
    while todo:
        pid = todo.pop()
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == name[:15]:
                    return pid
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                todo += [int(c) for c in f.read().split()]
        except OSError:
            pass
    sys.exit(f"no process {name} under {root}")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_arena(args, arena):
    profile = tempfile.mkdtemp(prefix="skidlark-window-")
    env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1", ALSOFT_DRIVERS="null",
               LP_NUM_THREADS=str(cores_count(args.cores)))
    env.pop("SDL_VIDEODRIVER", None)
    cmd = ["xvfb-run", "-a", "-s", "-screen 0 1200x2400x24", "/usr/bin/time", "-f",
           "peak_kb %M", "taskset", "-c", args.cores, args.binary, "--window", args.size,
           "--level", arena, "--autopilot", "--profile", profile, "--control", "-"]
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env, text=True, bufsize=1)

    def ask(obj):
        proc.stdin.write(json.dumps(obj) + "\n")
        proc.stdin.flush()
        line = proc.stdout.readline()
        if not line:
            sys.exit(f"{arena}: the game ended early: {proc.stderr.read()[-2000:]}")
        return json.loads(line)

    ask({"cmd": "quality", "level": args.level})
    ask({"cmd": "until", "state": "game", "timeout": 30})
    ask({"cmd": "advance", "seconds": 2})
    game = find_game(proc.pid, os.path.basename(args.binary))
    cpu0 = cpu_seconds(game)
    windows = []
    steps = int(args.seconds / 0.5)
    for _ in range(steps):
        ask({"cmd": "advance", "seconds": 0.5})
        windows.append(ask({"cmd": "quality"})["frame_ms"])
    cpu_ms = (cpu_seconds(game) - cpu0) * 1000.0 / (steps * 0.5 * 60)
    levels = []
    if args.auto_seconds > 0:
        ask({"cmd": "quality", "level": "auto"})
        for _ in range(int(args.auto_seconds)):
            ask({"cmd": "advance", "seconds": 1})
            q = ask({"cmd": "quality"})
            if not levels or levels[-1][0] != q["level"]:
                levels.append((q["level"], q["frame_ms"]))
    proc.stdin.close()
    err = proc.stderr.read()
    proc.wait()
    peak = 0.0
    for line in err.splitlines():
        if line.startswith("peak_kb "):
            peak = int(line.split()[1]) / 1024.0
    subprocess.run(["rm", "-rf", profile])
    return windows, cpu_ms, peak, levels


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cores", default="11-14")
    p.add_argument("--size", default="540x1170")
    p.add_argument("--seconds", type=float, default=20)
    p.add_argument("--level", default="high")
    p.add_argument("--arenas", default=",".join(ARENAS))
    p.add_argument("--auto-seconds", type=float, default=0)
    p.add_argument("binary")
    args = p.parse_args()
    print("| arena | median ms | worst ms | fps (median) | CPU ms a frame | peak MB |")
    print("|---|---|---|---|---|---|")
    for arena in args.arenas.split(","):
        windows, cpu_ms, peak, levels = run_arena(args, arena)
        med = statistics.median(windows)
        row = (f"| {arena} | {med:.1f} | {max(windows):.1f} | {1000.0 / med:.0f} | {cpu_ms:.1f} "
               f"| {peak:.1f} |")
        if levels:
            row += " " + " -> ".join(f"{lv} ({ms:.0f} ms)" for lv, ms in levels)
        print(row, flush=True)


if __name__ == "__main__":
    main()
