#!/usr/bin/env python3
"""Board reads under slow clients, with and without the proxy, on loopback only.

Starts a Redis of its own, skidlark-server processes sharing it and, for the proxy rows,
nginx in front of them (the configuration of docs/server.md, "A real deployment"). Then, for
each row, holds N slow clients (a request head sent one byte a second from 127.0.0.2, as a
slow or hostile phone would; a client whose connection ends connects again) while wrk reads
boards for some seconds from 127.0.0.1. Prints a table of reads/s, p99 and the answers that
were not 2xx. Everything runs in a temporary folder that is removed at the end; every
process is ended by its pid.

  bench/slow_clients.py --server build/skidlark-server [--slow 1000] [--seconds 8]
"""
import argparse
import os
import re
import resource
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import json
import urllib.request

TOKEN = "BenchToken0123456789abcdefABCDEF"
KEY = "000102030405060708090a0b0c0d0e0f"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                return True
        except OSError:
            time.sleep(0.05)
    return False


class Procs:
    def __init__(self):
        self.procs = []

    def start(self, args, **kw):
        p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def stop(self, p):
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def stop_all(self):
        for p in reversed(self.procs):
            self.stop(p)


class SlowClients:
    """N connections from 127.0.0.2 that send a request head one byte a second."""

    def __init__(self, port, count):
        self.port, self.count = port, count
        self.stop_flag = False
        self.socks = []
        self.thread = threading.Thread(target=self.run, daemon=True)

    def connect(self):
        s = socket.socket()
        s.setblocking(True)
        try:
            s.bind(("127.0.0.2", 0))
            s.settimeout(2)
            s.connect(("127.0.0.1", self.port))
            s.sendall(b"GET /players/random/5 HTTP/1.1\r\nHost: x\r\nX-Slow: ")
            s.setblocking(False)
            return s
        except OSError:
            s.close()
            return None

    def start(self):
        for _ in range(self.count):
            s = self.connect()
            if s:
                self.socks.append(s)
        self.thread.start()

    def run(self):
        while not self.stop_flag:
            time.sleep(1.0)
            alive = []
            for s in self.socks:
                try:
                    s.send(b"a")
                    try:
                        if s.recv(4096) == b"":
                            raise OSError("closed")
                    except BlockingIOError:
                        pass
                    alive.append(s)
                except OSError:
                    s.close()
            while len(alive) < self.count and not self.stop_flag:
                s = self.connect()
                if not s:
                    break
                alive.append(s)
            self.socks = alive

    def stop(self):
        self.stop_flag = True
        self.thread.join()
        for s in self.socks:
            s.close()


def request(port, method, path, body=None, secret=None):
    rq = urllib.request.Request(f"http://127.0.0.1:{port}{path}", method=method,
                                data=body.encode() if body else None)
    rq.add_header("Authorization", "Bearer " + TOKEN)
    rq.add_header("Content-Type", "application/json")
    if secret:
        rq.add_header("X-Player-Secret", secret)
    with urllib.request.urlopen(rq, timeout=5) as r:
        return r.status


def wrk(port, seconds, tmp):
    script = os.path.join(tmp, "auth.lua")
    with open(script, "w") as f:
        f.write(f"wrk.headers['Authorization'] = 'Bearer {TOKEN}'\n")
    out = subprocess.run(["wrk", "-t2", "-c16", f"-d{seconds}s", "--latency", "-s", script,
                          f"http://127.0.0.1:{port}/scores/World/global/player/p1/kills"],
                         capture_output=True, text=True, timeout=seconds + 30).stdout
    rps = re.search(r"Requests/sec:\s+([\d.]+)", out)
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", out)
    non2xx = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", out)
    errors = re.search(r"Socket errors: (.*)", out)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}
    return {
        "rps": float(rps.group(1)) if rps else 0.0,
        "p99": float(p99.group(1)) * scale[p99.group(2)] if p99 else float("nan"),
        "non2xx": int(non2xx.group(1)) if non2xx else 0,
        "errors": errors.group(1).strip() if errors else "none",
    }


