#!/usr/bin/env bash
# Installs the Debian packages Skidlark needs to build, run and test.
# Idempotent: only packages that are missing are installed. Runs as root, or with sudo otherwise.
set -euo pipefail

PACKAGES=(
  build-essential clang libclang-rt-14-dev cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev libopenal-dev
  libstb-dev libfreetype-dev nlohmann-json3-dev libsqlite3-dev
  libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils libgl1-mesa-dri libegl-mesa0 libegl1 libgles2 mesa-utils
  fonts-league-spartan fonts-dejavu-core fonts-font-awesome
  espeak-ng sox imagemagick
  wrk redis-server libhiredis-dev
  xdg-utils desktop-file-utils libnotify-bin
  zlib1g-dev openssl chromium python3-websocket
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
