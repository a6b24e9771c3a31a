#!/usr/bin/env bash
# Cross-builds the Windows program and every test with mingw-w64 into build-win/
# (Debian 12, as root), installing what is missing first. Qt for mingw comes from, in
# order: $QUORVANE_QT_MINGW; the prebuilt archive in ../shared/toolchains/, unpacked
# once into a cache folder outside the checkout; or a build from Debian's own source
# (scripts/build-qt-mingw.sh, about an hour on two cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-packages.sh cmake ninja-build xz-utils g++-mingw-w64-x86-64-posix qt6-base-dev \
    qt6-base-dev-tools wine wine64 ffmpeg

cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvane
archive=$root/../shared/toolchains/qt6.4.2-mingw-w64.tar.xz
if [ -n "${QUORVANE_QT_MINGW:-}" ]; then
    qt=$QUORVANE_QT_MINGW
elif [ -f "$archive" ]; then
    qt=$cache/qt6.4.2-mingw-w64
    stamp=$cache/qt6.4.2-mingw-w64.unpacked
    if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$(stat -c %s-%Y "$archive")" ]; then
        echo "Unpacking Qt for mingw into $cache"
        rm -rf "$qt" && mkdir -p "$cache"
        tar -C "$cache" -xJf "$archive"
        stat -c %s-%Y "$archive" > "$stamp"
    fi
else
    qt=$cache/qt-build/qt6.4.2-mingw-w64
    [ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] || bash scripts/build-qt-mingw.sh "$cache/qt-build"
fi

# The tests that need real tools run against the FFmpeg the release carries.
ffmpeg=$(bash scripts/build-ffmpeg-mingw.sh)
if [ ! -f build-win/build.ninja ]; then
    cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQUORVANE_WARNINGS_AS_ERRORS=ON \
        -DQUORVANE_FFMPEG_MINGW_DIR="$ffmpeg"
elif ! grep -qx "QUORVANE_FFMPEG_MINGW_DIR:[A-Z]*=$ffmpeg" build-win/CMakeCache.txt; then
    cmake -S . -B build-win -DQUORVANE_FFMPEG_MINGW_DIR="$ffmpeg"
fi
cmake --build build-win --parallel
