#!/usr/bin/env bash
# Installs what is missing, checks the include order between modules, builds (warnings are
# errors), runs the format and static checks over the build (scripts/lint.sh) and every test,
# then builds the game for the browser and runs the browser tests (scripts/test-web.sh). Then,
# unless SKIDLARK_SKIP_SANITIZE=1, builds the tests with address and undefined-behaviour
# sanitizers and runs them again, and builds the server tests with the thread sanitizer and
# runs those (ctest -L server).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
python3 scripts/check-layers.py
bash scripts/build.sh -DSKIDLARK_WERROR=ON -DSKIDLARK_TESTS=ON -DSKIDLARK_BENCH=ON
bash scripts/lint.sh
JOBS=$(nproc)
# Software GL without a display: SDL's offscreen driver over EGL.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export LIBGL_ALWAYS_SOFTWARE=1
ctest --test-dir build --output-on-failure --parallel "$JOBS" --timeout 600
# The browser build, played as a phone in headless Chromium (scripts/test-web.sh).
bash scripts/test-web.sh
if [ "${SKIDLARK_SKIP_SANITIZE:-0}" != "1" ]; then
  SKIDLARK_BUILD_DIR=build-asan SKIDLARK_BUILD_TYPE=Debug bash scripts/build.sh \
    -DSKIDLARK_SANITIZE=ON -DSKIDLARK_TESTS=ON -DSKIDLARK_BENCH=OFF -DSKIDLARK_WERROR=ON
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure --parallel "$JOBS" --timeout 900
  # The thread sanitizer over the backend, the HTTP client and the online services: only the
  # server test program (and the game and server programs it starts) is built.
  SKIDLARK_BUILD_DIR=build-tsan SKIDLARK_BUILD_TARGETS=skidlark_server_tests bash scripts/build.sh \
    -DSKIDLARK_TSAN=ON -DSKIDLARK_TESTS=ON -DSKIDLARK_BENCH=OFF -DSKIDLARK_WERROR=ON
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan -L server --output-on-failure --parallel "$JOBS" --timeout 900
fi
