#!/usr/bin/env python3
"""Measures the browser build against the native one (scripts/bench-web.sh runs it).

  load      bytes that cross the wire for a first load (a fresh browser profile) and for a
            warm start (the same profile again: service worker and browser cache), counted
            by a byte-counting TCP relay between Chromium and skidlark-server --web; the time
            from opening the page to the menu (the console's state "menu"), cold and warm
  frame     CPU time per frame of a 20-car fight (arena_foundry, the autopilot driving) in
            the browser, against the native build at the same drawing size on this machine,
            at fixed quality levels: the console's `advance` runs the same frames of 1/60 s
            on both sides (each one drawn); CPU time of every Chromium process
            (SystemInfo.getProcessInfo) or of the native process (/proc), over those frames
  memory    the tab's memory once the fight runs: the page's own measure
            (performance.measureUserAgentSpecificMemory, the page is cross-origin isolated),
            the game's WebAssembly memory, and the resident size of the page's process
Prints a Markdown table of each, as docs/journal/web.md quotes them.
"""
import argparse
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402
from webgame import Server, Game  # noqa: E402


class CountingRelay:
    """127.0.0.1:port -> target, counting the bytes each way."""

    def __init__(self, target_port):
        self.target = ("127.0.0.1", target_port)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.lock = threading.Lock()
        self.down = self.up = self.connections = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def reset(self):
        with self.lock:
            self.down = self.up = self.connections = 0

    def _accept(self):
        while True:
            try:
                client, _ = self.sock.accept()
            except OSError:
                return
            try:
                server = socket.create_connection(self.target)
            except OSError:
                client.close()
                continue
            with self.lock:
                self.connections += 1
            threading.Thread(target=self._pipe, args=(client, server, False), daemon=True).start()
            threading.Thread(target=self._pipe, args=(server, client, True), daemon=True).start()

    def _pipe(self, src, dst, downstream):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                with self.lock:
                    if downstream:
                        self.down += len(data)
                    else:
                        self.up += len(data)
                dst.sendall(data)
        except OSError:
            pass
        finally:
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()


def open_to_menu(browser, url, timeout=300):
    """Seconds from Page.navigate to the console's state "menu"."""
    browser.drain_events()
    t0 = time.time()
    browser.page("Page.navigate", {"url": url})
    game = Game(browser)
    game.wait_ready(timeout)
    game.wait_state("menu", timeout - (time.time() - t0), step=0.05)
    return time.time() - t0


def bench_load(args, server, rows):
    relay = CountingRelay(server.port)
    url = "http://127.0.0.1:%d/" % relay.port
    b = cdp.Browser()
    try:
        b.emulate_phone()
        relay.reset()
        seen = len(server.requests())
        cold = open_to_menu(b, url)
        time.sleep(args.settle)  # the service worker's install (its own fetches) is counted
        cold_down, cold_up, cold_conn = relay.down, relay.up, relay.connections
        cold_requests = server.requests()[seen:]
        b.wait_for("navigator.serviceWorker.getRegistration().then(r => !!(r && r.active))", 60)
        b.navigate("about:blank")
        relay.reset()
        seen = len(server.requests())
        warm = open_to_menu(b, url)
        time.sleep(args.settle)
        warm_down, warm_up, warm_conn = relay.down, relay.up, relay.connections
        warm_requests = server.requests()[seen:]
    finally:
        b.close()
    rows.append("| first load (fresh profile) | %.2f MB | %.1f KB | %d | %.2f s |"
                % (cold_down / 1e6, cold_up / 1e3, cold_conn, cold))
    rows.append("| warm start (same profile) | %.1f KB | %.1f KB | %d | %.2f s |"
                % (warm_down / 1e3, warm_up / 1e3, warm_conn, warm))
    for name, reqs in (("first load", cold_requests), ("warm start", warm_requests)):
        rows.append("")
        rows.append("%s, requests: %s" % (name, ", ".join("%s %s %d" % r for r in reqs)))


