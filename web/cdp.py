#!/usr/bin/python3
"""A small driver for headless Chromium over its DevTools protocol (python3-websocket), for
trying the browser build by hand: it opens the page as a phone (412x915 CSS pixels, device
scale 2.625, touch), waits for the game, runs console commands, taps and drags, and writes
screenshots.

    python3 web/cdp.py URL [--shot FILE] [--cmd JSON]... [--wait-menu] [--tap X,Y] ...

Steps run in the order given; X and Y are CSS pixels of the page. Console messages of the page
are printed to stderr. Exit code 1 when a step fails.
"""
import argparse
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket


class Page:
    def __init__(self, ws):
        self.ws = ws
        self.next_id = 0
        self.console = []

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my:
                if "error" in msg:
                    raise RuntimeError(f"{method}: {msg['error']}")
                return msg.get("result", {})
            self.event(msg)

    def event(self, msg):
        m = msg.get("method")
        if m == "Runtime.consoleAPICalled":
            p = msg["params"]
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
            self.console.append((p.get("type"), text))
            print(f"[console.{p.get('type')}] {text}", file=sys.stderr)
        elif m == "Runtime.exceptionThrown":
            d = msg["params"]["exceptionDetails"]
            text = d.get("exception", {}).get("description", d.get("text"))
            self.console.append(("exception", text))
            print(f"[exception] {text}", file=sys.stderr)
        elif m == "Log.entryAdded":
            e = msg["params"]["entry"]
            self.console.append((e.get("level"), e.get("text")))
            print(f"[log.{e.get('level')}] {e.get('text')} {e.get('url', '')}", file=sys.stderr)

    def eval(self, expr):
        r = self.call("Runtime.evaluate", expression=expr, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError(r["exceptionDetails"].get("exception", {}).get("description", "exception"))
        return r.get("result", {}).get("value")

    def command(self, line):
        return json.loads(self.eval(f"window.skidlark.command({json.dumps(line)})"))

    def pump(self, seconds):
        end = time.time() + seconds
        self.ws.settimeout(0.1)
        while time.time() < end:
            try:
                self.event(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                pass
        self.ws.settimeout(None)

    def touch(self, kind, points):
        self.call("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in points])

    def shot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("url")
    ap.add_argument("--no-webgl", action="store_true", help="start Chromium with WebGL turned off")
    ap.add_argument("--timeout", type=float, default=90)
    ap.add_argument("steps", nargs="*", help="shot:FILE cmd:JSON wait-ready wait-menu wait:S tap:X,Y "
                    "drag:X,Y,DX,DY,S hold2:X1,Y1,X2,Y2,S eval:JS reload goto:URL newdoc:JS")
    a = ap.parse_args()
    port = free_port()
    profile = tempfile.mkdtemp(prefix="skidlark-cdp-")
    args = ["chromium", "--headless=new", "--no-sandbox", "--use-gl=angle", "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--no-first-run", f"--user-data-dir={profile}", f"--remote-debugging-port={port}",
            "--remote-allow-origins=*", "--window-size=412,915", "about:blank"]
    if a.no_webgl:
        args.insert(1, "--disable-webgl")
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rc = 0
    try:
        ws_url = None
        for _ in range(100):
            try:
                tabs = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json"))
                ws_url = next(t["webSocketDebuggerUrl"] for t in tabs if t.get("type") == "page")
                break
            except Exception:
                time.sleep(0.1)
        page = Page(websocket.create_connection(ws_url, timeout=None, suppress_origin=True))
        page.call("Runtime.enable")
        page.call("Log.enable")
        page.call("Page.enable")
        page.call("Emulation.setDeviceMetricsOverride", width=412, height=915, deviceScaleFactor=2.625, mobile=True)
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        page.call("Emulation.setUserAgentOverride",
                  userAgent="Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
                            "Chrome/120.0 Mobile Safari/537.36")
        page.call("Page.navigate", url=a.url)
        for step in a.steps:
            kind, _, arg = step.partition(":")
            if kind == "shot":
                page.shot(arg)
                print(f"screenshot {arg}")
            elif kind == "wait":
                page.pump(float(arg))
            elif kind == "wait-ready":
                end = time.time() + a.timeout
                while not page.eval("!!(window.skidlark && window.skidlark.ready)"):
                    if time.time() > end:
                        raise RuntimeError("the game did not start")
                    page.pump(0.25)
            elif kind == "wait-menu":
                end = time.time() + a.timeout
                while True:
                    ok = page.eval("!!(window.skidlark && window.skidlark.ready)")
                    if ok:
                        st = page.command('{"cmd":"state"}')
                        if st.get("ok") and st.get("state") == "menu":
                            break
                    if time.time() > end:
                        raise RuntimeError("the menu was not reached")
                    page.pump(0.25)
                print("menu reached")
            elif kind == "cmd":
                print(json.dumps(page.command(arg)))
            elif kind == "reload":
                page.call("Page.reload")
                page.pump(1.5)  # the old document is gone by then
            elif kind == "goto":
                page.call("Page.navigate", url=arg)
                page.pump(1.5)
            elif kind == "newdoc":
                page.call("Page.addScriptToEvaluateOnNewDocument", source=arg)
            elif kind == "eval":
                print(json.dumps(page.eval(arg)))
            elif kind == "tap":
                x, y = (float(v) for v in arg.split(","))
                page.touch("touchStart", [(0, (x, y))])
                page.pump(0.08)
                page.touch("touchEnd", [])
                page.pump(0.05)
            elif kind == "drag":
                x, y, dx, dy, s = (float(v) for v in arg.split(","))
                page.touch("touchStart", [(0, (x, y))])
                steps = max(2, int(s * 30))
                for i in range(1, steps + 1):
                    f = min(1.0, i / 10)
                    page.touch("touchMove", [(0, (x + dx * f, y + dy * f))])
                    page.pump(s / steps)
                page.touch("touchEnd", [])
            elif kind == "hunt":
                # Holds the stick (a finger at the lower middle of the screen) and steers it at
                # the nearest other car until the match is over or S seconds passed.
                limit = float(arg or 120)
                x, y = 206.0, 700.0
                page.touch("touchStart", [(0, (x, y))])
                end = time.time() + limit
                while time.time() < end:
                    st = page.command('{"cmd":"state"}')
                    if st.get("state") != "game" and st.get("state") != "bossfight":
                        break
                    me = page.command('{"cmd":"car"}')
                    cars = page.command('{"cmd":"cars"}').get("cars", [])
                    best = None
                    for c in cars:
                        if not c.get("alive") or c.get("player"):
                            continue
                        dx = c["position_xyz"][0] - me["position"][0]
                        dz = c["position_xyz"][2] - me["position"][2]
                        d = (dx * dx + dz * dz) ** 0.5
                        if d > 0.5 and (best is None or d < best[0]):
                            best = (d, dx / d, dz / d)
                    if best:
                        page.touch("touchMove", [(0, (x + 90 * best[1], y - 90 * best[2]))])
                    page.pump(0.4)
                page.touch("touchEnd", [])
                print(json.dumps(page.command('{"cmd":"state"}')))
            elif kind == "hold2":
                # A first finger held and dragged up (the stick), then a second one put down
                # at X2,Y2 for a moment while the first stays; both lift together.
                x1, y1, x2, y2, s = (float(v) for v in arg.split(","))
                page.touch("touchStart", [(0, (x1, y1))])
                for i in range(1, 11):
                    page.touch("touchMove", [(0, (x1, y1 - 9 * i))])
                    page.pump(s / 20)
                page.touch("touchStart", [(0, (x1, y1 - 90)), (1, (x2, y2))])
                page.pump(s / 2)
                page.touch("touchEnd", [])
            else:
                raise RuntimeError(f"unknown step {step}")
        errors = [c for c in page.console if c[0] in ("error", "exception")]
        if errors:
            print(f"{len(errors)} error(s) in the page's console", file=sys.stderr)
    except Exception as e:
        print(f"cdp: {e}", file=sys.stderr)
        rc = 1
    finally:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
        shutil.rmtree(profile, ignore_errors=True)
    return rc


if __name__ == "__main__":
    sys.exit(main())
