#!/usr/bin/env bash
# Resident memory of the assistant with a library: at its peak while it downloads the library,
# settled after the download, and idle after a start from the boxes; the minimal Qt popup
# (bench_popup) idle beside it, in the same run. On a private Xvfb display, session bus, keyring
# and network, as start_vs_popup.sh.
#   bench/ui/memory.sh [bin dir] [library]
# bin dir holds talvora-assistant, talvora-devserver and bench_popup (a release build); library
# is a --library value of the stand-in: generated:20:500:400 (10,000 responses, the default) or
# generated:50:2000:400 (100,000 responses of about 400 bytes, 40 MB of text). SETTLE_S is how
# long each program is left idle before it is measured (default 5); BENCH_WRAPPER, below.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../../tests/e2e/lib.sh"
source "$HERE/signed_in.sh"

export BENCH_LIBRARY=${BENCH_LIBRARY:-${2:-generated:20:500:400}}
BIN_ARG=${1:-build-release/bin}
e2e_args "$BIN_ARG" "$BIN_ARG/../bench-memory"
e2e_require Xvfb openbox xdotool xdpyinfo xwininfo xprop import curl dbus-run-session \
  gnome-keyring-daemon
for program in talvora-assistant talvora-devserver bench_popup; do
  [[ -x $BIN/$program ]] || { echo "no $BIN/$program; build the release preset first" >&2; exit 1; }
done
e2e_private_session memory "$HERE/memory.sh"
SETTLE_S=${SETTLE_S:-5}

e2e_private_home
e2e_start_display "$WORK"

mib() { awk -v k="$1" 'BEGIN {printf "%.1f MiB", k / 1024}'; }
status_kib() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status"; }
# Where the resident memory is, by mapping (the heap and anonymous mappings apart from files).
rss_by_mapping() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6 ? $6 : "[anonymous]")}
       /^Rss:/ {rss[name] += $2}
       END {for (n in rss) printf "%8d KiB  %s\n", rss[n], n}' "/proc/$1/smaps" | sort -rn | sed -n 1,25p
}

e2e_step "download"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date +%s.%N)
signed_in_start "$BENCH_LIBRARY"
downloaded=$(date +%s.%N)
sleep "$SETTLE_S"
after_download=$(status_kib "$APP_PID" VmRSS)
rss_by_mapping "$APP_PID" >"$E2E_OUT/downloaded-mappings.txt"
peak=$(status_kib "$APP_PID" VmHWM)
signed_in_stop

e2e_step "idle after a start from the boxes"
E2E_LOGS+=("$E2E_OUT/idle.log")
# BENCH_WRAPPER runs the idle start under a tool, such as "heaptrack -o $PWD/idle" (its figures
# then include the tool's own).
${BENCH_WRAPPER:-} "$BIN/talvora-assistant" >"$E2E_OUT/idle.log" 2>&1 &
APP_PID=$!
# A start from the boxes logs no line once the tree shows; the boxes decode in well under the
# settling time.
e2e_expect 120 "the library read from the boxes" grep -qF "Try to get cached data" "$E2E_OUT/idle.log"
sleep "$SETTLE_S"
idle=$(status_kib "$APP_PID" VmRSS)
rss_by_mapping "$APP_PID" >"$E2E_OUT/idle-mappings.txt"
idle_peak=$(status_kib "$APP_PID" VmHWM)
kill -TERM "$APP_PID"
e2e_wait_exit 120 "$APP_PID"

e2e_step "the popup"
"$BIN/bench_popup" >"$E2E_OUT/popup.log" 2>&1 &
POPUP_PID=$!
E2E_PIDS+=("$POPUP_PID")
e2e_expect 30 "the popup's window" sh -c "xdotool search --onlyvisible --pid $POPUP_PID | grep -q ."
sleep "$SETTLE_S"
popup=$(status_kib "$POPUP_PID" VmRSS)
rss_by_mapping "$POPUP_PID" >"$E2E_OUT/popup-mappings.txt"
kill "$POPUP_PID"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "resident memory, library $BENCH_LIBRARY (settled ${SETTLE_S} s before each reading)"
printf '  %-40s %s\n' "download (sign-in to tree shown)" \
  "$(awk -v a="$started" -v b="$downloaded" 'BEGIN {printf "%.1f s", b - a}')"
printf '  %-40s %s\n' "peak while downloading" "$(mib "$peak")"
printf '  %-40s %s\n' "after the download" "$(mib "$after_download")"
printf '  %-40s %s (peak %s)\n' "idle after a start from the boxes" "$(mib "$idle")" "$(mib "$idle_peak")"
printf '  %-40s %s\n' "minimal popup, idle" "$(mib "$popup")"
awk -v a="$idle" -v p="$popup" 'BEGIN {printf "  idle assistant / popup = %.2f\n", a / p}'
echo "  load average: $load_before before, $load_after after"
echo "  resident memory by mapping: $E2E_OUT/*-mappings.txt"
