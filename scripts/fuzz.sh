#!/usr/bin/env bash
# Builds the fuzz targets (Clang, libFuzzer, address and undefined-behaviour sanitizers) in
# build-fuzz/ (or $SKIDLARK_FUZZ_BUILD_DIR) and runs each for SECONDS seconds (default 180).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: json_reader console_line content_file backend_answer game_console http_head
# fuzz/<target>.dict, when there is one, gives the fuzzer the content's names.
# New inputs go to build-fuzz/corpus/<target>/ (the committed seeds in fuzz/corpus/<target>/
# are read, never written). A crash leaves crash-* in build-fuzz/crashes/<target>/; fix it,
# then commit the input to fuzz/corpus/<target>/ so the unit tests replay it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-180}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(json_reader console_line content_file backend_answer game_console http_head)
BUILD_DIR=${SKIDLARK_FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${SKIDLARK_FUZZ_JOBS:-6}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSKIDLARK_FUZZ=ON -DSKIDLARK_SANITIZE=ON -DSKIDLARK_TESTS=OFF -DSKIDLARK_BENCH=OFF
fi
BUILD_TARGETS=()
for t in "${TARGETS[@]}"; do BUILD_TARGETS+=(--target "fuzz_$t"); done
cmake --build "$BUILD_DIR" --parallel "$JOBS" "${BUILD_TARGETS[@]}"
status=0
for t in "${TARGETS[@]}"; do
  mkdir -p "$BUILD_DIR/corpus/$t" "$BUILD_DIR/crashes/$t"
  echo "== fuzz_$t for ${SECONDS_EACH}s"
  # Headless: the content target builds scenes and must not open a window or a sound device.
  rc=0
  DICT=()
  [ -f "fuzz/$t.dict" ] && DICT=(-dict="fuzz/$t.dict")
  SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0 \
    "$BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$BUILD_DIR/crashes/$t/" "${DICT[@]}" \
    "$BUILD_DIR/corpus/$t" "fuzz/corpus/$t" >"$BUILD_DIR/fuzz_$t.log" 2>&1 || rc=$?
  grep -E "^(stat::|Done|==[0-9]+==ERROR|SUMMARY)|#[0-9]+ *DONE" "$BUILD_DIR/fuzz_$t.log" || true
  if [ $rc -ne 0 ]; then
    echo "   fuzz_$t stopped with $rc: see $BUILD_DIR/fuzz_$t.log"
    status=1
  fi
  echo "   corpus: $(ls "$BUILD_DIR/corpus/$t" | wc -l) new inputs; crashes: $(ls "$BUILD_DIR/crashes/$t" | wc -l)"
done
exit $status
