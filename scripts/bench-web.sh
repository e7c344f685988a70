#!/usr/bin/env bash
# The browser build's benchmark (bench/web/bench_web.py): bytes and time of a first load and
# of a warm start, CPU per frame of a 20-car fight in the browser against the native build at
# the same size, the tab's memory. Builds both first (incremental). Prints Markdown tables
# (docs/journal/web.md quotes them). Arguments go to the benchmark (--only load|frame, ...).
# The fight is measured with the browser drawing on each software renderer in turn: Chromium's
# own (SwiftShader) and the native build's (Mesa's llvmpipe, through ANGLE on EGL); the native
# build always draws on llvmpipe. --renderer swiftshader|llvmpipe keeps one; --profile FILE
# writes the page's CPU profile of the high-quality stretch and lists its heaviest functions
# (named in a build linked with --profiling-funcs: bash scripts/build-web.sh
# -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs in another SKIDLARK_WEB_BUILD_DIR, then --web DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/build-web.sh
exec /usr/bin/python3 bench/web/bench_web.py "$@"
