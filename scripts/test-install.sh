#!/usr/bin/env bash
# Installs the build folder into a fresh prefix and checks what a player's machine gets: the
# programs, the content, the menu entry (valid, its Exec line unquoted), the AppStream
# metainfo (valid), the icons at every size and the licences; the installed game then runs
# from elsewhere, finds its content beside itself and writes its run log.
#   scripts/test-install.sh BUILD_DIR WORK_DIR
set -euo pipefail
BUILD=$1
WORK=$2
APP_ID=io.github.skidlark.Skidlark
rm -rf "$WORK"
mkdir -p "$WORK"
PREFIX="$WORK/prefix"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log"
for f in bin/skidlark bin/skidlark-server share/skidlark/content/ids share/skidlark/content/Localizations/French.json \
         "share/applications/$APP_ID.desktop" "share/metainfo/$APP_ID.metainfo.xml" \
         share/doc/skidlark/LICENSE share/doc/skidlark/licenses.txt; do
  [ -e "$PREFIX/$f" ] || fail "$f is not installed"
done
for size in 16 24 32 48 64 128 256 512; do
  [ -f "$PREFIX/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png" ] || fail "no ${size}x${size} icon"
done

DESKTOP="$PREFIX/share/applications/$APP_ID.desktop"
desktop-file-validate "$DESKTOP" || fail "the desktop entry does not validate"
exec_line=$(grep '^Exec=' "$DESKTOP")
[ "$exec_line" = "Exec=$PREFIX/bin/skidlark %u" ] || fail "the entry starts '$exec_line', not the installed program unquoted"
grep -q '^MimeType=x-scheme-handler/skidlark;$' "$DESKTOP" || fail "the entry does not handle skidlark:// links"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$APP_ID.metainfo.xml" >"$WORK/appstream.log" 2>&1 ||
  { cat "$WORK/appstream.log"; fail "the metainfo does not validate"; }

version=$("$PREFIX/bin/skidlark" --version)
[[ "$version" =~ ^skidlark\ [0-9]+\.[0-9]+ ]] || fail "--version printed '$version'"

# Run from another folder: the content comes from ../share/skidlark/content.
out=$(cd / && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "$PREFIX/bin/skidlark" --headless --frames 3 \
      --profile "$WORK/profile" 2>&1) || fail "the installed game stopped with $?: $out"
log=$(ls "$WORK"/profile/logs/skidlark-*.log 2>/dev/null | head -1)
if [ -z "$log" ]; then
  fail "no run log in the profile's logs/"
else
  grep -q "info    \[App\] Skidlark " "$log" || fail "the run log lacks its first line: $(head -3 "$log")"
fi
[ $failed -eq 0 ] && echo "ok: the installed tree works"
exit $failed
