#!/bin/bash
# Builds Qt 6.4.2 (Core, Gui, Widgets, Test and the windows platform plugin) for x86_64-w64-mingw32 from Debian's own
# qt6-base source package, with Debian's host tools (qt6-base-dev, qt6-base-dev-tools) as QT_HOST_PATH, and installs
# it into WORK_DIR/qt6.4.2-mingw-w64.   Usage: build-qt-mingw.sh [WORK_DIR]   (root, Debian 12)
# Measured on 2 cores: source 46 MB, configure ~40 s, Core+Test ~14 min, everything ~60 min.
set -euo pipefail
toolchain=$(cd "$(dirname "$0")/.." && pwd)/cmake/mingw-w64-x86_64.cmake
W=${1:-/tmp/qt6-mingw-build}
mkdir -p "$W/apt/lists/partial" && cd "$W"
need=""
for p in g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools cmake ninja-build xz-utils dpkg-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || need="$need $p"
done
[ -z "$need" ] || { apt-get update >/dev/null; DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $need >/dev/null; }
# a deb-src twin of the machine's Debian stanza, in a private apt state (the system's apt set-up is not touched)
awk 'BEGIN{RS="";ORS="\n\n"} NR==1{sub(/Types: deb/,"Types: deb-src"); sub(/Suites: [^\n]*/,"Suites: bookworm"); print}' \
  /etc/apt/sources.list.d/debian.sources > apt/src.sources
O=(-o Dir::Etc::SourceList="$W/apt/src.sources" -o Dir::Etc::SourceParts=/nonexistent -o Dir::State::Lists="$W/apt/lists")
apt-get "${O[@]}" update -qq
apt-get "${O[@]}" source --download-only qt6-base=6.4.2+dfsg-10
rm -rf qtbase-everywhere-src-6.4.2 && tar xJf qt6-base_6.4.2+dfsg.orig.tar.xz
src=qtbase-everywhere-src-6.4.2
# Debian's source drops the WinTab headers that the windows platform plugin includes: take wine's (LGPL, same API)
# from libwine-dev, with the two macros that wine's headers expect from wine's own build.
apt-get download libwine-dev >/dev/null && dpkg -x libwine-dev_*.deb wine-dev
mkdir -p "$src/src/3rdparty/wintab"
cp wine-dev/usr/include/wine/wine/windows/pktdef.h "$src/src/3rdparty/wintab/"
{ echo '#ifndef API'; echo '# define API WINAPI'; echo '#endif'
  echo '#ifndef DECL_WINELIB_TYPE_AW'; echo '# define DECL_WINELIB_TYPE_AW(type) typedef type##W type;'
  echo '# define WINELIB_NAME_AW(func) func##W'; echo '#endif'
  cat wine-dev/usr/include/wine/wine/windows/wintab.h; } > "$src/src/3rdparty/wintab/wintab.h"
# Qt 6.4.2's windows plugin uses the dynamic-GL helper even when OpenGL is configured out.
sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
prefix=$W/qt6.4.2-mingw-w64
cmake -S "$src" -B build -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF \
  -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DINPUT_openssl=no \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct3d12=OFF \
  -DFEATURE_sql_sqlite=OFF -DFEATURE_testlib=ON
cmake --build build --parallel "$(nproc)"
cmake --install build
# the mingw runtime DLLs that every program built with this toolchain needs beside it
cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libgcc_s_seh-1.dll,libstdc++-6.dll} \
   /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$prefix/bin/"
echo "$prefix"
