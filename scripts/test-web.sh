#!/usr/bin/env bash
# The browser tests: builds the game for the browser (scripts/build-web.sh, incremental) and
# plays it in headless Chromium as a phone, served by skidlark-server --web on a free
# loopback port (tests/web/test_web.py). Needs the native build's build/skidlark-server
# (scripts/build.sh). Closes with "N passed, N failed"; exits 1 when a case failed.
# SKIDLARK_WEB_SHOTS=DIR keeps the screenshots there (default: a temporary folder, removed).
set -euo pipefail
cd "$(dirname "$0")/.."
SERVER=${SKIDLARK_SERVER_BINARY:-build/skidlark-server}
WEB_DIR=${SKIDLARK_WEB_BUILD_DIR:-build-web}
if [ ! -x "$SERVER" ]; then
  echo "test-web: $SERVER is missing: run scripts/build.sh first" >&2
  exit 1
fi
start=$(date +%s)
if [ "${SKIDLARK_WEB_SKIP_BUILD:-0}" != "1" ]; then
  bash scripts/build-web.sh
fi
echo "test-web: the web build took $(($(date +%s) - start)) s"
# Debian's Python: python3-websocket is a Debian package. Its last line is the count.
exec /usr/bin/python3 tests/web/test_web.py --server "$SERVER" --web "$WEB_DIR" ${SKIDLARK_WEB_SHOTS:+--shots "$SKIDLARK_WEB_SHOTS"}
