#!/usr/bin/env bash
# Installs what is missing, builds and starts the game. Arguments go to the game
# (for example: scripts/play.sh --level test_arena).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# The menu entry and the skidlark:// link handler (best effort: a machine without a desktop
# still plays).
bash scripts/install-desktop.sh || echo "skidlark: the desktop entry was not installed" >&2
exec ./build/skidlark "$@"
