#!/usr/bin/env bash
# Installs what building and running the game needs, builds the game (no tests, no
# benchmarks) and starts it. Arguments go to the game (for example: scripts/play.sh --level
# test_arena).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh play
BUILD_DIR=${SKIDLARK_BUILD_DIR:-build}
if [ -f "$BUILD_DIR/build.ninja" ]; then
  # A build folder that already exists keeps its options (a developer's tests stay built).
  SKIDLARK_BUILD_TARGETS=skidlark bash scripts/build.sh
else
  bash scripts/build.sh -DSKIDLARK_TESTS=OFF -DSKIDLARK_BENCH=OFF
fi
# The menu entry and the skidlark:// link handler (best effort: a machine without a desktop
# still plays).
bash scripts/install-desktop.sh || echo "skidlark: the desktop entry was not installed" >&2
exec "./$BUILD_DIR/skidlark" "$@"
