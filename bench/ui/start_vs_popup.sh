#!/usr/bin/env bash
# Start to window mapped: the assistant with 10,000 responses in its boxes against a minimal Qt 6
# frameless popup (bench_popup), round after round in the same run, on a private Xvfb display
# with openbox, a private session bus with its own keyring and, where user namespaces allow it, a
# private network (the stand-in service then takes the assistant's default ports).
#   bench/ui/start_vs_popup.sh [bin dir] [rounds] [earlier assistant]
# bin dir holds talvora-assistant, talvora-devserver, bench_popup and bench_map_watch (a release
# build); rounds defaults to 7. An earlier build's talvora-assistant, when given, takes its turn
# in every round too, on the same boxes. Logs and screenshots go to
# <bin dir>/../bench-start-vs-popup.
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
source "$HERE/signed_in.sh"

export BENCH_ROUNDS=${BENCH_ROUNDS:-${2:-7}}
BIN_ARG=${1:-build-release/bin}
EARLIER=${3:+$(cd "$(dirname "$3")" && pwd)/$(basename "$3")}
e2e_args "$BIN_ARG" "$BIN_ARG/../bench-start-vs-popup"
e2e_require Xvfb openbox xdotool xdpyinfo xwininfo xprop import curl dbus-run-session \
  gnome-keyring-daemon
for program in talvora-assistant talvora-devserver bench_popup bench_map_watch; do
  [[ -x $BIN/$program ]] || { echo "no $BIN/$program; build the release preset first" >&2; exit 1; }
done
[[ -z $EARLIER || -x $EARLIER ]] || { echo "no earlier assistant at $EARLIER" >&2; exit 1; }
export BENCH_EARLIER=${BENCH_EARLIER:-$EARLIER}
e2e_private_session start-vs-popup "$HERE/start_vs_popup.sh"
ROUNDS=$BENCH_ROUNDS
LIBRARY=generated:20:500:400

e2e_private_home
e2e_start_display "$WORK"

# --- the boxes: one sign-in and download ---------------------------------------------------------
e2e_step "prepare the boxes"
signed_in_start "$LIBRARY"
signed_in_stop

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
  if [[ -n $BENCH_EARLIER ]]; then time_start earlier "$BENCH_EARLIER"; fi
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
if [[ -n $BENCH_EARLIER ]]; then
  earlier=$(awk '$1 == "earlier" {print $2}' "$WORK/results" | median)
  printf '  %-10s %8.1f ms   (%s)\n' earlier "$earlier" "$(awk '$1 == "earlier" {printf "%s ", $2}' "$WORK/results")"
  awk -v a="$earlier" -v p="$popup" 'BEGIN {printf "  earlier / popup = %.2f\n", a / p}'
fi
echo "  load average: $load_before before, $load_after after"
