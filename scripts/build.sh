#!/usr/bin/env bash
# Configures and builds into build/ (or $SKIDLARK_BUILD_DIR). Extra arguments go to CMake.
# SKIDLARK_BUILD_TARGETS (space-separated) builds only those targets and what they need.
# A first configure here turns the tests and benchmarks on (a developer's build); a player's
# build (scripts/play.sh, a plain cmake) leaves them out.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SKIDLARK_BUILD_DIR:-build}
# Clang: GCC 12 miscompiles coroutines whose co_await expression builds a closure with
# owning captures (it destroys such temporaries twice), and routines are everywhere here.
# cmake/Compiler.cmake makes the same choice for a plain cmake; CMakeLists.txt refuses a GCC
# older than 13 that is named explicitly.
if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null 2>&1; then
  export CC=clang CXX=clang++
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${SKIDLARK_BUILD_TYPE:-RelWithDebInfo} \
    -DSKIDLARK_TESTS=ON -DSKIDLARK_BENCH=ON "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B "$BUILD_DIR" "$@"
fi
TARGETS=()
for t in ${SKIDLARK_BUILD_TARGETS:-}; do TARGETS+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${TARGETS[@]}"
