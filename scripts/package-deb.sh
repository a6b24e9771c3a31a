#!/usr/bin/env bash
# Builds the .deb, installs it with dpkg, checks its desktop entry, then starts
# `quorvane` from PATH on a virtual display with one file on its command line and sees
# the file's row appear in the window. Debian 12, as root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev desktop-file-utils xvfb xauth imagemagick >/dev/null
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/quorvane_*.deb | head -n 1)
echo "package: $deb"
dpkg-deb --field "$deb" Depends
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
desktop-file-validate /usr/share/applications/quorvane.desktop
echo "desktop entry: valid"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 "$work/clip.mp4"
# Without a window manager the window opens at the top left; its first table row then
# lies in this strip. White means no row; text darkens it.
xvfb-run -a -s "-screen 0 1100x750x24" bash -c '
    cd /
    quorvane "$0/clip.mp4" >/dev/null 2>&1 & app=$!
    sleep 6
    import -window root "$0/shot.png"
    kill $app
' "$work"
mean=$(convert "$work/shot.png" -crop 300x20+14+66 -colorspace Gray -format "%[fx:mean]" info:)
echo "first row brightness: $mean"
awk -v m="$mean" 'BEGIN { exit !(m < 0.995) }' || { echo "no row appeared for the file on the command line" >&2; exit 1; }
echo "row: shown"
