#!/usr/bin/env python3
"""Writes content/licenses.txt: the licences of everything the game ships or links that was not
written here, for the credits screen and the package's documentation.

Skidlark's own code, art, sounds and music are under the MIT licence of LICENSE. The rest comes
from Debian packages: the fonts the game reads, the sound font the music is rendered with and
the libraries the programs link. For each this writes what it is for, its package and the
package's copyright file (/usr/share/doc/<package>/copyright), then, once each, the full texts
of the common licences those files name (/usr/share/common-licenses). Generated file: run from
the repository root, on a machine with the packages of scripts/install-deps.sh:
    python3 tools/desktop/make_licenses.py
"""
import os
import re
import sys

OUT = os.path.join("content", "licenses.txt")
DOC = "/usr/share/doc"
COMMON = "/usr/share/common-licenses"

# (name, what the game uses it for, Debian package whose copyright file applies)
COMPONENTS = [
    ("League Spartan", "the display and title font", "fonts-league-spartan"),
    ("DejaVu fonts", "the text font, and the fallback for letters League Spartan lacks", "fonts-dejavu-core"),
    ("Font Awesome 4.7", "the icons on buttons and labels", "fonts-font-awesome"),
    ("Fluid R3 General MIDI sound font", "the instruments the music is rendered with", "fluid-soundfont-gm"),
    ("SDL 2", "the window, input devices and gamepads", "libsdl2-dev"),
    ("libepoxy", "the OpenGL function loader", "libepoxy-dev"),
    ("Bullet Physics", "collision shapes and rigid bodies", "libbullet-dev"),
    ("OpenAL Soft", "sound playback (linked dynamically)", "libopenal-dev"),
    ("FreeType", "drawing the fonts", "libfreetype-dev"),
    ("SQLite", "the save store and the local backend's database", "libsqlite3-dev"),
    ("curl", "HTTP requests to the backend", "libcurl4-openssl-dev"),
    ("OpenSSL", "encryption of the backend's messages and TLS", "libssl-dev"),
    ("cpp-httplib", "the local backend's HTTP server", "libcpp-httplib-dev"),
    ("hiredis", "the backend server's Redis store", "libhiredis-dev"),
    ("OpenGL Mathematics (GLM)", "vector and matrix maths", "libglm-dev"),
    ("stb", "image and sound decoding", "libstb-dev"),
    ("JSON for Modern C++", "reading and writing JSON", "nlohmann-json3-dev"),
]

RULE = "=" * 78


def licences_named(text):
    names = []
    for m in re.finditer(r"^License:\s*(.+)$", text, re.MULTILINE):
        for part in re.split(r"\s+(?:or|and)\s+|\s*,\s*", m.group(1).strip()):
            part = part.strip().rstrip("+")
            if part and part not in names:
                names.append(part)
    return names


def main():
    out = [
        "SKIDLARK: LICENCES",
        RULE,
        "",
        "Skidlark's code, and the art, sounds, voices and music its tools make (tools/), are",
        "under the MIT licence:",
        "",
    ]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(root, "LICENSE"), encoding="utf-8") as f:
        out += ["    " + line if line else "" for line in f.read().rstrip("\n").split("\n")]
    out += ["", "The game also ships or links the following, each under its own licence:", ""]
    for name, role, package in COMPONENTS:
        out.append("  - %s: %s (Debian package %s)" % (name, role, package))
    out.append("")
    common = []
    missing = []
    for name, role, package in COMPONENTS:
        path = os.path.join(DOC, package, "copyright")
        if not os.path.isfile(path):
            missing.append(package)
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read().rstrip("\n").replace("\t", "    ")
        out += [RULE, "%s (%s)" % (name, package), RULE, "", text, ""]
        for lic in licences_named(text):
            if os.path.isfile(os.path.join(COMMON, lic)) and lic not in common:
                common.append(lic)
    if missing:
        print("make_licenses: no copyright file for %s (install them: scripts/install-deps.sh)" % ", ".join(missing),
              file=sys.stderr)
        return 1
    for lic in sorted(common):
        with open(os.path.join(COMMON, lic), encoding="utf-8", errors="replace") as f:
            text = f.read().rstrip("\n").replace("\t", "    ")
        out += [RULE, "The full text of " + lic + " (" + COMMON + "/" + lic + ")", RULE, "", text, ""]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(out).rstrip("\n") + "\n")
    print("wrote", OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
