#!/usr/bin/env bash
# Makes build-win/quorvane-<version>-win64.zip: one folder a Windows user unzips and
# double-clicks. It holds quorvane.exe, the Qt and mingw runtime DLLs it imports (found
# by reading the import tables, so nothing it does not need), the Windows platform and
# style plugins, Qt's Simplified Chinese texts, the LGPL FFmpeg in ffmpeg/bin, the licence
# texts and a 使用说明.txt. Then checks the folder with scripts/check-windows-package.sh,
# and makes build-win/quorvane-<version>-setup.exe from the same folder with NSIS
# (resources/windows/installer.nsi).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-packages.sh zip nsis qt6-translations-l10n binutils-mingw-w64-x86-64 >/dev/null
bash scripts/build-windows.sh >/dev/null
ffmpeg=$(bash scripts/build-ffmpeg-mingw.sh)
qt=$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' build-win/CMakeCache.txt)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
name=quorvane-$version-win64
stage=build-win/package/$name
objdump=x86_64-w64-mingw32-objdump
strip=x86_64-w64-mingw32-strip

rm -rf "build-win/package" "build-win/$name.zip" build-win/quorvane-*-setup.exe
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations" "$stage/ffmpeg/bin" "$stage/LICENSES"
cp build-win/src/app/quorvane.exe "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
cp "$ffmpeg/bin/ffmpeg.exe" "$ffmpeg/bin/ffprobe.exe" "$stage/ffmpeg/bin/"
# Qt finds its plugins beside the program; the translations through this file.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' > "$stage/qt.conf"

# Every DLL that something in the folder imports and Qt's folder holds, until none is new.
imports() { "$objdump" -p "$@" | sed -n 's/^\s*DLL Name: //p' | sort -fu; }
while :; do
    added=0
    for dll in $(imports $(find "$stage" -name '*.exe' -o -name '*.dll')); do
        if [ ! -e "$stage/$dll" ] && [ -f "$qt/bin/$dll" ]; then
            cp "$qt/bin/$dll" "$stage/"
            added=1
        fi
    done
    [ "$added" = 1 ] || break
done
find "$stage" -name '*.exe' -not -path '*/ffmpeg/*' -o -name '*.dll' | xargs "$strip" --strip-debug

# Licences: Qt under the LGPL 3 (which builds on the GPL 3), FFmpeg under the LGPL 2.1 or
# later, OpenH264 and dav1d under BSD-2-Clause, zimg under the WTFPL, and the mingw runtime's.
cp /usr/share/common-licenses/LGPL-3 "$stage/LICENSES/Qt-LGPL-3.0.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/LICENSES/GPL-3.0.txt"
cp "$ffmpeg/LICENSE-FFmpeg-LGPL-2.1.txt" "$stage/LICENSES/FFmpeg-LGPL-2.1.txt"
cp "$ffmpeg/LICENSE-OpenH264-BSD-2-Clause.txt" "$stage/LICENSES/OpenH264-BSD-2-Clause.txt"
cp "$ffmpeg/LICENSE-zimg-WTFPL.txt" "$stage/LICENSES/zimg-WTFPL.txt"
cp "$ffmpeg/LICENSE-dav1d-BSD-2-Clause.txt" "$stage/LICENSES/dav1d-BSD-2-Clause.txt"
cp "$ffmpeg/BUILDINFO.txt" "$stage/LICENSES/FFmpeg-BUILDINFO.txt"
cp "$ffmpeg/licenses/mingw-w64-runtime-copyright.txt" "$stage/LICENSES/mingw-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/LICENSES/gcc-runtime-libraries.txt"
cp resources/windows/使用说明.txt "$stage/使用说明.txt"

bash scripts/check-windows-package.sh "$stage"
(cd build-win/package && zip -qr9 "$root/build-win/$name.zip" "$name")

# The installer's lists: every file of the folder to install, and the same files to
# remove, then their folders, deepest first, each only if nothing else is left in it.
lists=build-win/package/installer
mkdir -p "$lists"
winpath() { sed 's|^\.||; s|/|\\|g'; }
(
    cd "$stage"
    find . -type d | sort | while read -r dir; do
        echo "SetOutPath \"\$INSTDIR$(winpath <<<"$dir")\""
        find "$dir" -maxdepth 1 -type f | sort | while read -r file; do
            echo "File \"$root/$stage/${file#./}\""
        done
    done > "$root/$lists/files.nsh"
    {
        find . -type f | sort | winpath | sed 's|.*|Delete "$INSTDIR&"|'
        find . -mindepth 1 -type d | sort -r | winpath | sed 's|.*|RMDir "$INSTDIR&"|'
    } > "$root/$lists/unfiles.nsh"
)
# The video types the program reads, from its own list.
{
    echo '!macro FOR_EACH_VIDEO_EXTENSION MACRO'
    bash scripts/video-extensions.sh | sed 's|.*|    !insertmacro ${MACRO} "&"|'
    echo '!macroend'
} > "$lists/extensions.nsh"
IFS=. read -r major minor patch _ <<<"$version"
setup=build-win/quorvane-$version-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$major.${minor:-0}.${patch:-0}.0" \
    -DOUTFILE="$root/$setup" -DFILES="$root/$lists/files.nsh" -DUNFILES="$root/$lists/unfiles.nsh" \
    -DEXTENSIONS="$root/$lists/extensions.nsh" \
    -DICON="$root/resources/icons/quorvane.ico" -DSIDE_PICTURE="$root/resources/windows/installer-side.bmp" \
    -DLICENCE="$root/resources/windows/许可说明.txt" \
    resources/windows/installer.nsi >/dev/null

echo "build-win/$name.zip: $(du -h "build-win/$name.zip" | cut -f1)"
echo "$setup: $(du -h "$setup" | cut -f1)"
