#!/usr/bin/env bash
# The Windows build's start under Wine: the thirteen start-up lines in their order, and the
# window on a private X display.
#   windows_start_test.sh BIN_DIR OUTPUT_DIR WINE_LAUNCHER WINDOWS_PREFIX
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
e2e_args "$1" "$2"
LAUNCHER=$3
PREFIX=$4
for tool in Xvfb openbox xdotool xwininfo xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

e2e_step "display"
rm -rf "$E2E_OUT" && mkdir -p "$E2E_OUT"
e2e_start_display "$E2E_OUT"

e2e_step "start"
# A documents folder of its own in the Wine user's profile, so no earlier run's boxes count.
export WINEPREFIX=${WINEPREFIX:-$(dirname "$PREFIX")/wine}
LOG=$E2E_OUT/assistant.log
E2E_LOGS+=("$LOG")
"$LAUNCHER" "$PREFIX" "$BIN/talvora-assistant.exe" >"$LOG" 2>&1 &
E2E_PIDS+=($!)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
trap '"$WINESERVER" -k 2>/dev/null || true; e2e_cleanup' EXIT

e2e_expect 120 "the start-up finishing" grep -q "Dependencies configured, running app..." "$LOG"

e2e_step "start-up lines"
expected=(
  "Start initializing DB" "DB initialized" "Configuring dependencies:"
  "Initialize authorization stores" "Is auth store registered = true"
  "Is authFields store registered = true" "Is auth repository registered = true"
  "Initialize data stores" "Initialize updater service" "Is update service registered = true"
  "Initialize window service" "Initialize key events service"
  "Dependencies configured, running app..."
)
# Each line after the one before it.
line=0
for text in "${expected[@]}"; do
  found=$(tail -n +$((line + 1)) "$LOG" | grep -n -F -- "$text" | head -1 | cut -d: -f1 || true)
  [[ -n $found ]] || e2e_fail "\"$text\" missing or out of order"
  line=$((line + found))
done
e2e_log "all ${#expected[@]} start-up lines, in order"

e2e_step "window"
e2e_expect 60 "the assistant's window mapped" \
  sh -c "xdotool search --onlyvisible --name '^Talvora Assistant$' | grep -q ."
e2e_shot "windows-start"
e2e_log "passed"
