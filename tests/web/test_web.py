#!/usr/bin/env python3
"""The browser tests: the web build of the game in headless Chromium, as a phone held
upright (412 x 915 CSS pixels at 2.625, touch, a mobile user agent, a notch and a gesture
bar as safe-area insets), served with its backend by skidlark-server --web on a free
loopback port. Played by touch events alone (Input.dispatchTouchEvent) at the places the
game's console gives for its buttons; the console (window.skidlark.command) is read to see
what happened. The cases run in order, in one browser profile, as one player would:

  1. the page loads with no error in the console, and the menu is reached;
  2. a match played by touch: PLAY, the stage's PLAY, the stick held and dragged for
     several seconds (the car moved), the match to its end, the results collected by taps;
     the coins and experience are credited, the backend got the player and the score;
  3. a 412 x 915 screenshot of the match is not blank, and the HUD lies inside the safe area;
  4. a reload keeps the coins, experience and rank (IndexedDB);
  5. with the server stopped, a reload still starts the game, from the service worker's
     cache, and the menu is reached (the game plays offline);
  6. a newer build served: the next start installs its service worker, which keeps only the
     new build's cache, and the page after it is the new build's;
  7. a browser with WebGL 2 turned off shows a clear message on the page.
Ends with "N passed, N failed" alone on a line; exits 1 when a case failed.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import cdp  # noqa: E402
from webgame import Game, Server  # noqa: E402

# A notch above and a gesture bar below, in CSS pixels.
INSETS = {"top": 32, "right": 0, "bottom": 20, "left": 0}
# Console lines that are not faults: the browser's own notes on what a headless phone lacks.
BENIGN = ("Persistent storage",)


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


class Context:
    def __init__(self, args):
        self.args = args
        self.server = None
        self.browser = None
        self.game = None
        self.facts = {}
        self.shots = args.shots or tempfile.mkdtemp(prefix="skidlark-webshots-")
        os.makedirs(self.shots, exist_ok=True)

    def log(self, text):
        print("    " + text, flush=True)

    # --- the page's geometry: screen pixels of the game -> CSS pixels of a touch ----------
    def geometry(self):
        return self.browser.eval("""(() => { const c = document.getElementById('canvas');
            const r = c.getBoundingClientRect();
            return {w: c.width, h: c.height, left: r.left, top: r.top, cssW: r.width, cssH: r.height,
                    dpr: devicePixelRatio}; })()""")

    def to_css(self, x, y):
        """A point in the game's screen pixels (bottom-left origin) as CSS pixels."""
        g = self.geometry()
        sx, sy = g["cssW"] / g["w"], g["cssH"] / g["h"]
        return g["left"] + x * sx, g["top"] + (g["h"] - y) * sy

    def button(self, view, path, timeout=30):
        """The button's answer from `buttons` once it is listed (its view opened)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for b in self.game.cmd({"cmd": "buttons"})["buttons"]:
                if b["view"] == view and b["path"] == path and b.get("screen"):
                    return b
            time.sleep(0.25)
        raise Failure("no button %s/%s after %d s (open: %s)" % (view, path, timeout, self.game.cmd({"cmd": "state"})))

    def tap(self, view, path, timeout=30):
        b = self.button(view, path, timeout)
        left, bottom, right, top = b["screen"]
        x, y = self.to_css((left + right) / 2, (bottom + top) / 2)
        self.browser.tap(x, y)
        return b

    def errors(self):
        return [(level, text) for level, text in self.browser.console
                if level in ("error", "exception", "assert") and not any(s in text for s in BENIGN)]


def open_phone(ctx):
    b = cdp.Browser(log=None)
    b.emulate_phone(insets=INSETS)
    ctx.browser = b
    ctx.game = Game(b)
    return b


def case_loads_to_menu(ctx):
    b = open_phone(ctx)
    t0 = time.time()
    b.navigate(ctx.server.url + "/")
    ctx.game.wait_ready(180)
    ctx.game.wait_state("menu", 180)
    ctx.log("menu after %.1f s" % (time.time() - t0))
    time.sleep(1.5)
    errors = ctx.errors()
    check(not errors, "errors in the console: %s" % errors[:5])
    missing = [r for r in ctx.server.requests() if r[2] >= 400]
    check(not missing, "requests that failed: %s" % missing[:5])
    ready = b.wait_for("navigator.serviceWorker.getRegistration().then(r => !!(r && r.active))", 60)
    check(ready, "the page registered no service worker")
    # What the browser needs to offer "Add to home screen": the manifest and its icons.
    manifest = b.page("Page.getAppManifest")
    check(not manifest.get("errors"), "the manifest has errors: %s" % manifest.get("errors"))
    problems = b.page("Page.getInstallabilityErrors").get("installabilityErrors", [])
    check(not problems, "the page cannot be installed: %s" % problems)


def car_position(ctx):
    return ctx.game.cmd({"cmd": "car"})["position"]


def case_match_by_touch(ctx):
    g, b = ctx.game, ctx.browser
    # Headless Chromium draws with SwiftShader on the CPU, a very weak phone's GPU: the low
    # quality the automatic choice heads for is set at once, so that a match takes about a
    # minute on two cores, not ten.
    g.cmd({"cmd": "quality", "level": "low"})
    before = g.cmd({"cmd": "wallet"})["balances"]
    prog = g.cmd({"cmd": "progression"})
    ctx.facts["before"] = {"coin": before.get("coin", 0), "exp": prog["experience"], "rank": prog["rank"]}
    # A fresh player is asked for a name first: closed, the menu's PLAY, then the stage's.
    if any(v == "edit_name" for v in g.cmd({"cmd": "state"})["views"]):
        ctx.tap("edit_name", "Popup/Close")
    ctx.tap("menu", "SafeArea/Bottom/Play")
    g.wait_state("stageselect", 30)
    ctx.tap("stageselect", "All/PlayButton")
    g.wait_state("game", 60)
    b.wait_for("JSON.parse(window.skidlark.command('{\"cmd\":\"match\"}')).started", 120)
    match = g.cmd({"cmd": "match"})
    ctx.log("match %s (%s, %d cars) started" % (match["level"], match["mode"], match["cars"]))
    ctx.facts["level"] = match["level"]

    # The stick: a finger down on the lower part of the screen, dragged up, held and moved.
    geo = ctx.geometry()
    x0, y0 = geo["cssW"] * 0.5, geo["cssH"] * 0.75
    start = car_position(ctx)
    b.touch("touchStart", [(1, x0, y0)])
    for i in range(1, 11):
        b.touch("touchMove", [(1, x0, y0 - 8 * i)])
        time.sleep(0.03)
    held = time.time()
    step = 0
    while time.time() - held < 5:
        step += 1
        dx = 30 * ((step // 10) % 2 * 2 - 1) * (0.5 if step % 20 < 10 else 1)
        b.touch("touchMove", [(1, x0 + dx, y0 - 80)])
        time.sleep(0.1)
    # A second finger taps while the first holds the stick: several fingers at once.
    b.touch("touchStart", [(1, x0 + 20, y0 - 80), (2, geo["cssW"] * 0.8, geo["cssH"] * 0.6)])
    time.sleep(0.1)
    b.touch("touchEnd", [(1, x0 + 20, y0 - 80)])
    moved_to = car_position(ctx)
    b.touch("touchEnd", [])
    distance = sum((a - c) ** 2 for a, c in zip(start, moved_to)) ** 0.5
    ctx.log("the car moved %.1f units in 5 s of stick" % distance)
    check(distance > 5, "the player's car moved only %.2f units under the stick" % distance)

    # The HUD in the match: the screenshot case looks at it.
    time.sleep(0.5)
    ctx.facts["shot"] = b.screenshot(os.path.join(ctx.shots, "match.png"))
    ctx.facts["hud"] = {}
    for path in ("SafeArea/Top/Pause", "SafeArea/Top/CarsCounter"):
        n = g.cmd({"cmd": "node", "view": "game", "path": path}, check=False)
        if n.get("ok") and n.get("shown"):
            ctx.facts["hud"][path] = n["screen"]
    ctx.facts["geometry"] = ctx.geometry()

    # To the end of the match: the stick held and steered at the nearest rival, as a player
    # hunts (a player who only waits can outlast the others and face the last one forever).
    # Between two turns of the stick the game runs ahead undrawn: SwiftShader takes about a
    # second a frame on two cores, so a match watched in real time would run at a third of
    # its speed. The finger stays down meanwhile, so the car drives on as steered.
    deadline = time.time() + ctx.args.match_timeout
    b.touch("touchStart", [(1, x0, y0)])
    while True:
        state = g.state()
        if state in ("success", "failed"):
            break
        if time.time() > deadline:
            b.touch("touchEnd", [])
            raise Failure("the match did not end within %d s: %s" % (ctx.args.match_timeout, g.cmd({"cmd": "match"})))
        if state == "game":
            me = car_position(ctx)
            best = None
            for c in g.cmd({"cmd": "cars"}).get("cars", []):
                if c.get("alive") and not c.get("player"):
                    dx, dz = c["position_xyz"][0] - me[0], c["position_xyz"][2] - me[2]
                    d = (dx * dx + dz * dz) ** 0.5
                    if d > 0.5 and (best is None or d < best[0]):
                        best = (d, dx / d, dz / d)
            if best:
                b.touch("touchMove", [(1, x0 + 80 * best[1], y0 - 80 * best[2])])
        g.cmd({"cmd": "advance", "seconds": 0.5, "draw": False})
    b.touch("touchEnd", [])
    result = g.cmd({"cmd": "match"})
    ctx.log("match over: %s, position %d, %d kills" % (state, result["player_position"], result["player_kills"]))
    time.sleep(1)
    # The results by taps: the reward's CONTINUE when it shows, then the screen's own button.
    deadline = time.time() + 90
    while g.state() != "menu" and time.time() < deadline:
        buttons = g.cmd({"cmd": "buttons"})["buttons"]
        pick = [x for x in buttons if x["view"] == "reward" and x["path"] == "All/PlayButton"] or \
               [x for x in buttons if x["view"] in ("success", "failed") and "NextButton" in x["path"]] or \
               [x for x in buttons if x["view"] in ("success", "failed") and x["label"].strip()]
        if pick:
            left, bottom, right, top = pick[0]["screen"]
            b.tap(*ctx.to_css((left + right) / 2, (bottom + top) / 2))
            time.sleep(1.5)
        else:
            time.sleep(0.5)
    g.wait_state("menu", 60)
    after = g.cmd({"cmd": "wallet"})["balances"]
    prog = g.cmd({"cmd": "progression"})
    ctx.facts["after"] = {"coin": after.get("coin", 0), "exp": prog["experience"], "rank": prog["rank"]}
    ctx.log("before %s, after %s" % (ctx.facts["before"], ctx.facts["after"]))
    gained = (ctx.facts["after"]["rank"], ctx.facts["after"]["exp"]) > (ctx.facts["before"]["rank"], ctx.facts["before"]["exp"])
    check(gained, "no experience credited: %s -> %s" % (ctx.facts["before"], ctx.facts["after"]))
    if state == "success":
        check(ctx.facts["after"]["coin"] > ctx.facts["before"]["coin"], "a won match credited no coins")
    check(prog["games_count"] >= 1, "the match is not counted: %s" % prog["games_count"])
    posted = [r for r in ctx.server.requests() if r[0] == "POST" and r[1].startswith("/scores/")]
    if result["player_kills"] > 0 or match["mode"] == "race":
        check(any(r[2] in (200, 201) for r in posted), "the backend got no score: %s" % posted)
    errors = ctx.errors()
    check(not errors, "errors in the console: %s" % errors[:5])


def case_screenshot_and_safe_area(ctx):
    shot = ctx.facts.get("shot")
    check(shot, "no screenshot of the match (the match case failed before it)")
    facts = cdp.picture_facts(shot)
    ctx.log("screenshot %dx%d: %d colours, the commonest %.0f %%, brightness %.0f"
            % (facts["width"], facts["height"], facts["colours"], facts["top_share"] * 100, facts["brightness"]))
    check((facts["width"], facts["height"]) == (round(412 * 2.625), round(915 * 2.625)) or
          abs(facts["width"] - 412 * 2.625) <= 1, "the screenshot is %dx%d" % (facts["width"], facts["height"]))
    check(facts["colours"] >= 40 and facts["top_share"] < 0.5 and facts["brightness"] > 10,
          "the screenshot looks blank: %s" % facts)
    geo = ctx.facts["geometry"]
    hud = ctx.facts["hud"]
    check(hud, "no HUD element shown in the match")
    # Screen pixels: the notch takes INSETS["top"] CSS pixels at the top, the bar the bottom.
    scale = geo["h"] / geo["cssH"]
    top_limit = geo["h"] - (INSETS["top"] - geo["top"]) * scale
    bottom_limit = (INSETS["bottom"] - (915 - geo["top"] - geo["cssH"])) * scale
    for path, (left, bottom, right, top) in hud.items():
        ctx.log("%s at %s (safe area: y %.0f to %.0f)" % (path, [round(v) for v in (left, bottom, right, top)],
                                                         max(0, bottom_limit), top_limit))
        check(top <= top_limit + 0.5, "%s reaches under the notch (top %.0f > %.0f)" % (path, top, top_limit))
        check(bottom >= bottom_limit - 0.5, "%s reaches the gesture bar" % path)
        check(left >= -0.5 and right <= geo["w"] + 0.5, "%s leaves the screen sideways" % path)


def progress(ctx):
    balances = ctx.game.cmd({"cmd": "wallet"})["balances"]
    prog = ctx.game.cmd({"cmd": "progression"})
    return {"coin": balances.get("coin", 0), "exp": prog["experience"], "rank": prog["rank"],
            "player": prog["player_id"], "name": prog["player_name"]}


def case_reload_keeps_progress(ctx):
    before = progress(ctx)
    ctx.browser.reload()
    ctx.game.wait_ready(180)
    ctx.game.wait_state("menu", 180)
    after = progress(ctx)
    ctx.log("before the reload %s, after %s" % (before, after))
    check(after == before, "the reload lost progress: %s -> %s" % (before, after))
    if "after" in ctx.facts:
        check(after["coin"] == ctx.facts["after"]["coin"] and after["exp"] == ctx.facts["after"]["exp"],
              "the match's credit is gone after the reload")


def case_offline_start(ctx):
    before = progress(ctx)
    ctx.server.stop()
    try:
        ctx.browser.console.clear()
        t0 = time.time()
        ctx.browser.reload()
        ctx.game.wait_ready(180)
        ctx.game.wait_state("menu", 180)
        ctx.log("menu with the server stopped after %.1f s" % (time.time() - t0))
        controlled = ctx.browser.eval("!!navigator.serviceWorker.controller")
        check(controlled, "the page was not served by the service worker")
        after = progress(ctx)
        check(after == before, "the offline start lost progress: %s -> %s" % (before, after))
        # The backend is unreachable: the game says so in its log and plays on.
        backend = ctx.game.cmd({"cmd": "backend"}, check=False)
        ctx.log("backend: %s" % json.dumps(backend)[:300])
        # Only the unreachable backend may show up as errors (the browser logs refused connections).
        errors = [e for e in ctx.errors() if "ERR_CONNECTION_REFUSED" not in e[1]]
        check(not errors, "errors in the console: %s" % errors[:5])
    finally:
        ctx.server.start()


SW_VERSION = """new Promise((resolve) => {
    const sw = navigator.serviceWorker.controller;
    if (!sw) return resolve("");
    const c = new MessageChannel();
    c.port1.onmessage = (e) => resolve(e.data);
    sw.postMessage("version", [c.port2]);
    setTimeout(() => resolve(""), 5000);
})"""


def case_new_build_replaces_the_cache(ctx):
    b = ctx.browser
    old = b.eval(SW_VERSION)
    check(old, "no service worker answers for the page")
    # A newer build: its page differs, so its version and its worker do too.
    page = os.path.join(ctx.site, "skidlark.html")
    with open(page) as f:
        html = f.read()
    with open(page, "w") as f:
        f.write(html.replace("</body>", "<!-- a newer build -->\n</body>", 1))
    run = subprocess.run([sys.executable, os.path.join(ROOT, "web", "finish-build.py"), ctx.site],
                         capture_output=True, text=True)
    check(run.returncode == 0, "finish-build failed: " + run.stderr[-500:])
    new = run.stdout.split("finish-build: version ")[1].split(",")[0]
    check(new != old, "the newer build kept the version %s" % old)
    b.reload()
    ctx.game.wait_ready(180)
    got = b.wait_for("(%s).then(v => v === %s ? v : '')" % (SW_VERSION, json.dumps(new)), 120)
    ctx.log("service worker %s -> %s" % (old, got))
    # The page is handed to the new worker as it activates; the older cache goes on the way.
    try:
        b.wait_for("caches.keys().then(k => k.length === 1 && k[0] === %s)" % json.dumps("skidlark-" + new), 60)
    except cdp.CdpError:
        raise Failure("the caches are %s, not only the new build's" % b.eval("caches.keys()"))
    b.reload()
    ctx.game.wait_ready(180)
    ctx.game.wait_state("menu", 180)
    check("a newer build" in b.eval("document.documentElement.outerHTML"), "the page is still the older build's")
    check(progress(ctx)["rank"] >= 1, "the game did not start on the newer build")


def click(ctx, view, path, timeout=30):
    """The console's click, once the button takes it (its view opened, no fade over it)."""
    deadline = time.time() + timeout
    while True:
        a = ctx.game.cmd({"cmd": "click", "view": view, "path": path}, check=False)
        if a.get("ok"):
            return a
        if time.time() > deadline:
            raise Failure("%s/%s took no click in %d s: %s" % (view, path, timeout, a))
        time.sleep(0.25)


