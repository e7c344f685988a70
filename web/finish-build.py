#!/usr/bin/env python3
"""Makes a browser build of the game ready to serve and to install as a web app.

Run by scripts/build-web.sh after the link, on its output folder (default build-web/):
  1. copies the web app's manifest and icons (web/manifest.webmanifest, web/icons/) in;
  2. gives the large files content-hashed names (skidlark.<hash>.wasm, .data, .js), so a
     server may let browsers keep them for a year (skidlark-server does: server/WebFiles.h);
     the references in the scripts and the page follow. The unhashed files stay as the
     link wrote them, so the next build links only what changed;
  3. links the page to the manifest, the theme colour, the icons and the service worker
     (only what the page does not already have);
  4. writes sw.js from web/sw.js with the build's version (a hash of every file it keeps)
     and its file list, so a new build replaces the cached one;
  5. writes FILE.gz beside every compressible file (gzip -9, reproducible), and removes
     hashed files and .gz files left from older builds.
Prints the files with their sizes, plain and compressed.
    python3 web/finish-build.py [build-web]
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = "skidlark.html"
HASHED_KINDS = (".wasm", ".data", ".js")  # the large files, referenced from scripts and the page
# The kinds skidlark-server serves (server/WebFiles.cpp) and those of them worth compressing.
SERVED = (".html", ".js", ".wasm", ".data", ".webmanifest", ".png", ".ico", ".svg", ".css")
COMPRESS = (".html", ".js", ".wasm", ".data", ".webmanifest", ".svg", ".css", ".ico")
KEEP_OUT = ("sw.js",)  # never cached by the worker itself
HASHED_NAME = re.compile(r"^(?P<stem>.+)\.(?P<hash>[0-9a-f]{10})(?P<ext>\.[a-z0-9]+)$")
THEME = "#1b1550"


def fail(message):
    print("finish-build: " + message, file=sys.stderr)
    sys.exit(1)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def reference(name):
    """The name as a script or the page quotes it: between quotes, or after a slash."""
    return re.compile(rb"(?<=[\"'/])" + re.escape(name.encode()) + rb"(?=[\"'?#])")


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-web")
    page_path = os.path.join(out, PAGE)
    if not os.path.isfile(page_path):
        fail("%s is missing: link the browser build first (scripts/build-web.sh)" % page_path)

    # 1. Manifest and icons.
    shutil.copyfile(os.path.join(HERE, "manifest.webmanifest"), os.path.join(out, "manifest.webmanifest"))
    manifest = json.loads(read(os.path.join(HERE, "manifest.webmanifest")))
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    for icon in manifest["icons"]:
        shutil.copyfile(os.path.join(HERE, icon["src"]), os.path.join(out, icon["src"]))

    # 2. Hashed names. Leaves first (.wasm, .data), then the scripts that name them; a script
    # that another script names keeps its name (the page alone may point at a hashed script).
    names = sorted(n for n in os.listdir(out)
                   if os.path.isfile(os.path.join(out, n)) and n.endswith(HASHED_KINDS)
                   and not HASHED_NAME.match(n) and n not in KEEP_OUT)
    scripts = [n for n in names if n.endswith(".js")]
    sources = {n: read(os.path.join(out, n)) for n in scripts}
    renamed = {}
    for n in names:
        if n.endswith(".js"):
            continue
        users = [s for s in scripts if reference(n).search(sources[s])]
        if not users:
            print("finish-build: %s is named by no script: left as it is" % n)
            continue
        data = read(os.path.join(out, n))
        stem, ext = os.path.splitext(n)
        renamed[n] = "%s.%s%s" % (stem, hashlib.sha256(data).hexdigest()[:10], ext)
        write(os.path.join(out, renamed[n]), data)
    for s in scripts:
        named_by_script = any(reference(s).search(sources[o]) for o in scripts if o != s)
        data = sources[s]
        for old, new in renamed.items():
            data = reference(old).sub(new.encode(), data)
        if named_by_script:
            # Keeps its name; its references to hashed files are updated in place.
            if data != sources[s]:
                write(os.path.join(out, s), data)
            continue
        stem, ext = os.path.splitext(s)
        renamed[s] = "%s.%s%s" % (stem, hashlib.sha256(data).hexdigest()[:10], ext)
        write(os.path.join(out, renamed[s]), data)

    # 3. The page: hashed names, then the web app's links.
    html = read(page_path).decode("utf-8")
    for old, new in renamed.items():
        if old.endswith(".js"):
            # The link's name, or the hashed one an earlier run of this script put there.
            stem, ext = os.path.splitext(old)
            pattern = r"(?<=[\"'/])" + re.escape(stem) + r"(\.[0-9a-f]{10})?" + re.escape(ext) + r"(?=[\"'?#])"
            html, count = re.subn(pattern, new, html)
            if count == 0:
                fail("the page does not load %s" % old)
    head = []
    if 'rel="manifest"' not in html:
        head.append('<link rel="manifest" href="manifest.webmanifest">')
    if 'name="theme-color"' not in html:
        head.append('<meta name="theme-color" content="%s">' % THEME)
    if 'rel="icon"' not in html:
        head.append('<link rel="icon" type="image/png" sizes="192x192" href="icons/skidlark-192.png">')
    if 'rel="apple-touch-icon"' not in html:
        head.append('<link rel="apple-touch-icon" href="icons/skidlark-192.png">')
    if "serviceWorker.register" not in html:
        # After the page's own load, so the game's files are fetched first; the worker then
        # finds them in the browser's cache. No worker without a secure context (http:// on
        # another host than localhost): the game runs, it just does not start offline.
        head.append('<script>if ("serviceWorker" in navigator) addEventListener("load", () => '
                    'navigator.serviceWorker.register("sw.js").catch((e) => '
                    'console.warn("Skidlark: no offline start:", e.message)));</script>')
    if head:
        if "</head>" not in html:
            fail("the page has no </head> to add the web app's links to")
        html = html.replace("</head>", "\n".join(head) + "\n</head>", 1)
    write(page_path, html.encode("utf-8"))

    # 4. The service worker, over every file the game needs: the files of the kinds the
    # server serves, at the top and in icons/ (the rest of the folder is the build's own).
    superseded = set(renamed)
    keep = []
    for folder in (out, os.path.join(out, "icons")):
        for f in sorted(os.listdir(folder)):
            rel = os.path.relpath(os.path.join(folder, f), out).replace(os.sep, "/")
            if not os.path.isfile(os.path.join(folder, f)) or rel in superseded or rel in KEEP_OUT or f.startswith("."):
                continue
            if HASHED_NAME.match(f) and rel not in renamed.values():
                continue  # an older build's
            if os.path.splitext(f)[1] not in SERVED:
                continue
            keep.append(rel)
    keep.sort()
    version = hashlib.sha256()
    for rel in keep:
        version.update(rel.encode() + b"\0" + read(os.path.join(out, rel)) + b"\0")
    version = version.hexdigest()[:16]
    template = read(os.path.join(HERE, "sw.js")).decode("utf-8")
    if template.count('"@VERSION@"') != 1 or template.count('["@FILES@"]') != 1:
        fail("web/sw.js lost its @VERSION@ or @FILES@ mark")
    worker = template.replace('"@VERSION@"', json.dumps(version)).replace(
        '["@FILES@"]', json.dumps(["./"] + keep))
    write(os.path.join(out, "sw.js"), worker.encode("utf-8"))

    # 5. Older builds' hashed files, and every .gz that is not of a file kept now.
    packed_names = set(rel + ".gz" for rel in keep + ["sw.js"] if rel.endswith(COMPRESS))
    for folder in (out, os.path.join(out, "icons")):
        for f in os.listdir(folder):
            rel = os.path.relpath(os.path.join(folder, f), out).replace(os.sep, "/")
            base = rel[:-3] if rel.endswith(".gz") else rel
            if (HASHED_NAME.match(os.path.basename(base)) and base not in renamed.values()) or \
                    (rel.endswith(".gz") and rel not in packed_names):
                os.remove(os.path.join(folder, f))
    plain_total = packed_total = 0
    rows = []
    for rel in keep + ["sw.js"]:
        path = os.path.join(out, rel)
        data = read(path)
        packed = len(data)
        if rel.endswith(COMPRESS):
            gz = gzip.compress(data, compresslevel=9, mtime=0)
            if not os.path.exists(path + ".gz") or read(path + ".gz") != gz:
                write(path + ".gz", gz)
            # At least as new as its file, or the server takes it for stale.
            st = os.stat(path)
            os.utime(path + ".gz", ns=(st.st_atime_ns, max(st.st_mtime_ns, os.stat(path + ".gz").st_mtime_ns)))
            packed = len(gz)
        plain_total += len(data)
        packed_total += packed
        rows.append((rel, len(data), packed))
    for rel, plain, packed in rows:
        print("  %-40s %10d %10d" % (rel, plain, packed))
    print("finish-build: version %s, %d files, %.2f MB (%.2f MB compressed)"
          % (version, len(rows), plain_total / 1e6, packed_total / 1e6))


if __name__ == "__main__":
    main()
