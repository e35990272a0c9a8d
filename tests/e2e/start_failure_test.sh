#!/usr/bin/env bash
# A start whose documents folder is read-only, end to end: the real assistant on a private X
# display with openbox shows one window naming the folder and the reason, and ends with a code
# that is not 0 once that window is closed the way an operator closes it (Alt+F4).
# A superuser writes into read-only folders, so the assistant runs as nobody then.
# Usage: start_failure_test.sh <bin dir> <output dir>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"

e2e_args "$@"
e2e_require Xvfb openbox xdotool xdpyinfo xprop xwininfo timeout
[[ -x "$BIN/talvora-assistant" ]] || { echo "e2e: talvora-assistant not built, skipping"; exit 77; }
AS_OPERATOR=()
if [[ $(id -u) -eq 0 ]]; then
  e2e_require setpriv
  AS_OPERATOR=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

rm -f "$E2E_OUT"/*.png "$E2E_OUT"/*.log
WORK=$(mktemp -d)
E2E_CLEANUP_DIRS=("$WORK")
chmod 755 "$WORK"
HOME_DIR="$WORK/home"
DOCUMENTS="$HOME_DIR/Documents"
mkdir -p "$DOCUMENTS" "$WORK/runtime"
((${#AS_OPERATOR[@]})) && chown -R 65534:65534 "$HOME_DIR" "$WORK/runtime"
chmod 700 "$WORK/runtime"
chmod 555 "$DOCUMENTS"

e2e_step "display"
e2e_start_display "$WORK"

e2e_step "start with a read-only documents folder"
LOG="$E2E_OUT/assistant.log"
E2E_LOGS+=("$LOG")
env -u WAYLAND_DISPLAY HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/.config" \
  XDG_DATA_HOME="$HOME_DIR/.local/share" XDG_CACHE_HOME="$HOME_DIR/.cache" \
  XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
  timeout 90 "${AS_OPERATOR[@]}" "$BIN/talvora-assistant" >"$LOG" 2>&1 &
APP_PID=$!
E2E_PIDS+=("$APP_PID")

find_window() { WINDOW=$(xdotool search --onlyvisible --name '^Talvora Assistant$' | head -1) && [[ -n "$WINDOW" ]]; }
e2e_expect 30 "the message window showing" find_window
e2e_shot "message"
grep -q "Permission denied" "$LOG" || e2e_fail "the log does not give the reason"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the assistant ended before its window was closed"

e2e_step "close the message window"
xdotool windowactivate --sync "$WINDOW" key --clearmodifiers alt+F4
status=0
wait "$APP_PID" || status=$?
e2e_log "the assistant ended with $status"
((status != 0 && status != 124)) || e2e_fail "the assistant ended with $status after its window was closed"
e2e_log "passed"
