#!/usr/bin/env bash
# Runs every test of both legs several times in a row in a fresh clone of HEAD, as CI
# would, to show that no test passes or fails by luck: first with both cores kept busy
# by two `yes` loops, then idle. The clone sits beside this checkout, so that it finds
# ../shared as CI does; it is built once, then each round runs the Linux tests and the
# Windows tests under wine.
#   bash scripts/repeat-tests.sh [LOADED_ROUNDS [IDLE_ROUNDS]]   (5 and 5 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
loaded_rounds=${1:-5}
idle_rounds=${2:-5}
clone="$(dirname "$PWD")/$(basename "$PWD")-repeat"
rm -rf "$clone"
git clone -q . "$clone"
cd "$clone"
bash scripts/setup.sh >/dev/null
bash scripts/build-windows.sh >/dev/null

loaders=()
stop_load() { [ ${#loaders[@]} -eq 0 ] || kill "${loaders[@]}" 2>/dev/null || true; loaders=(); }
trap 'stop_load; wineserver -k >/dev/null 2>&1 || true' EXIT

export WINEDEBUG=-all WINEPREFIX=$PWD/build-win/wineprefix
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
fi
wineserver -p >/dev/null 2>&1 </dev/null || true

failed=0
rounds() {  # COUNT NAME
    local round leg started result
    for round in $(seq 1 "$1"); do
        for leg in build build-win; do
            started=$(date +%s)
            if ctest --test-dir "$leg" --output-on-failure --parallel 2 >"$leg-$2-$round.log" 2>&1; then
                result=passed
            else
                result=FAILED
                failed=$((failed + 1))
            fi
            echo "$2 round $round, $leg: $result in $(( $(date +%s) - started )) s ($(grep -a -E 'tests passed' "$leg-$2-$round.log" || echo 'no summary'))"
        done
    done
}
yes >/dev/null & loaders+=($!)
yes >/dev/null & loaders+=($!)
rounds "$loaded_rounds" loaded
stop_load
rounds "$idle_rounds" idle
echo "$loaded_rounds rounds loaded, $idle_rounds idle: $failed failed legs; logs in $clone"
[ "$failed" = 0 ]
