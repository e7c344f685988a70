"""A small driver for headless Chromium over its DevTools protocol, for the browser tests.

One browser per Browser object (a fresh profile folder, removed at the end), one page in it,
emulating a phone held upright: 412 x 915 CSS pixels at a device scale of 2.625, touch, a
mobile user agent, optional safe-area insets (a notch). WebGL runs on SwiftShader, so no GPU
is needed. Uses the Debian package python3-websocket.
"""
import base64
import json
import os
import queue
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import zlib

import websocket

PHONE = {"width": 412, "height": 915, "deviceScaleFactor": 2.625, "mobile": True}
MOBILE_UA = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
             "Chrome/156.0.0.0 Mobile Safari/537.36")


class CdpError(Exception):
    pass


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise CdpError("no chromium on this machine (apt-get install chromium)")


class Browser:
    """Headless Chromium with one page. `extra_flags` go to the browser (e.g. --disable-webgl2)."""

    def __init__(self, extra_flags=(), log=None):
        self.log = log or (lambda line: None)
        self.profile = tempfile.mkdtemp(prefix="skidlark-chromium-")
        flags = [
            find_chromium(), "--headless=new", "--remote-debugging-port=0",
            "--user-data-dir=" + self.profile,
            "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--no-first-run", "--no-default-browser-check", "--disable-default-apps",
            "--disable-extensions", "--mute-audio",
            # Timers of a page without focus or on screen are not slowed: the game runs its
            # frames as it would in a phone's front tab.
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # the sandbox refuses to run as root
        flags += list(extra_flags)
        flags.append("about:blank")
        self.proc = subprocess.Popen(flags, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, start_new_session=True)
        url = None
        deadline = time.time() + 30
        while time.time() < deadline:
            line = self.proc.stderr.readline().decode("utf-8", "replace")
            if not line:
                break
            m = re.search(r"DevTools listening on (ws://\S+)", line)
            if m:
                url = m.group(1)
                break
        if not url:
            self.close()
            raise CdpError("chromium did not start its DevTools endpoint")
        # Keep reading its stderr so that it never blocks on a full pipe.
        threading.Thread(target=self._drain, daemon=True).start()
        self.ws = websocket.create_connection(url, timeout=60, enable_multithread=True)
        self.ws.settimeout(None)  # a long command (the console's advance) sends nothing for a while
        self.next_id = 0
        self.replies = {}
        self.events = queue.Queue()
        self.lock = threading.Lock()
        self.cond = threading.Condition(self.lock)
        self.closed = False
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        targets = self.call("Target.getTargets")["targetInfos"]
        page = [t for t in targets if t["type"] == "page"][0]
        self.session = self.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})["sessionId"]
        self.console = []  # (level, text) of the page's console, errors and exceptions
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.page(domain + ".enable")

    def _drain(self):
        for line in self.proc.stderr:
            self.log(line.decode("utf-8", "replace").rstrip())

    def _read(self):
        while True:
            try:
                msg = json.loads(self.ws.recv())
            except Exception:
                with self.cond:
                    self.closed = True
                    self.cond.notify_all()
                return
            if "id" in msg:
                with self.cond:
                    self.replies[msg["id"]] = msg
                    self.cond.notify_all()
            else:
                self._note(msg)
                self.events.put(msg)

    def _note(self, msg):
        method, p = msg.get("method"), msg.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", []))
            self.console.append((p.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            d = p.get("exceptionDetails", {})
            self.console.append(("exception", d.get("exception", {}).get("description", d.get("text", ""))))
        elif method == "Log.entryAdded":
            e = p.get("entry", {})
            # Interventions are the browser's notes on how it treated the page's input (a touch
            # made uncancelable while the page's main thread was busy), not the page's faults.
            level = "intervention" if e.get("source") == "intervention" else e.get("level")
            self.console.append((level, e.get("text", "") + " " + e.get("url", "")))

    def call(self, method, params=None, session=None, timeout=60):
        with self.cond:
            self.next_id += 1
            mid = self.next_id
        msg = {"id": mid, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))
        deadline = time.time() + timeout
        with self.cond:
            while mid not in self.replies:
                if self.closed:
                    raise CdpError("the browser went away during " + method)
                left = deadline - time.time()
                if left <= 0:
                    raise CdpError(method + " got no answer in %d s" % timeout)
                self.cond.wait(left)
            reply = self.replies.pop(mid)
        if "error" in reply:
            raise CdpError("%s: %s" % (method, reply["error"].get("message")))
        return reply.get("result", {})

    def page(self, method, params=None, timeout=60):
        return self.call(method, params, self.session, timeout)

    def wait_event(self, method, timeout=60, pred=None):
        deadline = time.time() + timeout
        while True:
            left = deadline - time.time()
            if left <= 0:
                raise CdpError("no %s in %d s" % (method, timeout))
            try:
                msg = self.events.get(timeout=left)
            except queue.Empty:
                continue
            if msg.get("method") == method and (pred is None or pred(msg.get("params", {}))):
                return msg.get("params", {})

    def drain_events(self):
        while not self.events.empty():
            self.events.get_nowait()

    # --- the phone ----------------------------------------------------------------------
    def emulate_phone(self, insets=None):
        """412 x 915 at 2.625, touch, a mobile user agent; `insets` {top, bottom, left, right}
        in CSS pixels stands for a notch and the gesture bar."""
        self.page("Emulation.setDeviceMetricsOverride", dict(PHONE, screenOrientation={"type": "portraitPrimary", "angle": 0}))
        self.page("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.page("Emulation.setUserAgentOverride", {"userAgent": MOBILE_UA, "platform": "Linux armv8l",
                                                     "userAgentMetadata": {"platform": "Android", "platformVersion": "14",
                                                                           "architecture": "arm", "model": "Pixel 8",
                                                                           "mobile": True}})
        if insets:
            self.page("Emulation.setSafeAreaInsetsOverride", {"insets": dict(insets)})

    def navigate(self, url, timeout=120):
        self.drain_events()
        self.page("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired", timeout)

    def reload(self, timeout=120):
        self.drain_events()
        self.page("Page.reload", {"ignoreCache": False})
        self.wait_event("Page.loadEventFired", timeout)

    def eval(self, expression, await_promise=True, timeout=60):
        r = self.page("Runtime.evaluate", {"expression": expression, "awaitPromise": await_promise,
                                           "returnByValue": True}, timeout)
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise CdpError("page script failed: " + d.get("exception", {}).get("description", d.get("text", "")))
        return r.get("result", {}).get("value")

    def wait_for(self, expression, timeout=60, step=0.25):
        """Evaluates `expression` until it is truthy; returns its value."""
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            try:
                last = self.eval(expression)
            except CdpError:
                last = None
            if last:
                return last
            time.sleep(step)
        raise CdpError("%s stayed false for %d s" % (expression, timeout))

    # --- touch (CSS pixels) ---------------------------------------------------------------
    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd; points: [(id, x, y), ...] of the fingers down."""
        self.page("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 6, "radiusY": 6, "force": 1} for i, x, y in points]})

    def tap(self, x, y, hold=0.08):
        self.touch("touchStart", [(1, x, y)])
        time.sleep(hold)
        self.touch("touchEnd", [])

    # --- pictures -------------------------------------------------------------------------
    def screenshot(self, path):
        data = base64.b64decode(self.page("Page.captureScreenshot", {"format": "png"})["data"])
        with open(path, "wb") as f:
            f.write(data)
        return data

    def close(self):
        try:
            if getattr(self, "ws", None):
                self.ws.close()
        except Exception:
            pass
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def png_pixels(data):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    width = height = bpp = 0
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0 and ctype in (2, 6), "unsupported PNG"
            bpp = 4 if ctype == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif f == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif f == 3:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + (a + prev[i]) // 2) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def picture_facts(data, step=8):
    """Facts of a screenshot, sampled every `step` pixels: size, distinct colours, the share of
    the most common colour, and the mean brightness."""
    width, height, bpp, rows = png_pixels(data)
    counts = {}
    total = bright = 0
    for y in range(0, height, step):
        line = rows[y]
        for x in range(0, width, step):
            px = (line[x * bpp] >> 3, line[x * bpp + 1] >> 3, line[x * bpp + 2] >> 3)
            counts[px] = counts.get(px, 0) + 1
            bright += line[x * bpp] + line[x * bpp + 1] + line[x * bpp + 2]
            total += 1
    top = max(counts.values()) if counts else 0
    return {"width": width, "height": height, "colours": len(counts),
            "top_share": top / max(total, 1), "brightness": bright / max(total * 3, 1)}
