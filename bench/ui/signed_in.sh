# Shared by the benchmarks that need an assistant signed in with a library in its boxes. Sourced
# after tests/e2e/lib.sh, inside a private session with a private home and display.
#   signed_in_start LIBRARY   the stand-in serving LIBRARY (a --library value) on the default
#                             ports, the assistant started and signed in through its form with
#                             "remain in the system" ticked, the library downloaded; leaves
#                             APP_PID running and its log in $E2E_OUT/prepare.log
#   signed_in_stop            stops that assistant cleanly and checks the token was kept

API=http://127.0.0.1:8787

signed_in_logged() { grep -qF -- "$1" "$E2E_OUT/prepare.log"; }

signed_in_start() {
  local library=$1
  echo -n "bench" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
    e2e_fail "gnome-keyring-daemon did not start"
  curl -s --max-time 10 -o /dev/null "$API/" && e2e_fail "something already answers on $API"
  E2E_LOGS+=("$E2E_OUT/devserver.log")
  "$BIN/talvora-devserver" --library "$library" --quiet >"$E2E_OUT/devserver.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_expect 120 "the stand-in service announcing the demo account" grep -q "demo account" "$E2E_OUT/devserver.log"
  local email password
  read -r email password < <(sed -n 's/.*demo account \([^ ]*\) \([^ ]*\)$/\1 \2/p' "$E2E_OUT/devserver.log")

  E2E_LOGS+=("$E2E_OUT/prepare.log")
  "$BIN/talvora-assistant" >"$E2E_OUT/prepare.log" 2>&1 &
  APP_PID=$!
  find_assistant() { xdotool search --onlyvisible --classname '^talvora-assistant$' | head -1; }
  e2e_expect 60 "the assistant's window showing" find_assistant
  local app
  app=$(find_assistant)
  e2e_expect 30 "the sign-in form" signed_in_logged "Read authorization data"
  eval "$(xwininfo -id "$app" | awk '/Absolute upper-left X/{print "WX=" $4} /Absolute upper-left Y/{print "WY=" $4}')"
  sleep 1  # the form's first layout
  # The e-mail field (its place as the road test knows it), then by the form's tab order: the
  # password, the forgotten-password link, "remain in the system" (ticked with Space), Log In.
  xdotool mousemove $((WX + 290)) $((WY + 316)) click 1
  xdotool type --delay 20 "$email"
  xdotool key Tab
  xdotool type --delay 20 "$password"
  xdotool key Tab Tab space
  e2e_shot "signin-filled"
  xdotool key Tab space
  e2e_expect 900 "the library downloaded into the tree" signed_in_logged "Already initialized, showing tree view"
  e2e_shot "downloaded"
}

signed_in_stop() {
  # The library stores write once the changes pause; a clean stop writes what is still pending.
  kill -TERM "$APP_PID"
  e2e_wait_exit 120 "$APP_PID"
  ((E2E_STATUS == 0)) || e2e_fail "the assistant ended with $E2E_STATUS after the download"
  ls -l "$HOME"/Documents >"$E2E_OUT/boxes.txt" 2>/dev/null || true
  grep -q "assistant_auth_box" "$E2E_OUT/boxes.txt" 2>/dev/null ||
    e2e_fail "no token box in the documents folder: the sign-in was not remembered"
}
