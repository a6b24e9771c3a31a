#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; then packs, installs
# and starts the program as a desktop user would get it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --test-dir build --output-on-failure --parallel 2
bash scripts/package-deb.sh
