#!/usr/bin/env python3
"""Whole `skidlark simulate` runs timed side by side: each binary pinned to its own core,
the binaries' runs alternating, so a slow phase of the machine hits both alike.

    bench/simulate_speed.py [--level arena_foundry] [--matches 5] [--seed 1] [--runs 3]
                            [--cores 2,3] [--extra "--rank 30"] BINARY [BINARY ...]

For each run: game seconds simulated (the sum of the matches' lengths) per second of the
process's CPU time (user + system, start-up and every scene build included), and the
process's peak resident memory. The JSON rows of every run are compared: binaries that
replay the same matches print "rows: identical".
"""
import argparse
import json
import os
import shlex
import sys
import threading


def run_once(binary, core, args):
    cmd = ["taskset", "-c", str(core), binary, "simulate", "--level", args.level, "--matches",
           str(args.matches), "--seed", str(args.seed), "--json"] + shlex.split(args.extra)
    pid = os.fork()
    if pid == 0:
        out = os.open(args.scratch + f"/{os.getpid()}.out", os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        os.dup2(out, 1)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 2)
        os.execvp(cmd[0], cmd)
    _, status, ru = os.wait4(pid, 0)
    path = args.scratch + f"/{pid}.out"
    with open(path) as f:
        rows = f.read()
    os.unlink(path)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"{binary} failed: exit {os.waitstatus_to_exitcode(status)}")
    game = sum(json.loads(line)["length"] for line in rows.splitlines() if line.strip())
    cpu = ru.ru_utime + ru.ru_stime
    return game / cpu, ru.ru_maxrss / 1024.0, rows


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--level", default="arena_foundry")
    p.add_argument("--matches", type=int, default=5)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--cores", default="2,3")
    p.add_argument("--extra", default="", help='more simulate options, one string ("--rank 30")')
    p.add_argument("--scratch", default="/tmp")
    p.add_argument("binaries", nargs="+")
    args = p.parse_args()
    cores = [int(c) for c in args.cores.split(",")]
    results = {b: [] for b in args.binaries}
    rows = {}
    for r in range(args.runs):
        order = args.binaries if r % 2 == 0 else list(reversed(args.binaries))
        # Side by side: all binaries at once, each on its own core.
        procs = []
        for i, b in enumerate(order):
            procs.append((b, cores[i % len(cores)]))
        out = {}

        def work(b, core):
            out[b] = run_once(b, core, args)

        threads = [threading.Thread(target=work, args=pc) for pc in procs]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for b in args.binaries:
            x, rss, text = out[b]
            results[b].append((x, rss))
            rows.setdefault(b, text)
    first = rows[args.binaries[0]]
    for b in args.binaries:
        xs = sorted(x for x, _ in results[b])
        rss = max(m for _, m in results[b])
        print(f"{b}: x_realtime {' '.join(f'{x:.1f}' for x in xs)} (best {xs[-1]:.1f})  peak {rss:.1f} MB")
    same = all(rows[b] == first for b in args.binaries)
    print("rows: identical" if same else "rows: DIFFER")


if __name__ == "__main__":
    main()
