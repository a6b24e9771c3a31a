#!/usr/bin/env bash
# Builds the program and prints its figures: start-up against a bare encoder listing,
# idle memory, probing 200 files through the session against bare ffprobe runs one
# after another, the worker against a shell running the same command lines, and the
# file list at 10,000 files. Figures only; nothing is judged.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh bc >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_LOGGING_RULES='qt.qpa.*=false'
bench=build/bench/quorvane_bench
ffmpeg=build/bench/ffmpeg/bin/ffmpeg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
elapsed() { local t0; t0=$(now); "$@" >/dev/null 2>&1; echo "$(now) - $t0" | bc -l; }

echo "== start-up (median of 7)"
app=$(for _ in 1 2 3 4 5 6 7; do elapsed "$bench" startup; done | median)
listing=$(for _ in 1 2 3 4 5 6 7; do elapsed "$ffmpeg" -hide_banner -encoders; done | median)
printf 'startup_to_window_s: %.3f s\nbare_encoder_listing_s: %.3f s\nstartup_ratio: %.2f\n' "$app" "$listing" "$(echo "$app / $listing" | bc -l)"

echo "== idle memory"
build/src/app/quorvane & pid=$!
sleep 3
awk '/VmRSS/ {printf "idle_rss_mb: %.1f MB\n", $2 / 1024}' "/proc/$pid/status"
kill "$pid"; wait "$pid" 2>/dev/null || true

echo "== probing"
mkdir -p "$work/probe"
"$ffmpeg" -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -f lavfi -i sine=duration=1 -shortest "$work/clip.mp4"
for i in $(seq -w 1 200); do cp "$work/clip.mp4" "$work/probe/clip_$i.mp4"; done
"$bench" probe "$work/probe"

echo "== worker against a shell"
mkdir -p "$work/src" "$work/out"
for i in $(seq -w 1 10); do
    "$ffmpeg" -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25:duration=2 -f lavfi -i sine=duration=2 -shortest "$work/src/clip_$i.mp4"
done
# Two rounds each, alternating, so neither side alone runs on a cold cache.
for round in 1 2; do
    "$bench" worker "$work/src" "$work/out"
    shell=$(elapsed bash "$work/out/commands.sh" </dev/null)
    printf 'shell_wall_s: %.3f s\n' "$shell"
done

echo "== file list at 10,000 files"
"$bench" list "$work/list" 10000
