#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
未检测到图形显示环境（DISPLAY / WAYLAND_DISPLAY 均未设置），无法打开窗口。
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open.
Run it on a desktop session, or under a virtual display:
    apt-get install -y xvfb xauth && xvfb-run -a build/src/app/quorvane
MSG
    exit 1
fi
exec build/src/app/quorvane
