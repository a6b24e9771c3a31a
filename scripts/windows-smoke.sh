#!/usr/bin/env bash
# Lays out quorvane.exe as a release folder would (Qt's libraries and plugins beside
# it, as windeployqt copies them, and the fake tools in ffmpeg\bin), starts it under
# wine on a virtual display and takes a screenshot. Prints the screenshot's path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh >/dev/null
bash scripts/install-packages.sh xvfb xauth imagemagick

qt=$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' build-win/CMakeCache.txt)
dist=build-win/dist
rm -rf "$dist" && mkdir -p "$dist/platforms" "$dist/styles" "$dist/ffmpeg/bin"
cp build-win/src/app/quorvane.exe "$dist/"
cp "$qt"/bin/{Qt6Core,Qt6Gui,Qt6Widgets}.dll "$qt"/bin/{libgcc_s_seh-1,libstdc++-6,libwinpthread-1}.dll "$dist/"
cp "$qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
cp "$qt"/plugins/styles/*.dll "$dist/styles/"
for tool in ffmpeg ffprobe; do cp build-win/tests/fake_tool.exe "$dist/ffmpeg/bin/$tool.exe"; done

shot=${1:-$PWD/build-win/windows-smoke.png}
export WINEDEBUG=-all WINEPREFIX=$PWD/build-win/wineprefix WINEPATH="Z:$qt/bin"
# A wine server left from a headless run knows no display.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
xvfb-run -a -s "-screen 0 1100x750x24" bash -c '
    wine "$0/quorvane.exe" >/dev/null 2>&1 &
    sleep 12
    import -window root "$1"
    wineserver -k || true
' "$dist" "$shot"
echo "$shot"
