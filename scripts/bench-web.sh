#!/usr/bin/env bash
# The browser build's benchmark (bench/web/bench_web.py): bytes and time of a first load and
# of a warm start, CPU per frame of a 20-car fight in the browser against the native build at
# the same size, the tab's memory. Builds both first (incremental). Prints Markdown tables
# (docs/journal/web.md quotes them). Arguments go to the benchmark (--only load|frame, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/build-web.sh
exec /usr/bin/python3 bench/web/bench_web.py "$@"
