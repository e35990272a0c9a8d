#!/usr/bin/env bash
# One assistant per user and set of boxes, driven from the command line, on a private X display
# with openbox: a second start calls the first one's window up and ends, --toggle, --hide and
# --show, a second home folder gets its own assistant, a stopped assistant is left alone after
# 2 s, --quit, SIGTERM and SIGINT end it cleanly, and a socket left by kill -9 is replaced.
# No stand-in service is needed: everything happens before signing in.
# Usage: instance_test.sh <bin dir> <output dir>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"

e2e_args "$@"
e2e_require Xvfb openbox xdotool xdpyinfo xwininfo xprop xev import dbus-run-session timeout
[[ -x "$BIN/talvora-assistant" ]] || { echo "e2e: talvora-assistant not built, skipping"; exit 77; }

# A private session bus, and where possible a private network, so that nothing here meets the
# user's own session or a stand-in service someone else runs.
e2e_private_session instance "$HERE/instance_test.sh"

rm -f "$E2E_OUT"/*.png "$E2E_OUT"/*.log
WORK=$(mktemp -d)
E2E_CLEANUP_DIRS=("$WORK")
# Two home folders side by side, one runtime folder for the user.
export XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$WORK/ana" "$WORK/bea"
HOME="$WORK/ana"

# --- helpers ----------------------------------------------------------------------------------

N=0
# start NAME [ARGS...]: the assistant of the current HOME in the background; sets PID.
start() {
  local name=$1; shift
  E2E_LOGS+=("$E2E_OUT/$name.log")
  "$BIN/talvora-assistant" "$@" >"$E2E_OUT/$name.log" 2>&1 &
  PID=$!
  E2E_PIDS+=($PID)
}
# run NAME ARGS...: a later start in the foreground; sets STATUS and keeps its output in NAME.log.
run() {
  local name=$1; shift
  N=$((N + 1))
  STATUS=0
  timeout 20 "$BIN/talvora-assistant" "$@" >"$E2E_OUT/$N-$name.log" 2>&1 || STATUS=$?
  LAST_LOG="$E2E_OUT/$N-$name.log"
}
expect_status() {
  [[ "$STATUS" == "$1" ]] || e2e_fail "exit status $STATUS, not $1; it said: $(cat "$LAST_LOG")"
}
window_of() { xdotool search --pid "$1" --onlyvisible --classname '^talvora-assistant$' 2>/dev/null | head -1; }
shown_window() { local w; w=$(window_of "$1") && [[ -n "$w" ]] && e2e_shown "$w"; }
no_window() { [[ -z "$(window_of "$1")" ]]; }
# Out of the taskbar and the pager, asked for explicitly each time the window is mapped.
expect_skip_hints() {
  local states
  states=$(xprop -id "$(window_of "$1")" _NET_WM_STATE)
  [[ "$states" == *_NET_WM_STATE_SKIP_TASKBAR* && "$states" == *_NET_WM_STATE_SKIP_PAGER* ]] ||
    e2e_fail "the window's states are: $states"
}
alive() { ! e2e_ended "$1"; }
lock_files() { find "$HOME" -name '*.tlock' 2>/dev/null; }
sockets() { find "$XDG_RUNTIME_DIR" -type s 2>/dev/null; }
boxes_touched() { grep -q "Start initializing DB" "$1"; }
focus_other() {
  xdotool windowactivate "$OTHER" 2>/dev/null || true
  e2e_expect 20 "the other window taking the focus" e2e_active "$OTHER"
}
# A first start that is up, with its window shown and focused.
start_shown() {
  start "$@"
  e2e_expect 60 "the assistant's window showing" shown_window "$PID"
  e2e_expect 30 "the assistant listening for later starts" sh -c "[ -n \"\$(find '$XDG_RUNTIME_DIR' -type s)\" ]"
}
expect_clean_end() {
  e2e_wait_exit 20 "$1"
  ((E2E_STATUS == 0)) || e2e_fail "the assistant ended with status $E2E_STATUS"
  [[ -z "$(lock_files)" ]] || e2e_fail "lock files left behind: $(lock_files)"
  grep -q "Stopped" "$2" || e2e_fail "the assistant did not log its clean stop"
}

# ---------------------------------------------------------------------------------------------
e2e_step "start"
e2e_start_display "$WORK"
xev -geometry 400x300+40+40 -name e2e-other >/dev/null 2>&1 &
E2E_PIDS+=($!)
e2e_expect 20 "the other window appearing" xdotool search --name '^e2e-other$'
OTHER=$(xdotool search --name '^e2e-other$' | head -1)

run help --help
expect_status 0
grep -q -- "--toggle" "$LAST_LOG" || e2e_fail "--help does not list --toggle"
env -u DISPLAY "$BIN/talvora-assistant" --version | grep -qx "talvora-assistant [0-9.]*" ||
  e2e_fail "--version without a display did not print the version"
run quit-none --quit
expect_status 0
[[ -z "$(sockets)" ]] || e2e_fail "--quit with nothing running left a socket"

start_shown ana
ANA=$PID
expect_skip_hints "$ANA"
[[ -n "$(lock_files)" ]] || e2e_fail "the first start holds no box lock files"

# ---------------------------------------------------------------------------------------------
e2e_step "second start"
focus_other
e2e_expect 20 "the assistant going away" no_window "$ANA"
run second
expect_status 0
boxes_touched "$LAST_LOG" && e2e_fail "the second start opened the boxes"
e2e_expect 20 "the first assistant's window showing again" shown_window "$ANA"
alive "$ANA" || e2e_fail "the first assistant ended"

# ---------------------------------------------------------------------------------------------
e2e_step "toggle, hide, show"
run toggle --toggle
expect_status 0
e2e_expect 20 "--toggle hiding the shown window" no_window "$ANA"
run toggle --toggle
expect_status 0
e2e_expect 20 "--toggle showing it again" shown_window "$ANA"
expect_skip_hints "$ANA"
run hide --hide
expect_status 0
e2e_expect 20 "--hide hiding it" no_window "$ANA"
run show --show
expect_status 0
e2e_expect 20 "--show showing it" shown_window "$ANA"
boxes_touched "$LAST_LOG" && e2e_fail "a later start opened the boxes"

# ---------------------------------------------------------------------------------------------
e2e_step "another home folder"
HOME="$WORK/bea"
start_shown bea
BEA=$PID
alive "$ANA" || e2e_fail "the first home folder's assistant ended"
run quit-bea --quit
expect_status 0
expect_clean_end "$BEA" "$E2E_OUT/bea.log"
HOME="$WORK/ana"
alive "$ANA" || e2e_fail "--quit in another home folder ended this one"

# ---------------------------------------------------------------------------------------------
e2e_step "no answer"
kill -STOP "$ANA"
started=$SECONDS
run stopped --show
kill -CONT "$ANA"
expect_status 3
# About 2 s; the margin is for a loaded machine starting the program.
((SECONDS - started <= 10)) || e2e_fail "the later start waited $((SECONDS - started))s, not about 2"
grep -q "did not answer within 2 s" "$LAST_LOG" || e2e_fail "the later start did not say why it ended"
boxes_touched "$LAST_LOG" && e2e_fail "the later start opened the boxes of a live assistant"
run after-stop --show
expect_status 0

# ---------------------------------------------------------------------------------------------
e2e_step "quit"
run quit --quit
expect_status 0
# --quit returns once the assistant's connection has closed, which the kernel does while the
# process ends; its last threads may take a moment more to be gone.
e2e_expect 2 "the assistant ending after --quit returned" e2e_ended "$ANA"
expect_clean_end "$ANA" "$E2E_OUT/ana.log"
[[ -z "$(sockets)" ]] || e2e_fail "the socket stayed after --quit"

# ---------------------------------------------------------------------------------------------
e2e_step "stale socket"
start_shown killed
kill -9 "$PID"
e2e_wait_exit 20 "$PID"
[[ -n "$(sockets)" ]] || e2e_fail "kill -9 left no socket behind to test with"
start_shown after-kill
AFTER=$PID
run toggle-after-kill --toggle
expect_status 0
e2e_expect 20 "--toggle reaching the new assistant" no_window "$AFTER"

# ---------------------------------------------------------------------------------------------
e2e_step "SIGTERM"
kill -TERM "$AFTER"
expect_clean_end "$AFTER" "$E2E_OUT/after-kill.log"

# ---------------------------------------------------------------------------------------------
e2e_step "start into the tray, SIGINT"
start tray --hide
TRAY=$PID
e2e_expect 30 "the assistant listening for later starts" sh -c "[ -n \"\$(find '$XDG_RUNTIME_DIR' -type s)\" ]"
e2e_expect 30 "the assistant setting its window up" grep -q "Initialize key events service" "$E2E_OUT/tray.log"
e2e_quiet 3 "the window showed although started with --hide" sh -c "[ -n \"\$(xdotool search --pid $TRAY --onlyvisible --classname '^talvora-assistant$')\" ]"
run show-tray --show
expect_status 0
e2e_expect 20 "--show showing the window started into the tray" shown_window "$TRAY"
kill -INT "$TRAY"
expect_clean_end "$TRAY" "$E2E_OUT/tray.log"

e2e_log "passed in ${SECONDS}s"
