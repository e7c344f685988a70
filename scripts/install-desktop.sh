#!/usr/bin/env bash
# Puts Skidlark in the desktop's applications menu and makes it the handler of
# "skidlark://" links (a clicked survey link opens the game, or hands the link to the game
# already running). Writes only into the user's own folders; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
APPS=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$APPS"
DESKTOP="$APPS/skidlark.desktop"
# Exec and Icon point at this checkout; %u is the clicked link.
sed -e "s|@BINARY@|$ROOT/build/skidlark|g" -e "s|@ICON@|$ROOT/content/desktop/skidlark.png|g" \
    content/desktop/skidlark.desktop.in > "$DESKTOP.tmp"
mv "$DESKTOP.tmp" "$DESKTOP"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database "$APPS" >/dev/null 2>&1 || true
fi
if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default skidlark.desktop x-scheme-handler/skidlark >/dev/null 2>&1 || true
fi
echo "installed $DESKTOP"
