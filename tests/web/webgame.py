"""The pieces the browser tests and the web benchmark share: skidlark-server --web on a free
loopback port (stopped and started again on the same port, so the page keeps its origin and
with it its saves and its service worker), and the game's automation console in the page
(window.skidlark.command: the same JSON lines as the desktop's --control -)."""
import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import cdp


def free_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Server:
    """skidlark-server --web DIR with its own database and credentials in a temporary folder."""

    def __init__(self, binary, web_dir, extra=()):
        self.binary = os.path.abspath(binary)
        self.web_dir = os.path.abspath(web_dir)
        self.extra = list(extra)
        self.dir = tempfile.mkdtemp(prefix="skidlark-webtest-")
        self.settings = os.path.join(self.dir, "settings.conf")
        with open(self.settings, "w") as f:
            f.write("SKIDLARK_BACKEND_TOKEN=%s\nSKIDLARK_BACKEND_KEY=%s\n" % (secrets.token_hex(16), secrets.token_hex(16)))
        os.chmod(self.settings, 0o600)
        self.port = free_port()
        self.url = "http://127.0.0.1:%d" % self.port
        self.proc = None
        self.log = os.path.join(self.dir, "server.log")

    def start(self):
        with open(self.log, "a") as log:
            self.proc = subprocess.Popen(
                [self.binary, "--web", self.web_dir, "--listen", "127.0.0.1:%d" % self.port,
                 "--db", os.path.join(self.dir, "backend.db"), "--settings", self.settings, "--verbose"] + self.extra,
                stdout=subprocess.PIPE, stderr=log, stdin=subprocess.DEVNULL)
        line = self.proc.stdout.readline().decode()
        if not line.startswith("listening "):
            self.proc.wait(5)
            raise RuntimeError("skidlark-server did not start: " + open(self.log).read()[-2000:])
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def requests(self):
        """The request lines the server logged: (method, path, status)."""
        out = []
        with open(self.log) as f:
            for line in f:
                if "] info: " not in line:
                    continue
                parts = line.split("] info: ", 1)[1].split()
                if len(parts) == 3 and parts[0] in ("GET", "HEAD", "POST", "PUT") and parts[2].isdigit():
                    out.append((parts[0], parts[1], int(parts[2])))
        return out

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)


class ConsoleError(Exception):
    pass


class Game:
    """The game's automation console in the page."""

    def __init__(self, browser):
        self.b = browser

    def cmd(self, obj, check=True, timeout=60):
        line = self.b.eval("window.skidlark.command(%s)" % json.dumps(json.dumps(obj)), timeout=timeout)
        answer = json.loads(line)
        if check and not answer.get("ok"):
            raise ConsoleError("%s -> %s" % (json.dumps(obj), line[:400]))
        return answer

    def wait_ready(self, timeout=180):
        self.b.wait_for("!!(window.skidlark && window.skidlark.ready)", timeout, step=0.05)

    def state(self):
        return self.cmd({"cmd": "state"})["state"]

    def wait_state(self, name, timeout=120, step=0.25):
        deadline = time.time() + timeout
        last = None
        while time.time() < deadline:
            try:
                last = self.state()
            except (ConsoleError, cdp.CdpError):
                last = None
            if last == name:
                return
            time.sleep(step)
        raise ConsoleError("the state stayed %r, not %r, for %d s" % (last, name, timeout))