def case_progress_reset(ctx):
    """The settings' reset: asked and confirmed, the page starts again and the player is fresh,
    with the settings kept."""
    g, b = ctx.game, ctx.browser
    b.console.clear()  # what earlier cases left there (the stopped server's refusals)
    # The page may have just been reloaded (the newer build's case): its opening fade runs
    # out first, which at a frame a second would otherwise outlast the taps' patience.
    g.wait_state("menu", 180)
    g.cmd({"cmd": "advance", "seconds": 3, "draw": False})
    g.cmd({"cmd": "wallet", "action": "add", "id": "coin", "amount": 500})
    before = progress(ctx)
    check(before["coin"] >= 500 and before["rank"] >= 1, "no progress to reset: %s" % before)
    if "edit_name" in g.cmd({"cmd": "state"})["views"]:
        click(ctx, "edit_name", "Popup/Close")
    click(ctx, "wallet", "SafeArea/Header/Settings")
    content = "Popup/Scroll/Content/"
    large = g.cmd({"cmd": "prefs"})["prefs"].get("large_text", {}).get("value", 0)
    click(ctx, "settings", content + "LargeTextToggle")
    click(ctx, "settings", content + "ButtonsPart/ResetButton")
    b.eval("window.__beforeReset = true")
    click(ctx, "reset_progress", "Panel/Confirm")
    b.wait_for("!window.__beforeReset", 120)
    g.wait_ready(180)
    g.wait_state("menu", 180)
    after = progress(ctx)
    ctx.log("before the reset %s, after %s" % (before, after))
    check(after["coin"] == 0 and after["exp"] == 0, "the reset kept progress: %s" % after)
    views = json.dumps(g.cmd({"cmd": "state"}).get("views"))
    check("edit_name" in views, "a fresh player is not asked for a name: %s" % views[:300])
    prefs = g.cmd({"cmd": "prefs"})["prefs"]
    check(prefs.get("large_text", {}).get("value") == (0 if large else 1), "the reset lost the settings: %s"
          % prefs.get("large_text"))
    check("reset_progress_pending" not in prefs, "the reset is still pending: %s" % prefs.get("reset_progress_pending"))
    errors = ctx.errors()
    check(not errors, "errors in the console: %s" % errors[:5])


