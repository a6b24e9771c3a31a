#!/usr/bin/env bash
# Builds the program and prints its figures: start-up against a bare encoder listing,
# idle memory, probing 200 files through the session against bare ffprobe runs one
# after another, a run and the whole program against a shell running the same command
# lines (with the program's own CPU time), several files at once against one at a time,
# the file list at 10,000 files, a batch with the rows' frames on and off, what the
# filters for HDR and interlaced footage cost, and the sample videos' output sizes
# before and after fitting the rates to the source, with what that costs in SSIM and
# how near the free-space check's estimate comes to what was written.
# Figures only; nothing is judged. Every step checks that its commands succeeded and
# left their outputs; one that did not prints "name: not measured (reason)" and no figure.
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
# Seconds a command took; fails, printing nothing, when the command failed.
elapsed() { local t0; t0=$(now); "$@" >/dev/null 2>&1 || return 1; calc "$(now) - $t0"; }
not_measured() { printf '%s: not measured (%s)\n' "$1" "$2"; }
# The median of seven runs; fails when any of them failed.
median_of_7() {
    local times=() t
    for _ in 1 2 3 4 5 6 7; do t=$(elapsed "$@") || return 1; times+=("$t"); done
    printf '%s\n' "${times[@]}" | median
}
# Makes a testsrc2 clip with sound: SIZE SECONDS OUTPUT; fails unless it is there.
make_clip() {
    "$ffmpeg" -loglevel error -y -f lavfi -i "testsrc2=size=$1:rate=25:duration=$2" -f lavfi -i "sine=duration=$2" \
        -shortest "$3" && [ -s "$3" ]
}

echo "== start-up (median of 7)"
if ! app=$(median_of_7 "$bench" startup); then
    not_measured startup_ratio "the program did not start"
elif ! listing=$(median_of_7 "$ffmpeg" -hide_banner -encoders); then
    not_measured startup_ratio "ffmpeg -encoders failed"
else
    printf 'startup_to_window_s: %.3f s\nbare_encoder_listing_s: %.3f s\nstartup_ratio: %.2f\n' "$app" "$listing" "$(calc "$app / $listing")"
fi

echo "== idle memory"
build/src/app/quorvane & pid=$!
sleep 3
if kill -0 "$pid" 2>/dev/null && [ -r "/proc/$pid/status" ]; then
    awk '/VmRSS/ {printf "idle_rss_mb: %.1f MB\n", $2 / 1024}' "/proc/$pid/status"
    kill "$pid"
else
    not_measured idle_rss_mb "the program was not running after 3 s"
fi
wait "$pid" 2>/dev/null || true

echo "== probing"
mkdir -p "$work/probe"
if make_clip 320x240 1 "$work/clip.mp4"; then
    for i in $(seq -w 1 200); do cp "$work/clip.mp4" "$work/probe/clip_$i.mp4"; done
    "$bench" probe "$work/probe" || true
else
    not_measured probe_ratio "could not make the clip"
fi

echo "== the run, and the whole program, against a shell"
mkdir -p "$work/src" "$work/out"
clips_made=1
for i in $(seq -w 1 10); do
    make_clip 1280x720 3 "$work/src/clip_$i.mp4" || clips_made=0
done
field() { awk -v key="$1" -F': ' '$1 == key {print $2 + 0}' <<<"$2"; }
# Sets shell_wall and shell_cpu; fails when a command failed or left no output.
shell_round() {
    local out
    rm -f "$work/out/"*.part
    out=$("$bench" shell "$work/out/commands.sh") || { echo "$out"; return 1; }
    [ "$(find "$work/out" -name '*.part' -size +0 | wc -l)" = 10 ] || return 1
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
    # One child at a time, as the shell runs its commands.
    if ! out=$("$bench" "$mode" "$work/src" "$work/$name" $([ "$mode" = program ] && echo one) 2>/dev/null); then
        echo "$out"
        failed[$name]="a round of ours failed"
        return 1
    fi
    echo "$out"
    wall=$(field "${mode}_wall_s" "$out")
    cpu=$(field "${mode}_children_cpu_s" "$out")
    shell_round || { failed[$name]="a shell round failed"; return 1; }
    local shells
    shells=$(calc "($before_wall + $shell_wall) / 2")
    printf 'shell_either_side_wall_s: %.3f s, %.3f s\n%s_round_ratio: %.3f\n%s_wall_per_children_cpu_ratio: %.3f\n' \
        "$before_wall" "$shell_wall" "$name" "$(calc "$wall / $shells")" \
        "$name" "$(calc "($wall / $cpu) / (($before_wall / $before_cpu + $shell_wall / $shell_cpu) / 2)")"
    ours_total[$name]=$(calc "${ours_total[$name]:-0} + $wall")
    shells_total[$name]=$(calc "${shells_total[$name]:-0} + $shells")
}
declare -A ours_total shells_total failed
setup=""
if [ "$clips_made" = 0 ]; then
    setup="could not make the clips"
