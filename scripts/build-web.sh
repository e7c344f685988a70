#!/usr/bin/env bash
# Builds the game for the browser into build-web/ (or $SKIDLARK_WEB_BUILD_DIR): skidlark.html,
# .js, .wasm and .data (content and fonts). The libraries come from the cache that
# scripts/install-web-deps.sh fills once ($SKIDLARK_WEB_CACHE, default ~/.cache/skidlark-web).
# Extra arguments go to CMake. See docs/web.md.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SKIDLARK_WEB_BUILD_DIR:-build-web}
CACHE=${SKIDLARK_WEB_CACHE:-$HOME/.cache/skidlark-web}
export SKIDLARK_WEB_CACHE=$CACHE

bash scripts/install-web-deps.sh

# emscripten's JavaScript optimizer needs Debian's node modules (node-acorn), which a node
# from outside Debian does not look for by itself.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

# The fonts the content names (content/ui/fonts.json): the first one of each list that this
# machine has, packed at the same path the game looks it up at.
FONT_DATA=$(python3 - <<'EOF'
import json, os
fonts = json.load(open("content/ui/fonts.json", encoding="utf-8"))
out = []
def walk(v):
    if isinstance(v, list) and v and all(isinstance(x, str) for x in v):
        for f in v:
            if os.path.isfile(f):
                if f not in out: out.append(f)
                return
        raise SystemExit("build-web: none of the fonts " + ", ".join(v) + " is installed (scripts/install-deps.sh)")
    elif isinstance(v, dict):
        for x in v.values(): walk(x)
    elif isinstance(v, list):
        for x in v: walk(x)
walk(fonts)
print(";".join(f + "@" + f for f in out))
EOF
)

# ccache keeps the objects of earlier builds in the cache folder (a fresh clone then builds in
# a fraction of the time).
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_DIR=${CCACHE_DIR:-$CACHE/ccache}
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
  # Without a precompiled header (it holds the folder's absolute paths) the objects serve
  # every clone, wherever it is.
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DSKIDLARK_WEB_PCH=OFF)
fi

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  emcmake cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${SKIDLARK_WEB_BUILD_TYPE:-Release} \
    -DSKIDLARK_WEB_PREFIX="$CACHE/prefix" -DSKIDLARK_WEB_HEADERS="$CACHE/headers" \
    -DSKIDLARK_WEB_DATA="$FONT_DATA" -DSKIDLARK_TESTS=OFF -DSKIDLARK_BENCH=OFF "${LAUNCHER[@]}" "$@"
else
  cmake -S . -B "$BUILD_DIR" -DSKIDLARK_WEB_DATA="$FONT_DATA" "$@"
fi
cmake --build "$BUILD_DIR" --parallel "${SKIDLARK_WEB_JOBS:-$(nproc)}"

for f in skidlark.html skidlark.js skidlark.wasm skidlark.data; do
  [ -f "$BUILD_DIR/$f" ] || { echo "build-web: $BUILD_DIR/$f was not made" >&2; exit 1; }
done
# The web app around it: hashed names, manifest, icons, service worker, .gz files.
python3 web/finish-build.py "$BUILD_DIR"
echo "build-web: $BUILD_DIR/skidlark.html is ready (serve $BUILD_DIR over http, open skidlark.html)"
