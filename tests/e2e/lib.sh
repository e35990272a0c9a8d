# Helpers for the end-to-end scripts: a private X display with a window manager, named steps,
# waits with deadlines, screenshots, and failures that show what the programs printed.

E2E_STEP="setup"
E2E_PIDS=()
E2E_LOGS=()
E2E_CLEANUP_DIRS=()
E2E_FAILED=0

e2e_log() { echo "e2e [$(date +%T)] $*"; }

e2e_step() {
  E2E_STEP=$1
  e2e_log "step: $1"
}

e2e_report() {
  ((E2E_FAILED)) && return 0
  E2E_FAILED=1
  echo "E2E FAILED in step '$E2E_STEP': $*" >&2
  e2e_shot "failure"
  local file
  for file in "${E2E_LOGS[@]}"; do
    echo "----- last lines of $file" >&2
    tail -n 40 "$file" >&2 || true
  done
}

e2e_fail() {
  e2e_report "$@"
  exit 1
}

# The two arguments every end-to-end script takes: sets BIN and exports E2E_OUT, both absolute.
e2e_args() {
  BIN=$(cd "${1:?bin dir}" && pwd)
  mkdir -p "${2:?output dir}"
  export E2E_OUT=$(cd "$2" && pwd)
}

# Runs the calling script again inside a private session bus and, where user namespaces allow
# it, a private network, so nothing meets the user's own session or ports. Returns only when
# already inside.
e2e_private_session() {
  local name=$1 script=$2
  [[ -n "${E2E_INSIDE:-}" ]] && return 0
  export E2E_INSIDE=1
  trap - EXIT ERR
  if command -v unshare >/dev/null && command -v ip >/dev/null && unshare -rn true 2>/dev/null; then
    exec unshare -rn bash -c 'ip link set lo up && exec dbus-run-session -- bash "$@"' \
      "$name" "$script" "$BIN" "$E2E_OUT"
  fi
  exec dbus-run-session -- bash "$script" "$BIN" "$E2E_OUT"
}

# A fresh output folder and a work folder (WORK) holding a home and runtime folder of their own,
# so that the assistant starts as on a new machine; the X11 platform, never Wayland.
e2e_private_home() {
  rm -f "$E2E_OUT"/*.png "$E2E_OUT"/*.log "$E2E_OUT"/*.txt
  WORK=$(mktemp -d)
  E2E_CLEANUP_DIRS=("$WORK")
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share" \
    XDG_CACHE_HOME="$WORK/home/.cache" XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

e2e_require() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "e2e: $tool missing, skipping"; exit 77; }
  done
}

# e2e_wait SECONDS COMMAND...: retries COMMAND until it succeeds or the time is up.
e2e_wait() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# e2e_expect SECONDS WHAT COMMAND...: like e2e_wait, but a timeout fails the step saying WHAT
# did not happen.
e2e_expect() {
  local seconds=$1 what=$2; shift 2
  e2e_wait "$seconds" "$@" || e2e_fail "$what did not happen within ${seconds}s"
}

# e2e_quiet SECONDS WHAT COMMAND...: fails as soon as COMMAND succeeds within SECONDS.
e2e_quiet() {
  local seconds=$1 what=$2; shift 2
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    "$@" >/dev/null 2>&1 && e2e_fail "$what"
    sleep 0.2
  done
}

E2E_SHOT_N=0
e2e_shot() {
  E2E_SHOT_N=$((E2E_SHOT_N + 1))
  E2E_LAST_SHOT=""
  [[ -n "${E2E_OUT:-}" && -n "${DISPLAY:-}" ]] || return 0
  E2E_LAST_SHOT="$E2E_OUT/$(printf '%02d' $E2E_SHOT_N)-$1.png"
  import -display "$DISPLAY" -window root "$E2E_LAST_SHOT" 2>/dev/null || true
}

# e2e_start_display FOLDER: Xvfb picks a free display number itself (others may be starting
# displays at the same moment) and reports it through a file in FOLDER. Without -noreset it
# would reset, refusing connections for a moment, each time its last client leaves.
e2e_start_display() {
  local number_file="$1/display"
  Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  e2e_expect 30 "Xvfb reporting its display" grep -q '^[0-9]' "$number_file"
  export DISPLAY=":$(head -1 "$number_file")"
  e2e_expect 20 "Xvfb answering on $DISPLAY" xdpyinfo
  E2E_LOGS+=("$1/openbox.log")
  openbox >"$1/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  # openbox owns the window manager selection once it runs.
  e2e_expect 30 "openbox starting on $DISPLAY" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

# Mapped and showing on the screen.
e2e_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
e2e_hidden() { ! e2e_viewable "$1"; }
e2e_active() { [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]; }
e2e_shown() { e2e_viewable "$1" && e2e_active "$1"; }

e2e_cleanup() {
  local status=$?
  if ((status != 0 && status != 77)); then
    e2e_report "stopped with status $status after: ${E2E_LAST_COMMAND:-?}"
  fi
  local i
  # Newest first: the programs before the display they draw on.
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do kill "${E2E_PIDS[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ((${#E2E_CLEANUP_DIRS[@]})) && rm -rf "${E2E_CLEANUP_DIRS[@]}"
  return 0
}

trap 'E2E_LAST_COMMAND=$BASH_COMMAND' ERR
trap e2e_cleanup EXIT

# Gone, or a child that ended and waits to be reaped.
e2e_ended() { [[ ! -e /proc/$1 ]] || [[ "$(cut -d')' -f2 "/proc/$1/stat" 2>/dev/null)" == " Z"* ]]; }
# e2e_wait_exit SECONDS PID: waits for a child of this script to end and sets E2E_STATUS to its
# exit status; fails the step when it is still running after SECONDS.
e2e_wait_exit() {
  local seconds=$1 pid=$2
  e2e_expect "$seconds" "process $pid ending" e2e_ended "$pid"
  E2E_STATUS=0
  wait "$pid" || E2E_STATUS=$?
}
