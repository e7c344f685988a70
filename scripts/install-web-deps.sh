#!/usr/bin/env bash
# Builds, once, the libraries the browser build links and the browser has no counterpart of:
# SDL2, Bullet, FreeType, SQLite and OpenSSL's libcrypto, each compiled with emscripten from
# Debian's own source package of the version the native build uses (the installed -dev
# package). Sources come from the archive this machine already uses (a deb-src entry that
# mirrors it is added once); nothing is fetched from anywhere else.
#
# Everything lands in a cache folder outside the tree, reused by later runs and other clones:
#   $SKIDLARK_WEB_CACHE (default ~/.cache/skidlark-web)
#     src/<package>/       the unpacked source packages
#     build/<package>/     their build folders
#     prefix/              include/ and lib/ of the web libraries (what CMake is pointed at)
#     prefix/.stamp-*      one per library and version: present means built
#     headers/             links to the header-only libraries (glm, nlohmann, stb) alone
# Runs as root, or with sudo otherwise (for the apt steps only).
set -euo pipefail

CACHE=${SKIDLARK_WEB_CACHE:-$HOME/.cache/skidlark-web}
JOBS=${SKIDLARK_WEB_JOBS:-$(nproc)}
PREFIX=$CACHE/prefix
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

log() { echo "install-web-deps: $*"; }

# The tools: emscripten itself, dpkg-source for apt-get source, tclsh for SQLite's generator,
# and the -dev packages whose versions the web libraries follow.
TOOLS=(emscripten node-acorn dpkg-dev tcl cmake ninja-build make
  libsdl2-dev libbullet-dev libfreetype-dev libsqlite3-dev libssl-dev
  libglm-dev nlohmann-json3-dev libstb-dev)
missing=()
for p in "${TOOLS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Source package and version of an installed binary package.
source_of() { dpkg-query -W -f='${source:Package}' "$1"; }
version_of() { dpkg-query -W -f='${source:Version}' "$1"; }

# library name -> the -dev package it follows
declare -A DEV=([sdl2]=libsdl2-dev [bullet]=libbullet-dev [freetype]=libfreetype-dev
  [sqlite]=libsqlite3-dev [openssl]=libssl-dev)
LIBS=(sdl2 bullet freetype sqlite openssl)

stamp() { echo "$PREFIX/.stamp-$1-$(version_of "${DEV[$1]}")"; }

todo=()
for l in "${LIBS[@]}"; do [ -f "$(stamp "$l")" ] || todo+=("$l"); done

# Header-only libraries: their own folders only, so that the host's other headers (SDL,
# OpenSSL, ... of the native build) can never be picked up by the web build by mistake.
mkdir -p "$CACHE/headers"
for h in glm nlohmann stb; do
  [ -e "$CACHE/headers/$h" ] || ln -s "/usr/include/$h" "$CACHE/headers/$h"
done