def process_cpu(browser):
    """Seconds of CPU so far of Chromium's processes: {"game": the page's process (the game's
    WebAssembly and its WebGL calls), "draw": the GPU process (SwiftShader drawing), "all"}."""
    info = browser.call("SystemInfo.getProcessInfo").get("processInfo", [])
    out = {"game": 0.0, "draw": 0.0, "all": 0.0}
    for p in info:
        t = p.get("cpuTime", 0.0)
        out["all"] += t
        if p.get("type") == "renderer":
            out["game"] += t
        elif p.get("type", "").lower() == "gpu":
            out["draw"] += t
    return out


FIGHT_ARGS = ["--level", "arena_foundry", "--autopilot", "--seed", "5"]
# Before the page's scripts: the game's command line (what a desktop run gets) and a frame
# counter on the page's own animation frames, on which the game draws.
FIGHT_SCRIPT = """
(function () {
  var args = %s;
  var m;
  Object.defineProperty(window, 'Module', {configurable: true,
    get: function () { return m; },
    set: function (v) { m = v; if (v && !v.arguments) v.arguments = args.slice(); }});
  window.__frames = 0;
  function tick() { window.__frames++; requestAnimationFrame(tick); }
  requestAnimationFrame(tick);
})();
""" % json.dumps(FIGHT_ARGS)


LEVELS = ("high", "low")
# WebGL draws in the browser's GPU process, behind the page: reading one pixel back waits until
# every drawing command sent so far is done (the game's framebuffer binding is put back).
GPU_SYNC = """(() => { const gl = document.getElementById('canvas').getContext('webgl2');
    const fb = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING);
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, fb); })()"""


# The browser's WebGL drawn by each software renderer: "swiftshader", Chromium's own (ANGLE on
# SwiftShader's Vulkan, what headless Chromium uses by itself), or "llvmpipe", Mesa's, the one
# the native build draws with here (ANGLE on Mesa's EGL and GL ES, software GL let through).
RENDERER_FLAGS = {"swiftshader": [], "llvmpipe": ["--use-angle=gl-egl", "--ignore-gpu-blocklist"]}
RENDERER_NAME = """(() => { const gl = document.createElement('canvas').getContext('webgl2');
    const e = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return gl ? gl.getParameter(e ? e.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : 'no WebGL 2'; })()"""


