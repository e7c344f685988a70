#!/usr/bin/env bash
# Installs what is missing, builds and starts the game. Arguments go to the game
# (for example: scripts/play.sh --level test_arena).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec ./build/skidlark "$@"
