#!/usr/bin/env bash
# Tries the release zip as a new Windows user would: unpacks it into a fresh folder, starts
# quorvane.exe from there in a new wine prefix on a virtual display with a clip (a Chinese
# name in a folder with spaces) on its command line, and reads the screen with OCR until
# the clip's duration shows in its row beside the window's Chinese text. Keeps the last
# screenshot as build-win/package-smoke.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-packages.sh unzip xvfb xauth imagemagick tesseract-ocr tesseract-ocr-chi-sim ffmpeg >/dev/null
zip=$(ls build-win/quorvane-*-win64.zip | head -n1)
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

unzip -q "$zip" -d "$work/unpacked"
app=$(ls -d "$work"/unpacked/quorvane-*)
mkdir -p "$work/我的 视频"
clip="$work/我的 视频/家庭 聚会.mp4"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25:duration=7 -f lavfi -i sine=duration=7 \
    -shortest -c:v libx264 -pix_fmt yuv420p -c:a aac "$clip"

export WINEDEBUG=-all WINEPREFIX=$work/prefix
wineboot -i >/dev/null 2>&1 || true
wineserver -w
shot=$root/build-win/package-smoke.png
xvfb-run -a -s "-screen 0 1100x750x24" bash -c '
    wine "$0/quorvane.exe" "Z:$1" >/dev/null 2>&1 &
    for _ in $(seq 1 60); do
        sleep 3
        import -window root "$2"
        # Enlarged and sharpened, so that the small table text can be read.
        convert "$2" -colorspace Gray -resize 300% -sharpen 0x1 "$2.big.png"
        text=$(tesseract "$2.big.png" - -l chi_sim+eng --psm 11 2>/dev/null | tr -d " ")
        if grep -q "00:00:07" <<<"$text" && grep -q "开始处理" <<<"$text"; then
            echo "row read: duration 00:00:07 shown, window in Chinese"
            exit 0
        fi
    done
    echo "the row was not read in time; what the screen said:"
    echo "$text"
    exit 1
' "$app" "$clip" "$shot"
