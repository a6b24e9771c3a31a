#!/usr/bin/env bash
# Tries both release artefacts as a new Windows user would, each in a fresh wine prefix on
# a virtual display. The program is started with a clip (a Chinese name in a folder with
# spaces) on its command line, and the screen is read with OCR until the clip's duration
# shows in its row beside the window's Chinese text.
# - The zip: unpacked into a fresh folder and started from there.
# - setup.exe, as an administrator: a silent install; its files, shortcuts and registry
#   keys; the installed program started; a second setup while it runs refuses to replace
#   it; a silent uninstall, after which all of that is gone while the user's output folder
#   and a file of theirs inside the install folder are untouched.
# - setup.exe per user (/CurrentUser): installed twice over itself, then uninstalled.
# Keeps the last screenshots as build-win/package-smoke.png and build-win/setup-smoke.png.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ -z "${QUORVANE_SMOKE_DISPLAY:-}" ]; then
    bash scripts/install-packages.sh unzip xvfb xauth imagemagick tesseract-ocr tesseract-ocr-chi-sim \
        ffmpeg binutils >/dev/null
    exec env QUORVANE_SMOKE_DISPLAY=1 xvfb-run -a -s "-screen 0 1100x750x24" bash "$0" "$@"
fi

zip=$(ls build-win/quorvane-*-win64.zip | head -n1)
setup=$(ls build-win/quorvane-*-setup.exe | head -n1)
version=$(basename "$setup" -setup.exe)
version=${version#quorvane-}
work=$(mktemp -d)
trap 'for p in "$work"/prefix-*; do WINEPREFIX=$p wineserver -k >/dev/null 2>&1 || true; done; rm -rf "$work"' EXIT
# Wine keeps to the prefix: no menu entries or desktop links in this machine's home.
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d" HOME=$work/home
mkdir -p "$HOME"

mkdir -p "$work/我的 视频"
clip="$work/我的 视频/家庭 聚会.mp4"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=25:duration=7 -f lavfi -i sine=duration=7 \
    -shortest -c:v libx264 -pix_fmt yuv420p -c:a aac "$clip"

fail() { echo "FAIL: $*"; exit 1; }

fresh_prefix() {
    export WINEPREFIX=$work/prefix-$1
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
}

# A Windows path of the current prefix as a path here.
unix_path() { winepath -u "$1" 2>/dev/null; }
# An environment variable of the current prefix's Windows, as a path here.
windows_folder() { unix_path "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }

# Starts the program with the clip and leaves it running once its row has been read.
start_and_read_row() {
    local exe=$1 shot=$2 text=
    (wine "$exe" "Z:$clip" >/dev/null 2>&1 &)
    for _ in $(seq 1 60); do
        sleep 3
        import -window root "$shot"
        # Enlarged and sharpened, so that the small table text can be read.
        convert "$shot" -colorspace Gray -resize 300% -sharpen 0x1 "$shot.big.png"
        # Read as scattered words and as one block of text: the thin grey figures of a
        # row are read by one or the other, depending on what the row's picture shows.
        text=$(for psm in 11 6; do tesseract "$shot.big.png" - -l chi_sim+eng --psm $psm 2>/dev/null; done |
            tr -d " ")
        if grep -q "00:00:07" <<<"$text" && grep -q "开始处理" <<<"$text"; then
            rm -f "$shot.big.png"
            echo "row read: duration 00:00:07 shown, window in Chinese"
            return 0
        fi
    done
    echo "the row was not read in time; what the screen said:"
    echo "$text"
    return 1
}

reg_has() { wine reg query "$1" ${2:+/v "$2"} >/dev/null 2>&1; }

# An exported key as text (regedit writes UTF-16).
reg_export() {
    rm -f "$work/key.reg"
    wine regedit /E 'Z:\'"$(sed 's|/|\\|g' <<<"${work#/}")"'\key.reg' "$1" >/dev/null 2>&1 || true
    [ -f "$work/key.reg" ] && iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r'
}

EXTENSIONS=$(bash scripts/video-extensions.sh)
SHORTCUT="Quorvane 视频批量转码.lnk"

# Everything an install leaves: its files, shortcuts and keys under HIVE.
check_installed() {
    local hive=$1 dir=$2 menu=$3 desktop=$4
    (cd "$root/build-win/package/quorvane-$version-win64" && find . -type f) | while read -r file; do
        [ -f "$dir/$file" ] || fail "not installed: $file"
    done
    [ -f "$dir/uninstall.exe" ] || fail "no uninstall.exe"
    for lnk in "$menu/$SHORTCUT" "$desktop/$SHORTCUT"; do
        [ -f "$lnk" ] || fail "no shortcut $lnk"
        strings -el "$lnk" | grep -qi 'quorvane.exe' || fail "the shortcut $lnk does not start quorvane.exe"
    done
    local entry
    entry=$(reg_export "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvane")
    for value in '"DisplayName"="Quorvane 视频批量转码"' "\"DisplayVersion\"=\"$version\"" \
        '"Publisher"="Quorvane 开发团队"' '"DisplayIcon"=' '"UninstallString"=' '"QuietUninstallString"='; do
        grep -qF "$value" <<<"$entry" || fail "the uninstall entry lacks $value"
    done
    grep -q '"EstimatedSize"=dword:000[1-9a-f]' <<<"$entry" || fail "the uninstall entry gives no size"
    for ext in $EXTENSIONS; do
        reg_has "$hive\\Software\\Classes\\$ext\\OpenWithProgids" Quorvane.Video || fail "not offered for $ext"
        reg_has "$hive\\Software\\Classes\\Applications\\quorvane.exe\\SupportedTypes" "$ext" ||
            fail "$ext not among the supported types"
        # Offered, never made the default.
        ! wine reg query "$hive\\Software\\Classes\\$ext" /ve 2>/dev/null | grep -qi quorvane ||
            fail "the default program of $ext was taken"
    done
    wine reg query "$hive\\Software\\Classes\\Quorvane.Video\\shell\\open\\command" /ve 2>/dev/null |
        grep -qi 'quorvane.exe" "%1"' || fail "the open command is not registered"
    echo "installed: $(find "$dir" -type f | wc -l) files, 2 shortcuts, the uninstall entry, $(wc -w <<<"$EXTENSIONS") types offered"
}

# Nothing of the install is left; what the user made is.
check_removed() {
    local hive=$1 dir=$2 menu=$3 desktop=$4
    shift 4
    local left
    left=$(cd "$dir" 2>/dev/null && find . -type f | sort || true)
    [ "$left" = "$(printf '%s\n' "$@" | sort)" ] || fail "the install folder still holds: $left"
    for lnk in "$menu/$SHORTCUT" "$desktop/$SHORTCUT"; do
        [ ! -e "$lnk" ] || fail "the shortcut $lnk is still there"
    done
    for key in Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvane \
        Software\\Classes\\Quorvane.Video Software\\Classes\\Applications\\quorvane.exe \
        "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\quorvane.exe"; do
        ! reg_has "$hive\\$key" || fail "the key $key is still there"
    done
    for ext in $EXTENSIONS; do
        ! reg_has "$hive\\Software\\Classes\\$ext\\OpenWithProgids" Quorvane.Video || fail "still offered for $ext"
    done
    echo "uninstalled: files, shortcuts and keys gone; the user's files kept"
}

echo "== the zip"
fresh_prefix zip
unzip -q "$zip" -d "$work/unpacked"
start_and_read_row "$(ls -d "$work"/unpacked/quorvane-*)/quorvane.exe" "$root/build-win/package-smoke.png"
wineserver -k

echo "== setup.exe, as an administrator"
fresh_prefix admin
wine "$setup" /S || fail "the silent install failed"
dir=$(unix_path 'C:\Program Files\Quorvane')
menu=$(unix_path 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')
desktop=$(windows_folder PUBLIC)/Desktop
check_installed HKEY_LOCAL_MACHINE "$dir" "$menu" "$desktop"
start_and_read_row "$dir/quorvane.exe" "$root/build-win/setup-smoke.png"
stamp=$(stat -c %Y "$dir/quorvane.exe")
if wine "$setup" /S; then fail "a setup replaced the running program"; fi
[ "$(stat -c %Y "$dir/quorvane.exe")" = "$stamp" ] || fail "the running program was touched"
echo "a second setup while the program runs: refused, nothing replaced"
wineserver -k
user_desktop=$(windows_folder USERPROFILE)/Desktop
mkdir -p "$user_desktop/转码输出" "$dir/我的转码"
echo kept > "$user_desktop/转码输出/家庭 聚会_转码.mp4"
echo kept > "$dir/我的转码/旅行_转码.mp4"
wine "$dir/uninstall.exe" /S || fail "the silent uninstall failed"
wineserver -w  # the uninstaller finishes from a copy of itself
check_removed HKEY_LOCAL_MACHINE "$dir" "$menu" "$desktop" ./我的转码/旅行_转码.mp4
[ "$(cat "$user_desktop/转码输出/家庭 聚会_转码.mp4")" = kept ] || fail "the output folder was touched"
wineserver -k

echo "== setup.exe, per user"
fresh_prefix user
wine "$setup" /S /CurrentUser || fail "the silent per-user install failed"
wine "$setup" /S /CurrentUser || fail "installing over the same version failed"
dir=$(windows_folder LOCALAPPDATA)/Programs/Quorvane
menu=$(windows_folder APPDATA)/Microsoft/Windows/Start\ Menu/Programs
desktop=$(windows_folder USERPROFILE)/Desktop
check_installed HKEY_CURRENT_USER "$dir" "$menu" "$desktop"
! reg_has 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane' || fail "a per-user install wrote HKLM"
wine "$dir/uninstall.exe" /S || fail "the silent per-user uninstall failed"
wineserver -w
check_removed HKEY_CURRENT_USER "$dir" "$menu" "$desktop"
wineserver -k
echo "setup.exe: $(du -h "$setup" | cut -f1)"
