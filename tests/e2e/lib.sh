# Helpers for the end-to-end scripts: a private X display with a window manager, the stand-in
# service on the assistant's default ports, and small waits that fail with a message.

e2e_fail() { echo "E2E FAILED: $*" >&2; e2e_shot "failure"; exit 1; }
e2e_log() { echo "e2e: $*"; }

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

E2E_SHOT_N=0
e2e_shot() {
  E2E_SHOT_N=$((E2E_SHOT_N + 1))
  [[ -n "${E2E_OUT:-}" && -n "${DISPLAY:-}" ]] || return 0
  import -display "$DISPLAY" -window root "$E2E_OUT/$(printf '%02d' $E2E_SHOT_N)-$1.png" 2>/dev/null || true
}

e2e_start_display() {
  local n
  for n in $(seq 90 140); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    export DISPLAY=":$n"
    if e2e_wait 10 xdpyinfo; then
      openbox >/dev/null 2>&1 &
      E2E_PIDS+=($!)
      sleep 1
      return 0
    fi
  done
  e2e_fail "no free X display"
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

E2E_PIDS=()
trap e2e_cleanup EXIT