elif ! "$bench" commands "$work/src" "$work/out" >/dev/null 2>&1; then
    setup="could not plan the clips"
elif ! shell_round; then
    setup="the shell's commands failed"
fi
if [ -n "$setup" ]; then
    failed[run]=$setup
    failed[program]=$setup
else
    for round in 1 2 3 4; do
        if [ "$round" -le 2 ] && [ -z "${failed[run]:-}" ]; then ours_round run worker || true; fi
        if [ -z "${failed[program]:-}" ]; then ours_round program program || true; fi
    done
fi
for name in run program; do
    if [ -n "${failed[$name]:-}" ]; then
        not_measured "${name}_ratio" "${failed[$name]}"
    else
        printf '%s_ratio: %.3f\n' "$name" "$(calc "${ours_total[$name]} / ${shells_total[$name]}")"
    fi
done

echo "== several files at once: one child at a time against the machine's rule"
# For each batch, rounds of one child at a time and of the rule alternate. Printed per
# round: the wall time, the children's CPU time, and the wall time over the children's
# CPU time spread across the cores (1.00: no core idle while the batch ran).
mkdir -p "$work/small" "$work/large"
batches_made=1
for i in $(seq -w 1 20); do make_clip 640x360 3 "$work/small/clip_$i.mp4" || batches_made=0; done
for i in 1 2; do make_clip 1920x1080 10 "$work/large/clip_$i.mp4" || batches_made=0; done
"$bench" capacity
parallel_round() {  # BATCH DIR one|rule
    local out wall cpu cores
    rm -rf "$work/parallel-out"
    mkdir -p "$work/parallel-out"
    out=$("$bench" program "$2" "$work/parallel-out" "$3" 2>/dev/null) || { not_measured "parallel_$1_$3" "a round failed"; return 1; }
    wall=$(field program_wall_s "$out")
    cpu=$(field program_children_cpu_s "$out")
    cores=$(field program_cores "$out")
    printf 'parallel_%s_%s: wall %.2f s, children cpu %.2f s, wall/(cpu/cores) %.3f\n' "$1" "$3" "$wall" "$cpu" \
        "$(calc "$wall / ($cpu / $cores)")"
    # The checks ran inside that wall time, beside the encodes; run again one after
    # another, their sum over the batch's wall time is an upper bound of their share.
    if [ "$3" = rule ] && out=$("$bench" check "$work/parallel-out" 2>/dev/null); then
        printf 'parallel_%s_check_share: %.4f (%s outputs, %.2f s of checks)\n' "$1" \
            "$(calc "$(field check_s "$out") / $wall")" "$(field check_files "$out")" "$(field check_s "$out")"
    fi
    parallel_wall[$1 $3]=$(calc "${parallel_wall[$1 $3]:-0} + $wall")
}
declare -A parallel_wall

