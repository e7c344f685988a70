#!/usr/bin/env bash
# Replays the determinism set of the speed work and compares its JSON rows with the ones
# recorded in bench/rows/: three matches from seed 11 on of six levels, and three boss fights
# of the crater from seed 1. A speed change must leave every row byte for byte as it was.
#
#   bench/replay_rows.sh [BINARY] [--record]
#
# BINARY defaults to build/skidlark; --record writes the rows to bench/rows/ instead (only
# for a change that is meant to play other matches, stated in its commit). Each level runs
# pinned to its own core, from 4 on (SKIDLARK_ROWS_FIRST_CORE).
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=build/skidlark
RECORD=0
for a in "$@"; do
  case "$a" in
  --record) RECORD=1 ;;
  *) BIN=$a ;;
  esac
done
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
core=${SKIDLARK_ROWS_FIRST_CORE:-4}
pids=()
for level in arena_foundry race_loop arena_hextiles arena_football arena_crater race_canyon; do
  taskset -c "$core" "$BIN" simulate --level "$level" --matches 3 --seed 11 --json >"$OUT/$level.json" 2>/dev/null &
  pids+=($!)
  core=$((core + 1))
done
taskset -c "$core" "$BIN" simulate --level arena_crater --boss --matches 3 --seed 1 --json >"$OUT/boss_crater.json" 2>/dev/null &
pids+=($!)
fail=0
for p in "${pids[@]}"; do wait "$p" || { [ $? -eq 1 ] || fail=1; }; done
[ $fail -eq 0 ] || { echo "a simulate run failed" >&2; exit 2; }
if [ $RECORD -eq 1 ]; then
  cp "$OUT"/*.json bench/rows/
  echo "recorded $(ls "$OUT" | wc -l) files in bench/rows/"
  exit 0
fi
rc=0
for f in "$OUT"/*.json; do
  name=$(basename "$f")
  if cmp -s "$f" "bench/rows/$name"; then
    echo "same    $name"
  else
    echo "DIFFER  $name"
    rc=1
  fi
done
exit $rc
