#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Then, unless SKIDLARK_SKIP_SANITIZE=1,
# builds the tests with address and undefined-behaviour sanitizers and runs them again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
JOBS=$(nproc)
# Software GL without a display: SDL's offscreen driver over EGL.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export LIBGL_ALWAYS_SOFTWARE=1
ctest --test-dir build --output-on-failure --parallel "$JOBS" --timeout 600
if [ "${SKIDLARK_SKIP_SANITIZE:-0}" != "1" ]; then
  SKIDLARK_BUILD_DIR=build-asan SKIDLARK_BUILD_TYPE=Debug bash scripts/build.sh -DSKIDLARK_SANITIZE=ON -DSKIDLARK_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir build-asan --output-on-failure --parallel "$JOBS" --timeout 900
fi
