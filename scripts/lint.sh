#!/usr/bin/env bash
# The static checks CI runs after the native build: every tracked C++ file is as .clang-format
# writes it, and clang-tidy (.clang-tidy) reports nothing over engine/, game/ and server/ (and
# their tests). clang-tidy reads the compile commands of the build in $SKIDLARK_BUILD_DIR
# (default build/) and checks again only the files whose inputs changed since they last
# passed (scripts/tidy.py; the cache is $SKIDLARK_TIDY_CACHE, default ~/.cache/skidlark-tidy).
# SKIDLARK_LINT_NO_CACHE=1 checks every file.
#
# scripts/lint-pending.txt names files not yet held to a check ("format <path>" or "tidy
# <path>"): today's known debts. The list only shrinks: once a file passes, delete its line.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SKIDLARK_BUILD_DIR:-build}
PENDING=scripts/lint-pending.txt
pending() { [ -f "$PENDING" ] && sed -n "s/^$1 //p" "$PENDING" || true; }
status=0

echo "lint: clang-format"
mapfile -t skip_format < <(pending format)
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c' | grep -vxF -f <(printf '%s\n' "${skip_format[@]}" "") || true)
if ! printf '%s\0' "${files[@]}" | xargs -0 clang-format --dry-run --Werror; then
  echo "lint: the files above differ from .clang-format: clang-format -i <file> (see CONTRIBUTING.md)" >&2
  status=1
fi

echo "lint: clang-tidy"
TIDY_ARGS=(-p "$BUILD_DIR")
if [ "${SKIDLARK_LINT_NO_CACHE:-0}" = "1" ]; then TIDY_ARGS+=(--no-cache); fi
while IFS= read -r f; do [ -n "$f" ] && TIDY_ARGS+=(--skip "$f"); done < <(pending tidy)
if ! python3 scripts/tidy.py "${TIDY_ARGS[@]}" 'engine/|game/|server/'; then
  status=1
fi
exit "$status"
