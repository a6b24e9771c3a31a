#!/usr/bin/env bash
# Makes the LGPL FFmpeg for Windows x86-64 that the release carries: static ffmpeg.exe and
# ffprobe.exe with OpenH264 (libopenh264), the aac encoder, zimg (zscale) and tonemap,
# dav1d (libdav1d, for AV1), every default decoder, demuxer and parser; no GPL or
# nonfree part, no x264/x265.
# Prints the folder that holds bin/ffmpeg.exe, bin/ffprobe.exe, the licence texts and
# BUILDINFO.txt (the configure lines). It looks, in order, at:
#   1. the folder named by $QUORVANE_FFMPEG_MINGW;
#   2. the prebuilt archive ../shared/toolchains/ffmpeg-5.1-lgpl-mingw-w64.tar.xz, unpacked
#      once into ~/.cache/quorvane;
#   3. otherwise it builds from Debian's own source packages (ffmpeg 5.1, openh264 2.3.1,
#      zimg 3.0, dav1d 1.0) with scripts/ffmpeg-mingw/build-from-source.sh: about 30 minutes on two
#      cores, so CI never takes this path.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvane
archive=$root/../shared/toolchains/ffmpeg-5.1-lgpl-mingw-w64.tar.xz
name=ffmpeg-5.1-lgpl-mingw-w64

unpack() {
    local from=$1 into=$cache/$name stamp=$cache/$name.unpacked
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$(stat -c %s-%Y "$from")" ]; then
        echo "Unpacking FFmpeg for Windows into $into" >&2
        rm -rf "$into" && mkdir -p "$into"
        tar -C "$into" -xJf "$from"
        stat -c %s-%Y "$from" > "$stamp"
    fi
    echo "$into"
}

if [ -n "${QUORVANE_FFMPEG_MINGW:-}" ]; then
    tree=$QUORVANE_FFMPEG_MINGW
elif [ -f "$archive" ]; then
    tree=$(unpack "$archive")
else
    work=$cache/ffmpeg-build
    [ -f "$work/$name.tar.xz" ] || W=$work bash scripts/ffmpeg-mingw/build-from-source.sh >&2
    tree=$(unpack "$work/$name.tar.xz")
fi
for file in bin/ffmpeg.exe bin/ffprobe.exe BUILDINFO.txt LICENSE-dav1d-BSD-2-Clause.txt; do
    [ -f "$tree/$file" ] || { echo "$tree has no $file" >&2; exit 1; }
done
echo "$tree"