echo "== the check's share of a copy batch"
# Ten 10-s 720p clips copied into Matroska one after another, then checked one after
# another as the run checks each copy before it takes its name.
mkdir -p "$work/copy-src" "$work/copy-out"
copies_made=1
for i in $(seq -w 1 10); do make_clip 1280x720 10 "$work/copy-src/clip_$i.mp4" || copies_made=0; done
copy_batch() {
    local f
    for f in "$work"/copy-src/*.mp4; do
        "$ffmpeg" -loglevel error -y -i "$f" -c copy "$work/copy-out/$(basename "$f" .mp4).mkv" || return 1
    done
}
if [ "$copies_made" = 0 ]; then
    not_measured copy_check_share "could not make the clips"
elif ! copy_wall=$(elapsed copy_batch); then
    not_measured copy_check_share "a copy failed"
elif ! out=$("$bench" check "$work/copy-out" copies 2>/dev/null); then
    not_measured copy_check_share "a check failed"
else
    check_s=$(field check_s "$out")
    printf 'copy_check_share: %.4f (%s copies, %.2f s of copying, %.2f s of checks)\n' \
        "$(calc "$check_s / ($copy_wall + $check_s)")" "$(field check_files "$out")" "$copy_wall" "$check_s"
fi

if [ "$batches_made" = 0 ] || [ "$clips_made" = 0 ]; then
    not_measured parallel "could not make the clips"
else
    for batch in "720p:$work/src" "360p:$work/small" "1080p:$work/large"; do
        name=${batch%%:*} dir=${batch#*:}
        for round in 1 2; do
            parallel_round "$name" "$dir" one || true
            parallel_round "$name" "$dir" rule || true
        done
        if [ -n "${parallel_wall[$name one]:-}" ] && [ -n "${parallel_wall[$name rule]:-}" ]; then
            printf 'parallel_%s_speedup: %.3f\n' "$name" "$(calc "${parallel_wall[$name one]} / ${parallel_wall[$name rule]}")"
        fi
    done
fi

echo "== the 20 small clips: the machine's rule against as many shell lanes"
# The rule keeps one 360p encode going for each share, and checks each output beside
# the next; a shell keeps as many lanes of the same command lines going (xargs -P) and
# checks nothing. Rounds alternate; the figure is the ratio of the sums of their walls.
lanes=$(field capacity_shares "$("$bench" capacity)")
mkdir -p "$work/lanes-out"
lanes_shell() {
    rm -f "$work/lanes-out/"*.part
    sed 1d "$work/lanes-out/commands.sh" | xargs -d '\n' -P "$lanes" -I{} bash -c '{}' || return 1
    [ "$(find "$work/lanes-out" -name '*.part' -size +0 | wc -l)" = 20 ]
}
lanes_failed=""
if [ "$batches_made" = 0 ]; then
    lanes_failed="could not make the clips"
elif ! "$bench" commands "$work/small" "$work/lanes-out" >/dev/null 2>&1; then
    lanes_failed="could not plan the clips"
else
    lanes_ours=0 lanes_shells=0
    for round in 1 2 3; do
        rm -rf "$work/lanes-program"
        mkdir -p "$work/lanes-program"
        out=$("$bench" program "$work/small" "$work/lanes-program" rule 2>/dev/null) \
            || { lanes_failed="a round of ours failed"; break; }
        ours_wall=$(field program_wall_s "$out")
        lanes_wall=$(elapsed lanes_shell) || { lanes_failed="a shell round failed"; break; }
        printf 'lanes_360p_round_%s: ours %.2f s, %s shell lanes %.2f s\n' "$round" "$ours_wall" "$lanes" "$lanes_wall"
        lanes_ours=$(calc "$lanes_ours + $ours_wall")
        lanes_shells=$(calc "$lanes_shells + $lanes_wall")
    done
fi
if [ -n "$lanes_failed" ]; then
    not_measured lanes_360p_ratio "$lanes_failed"
else
    printf 'lanes_360p_ratio: %.3f (%s lanes)\n' "$(calc "$lanes_ours / $lanes_shells")" "$lanes"
fi

echo "== a rewrap batch through the whole program against the same lines in a shell"
# Three 60-s 1080p H.264 clips rewrapped into Matroska: the window, each copy checked
# before it takes its name, against `ffmpeg -i SRC -map 0 -c copy OUT.mkv` one after
# another. Then how many children one copy's check starts, counted by stand-ins for the
# tools beside a copy of the bench program.
mkdir -p "$work/rewrap-src" "$work/rewrap-shell"
rewraps_made=1
for i in 1 2 3; do
    "$ffmpeg" -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=60" -f lavfi -i "sine=duration=60" \
        -c:v libx264 -preset veryfast -shortest "$work/rewrap-src/clip_$i.mp4" || rewraps_made=0
done
rewrap_shell() {
    local f
    for f in "$work"/rewrap-src/*.mp4; do
        "$ffmpeg" -loglevel error -y -i "$f" -map 0 -c copy "$work/rewrap-shell/$(basename "$f" .mp4).mkv" || return 1
    done
}
# Three rounds, each side in turn, so that a shared host's drift loads both alike;
# the figure is the median round's.
rewrap_round() {
    local shell program out
    shell=$(elapsed rewrap_shell) || { echo "a copy failed"; return 1; }
    rm -rf "$work/rewrap-out"
    out=$("$bench" program "$work/rewrap-src" "$work/rewrap-out" rule frames copy 2>/dev/null) \
        || { echo "the program did not rewrap every file"; return 1; }
    program=$(field program_wall_s "$out")
    printf '%s %s %s\n' "$(calc "$program / $shell")" "$program" "$shell"
}
if [ "$rewraps_made" = 0 ]; then
    not_measured copy_batch_ratio "could not make the clips"
else
    rounds=()
    for _ in 1 2 3; do
        round=$(rewrap_round) || { rounds=(); break; }
        rounds+=("$round")
    done
    if [ "${#rounds[@]}" = 0 ]; then
        not_measured copy_batch_ratio "$round"
    else
        read -r ratio program_wall rewrap_wall < <(printf '%s\n' "${rounds[@]}" | sort -g | sed -n 2p)
        printf 'copy_batch_ratio: %.3f (program %.2f s, shell %.2f s, median of 3 rounds)\n' "$ratio" "$program_wall" \
            "$rewrap_wall"
    fi
fi
counted=$work/counted
mkdir -p "$counted/ffmpeg/bin"
cp "$bench" "$counted/"
for tool in ffmpeg ffprobe; do
    printf '#!/bin/sh\necho "$0" >> "%s/children"\nexec "%s" "$@"\n' "$counted" "$(realpath "build/bench/ffmpeg/bin/$tool")" \
        > "$counted/ffmpeg/bin/$tool"
    chmod +x "$counted/ffmpeg/bin/$tool"
done
if [ "$rewraps_made" = 1 ] && out=$("$counted/quorvane_bench" check "$work/rewrap-shell" copies 2>/dev/null); then
    printf 'check_children_per_copy: %.2f\n' "$(calc "$(wc -l < "$counted/children") / $(field check_files "$out")")"
else
    not_measured check_children_per_copy "a check failed"
fi

echo "== the 20-clip batch with the rows' frames on and off"
# Rounds alternate, so that a host whose speed drifts loads both sides alike. The start
# is pressed once the probes are done, while the first screen may still be framing.
if [ "$batches_made" = 0 ]; then
    not_measured frames_batch "could not make the clips"
else
    declare -A frames_walls
    for round in 1 2 3; do
        for side in frames noframes; do
            rm -rf "$work/frames-out"
            mkdir -p "$work/frames-out"
            if out=$("$bench" program "$work/small" "$work/frames-out" rule "$side" 2>/dev/null); then
                wall=$(field program_wall_s "$out")
                printf 'frames_batch_%s_round_%s: wall %.2f s, frames made %s\n' "$side" "$round" "$wall" \
                    "$(field program_frames_made "$out")"
                frames_walls[$side]+="$wall "
            fi
        done
    done
    if [ "$(wc -w <<<"${frames_walls[frames]:-}")" = 3 ] && [ "$(wc -w <<<"${frames_walls[noframes]:-}")" = 3 ]; then
        on=$(tr ' ' '\n' <<<"${frames_walls[frames]}" | grep . | median)
        off=$(tr ' ' '\n' <<<"${frames_walls[noframes]}" | grep . | median)
        printf 'frames_batch_wall_on_s: %.2f s\nframes_batch_wall_off_s: %.2f s\nframes_batch_on_off_ratio: %.3f\n' \
            "$on" "$off" "$(calc "$on / $off")"
    else
        not_measured frames_batch "a round failed"
    fi
fi

echo "== HDR and interlaced footage: the added filters' cost"
for file in hevc-hdr10-10bit-1080p.mp4 sony-a7m3-avchd-m2ts-h264-ac3-pgs.ts; do
    if [ -f "../shared/corpus/$file" ]; then
        echo "-- $file"
        "$bench" footage "../shared/corpus/$file" "$work" 2>/dev/null || true
    else
        not_measured "footage $file" "../shared/corpus/$file is missing"
    fi
done
echo "-- a progressive SDR clip"
"$bench" footage "$work/src/clip_01.mp4" "$work" 2>/dev/null || true

echo "== one real transcode: the bundled ffmpeg.exe (OpenH264) under wine, Debian's ffmpeg (libx264)"
# A prefix of its own, so that the step needs no Windows build.
export WINEDEBUG=-all WINEPREFIX=$work/wineprefix
if ! command -v wine >/dev/null; then
    not_measured wine_ratio "wine is not installed"
elif ! winffmpeg=$(bash scripts/build-ffmpeg-mingw.sh 2>/dev/null); then
    not_measured wine_ratio "no Windows FFmpeg"
elif ! make_clip 1920x1080 10 "$work/real.mp4"; then
    not_measured wine_ratio "could not make the clip"
elif ! wine "$winffmpeg/bin/ffmpeg.exe" -version >/dev/null 2>&1; then  # the prefix and server warm
    not_measured wine_ratio "wine could not run ffmpeg.exe"
else
    mapfile -t linux_args < <("$bench" args h264 "$work/real.mp4" "$work/real-linux.mp4")
    mapfile -t wine_args < <("$bench" args libopenh264 "Z:$work/real.mp4" "Z:$work/real-wine.mp4")
    if ! linux=$(elapsed "$ffmpeg" "${linux_args[@]}") || [ ! -s "$work/real-linux.mp4" ]; then
        not_measured wine_ratio "the Linux transcode failed"
    elif ! windows=$(elapsed wine "$winffmpeg/bin/ffmpeg.exe" "${wine_args[@]}") || [ ! -s "$work/real-wine.mp4" ]; then
        not_measured wine_ratio "the transcode under wine failed"
    else
        printf 'linux_libx264_s: %.3f s\nwine_libopenh264_s: %.3f s\nwine_ratio: %.2f\n' "$linux" "$windows" "$(calc "$windows / $linux")"
    fi
    wineserver -k >/dev/null 2>&1 || true
fi

echo "== output sizes: the sample videos through each preset, before (the preset alone) and after (fitted to the source)"
# For each encoder and preset: the sums of the sources' and the outputs' sizes over the
# files both commands converted, how many outputs are larger than their source, the
# free-space check's estimate of the fitted outputs against their written size (summed,
# and the least and most of its ratio for one file), and the mean SSIM against the source
# of the files whose rate was held, measured at the output's size and frame rate.
corpus=$(cd ../shared/corpus 2>/dev/null && pwd || true)
ffprobe=$(dirname "$ffmpeg")/ffprobe
ssim_against() {  # OUTPUT SOURCE
    local size rate
    size=$("$ffprobe" -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$1") || return 1
    rate=$("$ffprobe" -v error -select_streams v:0 -show_entries stream=avg_frame_rate -of csv=p=0 "$1") || return 1
    "$ffmpeg" -hide_banner -nostats -i "$1" -i "$2" -lavfi \
        "[1:v]scale=s=$size:flags=bicubic,fps=$rate,format=yuv420p[ref];[0:v]format=yuv420p[out];[out][ref]ssim" \
        -f null - 2>&1 | sed -n 's/.*All:\([0-9.]*\).*/\1/p' | tail -n1
}
sizes_round() {  # NAME ENCODER PREFIX PRESET RUNNER...
    local name=$1 encoder=$2 prefix=$3 preset=$4
    shift 4
    local dir=$work/sizes sources=0 before=0 after=0 larger_before=0 larger_after=0 files=0 failed=0 held=0 ssims=0
    local estimates=0 least=0 most=0
    mkdir -p "$dir"
    for file in "$corpus"/*; do
        case "$file" in *.md | *.txt) continue ;; esac
        local plain fitted source_size plain_size fitted_size ssim estimate ratio
        plain=$("$bench" preset-args "$encoder" "$preset" plain "$file" "$prefix$file" "$prefix$dir/out.mp4") || continue
        fitted=$("$bench" preset-args "$encoder" "$preset" fitted "$file" "$prefix$file" "$prefix$dir/out.mp4") || {
            failed=$((failed + 1)); continue; }
        estimate=$("$bench" preset-estimate "$encoder" "$preset" "$file") || { failed=$((failed + 1)); continue; }
        mapfile -t args <<<"$plain"
        rm -f "$dir"/*.mp4
        if ! "$@" -v error "${args[@]}" >/dev/null 2>&1 || [ ! -s "$dir/out.mp4" ]; then failed=$((failed + 1)); continue; fi
        mv "$dir/out.mp4" "$dir/plain.mp4"
        plain_size=$(stat -c %s "$dir/plain.mp4")
        fitted_size=$plain_size
        if [ "$fitted" != "$plain" ]; then
            mapfile -t args <<<"$fitted"
            if ! "$@" -v error "${args[@]}" >/dev/null 2>&1 || [ ! -s "$dir/out.mp4" ]; then failed=$((failed + 1)); continue; fi
            fitted_size=$(stat -c %s "$dir/out.mp4")
            if ssim=$(ssim_against "$dir/out.mp4" "$file") && [ -n "$ssim" ]; then
                held=$((held + 1))
                ssims=$(calc "$ssims + $ssim")
            fi
        fi
        source_size=$(stat -c %s "$file")
        files=$((files + 1))
        sources=$((sources + source_size))
        before=$((before + plain_size))
        after=$((after + fitted_size))
        [ "$plain_size" -gt "$source_size" ] && larger_before=$((larger_before + 1))
        [ "$fitted_size" -gt "$source_size" ] && larger_after=$((larger_after + 1))
        estimates=$((estimates + estimate))
        ratio=$(calc "$estimate / $fitted_size")
        if [ "$files" = 1 ] || awk "BEGIN {exit !($ratio < $least)}"; then least=$ratio; fi
        if [ "$files" = 1 ] || awk "BEGIN {exit !($ratio > $most)}"; then most=$ratio; fi
    done
    if [ "$files" = 0 ]; then
        not_measured "sizes_${name}_$preset" "no file was converted"
        return
    fi
    printf 'sizes_%s_%s: %d files (%d failed); sources %.1f MB; before %.1f MB (%d larger than their source); after %.1f MB (%d larger); estimate %.1f MB (%.2f of written, %.2f to %.2f a file)\n' \
        "$name" "$preset" "$files" "$failed" "$(calc "$sources / 1048576")" "$(calc "$before / 1048576")" \
        "$larger_before" "$(calc "$after / 1048576")" "$larger_after" "$(calc "$estimates / 1048576")" \
        "$(calc "$estimates / $after")" "$least" "$most"
    if [ "$held" -gt 0 ]; then
        printf 'ssim_held_%s_%s: %.4f over %d files\n' "$name" "$preset" "$(calc "$ssims / $held")" "$held"
    fi
}
if [ -z "$corpus" ]; then
    not_measured sizes "../shared/corpus is missing"
else
    for preset in short hd custom; do sizes_round linux h264 "" "$preset" "$ffmpeg"; done
    export WINEDEBUG=-all WINEPREFIX=$work/wineprefix
    if [ -z "${winffmpeg:-}" ] || ! wine "$winffmpeg/bin/ffmpeg.exe" -version >/dev/null 2>&1; then
        not_measured sizes_wine "no Windows FFmpeg under wine"
    else
        wineserver -w  # the prefix's first start finishes in the background
        for preset in short hd custom; do sizes_round wine libopenh264 Z: "$preset" wine "$winffmpeg/bin/ffmpeg.exe"; done
        wineserver -k >/dev/null 2>&1 || true
    fi
fi

echo "== file list at 10,000 files"
"$bench" list "$work/list" 10000 || not_measured list "the window did not list the folder"

echo "== the rows' frames at 10,000 rows of one real clip (links to it)"
frameclip="$work/frame-clip.mp4"
if ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=3 -f lavfi -i sine=duration=3 \
    -shortest "$frameclip"; then
    "$bench" frames "$frameclip" "$work/frames" 10000 || not_measured frames "the window did not frame its rows"
    echo "== a jump to row 330 of 3,000 as soon as they are listed"
    "$bench" jump "$frameclip" "$work/jump" 3000 330 || not_measured jump "the window did not list the rows"
else
    not_measured frames "no clip"
fi