def case_no_webgl2(ctx):
    b = cdp.Browser(extra_flags=["--disable-webgl2"])
    try:
        b.emulate_phone()
        b.navigate(ctx.server.url + "/")
        text = b.wait_for("""(() => { const m = document.getElementById('message');
            return m && !m.classList.contains('hidden') && m.offsetHeight > 0 ? m.textContent : ''; })()""", 60)
        ctx.log("the page says: %s" % text)
        check("WebGL 2" in text, "the message does not name WebGL 2: %r" % text)
        shot = b.screenshot(os.path.join(ctx.shots, "no-webgl2.png"))
        facts = cdp.picture_facts(shot, step=4)
        check(facts["colours"] >= 3, "the page shows nothing: %s" % facts)
        check(not b.eval("!!(window.skidlark && window.skidlark.ready)"), "the game claims to run without WebGL 2")
    finally:
        b.close()


CASES = [
    ("the page loads with no console error and reaches the menu", case_loads_to_menu),
    ("a match played by touch is credited", case_match_by_touch),
    ("a 412x915 screenshot is not blank, the HUD is inside the safe area", case_screenshot_and_safe_area),
    ("a reload keeps coins, experience and rank", case_reload_keeps_progress),
    ("with the server stopped, the game starts from the service worker", case_offline_start),
    ("a newer build replaces the cached one", case_new_build_replaces_the_cache),
    ("the progress reset starts the page again with a fresh player", case_progress_reset),
    ("without WebGL 2 the page says so", case_no_webgl2),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", default="build/skidlark-server")
    parser.add_argument("--web", default="build-web")
    parser.add_argument("--shots", help="keep the screenshots in this folder")
    parser.add_argument("--match-timeout", type=int, default=420, help="seconds a match may take in the browser")
    parser.add_argument("-k", help="run only the cases whose name holds this text")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.web, "skidlark.html")):
        print("test-web: %s/skidlark.html is missing: run scripts/build-web.sh" % args.web)
        print("0 passed, 1 failed")
        return 1
    ctx = Context(args)
    passed = failed = 0
    started = time.time()
    # The game's files, copied (times kept, so each .gz stays as new as its file): one case
    # makes a newer build of them.
    ctx.site = tempfile.mkdtemp(prefix="skidlark-webtest-site-")
    for name in os.listdir(args.web):
        src = os.path.join(args.web, name)
        if os.path.isfile(src) and name.endswith((".html", ".js", ".wasm", ".data", ".webmanifest", ".gz")):
            shutil.copy2(src, ctx.site)
    shutil.copytree(os.path.join(args.web, "icons"), os.path.join(ctx.site, "icons"), copy_function=shutil.copy2)
    ctx.server = Server(args.server, ctx.site)
    try:
        ctx.server.start()
        for name, fn in CASES:
            if args.k and args.k not in name:
                continue
            t0 = time.time()
            print("[ RUN  ] " + name, flush=True)
            try:
                fn(ctx)
                passed += 1
                print("[  OK  ] %s (%.1f s)" % (name, time.time() - t0), flush=True)
            except Exception as e:  # a failed case, or the browser or the game went wrong
                failed += 1
                detail = str(e) if isinstance(e, Failure) else traceback.format_exc()
                print("[ FAIL ] %s (%.1f s): %s" % (name, time.time() - t0, detail), flush=True)
                if ctx.browser:
                    try:
                        ctx.browser.screenshot(os.path.join(ctx.shots, "failed-%d.png" % (passed + failed)))
                    except Exception:
                        pass
    finally:
        if ctx.browser:
            ctx.browser.close()
        ctx.server.stop()
        shutil.rmtree(ctx.server.dir, ignore_errors=True)
        shutil.rmtree(ctx.site, ignore_errors=True)
        if not args.shots:
            shutil.rmtree(ctx.shots, ignore_errors=True)
    print("browser tests: %.0f s" % (time.time() - started))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