def nginx_conf(tmp, listen, upstreams):
    for d in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
        os.makedirs(os.path.join(tmp, d), exist_ok=True)
    servers = "\n".join(f"        server 127.0.0.1:{p};" for p in upstreams)
    conf = f"""user root;
worker_processes 2;
worker_rlimit_nofile 8192;
daemon off;
pid {tmp}/nginx.pid;
error_log {tmp}/nginx-error.log warn;
events {{ worker_connections 4096; }}
http {{
    access_log off;
    client_body_temp_path {tmp}/body;
    proxy_temp_path {tmp}/proxy;
    fastcgi_temp_path {tmp}/fastcgi;
    uwsgi_temp_path {tmp}/uwsgi;
    scgi_temp_path {tmp}/scgi;
    upstream skidlark {{
{servers}
        keepalive 32;
    }}
    server {{
        listen 127.0.0.1:{listen};
        client_max_body_size 16k;
        client_body_timeout 10s;
        client_header_timeout 10s;
        location / {{
            proxy_pass http://skidlark;
            proxy_http_version 1.1;
            proxy_set_header Connection "";
        }}
    }}
}}
"""
    path = os.path.join(tmp, "nginx.conf")
    with open(path, "w") as f:
        f.write(conf)
    return path


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--server", default="build/skidlark-server")
    ap.add_argument("--slow", type=int, default=1000)
    ap.add_argument("--seconds", type=int, default=8)
    ap.add_argument("--servers", type=int, default=2)
    args = ap.parse_args()
    for tool in ("wrk", "nginx", "redis-server"):
        if not shutil.which(tool):
            sys.exit(f"slow_clients: {tool} is not installed")
    resource.setrlimit(resource.RLIMIT_NOFILE, (16384, 16384))
    tmp = tempfile.mkdtemp(prefix="skidlark-slow-")
    procs = Procs()
    try:
        settings = os.path.join(tmp, "server.conf")
        with open(settings, "w") as f:
            f.write(f"SKIDLARK_BACKEND_TOKEN={TOKEN}\nSKIDLARK_BACKEND_KEY={KEY}\n")
        os.chmod(settings, 0o600)
        rport = free_port()
        procs.start(["redis-server", "--port", str(rport), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no",
                     "--dir", tmp])
        if not wait_port(rport):
            sys.exit("slow_clients: redis did not start")
        store = f"redis://127.0.0.1:{rport}/0"

        def server(port, cap):
            p = procs.start([args.server, "--store", store, "--listen", f"127.0.0.1:{port}", "--settings", settings,
                             "--max-connections-per-address", str(cap)])
            if not wait_port(port):
                sys.exit("slow_clients: the server did not start")
            return p

        # Players and scores to read (each player with its secret).
        direct = free_port()
        p = server(direct, 32)
        for i in range(1, 21):
            pid = f"p{i}"
            secret = secrets.token_hex(32)
            request(direct, "POST", "/players", json.dumps({"uniqueId": pid, "name": f"Pilot {i}", "country": "FR"}),
                    secret)
        procs.stop(p)

        rows = []

        def row(label, port, slow):
            clients = None
            if slow:
                clients = SlowClients(port, slow)
                clients.start()
                time.sleep(2.0)
            held = len(clients.socks) if clients else 0
            r = wrk(port, args.seconds, tmp)
            if clients:
                clients.stop()
            rows.append((label, slow, held, r))

        for cap, label in ((0, "one server, no cap per address"), (32, "one server, 32 per address")):
            port = free_port()
            p = server(port, cap)
            row(label, port, 0)
            row(label, port, args.slow)
            procs.stop(p)

        ups = [free_port() for _ in range(args.servers)]
        for port in ups:
            server(port, 0)  # behind the proxy every client has the proxy's address
        nport = free_port()
        procs.start(["nginx", "-p", tmp, "-c", nginx_conf(tmp, nport, ups)])
        if not wait_port(nport):
            sys.exit("slow_clients: nginx did not start (see " + tmp + "/nginx-error.log)")
        label = f"nginx, {args.servers} servers"
        row(label, nport, 0)
        row(label, nport, args.slow)

        print(f"| setup | slow clients | held open | board reads/s | read p99 | non-2xx | socket errors |")
        print("|---|---|---|---|---|---|---|")
        for label, slow, held, r in rows:
            p99 = f"{r['p99']:.2f} ms" if r["rps"] > 0 else "- (no answer in the run)"
            print(f"| {label} | {slow} | {held} | {r['rps']:,.0f} | {p99} | {r['non2xx']} | {r['errors']} |")
        sys.stdout.flush()
    finally:
        procs.stop_all()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
