#!/usr/bin/env bash
# Renders the application icon from resources/icons/quorvane.svg into the PNG that the
# window shows and the ICO that quorvane.exe carries, and the setup's side picture from
# resources/windows/installer-side.svg. Run after changing the SVG and
# commit what it writes; the build itself needs neither tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh librsvg2-bin imagemagick
out=resources/icons
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$out/quorvane.svg" -o "$tmp/$size.png"
done
cp "$tmp/256.png" "$out/quorvane.png"
convert "$tmp"/{16,24,32,48,64,128,256}.png "$out/quorvane.ico"
# The setup's side picture on its welcome and finish pages: 164 by 314, a plain 24-bit
# BMP as NSIS wants it.
rsvg-convert -w 164 -h 314 resources/windows/installer-side.svg -o "$tmp/side.png"
convert "$tmp/side.png" -background '#1d6f7a' -alpha remove -type TrueColor BMP3:resources/windows/installer-side.bmp
