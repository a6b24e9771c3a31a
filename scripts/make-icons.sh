#!/usr/bin/env bash
# Renders the application icon from resources/icons/quorvane.svg into the PNG that the
# window shows and the ICO that quorvane.exe carries. Run after changing the SVG and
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
