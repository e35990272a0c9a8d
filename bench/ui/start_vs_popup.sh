#!/usr/bin/env bash
# Start to window mapped: the assistant with 10,000 responses in its boxes against a minimal Qt 6
# frameless popup (bench_popup), round after round in the same run, on a private Xvfb display
# with openbox, a private session bus with its own keyring and, where user namespaces allow it, a
# private network (the stand-in service then takes the assistant's default ports).
#   bench/ui/start_vs_popup.sh [bin dir] [rounds]
# bin dir holds talvora-assistant, talvora-devserver, bench_popup and bench_map_watch (a release
# build); rounds defaults to 7. Logs and screenshots go to <bin dir>/../bench-start-vs-popup.
#
# Preparation: the stand-in serves 20 lists of 500 items (texts of about 400 bytes); the
# assistant is started once, signed in through its form with "remain in the system" ticked (as
# the end-to-end road test does, by keys and clicks), downloads the library into its boxes and is
# stopped cleanly. Every timed start then finds the token and the 10,000 responses in its boxes.
# The stand-in keeps running during the rounds, as a service does: the start after the window
# (token check, bots, live channel) talks to it on loopback. What is timed, from the process's
# start to its window mapped, waits for nothing from the network.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../tests/e2e/lib.sh"

export BENCH_ROUNDS=${BENCH_ROUNDS:-${2:-7}}
BIN_ARG=${1:-build-release/bin}
e2e_args "$BIN_ARG" "$BIN_ARG/../bench-start-vs-popup"
e2e_require Xvfb openbox xdotool xdpyinfo xwininfo xprop import curl dbus-run-session \
  gnome-keyring-daemon
for program in talvora-assistant talvora-devserver bench_popup bench_map_watch; do
  [[ -x $BIN/$program ]] || { echo "no $BIN/$program; build the release preset first" >&2; exit 1; }
done
e2e_private_session start-vs-popup "$HERE/start_vs_popup.sh"
ROUNDS=$BENCH_ROUNDS
LIBRARY=generated:20:500:400
API=http://127.0.0.1:8787

e2e_private_home
e2e_start_display "$WORK"
echo -n "bench" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
  e2e_fail "gnome-keyring-daemon did not start"

# --- the boxes: one sign-in and download ---------------------------------------------------------
e2e_step "prepare the boxes"
curl -s --max-time 10 -o /dev/null "$API/" && e2e_fail "something already answers on $API"
E2E_LOGS+=("$E2E_OUT/devserver.log")
"$BIN/talvora-devserver" --library "$LIBRARY" --quiet >"$E2E_OUT/devserver.log" 2>&1 &
E2E_PIDS+=($!)
e2e_expect 60 "the stand-in service announcing the demo account" grep -q "demo account" "$E2E_OUT/devserver.log"
read -r EMAIL PASSWORD < <(sed -n 's/.*demo account \([^ ]*\) \([^ ]*\)$/\1 \2/p' "$E2E_OUT/devserver.log")

logged() { grep -qF -- "$1" "$E2E_OUT/prepare.log"; }
E2E_LOGS+=("$E2E_OUT/prepare.log")
"$BIN/talvora-assistant" >"$E2E_OUT/prepare.log" 2>&1 &
APP_PID=$!
find_assistant() { xdotool search --onlyvisible --classname '^talvora-assistant$' | head -1; }
e2e_expect 60 "the assistant's window showing" find_assistant
APP=$(find_assistant)
e2e_expect 30 "the sign-in form" logged "Read authorization data"
eval "$(xwininfo -id "$APP" | awk '/Absolute upper-left X/{print "WX=" $4} /Absolute upper-left Y/{print "WY=" $4}')"
sleep 1  # the form's first layout
# The e-mail field (its place as the road test knows it), then by the form's tab order: the
# password, the forgotten-password link, "remain in the system" (ticked with Space), Log In.
xdotool mousemove $((WX + 290)) $((WY + 316)) click 1
xdotool type --delay 20 "$EMAIL"
xdotool key Tab
xdotool type --delay 20 "$PASSWORD"
xdotool key Tab Tab space
e2e_shot "signin-filled"
xdotool key Tab space
e2e_expect 300 "the library downloaded into the tree" logged "Already initialized, showing tree view"
e2e_shot "downloaded"
# The library stores write once the changes pause; a clean stop writes what is still pending.
kill -TERM "$APP_PID"
e2e_wait_exit 60 "$APP_PID"
((E2E_STATUS == 0)) || e2e_fail "the assistant ended with $E2E_STATUS after the download"
DOCUMENTS=$(ls -d "$HOME"/Documents 2>/dev/null || true)
[[ -n $DOCUMENTS ]] && ls -l "$DOCUMENTS" >"$E2E_OUT/boxes.txt"
grep -q "assistant_auth_box" "$E2E_OUT/boxes.txt" 2>/dev/null ||
  e2e_fail "no token box in the documents folder: the sign-in was not remembered"

# A first start from the boxes, not timed: the library must come from them, not the network.
e2e_step "check a start from the boxes"
"$BIN/bench_map_watch" --output "$E2E_OUT/check.log" -- "$BIN/talvora-assistant" >/dev/null ||
  e2e_fail "the assistant's window did not map"
grep -q "Try to get cached data" "$E2E_OUT/check.log" || e2e_fail "the start did not reach the library"
grep -q "Cached data doesn't exist" "$E2E_OUT/check.log" &&
  e2e_fail "the start found no library in the boxes"

# --- the rounds -----------------------------------------------------------------------------------
e2e_step "rounds"
: >"$WORK/results"
time_start() {  # name program: one timed start
  local line
  line=$("$BIN/bench_map_watch" --output "$E2E_OUT/$1.log" -- "$2") || e2e_fail "$1: no window mapped"
  echo "$1 ${line#map_ms }" >>"$WORK/results"
}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$ROUNDS"); do
  # Turn about, so that neither always runs right after the other.
  if ((round % 2)); then
    time_start popup "$BIN/bench_popup"
    time_start assistant "$BIN/talvora-assistant"
  else
    time_start assistant "$BIN/talvora-assistant"
    time_start popup "$BIN/bench_popup"
  fi
  grep -q "Dependencies configured, running app..." "$E2E_OUT/assistant.log" ||
    e2e_fail "round $round: the assistant's start-up did not complete"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
assistant=$(awk '$1 == "assistant" {print $2}' "$WORK/results" | median)
popup=$(awk '$1 == "popup" {print $2}' "$WORK/results" | median)
cp "$WORK/results" "$E2E_OUT/results.txt"
echo "start to window mapped, 10,000 responses in the boxes; medians of $ROUNDS rounds"
printf '  %-10s %8.1f ms   (%s)\n' assistant "$assistant" "$(awk '$1 == "assistant" {printf "%s ", $2}' "$WORK/results")"
printf '  %-10s %8.1f ms   (%s)\n' popup "$popup" "$(awk '$1 == "popup" {printf "%s ", $2}' "$WORK/results")"
awk -v a="$assistant" -v p="$popup" 'BEGIN {printf "  assistant / popup = %.2f (target 1.2)\n", a / p}'
echo "  load average: $load_before before, $load_after after"