def browser_frames(args, server, renderer, memory_rows):
    """The fight in the browser: {level: (CPU per frame, wall ms per frame, cars alive)}, the
    drawing size, the renderer's name. With args.profile, the page's CPU profile (DevTools'
    Profiler) of the high-quality stretch is written there and its heaviest functions listed."""
    b = cdp.Browser(extra_flags=RENDERER_FLAGS[renderer])
    web = {}
    try:
        b.emulate_phone()
        b.page("Page.addScriptToEvaluateOnNewDocument", {"source": FIGHT_SCRIPT})
        b.navigate(server.url + "/?fullscreen=0")
        name = b.eval(RENDERER_NAME)
        if renderer == "llvmpipe" and "llvmpipe" not in name:
            raise RuntimeError("the browser draws with %s, not llvmpipe" % name)
        game = Game(b)
        game.wait_ready(300)
        game.cmd({"cmd": "quality", "level": "low"})  # quick to the start
        game.wait_state("game", 300)
        b.wait_for("JSON.parse(window.skidlark.command('{\"cmd\":\"match\"}')).started", 600)
        size = b.eval("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        for level in LEVELS:
            game.cmd({"cmd": "quality", "level": level})
            game.cmd({"cmd": "advance", "seconds": 0.5}, timeout=600)  # warm: shaders, buffers
            alive = game.cmd({"cmd": "match"})["alive"]
            b.eval(GPU_SYNC)
            profiling = args.profile and level == "high"
            if profiling:
                b.page("Profiler.enable")
                b.page("Profiler.setSamplingInterval", {"interval": 200})
                b.page("Profiler.start")
            c0, t0 = process_cpu(b), time.time()
            b.eval("(() => { const a = window.skidlark.command(%s); %s; return a; })()"
                   % (json.dumps(json.dumps({"cmd": "advance", "seconds": args.seconds})), GPU_SYNC), timeout=1200)
            c1, t1 = process_cpu(b), time.time()
            if profiling:
                profile = b.page("Profiler.stop", timeout=300)["profile"]
                with open(args.profile, "w") as f:
                    json.dump(profile, f)
                print_profile(profile)
            frames = round(args.seconds * 60)
            web[level] = (per_frame(c0, c1, frames), (t1 - t0) / frames * 1000, alive)
        game.cmd({"cmd": "quality", "level": "auto"})
        if memory_rows is not None:
            page_memory(b, memory_rows)
    finally:
        b.close()
    return web, size, name


def print_profile(profile, top=25):
    """The functions with the most samples of their own, and the share of each kind of code."""
    nodes = {n["id"]: n for n in profile["nodes"]}
    counts = {}
    for sid in profile.get("samples", []):
        counts[sid] = counts.get(sid, 0) + 1
    total = max(1, len(profile.get("samples", [])))
    by_fn, by_kind = {}, {}
    for nid, c in counts.items():
        cf = nodes[nid]["callFrame"]
        fn = cf.get("functionName") or "(anonymous)"
        url = cf.get("url", "")
        if fn.startswith("("):
            kind = "idle/program/gc"
        elif url.endswith(".wasm") or url.startswith("wasm://"):
            kind = "WebAssembly"
        elif not url:
            kind = "browser (WebGL)"
        else:
            kind = "JavaScript"
        by_fn[(fn, kind)] = by_fn.get((fn, kind), 0) + c
        by_kind[kind] = by_kind.get(kind, 0) + c
    print("\nthe page's main thread, %d samples: %s" % (total, ", ".join(
        "%s %.0f%%" % (k, 100.0 * v / total) for k, v in sorted(by_kind.items(), key=lambda kv: -kv[1]))))
    print("(samples of the thread's time: a WebGL call that waits for the GPU process counts its wait)")
    print("| self | function | kind |\n|---|---|---|")
    for (fn, kind), c in sorted(by_fn.items(), key=lambda kv: -kv[1])[:top]:
        print("| %.1f%% | %s | %s |" % (100.0 * c / total, fn[:90], kind))


def page_memory(b, memory_rows):
    mem = b.eval("""(async () => {
        const out = {wasm: Module.HEAP8 ? Module.HEAP8.length : 0, isolated: self.crossOriginIsolated};
        if (performance.measureUserAgentSpecificMemory) {
            try { out.page = (await performance.measureUserAgentSpecificMemory()).bytes; } catch (e) { out.error = String(e); }
        }
        return out;
    })()""", timeout=300)
    rss = 0
    for p in b.call("SystemInfo.getProcessInfo").get("processInfo", []):
        if p.get("type") != "renderer":
            continue
        try:
            with open("/proc/%d/status" % p["id"]) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        rss = max(rss, int(line.split()[1]) * 1024)
        except OSError:
            pass
    memory_rows.append("| the page's own measure (measureUserAgentSpecificMemory) | %s |"
                       % ("%.1f MB" % (mem["page"] / 1e6) if "page" in mem else "not given: " + mem.get("error", "")))
    memory_rows.append("| the game's WebAssembly memory | %.1f MB |" % (mem["wasm"] / 1e6))
    memory_rows.append("| resident size of the page's process | %.1f MB |" % (rss / 1e6))


def bench_frame(args, server, rows, memory_rows):
    """The same frames on both sides: the console's `advance` runs frames of 1/60 s one after
    the other (each drawn), so both builds do the same simulation work per frame whatever
    their frame rate, at a fixed quality level. The browser once per renderer asked for; the
    native build on llvmpipe."""
    renderers = list(RENDERER_FLAGS) if args.renderer == "both" else [args.renderer]
    webs = []
    for i, r in enumerate(renderers):
        webs.append((r,) + browser_frames(args, server, r, memory_rows if i == 0 else None))
    size = webs[0][2]
    native = native_frames(args, size)
    for renderer, web, size, name in webs:
        rows.append("| browser on %s (%s) | | | | | | |" % (renderer, name))
        for level in LEVELS:
            w_cpu, w_wall, w_alive = web[level]
            n_cpu, n_wall, n_alive = native[level]
            for part, label in (("all", "all"), ("game", "the game (page / main thread)"),
                                ("draw", "drawing (GPU process / llvmpipe threads)")):
                rows.append("| %s | %s | %dx%d | %d / %d | %.0f ms | %.0f ms | %.2f |"
                            % (level, label, size[0], size[1], w_alive, n_alive, w_cpu[part], n_cpu[part],
                               w_cpu[part] / max(n_cpu[part], 1e-6)))
            rows.append("| %s | wall time per frame | | | %.0f ms | %.0f ms | |" % (level, w_wall, n_wall))


def proc_cpu(pid):
    """Seconds of CPU so far of the native game's threads (/proc): {"game": its main thread
    (the game and its GL calls), "draw": Mesa's llvmpipe threads (drawing), "all"}."""
    out = {"game": 0.0, "draw": 0.0, "all": 0.0}
    tick = os.sysconf("SC_CLK_TCK")
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        t = (int(fields[11]) + int(fields[12])) / tick
        out["all"] += t
        if int(tid) == pid:
            out["game"] += t
        elif name.startswith("llvmpipe"):
            out["draw"] += t
    return out


def per_frame(c0, c1, frames):
    return {k: (c1[k] - c0[k]) / frames * 1000 for k in c0}


def native_frames(args, size):
    """The native game in the same fight at the same drawing size (SDL's offscreen window,
    Mesa's software GL), through its console on standard input."""
    out = {}
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", LIBGL_ALWAYS_SOFTWARE="1", ALSOFT_DRIVERS="null")
        p = subprocess.Popen([args.game, "--profile", os.path.join(tmp, "p"), "--window", "%dx%d" % tuple(size),
                              "--control", "-", "--quiet"] + FIGHT_ARGS, env=env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

        def cmd(obj):
            p.stdin.write(json.dumps(obj) + "\n")
            p.stdin.flush()
            return json.loads(p.stdout.readline())
        try:
            cmd({"cmd": "quality", "level": "low"})
            for _ in range(60):
                if cmd({"cmd": "match"}).get("started"):
                    break
                cmd({"cmd": "advance", "seconds": 1})
            for level in LEVELS:
                cmd({"cmd": "quality", "level": level})
                cmd({"cmd": "advance", "seconds": 0.5})
                alive = cmd({"cmd": "match"})["alive"]
                c0, t0 = proc_cpu(p.pid), time.time()
                cmd({"cmd": "advance", "seconds": args.seconds})
                c1, t1 = proc_cpu(p.pid), time.time()
                frames = round(args.seconds * 60)
                out[level] = (per_frame(c0, c1, frames), (t1 - t0) / frames * 1000, alive)
            cmd({"cmd": "quit"})
        finally:
            if p.poll() is None:
                p.kill()
            p.wait()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", default=os.path.join(ROOT, "build", "skidlark-server"))
    parser.add_argument("--game", default=os.path.join(ROOT, "build", "skidlark"))
    parser.add_argument("--web", default=os.path.join(ROOT, "build-web"))
    parser.add_argument("--seconds", type=float, default=2, help="game seconds of each measured stretch (60 frames each)")
    parser.add_argument("--settle", type=float, default=5, help="seconds after the menu still counted")
    parser.add_argument("--only", choices=["load", "frame"], help="one part only")
    parser.add_argument("--renderer", choices=["both"] + list(RENDERER_FLAGS), default="both",
                        help="the browser's software renderer: Chromium's own (swiftshader), the native "
                        "build's (llvmpipe), or each in turn")
    parser.add_argument("--profile", help="write the page's CPU profile of the high-quality stretch here "
                        "(a .cpuprofile; the functions are named in a build linked with --profiling-funcs)")
    args = parser.parse_args()
    load_rows, frame_rows, memory_rows = [], [], []
    with Server(args.server, args.web) as server:
        if args.only in (None, "load"):
            bench_load(args, server, load_rows)
        if args.only in (None, "frame"):
            bench_frame(args, server, frame_rows, memory_rows)
    print("machine: %d cores, load average %.1f, %s" % (os.cpu_count(), os.getloadavg()[0], time.strftime("%H:%M UTC", time.gmtime())))
    if load_rows:
        print("\n| load | down (server to browser) | up | connections | page open to menu |\n|---|---|---|---|---|")
        print("\n".join(load_rows))
    if frame_rows:
        print("\n| 20-car fight, quality | CPU per frame of | drawing size | cars alive (browser / native) "
              "| browser | native | browser / native |\n|---|---|---|---|---|---|---|")
        print("\n".join(frame_rows))
        print("\n| the tab's memory in the fight | |\n|---|---|")
        print("\n".join(memory_rows))


if __name__ == "__main__":
    main()
