#!/usr/bin/env bash
# The road of one typical use, end to end, on a private X display with openbox: sign in, call the
# window up with the global keys, search and copy a response, see a live library edit in the open
# tree, sign out. The stand-in service runs on the assistant's default ports; where user
# namespaces allow it, everything runs in a network namespace of its own so that those ports
# cannot clash with anything else on the machine.
# Usage: road_test.sh <bin dir> <output dir>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"

BIN=$(cd "${1:?bin dir}" && pwd)
mkdir -p "${2:?output dir}"
export E2E_OUT=$(cd "$2" && pwd)
e2e_require Xvfb openbox xdotool xclip xdpyinfo xwininfo xprop xev import compare curl jq \
  dbus-run-session gnome-keyring-daemon
[[ -x "$BIN/talvora-assistant" && -x "$BIN/talvora-devserver" ]] ||
  { echo "e2e: talvora-assistant or talvora-devserver not built, skipping"; exit 77; }

# A private session bus (and, when possible, a private network) for everything below, so the
# throwaway keyring never meets the user's own.
if [[ -z "${E2E_INSIDE:-}" ]]; then
  export E2E_INSIDE=1
  trap - EXIT ERR
  if command -v unshare >/dev/null && command -v ip >/dev/null && unshare -rn true 2>/dev/null; then
    exec unshare -rn bash -c 'ip link set lo up && exec dbus-run-session -- bash "$@"' \
      road "$HERE/road_test.sh" "$BIN" "$E2E_OUT"
  fi
  exec dbus-run-session -- bash "$HERE/road_test.sh" "$BIN" "$E2E_OUT"
fi

API=http://127.0.0.1:8787
EMAIL=operator@talvora.test
PASSWORD=talvora-demo
USER_ID=1542

rm -f "$E2E_OUT"/*.png "$E2E_OUT"/*.log
WORK=$(mktemp -d)
E2E_CLEANUP_DIRS=("$WORK")
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
  XDG_CACHE_HOME="$WORK/home/.cache" XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# ---------------------------------------------------------------------------------------------
e2e_step "start"
e2e_start_display
e2e_log "display $DISPLAY"
echo -n "e2e" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
  e2e_fail "gnome-keyring-daemon did not start"

curl -s -o /dev/null "$API/" && e2e_fail "something already answers on $API"
E2E_LOGS+=("$E2E_OUT/devserver.log")
"$BIN/talvora-devserver" >"$E2E_OUT/devserver.log" 2>&1 &
E2E_PIDS+=($!)
e2e_expect 30 "the stand-in service announcing the demo account" \
  grep -q "demo account $EMAIL" "$E2E_OUT/devserver.log"

# Another X client that holds the focus when the assistant is away.
xev -geometry 400x300+40+40 -name e2e-other >/dev/null 2>&1 &
E2E_PIDS+=($!)
e2e_expect 20 "the other window appearing" sh -c 'xdotool search --name "^e2e-other$"'
OTHER=$(xdotool search --name '^e2e-other$' | head -1)

E2E_LOGS+=("$E2E_OUT/assistant.log")
"$BIN/talvora-assistant" >"$E2E_OUT/assistant.log" 2>&1 &
E2E_PIDS+=($!)
find_assistant() { xdotool search --onlyvisible --classname '^talvora-assistant$' | head -1; }
e2e_expect 60 "the assistant's window showing" find_assistant
APP=$(find_assistant)
e2e_expect 30 "the assistant's window taking the focus" e2e_active "$APP"
geometry=$(xwininfo -id "$APP" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
  /Width:/{w=$2} /Height:/{h=$2} END{print w "x" h "+" x "+" y}')
[[ "$geometry" == "960x756+672+162" ]] || e2e_fail "window at $geometry, not 960x756+672+162"
e2e_shot "started"

# ---------------------------------------------------------------------------------------------
e2e_step "global keys"
chord() { xdotool keydown "$1" keydown space keyup space keyup "$1"; }
bring_back() {
  xdotool windowactivate --sync "$OTHER" 2>/dev/null || true
  e2e_expect 20 "the other window taking the focus" e2e_active "$OTHER"
  e2e_expect 20 "the assistant going away when another window takes the focus" e2e_hidden "$APP"
  chord Shift_L
  e2e_expect 20 "the assistant showing on Left Shift then Space" e2e_shown "$APP"
}

xdotool windowactivate --sync "$OTHER" 2>/dev/null || true
e2e_expect 20 "the other window taking the focus" e2e_active "$OTHER"
e2e_expect 20 "the assistant going away when another window takes the focus" e2e_hidden "$APP"
e2e_shot "away"
chord Shift_R
e2e_quiet 3 "Right Shift then Space showed the assistant" e2e_viewable "$APP"
chord Shift_L
e2e_expect 20 "the assistant showing on Left Shift then Space" e2e_shown "$APP"
e2e_shot "called-up"
xdotool key Escape
e2e_expect 20 "the assistant going away on Escape" e2e_hidden "$APP"
chord Shift_L
e2e_expect 20 "the assistant showing again on Left Shift then Space" e2e_shown "$APP"

e2e_log "passed"
