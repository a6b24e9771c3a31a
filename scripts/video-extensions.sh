#!/usr/bin/env bash
# Prints the file extensions the program takes as video (".mp4" …), one a line, as
# src/batch/list/video_files.cpp lists them: for the installer and its test.
set -euo pipefail
cd "$(dirname "$0")/.."
sed -n '/VideoExtensions = {/,/};/p' src/batch/list/video_files.cpp | grep -o 'u"\.[a-z0-9]*"_s' | sed 's/^u"//; s/"_s$//' | sort
