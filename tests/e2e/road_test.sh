#!/usr/bin/env bash
# The road of one typical use, end to end: sign in, call the window up with the global keys,
# search and copy a response, see a live library edit, sign out.
# Usage: road_test.sh <bin dir> <output dir>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"

BIN=${1:?bin dir}
export E2E_OUT=${2:?output dir}
e2e_require Xvfb openbox xdotool xclip xdpyinfo import
[[ -x "$BIN/talvora-assistant" && -x "$BIN/talvora-devserver" ]] || { echo "e2e: binaries missing, skipping"; exit 77; }
mkdir -p "$E2E_OUT"

e2e_start_display
e2e_log "display $DISPLAY up"
