#!/usr/bin/env bash
# Installs the Debian packages Skidlark needs. One argument picks the set:
#   play   what building and running the game needs (scripts/play.sh)
#   test   that, and what the tests, benchmarks, content tools and packaging need (the default;
#          scripts/test.sh)
# Idempotent: only packages that are missing are installed. Runs as root, or with sudo otherwise.
set -euo pipefail

SET=${1:-test}
# Building and running: the compiler, the libraries, the fonts the game reads, the software GL
# driver, and the desktop tools for the menu entry, the link handler and the reminders.
PLAY=(
  build-essential clang cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev libopenal-dev
  libstb-dev libfreetype-dev nlohmann-json3-dev libsqlite3-dev
  libcurl4-openssl-dev libssl-dev libcpp-httplib-dev libhiredis-dev
  libgl1-mesa-dri libegl-mesa0 libegl1
  fonts-league-spartan fonts-dejavu-core fonts-font-awesome
  xdg-utils desktop-file-utils libnotify-bin
  zlib1g-dev openssl chromium python3-websocket
)
# Testing: the test and benchmark libraries, the sanitizer runtime, a display server for the
# window tests, the content generators' tools, the load-test client and the Redis store, the
# package and metainfo checks, and the formatter and static checker (scripts/lint.sh).
TEST=(
  git libclang-rt-14-dev clang-format clang-tidy
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils libgles2 mesa-utils
  python3 espeak-ng sox imagemagick fluid-soundfont-gm
  wrk redis-server
  dpkg-dev file appstream
)
case "$SET" in
  play) PACKAGES=("${PLAY[@]}") ;;
  test) PACKAGES=("${PLAY[@]}" "${TEST[@]}") ;;
  *) echo "install-deps: unknown set '$SET' (play or test)" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package of the '$SET' set is present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
