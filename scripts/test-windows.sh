#!/usr/bin/env bash
# The Windows leg: installs what is missing, cross-builds with mingw-w64
# (scripts/build-windows.sh) and runs the tests under wine through CTest, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh

export WINEDEBUG=-all WINEPREFIX=$PWD/build-win/wineprefix
# A new prefix is set up once, before any test starts in it.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi
# One wine server for the whole run, started apart from the tests' output.
wineserver -p >/dev/null 2>&1 </dev/null || true  # one may be running already
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
ctest --test-dir build-win --output-on-failure --parallel 2
