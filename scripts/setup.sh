#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root), then configures and builds.
# Quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libgl-dev ffmpeg dbus-daemon \
    fonts-wqy-microhei "$@"

if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build --parallel
