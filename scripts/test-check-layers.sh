#!/usr/bin/env bash
# Tests scripts/check-layers.py: it passes on this tree and fails, naming file, line and
# edge, on back edges planted in a copy of it and on a small fixture tree.
set -euo pipefail
cd "$(dirname "$0")/.."
CHECK="python3 scripts/check-layers.py"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failed=0

# expect <exit code> <text the output must hold, or ""> <description> -- <command...>
expect() {
    local want=$1 text=$2 what=$3
    shift 4
    local out rc=0
    out=$("$@" 2>&1) || rc=$?
    if [ "$rc" != "$want" ]; then
        echo "FAIL: $what: exit $rc, expected $want"; echo "$out"; failed=1; return
    fi
    if [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
        echo "FAIL: $what: output lacks '$text'"; echo "$out"; failed=1; return
    fi
    echo "ok: $what"
}

expect 0 "keep the layer order" "the real tree keeps the order" -- $CHECK

# A copy of the real tree with one planted back edge at a time.
plant() { # plant <file> <include>: a fresh copy with the include appended to the file
    rm -rf "$WORK/copy"; mkdir -p "$WORK/copy"
    cp -r engine game server "$WORK/copy/"
    printf '#include "%s"\n' "$2" >>"$WORK/copy/$1"
    wc -l <"$WORK/copy/$1" | tr -d ' '
}
line=$(plant game/core/SaveManager.cpp game/match/CarsManager.h)
expect 1 "game/core/SaveManager.cpp:$line: #include \"game/match/CarsManager.h\": game/core -> game/match runs against the layer order" \
    "core including match fails" -- $CHECK --root "$WORK/copy"
line=$(plant game/cars/Car.h game/ui/UIManager.h)
expect 1 "game/cars/Car.h:$line: #include \"game/ui/UIManager.h\": game/cars -> game/ui" \
    "a header's back edge fails" -- $CHECK --root "$WORK/copy"
line=$(plant engine/core/Log.cpp game/core/SaveManager.h)
expect 1 "engine/core/Log.cpp:$line: #include \"game/core/SaveManager.h\": engine/ may not include game/" \
    "engine including game fails" -- $CHECK --root "$WORK/copy"
line=$(plant engine/render/Renderer.cpp engine/ui/Canvas.h)
expect 1 "engine/render/Renderer.cpp:$line: #include \"engine/ui/Canvas.h\": engine/render -> engine/ui" \
    "engine render including engine ui fails" -- $CHECK --root "$WORK/copy"
line=$(plant game/ads/AdManager.h game/audio/MusicManager.h)
expect 1 "game/ads -> game/audio joins two modules of one rung" \
    "same-rung include without a same-rung line fails" -- $CHECK --root "$WORK/copy"
plant game/ui/WalletView.cpp game/match/CarsManager.h >/dev/null
expect 0 "keep the layer order" "a downward include passes" -- $CHECK --root "$WORK/copy"

# A small fixture with a table of its own.
F="$WORK/fixture"
mkdir -p "$F/lib/low" "$F/lib/mid" "$F/lib/side" "$F/lib/top"
cat >"$F/layers.txt" <<'EOF'
tree lib:
layer lib: low
layer lib: mid side
layer lib: top
same-rung lib/mid -> lib/side: mid draws with side's pens
allow lib/low/Back.cpp -> lib/top/Top.h: a known back edge
EOF
printf '#include "lib/low/Low.h"\n#include <vector>\n' >"$F/lib/mid/Mid.cpp"
printf '#include "lib/side/Side.h"\n' >"$F/lib/mid/Pen.cpp"
printf '#include "lib/mid/Mid.h"\n#include "lib/side/Side.h"\n' >"$F/lib/top/Top.cpp"
printf '#include "lib/top/Top.h"\n' >"$F/lib/low/Back.cpp"
expect 0 "1 known back edges left" "the fixture passes with its allowed edges" -- \
    $CHECK --root "$F" --table "$F/layers.txt"
rm "$F/lib/low/Back.cpp"
expect 1 "allow lib/low/Back.cpp -> lib/top/Top.h is no longer needed" \
    "an allow line the tree no longer needs fails" -- $CHECK --root "$F" --table "$F/layers.txt"
printf '#include "lib/top/Top.h"\n' >"$F/lib/low/Back.cpp"
printf '// a comment\n#include "lib/mid/Mid.h"\n' >"$F/lib/side/Side.cpp"
expect 1 "lib/side/Side.cpp:2: #include \"lib/mid/Mid.h\": lib/side -> lib/mid joins two modules of one rung" \
    "a same-rung line allows one direction only" -- $CHECK --root "$F" --table "$F/layers.txt"
rm "$F/lib/side/Side.cpp"
mkdir -p "$F/lib/new"
printf 'int x;\n' >"$F/lib/new/New.cpp"
expect 1 "lib/new/New.cpp: module 'lib/new' has no rung in the layer table" \
    "a folder missing from the table fails" -- $CHECK --root "$F" --table "$F/layers.txt"
rm -r "$F/lib/new"
printf 'tree lib:\nlayer nowhere: x\n' >"$WORK/bad.txt"
expect 2 "tree 'nowhere' has no 'tree' line" "a bad table is an error of its own" -- \
    $CHECK --root "$F" --table "$WORK/bad.txt"

exit $failed
