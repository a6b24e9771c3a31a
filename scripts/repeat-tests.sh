#!/usr/bin/env bash
# Runs every test of both legs several times in a row in a fresh clone of HEAD, as CI
# would, to show that no test passes or fails by luck: idle, or with both cores kept
# busy by two `yes` loops (--load). The clone sits beside this checkout, so that it
# finds ../shared as CI does; it is built once, then each round runs the Linux tests and
# the Windows tests under wine.
#   bash scripts/repeat-tests.sh [--load] [ROUNDS]   (5 rounds by default)
set -euo pipefail
cd "$(dirname "$0")/.."
load=0
if [ "${1:-}" = "--load" ]; then load=1; shift; fi
rounds=${1:-5}
clone="$(dirname "$PWD")/$(basename "$PWD")-repeat"
rm -rf "$clone"
git clone -q . "$clone"
cd "$clone"
bash scripts/setup.sh >/dev/null
bash scripts/build-windows.sh >/dev/null

loaders=()
stop_load() { [ ${#loaders[@]} -eq 0 ] || kill "${loaders[@]}" 2>/dev/null || true; }
trap 'stop_load; wineserver -k >/dev/null 2>&1 || true' EXIT
if [ "$load" = 1 ]; then
    yes >/dev/null & loaders+=($!)
    yes >/dev/null & loaders+=($!)
fi

export WINEDEBUG=-all WINEPREFIX=$PWD/build-win/wineprefix
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi
wineserver -p >/dev/null 2>&1 </dev/null || true

failed=0
for round in $(seq 1 "$rounds"); do
    for leg in build build-win; do
        started=$(date +%s)
        if ctest --test-dir "$leg" --output-on-failure --parallel 2 >"$leg-round-$round.log" 2>&1; then
            result=passed
        else
            result=FAILED
            failed=$((failed + 1))
        fi
        echo "round $round, $leg: $result in $(( $(date +%s) - started )) s ($(grep -E 'tests passed' "$leg-round-$round.log" || echo 'no summary'))"
    done
done
echo "$rounds rounds$([ "$load" = 1 ] && echo ' with both cores loaded'): $failed failed legs; logs in $clone"
[ "$failed" = 0 ]
