#!/usr/bin/env bash
# Checks a Windows release folder: every DLL that its programs and plugins import is in the
# folder or is part of Windows itself (wine provides each of those; API sets such as
# api-ms-win-* are names the Windows loader resolves itself), every DLL in the folder
# is imported by something or is a plugin, and the bundled ffmpeg offers what the program
# relies on (libopenh264 and aac; zscale and tonemap; libdav1d for AV1), with the licences
# of what it holds.
set -euo pipefail
stage=$1
objdump=x86_64-w64-mingw32-objdump
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build-win/wineprefix}
[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 || true; wineserver -w; }
system32=$WINEPREFIX/drive_c/windows/system32
fail=0

mapfile -t binaries < <(find "$stage" -iname '*.exe' -o -iname '*.dll')
declare -A imported=()
for binary in "${binaries[@]}"; do
    for dll in $("$objdump" -p "$binary" | sed -n 's/^\s*DLL Name: //p'); do
        imported[${dll,,}]=1
        case "${dll,,}" in api-ms-win-*|ext-ms-win-*) continue ;; esac
        if [ -z "$(find "$stage" -maxdepth 1 -iname "$dll")" ] && [ -z "$(find "$system32" -maxdepth 1 -iname "$dll")" ]; then
            echo "missing: $dll (imported by ${binary#"$stage"/})"
            fail=1
        fi
    done
done
for binary in "${binaries[@]}"; do
    file=$(basename "$binary")
    case "$binary" in *.exe|*/platforms/*|*/styles/*) continue ;; esac
    if [ -z "${imported[${file,,}]:-}" ]; then
        echo "not needed: ${binary#"$stage"/}"
        fail=1
    fi
    if [ -n "$(find "$system32" -maxdepth 1 -iname "$file")" ]; then
        echo "part of Windows, not to be shipped: $file"
        fail=1
    fi
done

encoders=$(wine "$stage/ffmpeg/bin/ffmpeg.exe" -hide_banner -encoders 2>/dev/null | tr -d '\r')
filters=$(wine "$stage/ffmpeg/bin/ffmpeg.exe" -hide_banner -filters 2>/dev/null | tr -d '\r')
decoders=$(wine "$stage/ffmpeg/bin/ffmpeg.exe" -hide_banner -decoders 2>/dev/null | tr -d '\r')
for name in libopenh264 aac; do
    grep -qE "^ [A-Z.]{6} $name " <<<"$encoders" || { echo "ffmpeg.exe lacks the encoder $name"; fail=1; }
done
for name in zscale tonemap; do
    grep -qE "^ [A-Z.]{3} $name " <<<"$filters" || { echo "ffmpeg.exe lacks the filter $name"; fail=1; }
done
# AV1 has no software decoder of FFmpeg's own in 5.1.
grep -qE "^ [A-Z.]{6} libdav1d " <<<"$decoders" || { echo "ffmpeg.exe lacks the decoder libdav1d"; fail=1; }
[ -f "$stage/LICENSES/dav1d-BSD-2-Clause.txt" ] || { echo "dav1d's licence is missing"; fail=1; }
[ "$fail" = 0 ] && echo "package check: every import present, nothing extra, ffmpeg.exe complete"
exit "$fail"
