#!/usr/bin/env bash
# Puts the game of this checkout (build/skidlark) in the desktop's applications menu and makes
# it the handler of "skidlark://" links (a clicked survey link opens the game, or hands the
# link to the game already running). Writes only into the user's own folders; safe to run
# again. An installed game (cmake --install, the .deb) needs none of this.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
APP_ID=io.github.skidlark.Skidlark
DATA=${XDG_DATA_HOME:-$HOME/.local/share}
APPS=$DATA/applications
BINARY=${SKIDLARK_BINARY:-$ROOT/build/skidlark}
# The Exec line stays unquoted, as every opener reads it alike (xdg-open splits it at blanks).
case "$BINARY" in
  *[!A-Za-z0-9/._+-]*)
    echo "install-desktop: the path $BINARY has blanks or special characters; move the checkout" \
         "or install the game (cmake --install) instead" >&2
    exit 1 ;;
esac
mkdir -p "$APPS"
DESKTOP="$APPS/$APP_ID.desktop"
sed -e "s|@BINARY@|$BINARY|g" -e "s|@ICON@|$APP_ID|g" content/desktop/skidlark.desktop.in > "$DESKTOP.tmp"
mv "$DESKTOP.tmp" "$DESKTOP"
for dir in content/desktop/icons/*x*; do
  size=$(basename "$dir")
  mkdir -p "$DATA/icons/hicolor/$size/apps"
  cp "$dir/$APP_ID.png" "$DATA/icons/hicolor/$size/apps/$APP_ID.png"
done
# The entry of earlier versions, named skidlark.desktop, goes.
rm -f "$APPS/skidlark.desktop"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$APPS" >/dev/null 2>&1 || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$DATA/icons/hicolor/index.theme" ]; then
  gtk-update-icon-cache -q "$DATA/icons/hicolor" >/dev/null 2>&1 || true
fi
if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default "$APP_ID.desktop" x-scheme-handler/skidlark >/dev/null 2>&1 || true
fi
echo "installed $DESKTOP"