if [ ${#todo[@]} -eq 0 ]; then
  log "every web library is built (cache $CACHE)"
  exit 0
fi
log "to build: ${todo[*]} (cache $CACHE, $JOBS jobs)"

# A deb-src entry mirroring each Debian archive apt already uses, unless one exists.
add_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources 2>/dev/null; then
    return 1
  fi
  local out=/etc/apt/sources.list.d/skidlark-deb-src
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    # deb822 files: every stanza of type deb, copied with type deb-src.
    python3 - /etc/apt/sources.list.d/*.sources >"$CACHE/deb-src.sources" <<'EOF'
import sys
out = []
for path in sys.argv[1:]:
    if path.endswith("skidlark-deb-src.sources"):
        continue
    for stanza in open(path, encoding="utf-8").read().split("\n\n"):
        lines = [l for l in stanza.splitlines() if l.strip() and not l.lstrip().startswith("#")]
        fields = {l.split(":", 1)[0].strip(): l for l in lines if ":" in l}
        if "Types" in fields and "deb" in fields["Types"].split(":", 1)[1].split():
            out.append("\n".join("Types: deb-src" if l.startswith("Types:") else l for l in lines))
print("\n\n".join(out))
EOF
    $SUDO cp "$CACHE/deb-src.sources" "$out.sources"
    log "added $out.sources"
  fi
  if [ -f /etc/apt/sources.list ] && grep -qE '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$CACHE/deb-src.list"
    $SUDO cp "$CACHE/deb-src.list" "$out.list"
    log "added $out.list"
  fi
  return 0
}

mkdir -p "$CACHE/src" "$CACHE/build" "$PREFIX"
if add_deb_src || ! apt-cache showsrc "$(source_of libsdl2-dev)" 2>/dev/null | grep -q '^Package:'; then
  $SUDO apt-get update -q
fi

# apt-get source of exactly the version installed, unpacked under src/<package>-<version>. When
# the archive has moved on (a security update replaced it), the archive's current source of
# that package is taken instead, with a line saying so.
fetch() {
  local dev=$1 pkg ver dir
  pkg=$(source_of "$dev")
  ver=$(version_of "$dev")
  dir=$CACHE/src/$pkg-$ver
  if ! compgen -G "$dir/*/debian" >/dev/null; then
    rm -rf "$dir"
    mkdir -p "$dir"
    if ! (cd "$dir" && apt-get source -q "$pkg=$ver" >&2); then
      log "the archive no longer has $pkg $ver; taking its current source of $pkg" >&2
      rm -rf "$dir" && mkdir -p "$dir"
      (cd "$dir" && apt-get source -q "$pkg" >&2)
    fi
  fi
  compgen -G "$dir/*/debian" | head -n 1 | sed 's:/debian$::'
}

emcm() { emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"; }

build_sdl2() {
  local src
  src=$(fetch libsdl2-dev)
  emcm -S "$src" -B "$CACHE/build/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
  cmake --build "$CACHE/build/sdl2" -j "$JOBS"
  cmake --install "$CACHE/build/sdl2"
}

build_bullet() {
  local src
  src=$(fetch libbullet-dev)
  emcm -S "$src" -B "$CACHE/build/bullet" -DBUILD_SHARED_LIBS=OFF -DINSTALL_LIBS=ON \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF
  cmake --build "$CACHE/build/bullet" -j "$JOBS"
  cmake --install "$CACHE/build/bullet"
}

build_freetype() {
  local src
  src=$(fetch libfreetype-dev)
  emcm -S "$src" -B "$CACHE/build/freetype" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  cmake --build "$CACHE/build/freetype" -j "$JOBS"
  cmake --install "$CACHE/build/freetype"
}

build_sqlite() {
  # Debian's source is SQLite's full tree: the amalgamation is generated first (host tclsh
  # and host cc for its generators), then compiled alone for the web.
  local src b
  src=$(fetch libsqlite3-dev)
  b=$CACHE/build/sqlite
  mkdir -p "$b"
  if [ ! -f "$b/sqlite3.c" ]; then
    (cd "$b" && "$src/configure" --disable-tcl --disable-readline >/dev/null && make -j "$JOBS" sqlite3.c >/dev/null)
  fi
  emcc -O2 -c "$b/sqlite3.c" -o "$b/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_MEMSTATUS=0
  rm -f "$b/libsqlite3.a"
  emar rcs "$b/libsqlite3.a" "$b/sqlite3.o"
  mkdir -p "$PREFIX/lib" "$PREFIX/include"
  cp "$b/libsqlite3.a" "$PREFIX/lib/"
  cp "$b/sqlite3.h" "$src/src/sqlite3ext.h" "$PREFIX/include/" 2>/dev/null || cp "$b/sqlite3.h" "$PREFIX/include/"
}

build_openssl() {
  # libcrypto only (AES, Base64, random bytes); no threads, no assembly, no engines.
  local src b
  src=$(fetch libssl-dev)
  b=$CACHE/build/openssl
  mkdir -p "$b"
  (cd "$b" && CC=emcc AR=emar RANLIB=emranlib "$src/Configure" linux-generic32 no-asm no-threads \
    no-shared no-dso no-engine no-module no-tests no-afalgeng no-async no-sock no-ui-console \
    no-secure-memory no-stdio no-ssl no-tls no-dtls no-legacy no-comp \
    --prefix="$PREFIX" --openssldir=/nonexistent -DOPENSSL_NO_GETRANDOM >/dev/null)
  (cd "$b" && make -j "$JOBS" build_generated >/dev/null && make -j "$JOBS" libcrypto.a >/dev/null)
  mkdir -p "$PREFIX/lib" "$PREFIX/include"
  cp "$b/libcrypto.a" "$PREFIX/lib/"
  rm -rf "$PREFIX/include/openssl"
  cp -r "$src/include/openssl" "$PREFIX/include/"
  cp "$b"/include/openssl/*.h "$PREFIX/include/openssl/"
}

for l in "${todo[@]}"; do
  start=$(date +%s)
  log "building $l ($(version_of "${DEV[$l]}"))"
  rm -f "$PREFIX"/.stamp-"$l"-*
  "build_$l"
  touch "$(stamp "$l")"
  log "built $l in $(($(date +%s) - start)) s"
done
log "done (cache $CACHE)"
