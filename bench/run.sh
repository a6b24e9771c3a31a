#!/usr/bin/env bash
# Builds the program and prints its figures: start-up against a bare encoder listing,
# idle memory, probing 200 files through the session against bare ffprobe runs one
# after another, a run and the whole program against a shell running the same command
# lines (with the program's own CPU time), the file list at 10,000 files, and what the
# filters for HDR and interlaced footage cost. Figures only; nothing is judged.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_LOGGING_RULES='qt.qpa.*=false'
bench=build/bench/quorvane_bench
ffmpeg=build/bench/ffmpeg/bin/ffmpeg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
calc() { awk "BEGIN {printf \"%.4f\\n\", $1}"; }
elapsed() { local t0; t0=$(now); "$@" >/dev/null 2>&1; calc "$(now) - $t0"; }

echo "== start-up (median of 7)"
app=$(for _ in 1 2 3 4 5 6 7; do elapsed "$bench" startup; done | median)
listing=$(for _ in 1 2 3 4 5 6 7; do elapsed "$ffmpeg" -hide_banner -encoders; done | median)
printf 'startup_to_window_s: %.3f s\nbare_encoder_listing_s: %.3f s\nstartup_ratio: %.2f\n' "$app" "$listing" "$(calc "$app / $listing")"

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

echo "== the run, and the whole program, against a shell"
mkdir -p "$work/src" "$work/out"
for i in $(seq -w 1 10); do
    "$ffmpeg" -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=3 -f lavfi -i sine=duration=3 -shortest "$work/src/clip_$i.mp4"
done
"$bench" commands "$work/src" "$work/out" 2>/dev/null
field() { awk -v key="$1" -F': ' '$1 == key {print $2 + 0}' <<<"$2"; }
shell_round() {
    local out
    out=$("$bench" shell "$work/out/commands.sh")
    shell_wall=$(field shell_wall_s "$out")
    shell_cpu=$(field shell_children_cpu_s "$out")
}
# Each round of ours runs between two shell rounds of the same command lines and is set
# against their mean, so that a host whose speed drifts loads both sides alike. The
# children's CPU time follows that speed as well; wall time per second of the children's
# CPU, ours against the shell's, is what we add to the children's runs ourselves.
ours_round() {  # NAME MODE: a round of ours, then the shell round after it
    local name=$1 mode=$2 out wall cpu before_wall=$shell_wall before_cpu=$shell_cpu
    rm -rf "$work/$name"
    mkdir -p "$work/$name"
    out=$("$bench" "$mode" "$work/src" "$work/$name" 2>/dev/null)
    echo "$out"
    wall=$(field "${mode}_wall_s" "$out")
    cpu=$(field "${mode}_children_cpu_s" "$out")
    shell_round
    local shells
    shells=$(calc "($before_wall + $shell_wall) / 2")
    printf 'shell_either_side_wall_s: %.3f s, %.3f s\n%s_round_ratio: %.3f\n%s_wall_per_children_cpu_ratio: %.3f\n' \
        "$before_wall" "$shell_wall" "$name" "$(calc "$wall / $shells")" \
        "$name" "$(calc "($wall / $cpu) / (($before_wall / $before_cpu + $shell_wall / $shell_cpu) / 2)")"
    ours_total[$name]=$(calc "${ours_total[$name]:-0} + $wall")
    shells_total[$name]=$(calc "${shells_total[$name]:-0} + $shells")
}
declare -A ours_total shells_total
shell_round
for round in 1 2 3 4; do
    [ "$round" -le 2 ] && ours_round run worker
    ours_round program program
done
for name in run program; do
    printf '%s_ratio: %.3f\n' "$name" "$(calc "${ours_total[$name]} / ${shells_total[$name]}")"
done

echo "== HDR and interlaced footage: the added filters' cost"
for file in hevc-hdr10-10bit-1080p.mp4 sony-a7m3-avchd-m2ts-h264-ac3-pgs.ts; do
    if [ -f "../shared/corpus/$file" ]; then
        echo "-- $file"
        "$bench" footage "../shared/corpus/$file" "$work" 2>/dev/null
    fi
done
echo "-- a progressive SDR clip"
"$bench" footage "$work/src/clip_01.mp4" "$work" 2>/dev/null

echo "== one real transcode: the bundled ffmpeg.exe (OpenH264) under wine, Debian's ffmpeg (libx264)"
if command -v wine >/dev/null && winffmpeg=$(bash scripts/build-ffmpeg-mingw.sh 2>/dev/null); then
    "$ffmpeg" -loglevel error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 -f lavfi -i sine=duration=10 -shortest "$work/real.mp4"
    mapfile -t linux_args < <("$bench" args h264 "$work/real.mp4" "$work/real-linux.mp4")
    mapfile -t wine_args < <("$bench" args libopenh264 "Z:$work/real.mp4" "Z:$work/real-wine.mp4")
    export WINEDEBUG=-all WINEPREFIX=$PWD/build-win/wineprefix
    wine "$winffmpeg/bin/ffmpeg.exe" -version >/dev/null 2>&1 || true  # the prefix and server warm
    linux=$(elapsed "$ffmpeg" "${linux_args[@]}")
    windows=$(elapsed wine "$winffmpeg/bin/ffmpeg.exe" "${wine_args[@]}")
    printf 'linux_libx264_s: %.3f s\nwine_libopenh264_s: %.3f s\nwine_ratio: %.2f\n' "$linux" "$windows" "$(calc "$windows / $linux")"
fi

echo "== file list at 10,000 files"
"$bench" list "$work/list" 10000
