#!/usr/bin/env bash
# The road of one typical use, end to end, on a private X display with openbox: sign in, call the
# window up with the global keys, search and copy a response, see a live library edit in the open
# tree, sign out with the chosen language kept. The stand-in service runs on the assistant's
# default ports; where user namespaces allow it, everything runs in a network namespace of its
# own so that those ports cannot clash with anything else on the machine.
# Usage: road_test.sh <bin dir> <output dir>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"

e2e_args "$@"
e2e_require Xvfb openbox xdotool xclip xdpyinfo xwininfo xprop xev import compare curl jq \
  dbus-run-session gnome-keyring-daemon stdbuf timeout
[[ -x "$BIN/talvora-assistant" && -x "$BIN/talvora-devserver" ]] ||
  { echo "e2e: talvora-assistant or talvora-devserver not built, skipping"; exit 77; }

# A private session bus (and, when possible, a private network) for everything below, so the
# throwaway keyring never meets the user's own.
e2e_private_session road "$HERE/road_test.sh"

API=http://127.0.0.1:8787
EMAIL=operator@talvora.test
PASSWORD=talvora-demo
CHANNEL=private-v1.users.1542
QUERY=you            # matches a few responses of the demo library
EDITED_ID=5003       # "Price list", inside folder "Pricing" of list "Sales"

# Places inside the 960x756 window (x y, or crop geometry), from its layout.
SIGNIN_PICKER="60 35"
EMAIL_FIELD="290 316"
LOG_IN="420 453"
SETTINGS_BUTTON="466 50"
SETTINGS_PICKER="290 111"
LOG_OUT="290 222"
BACK="34 34"                 # the settings screen's back arrow
PASTE_BOX="290 290"          # the settings screen's "Paste after copying"
OFFER_YES="416 181"             # the first sign-in's offer to start at login, above the tree
SEARCH_FIELD="200 50"
PANEL="553x728+14+14"          # the left panel of the sign-in and settings screens
# The sign-in form's language picker and the row of its link, check box and button: texts only,
# none of the fields, whose focus can move when the language list closes.
SIGNIN_TEXTS=("110x40+14+14" "360x75+110+400")
LIST_Y=152
LIST="525x580+26+$LIST_Y"      # the first tab: tree or results
PANE="360x400+585+110"         # the response pane
ROW_X=300                      # right of the identifier link
# Rows are measured on the screen once the tree shows (measure_rows): ROW1 is the centre of the
# first, PITCH the distance between two. Boxes leave a few pixels to each neighbour.
row_y() { echo $((ROW1 + PITCH * ($1 - 1))); }
rows_box() { echo "525x$((PITCH * ($2 - $1 + 1) - 8))+26+$(($(row_y $1) - PITCH / 2 + 4))"; }
row_box() { rows_box "$1" "$1"; }

e2e_private_home

# --- driving the window -----------------------------------------------------------------------

# Window-relative pointer moves; the pointer comes from outside so the row under it sees it enter.
park() { xdotool mousemove 1900 1060; }
point() { park; xdotool mousemove $((WX + $1)) $((WY + $2)); }
click_at() {
  e2e_viewable "$APP" || e2e_fail "the assistant went away before a click at $1,$2"
  mark "click at $1,$2"
  point "$@"
  xdotool click 1
}
chord() {
  mark "$1 then Space"
  xdotool keydown "$1" keydown space keyup space keyup "$1"
}
# A line among the window's events (window-events.log), to read them against the steps.
mark() { echo "=== $(date +%T.%N | cut -c1-12) $E2E_STEP: $*" >>"$E2E_OUT/window-events.log"; }

# crop NAME GEOMETRY: a window-relative piece of the screen; keep NAME copies it to the output.
crop() {
  local size=${2%%+*} offset=${2#*+}
  import -display "$DISPLAY" -window root -crop "${size}+$((WX + ${offset%%+*}))+$((WY + ${offset#*+}))" \
    +repage "$WORK/$1.png"
}
differing_pixels() { compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | cut -d' ' -f1 || true; }
same() { [[ "$(differing_pixels "$1" "$2")" == 0 ]]; }
keep() {
  E2E_SHOT_N=$((E2E_SHOT_N + 1))
  cp "$WORK/$1.png" "$E2E_OUT/$(printf '%02d' $E2E_SHOT_N)-$1.png"
}

# settle NAME GEOMETRY: waits until two crops in a row agree (nothing animating any more).
settle() {
  local name=$1 geometry=$2 deadline=$((SECONDS + 30))
  crop "$name" "$geometry"
  while true; do
    sleep 0.3
    crop "$name.next" "$geometry"
    same "$name" "$name.next" && break
    mv "$WORK/$name.next.png" "$WORK/$name.png"
    ((SECONDS < deadline)) || e2e_fail "the screen in $geometry kept changing for 30s"
  done
  keep "$name"
}
# Polled by e2e_expect: the crop NAME of GEOMETRY now differs from (or equals) REFERENCE.
crop_differs() { crop "$1" "$2" && ! same "$1" "$3"; }
crop_equals() { crop "$1" "$2" && same "$1" "$3"; }
# The same for the texts of the sign-in form, NAME and REFERENCE naming sets of crops.
crop_signin() { crop "$1-picker" "${SIGNIN_TEXTS[0]}" && crop "$1-row" "${SIGNIN_TEXTS[1]}"; }
signin_differs() { crop_signin "$1" && ! same "$1-picker" "$2-picker" && ! same "$1-row" "$2-row"; }
signin_equals() { crop_signin "$1" && same "$1-picker" "$2-picker" && same "$1-row" "$2-row"; }

focus_other() {
  mark "the other window activated"
  xdotool windowactivate "$OTHER" 2>/dev/null || true
  e2e_expect 20 "the other window taking the focus" e2e_active "$OTHER"
}
bring_back() {
  focus_other
  e2e_expect 20 "the assistant going away when another window takes the focus" e2e_hidden "$APP"
  chord Shift_L
  e2e_expect 20 "the assistant showing on Left Shift then Space" e2e_shown "$APP"
}
pick_language() { # picker position, then keys that move from the current entry
  local x=$1 y=$2; shift 2
  click_at "$x" "$y"
  e2e_expect 20 "the language list opening" \
    sh -c "[ \$(xdotool search --onlyvisible --classname '^talvora-assistant$' | wc -l) -gt 1 ]"
  xdotool key "$@" Return
  park
}
# id_rows NAME: the centres of the rows in crop NAME of the first tab, from its identifier
# column, which holds one cluster of dark pixels per row at the top level.
id_rows() {
  convert "$WORK/$1.png" -crop 26x570+10+10 +repage -colorspace gray -threshold 60% -scale '1x570!' \
    -depth 8 txt:- |
    awk -F'[,:]' 'NR > 1 && !/gray\(255\)|#FFFFFF|white/ {print $2 + 10}' |
    awk -v top=$LIST_Y 'NR == 1 {s = p = $1; next}
      $1 != p + 1 {print top + int((s + p) / 2); s = $1} {p = $1} END {if (NR) print top + int((s + p) / 2)}'
}
measure_rows() {
  local centres=($(id_rows "$1"))
  ((${#centres[@]} >= 2)) || e2e_fail "fewer than two rows found in the tree"
  ROW1=${centres[0]}
  PITCH=$((centres[1] - centres[0]))
  ((PITCH >= 24 && PITCH <= 96)) || e2e_fail "rows ${PITCH}px apart in the tree"
}
assistant_alive() { kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the assistant exited"; }
logged() { grep -qF -- "$1" "$E2E_OUT/assistant.log"; }
sign_in_count() { grep -c "POST /v1/tokens" "$E2E_OUT/devserver.log" || true; }
more_sign_ins_than() { (($(sign_in_count) > $1)); }

# --- the stand-in service's own view ------------------------------------------------------------

api() { curl -sf --max-time 20 -H "Authorization: $TOKEN" -H 'Content-Type: application/json' "$@"; }
# Every item of the demo operator's lists with its text, as one JSON array.
fetch_library() {
  local list item
  for list in $(api "$API/v1/quickResponseLists" | jq '.data[].id'); do
    for item in $(api "$API/v1/quickResponseLists/$list/quickResponses" | jq '.data[].id'); do
      api "$API/v1/quickResponseLists/$list/quickResponses/$item" | jq --argjson list "$list" '.data + {list: $list}'
    done
  done | jq -s .
}
# Responses (items no other item names as parent) whose text, or else name, holds QUERY; by id.
# The query is ASCII, so ASCII lower-casing agrees with the assistant's.
expected_results() {
  jq --arg q "$QUERY" '[.[] as $i | select([.[] | select(.list == $i.list) | .parentId] | index($i.id) | not) | $i] |
    map(select(((.text // "") | ascii_downcase | contains($q)) or (.name | ascii_downcase | contains($q)))) |
    sort_by(.id)' "$WORK/library.json"
}
clipboard() { timeout 10 xclip -o -selection clipboard -target UTF8_STRING 2>/dev/null; }
clipboard_is_not_sentinel() { [[ "$(clipboard)" != "e2e-sentinel" ]]; }
set_sentinel() {
  printf 'e2e-sentinel' | xclip -selection clipboard -i
  e2e_expect 10 "the clipboard taking a marker text" sh -c '[ "$(timeout 10 xclip -o -selection clipboard)" = e2e-sentinel ]'
}
# expect_clipboard NAME TEXT_FILE: the clipboard holds exactly that file's bytes.
expect_clipboard() {
  e2e_expect 20 "a copy to the clipboard" clipboard_is_not_sentinel
  clipboard >"$E2E_OUT/$1-clipboard.txt" || true
  cmp -s "$E2E_OUT/$1-clipboard.txt" "$2" ||
    e2e_fail "the clipboard holds '$(cat "$E2E_OUT/$1-clipboard.txt")', not '$(cat "$2")'"
}

# ---------------------------------------------------------------------------------------------
e2e_step "start"
e2e_start_display "$WORK"
e2e_log "display $DISPLAY"
echo -n "e2e" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
  e2e_fail "gnome-keyring-daemon did not start"

curl -s --max-time 10 -o /dev/null "$API/" && e2e_fail "something already answers on $API"
E2E_LOGS+=("$E2E_OUT/devserver.log")
"$BIN/talvora-devserver" >"$E2E_OUT/devserver.log" 2>&1 &
E2E_PIDS+=($!)
e2e_expect 30 "the stand-in service announcing the demo account" \
  grep -q "demo account $EMAIL" "$E2E_OUT/devserver.log"
TOKEN=$(curl -sf --max-time 20 -H 'Content-Type: application/json' -d "{\"email\":\"$EMAIL\",\"password\":\"$PASSWORD\"}" \
  "$API/v1/tokens" | jq -r .data.accessToken)
[[ -n "$TOKEN" && "$TOKEN" != null ]] || e2e_fail "the demo operator cannot sign in to the stand-in service"
fetch_library >"$WORK/library.json"

# Another X client that holds the focus when the assistant is away.
xev -geometry 400x300+40+40 -name e2e-other >/dev/null 2>&1 &
E2E_PIDS+=($!)
e2e_expect 20 "the other window appearing" xdotool search --name '^e2e-other$'
OTHER=$(xdotool search --name '^e2e-other$' | head -1)

# A text editor that keeps what it holds in a file, to paste into.
"$BIN/talvora-e2e-paste-target" e2e-paste-target "$WORK/pasted.txt" >/dev/null 2>&1 &
TARGET_PID=$!
E2E_PIDS+=($TARGET_PID)
e2e_expect 20 "the paste target appearing" xdotool search --name '^e2e-paste-target$'
TARGET=$(xdotool search --name '^e2e-paste-target$' | head -1)

E2E_LOGS+=("$E2E_OUT/assistant.log")
"$BIN/talvora-assistant" >"$E2E_OUT/assistant.log" 2>&1 &
APP_PID=$!
E2E_PIDS+=($APP_PID)
find_assistant() { xdotool search --onlyvisible --classname '^talvora-assistant$' | head -1; }
e2e_expect 60 "the assistant's window showing" find_assistant
APP=$(find_assistant)
e2e_expect 30 "the assistant's window taking the focus" e2e_active "$APP"
eval "$(xwininfo -id "$APP" | awk '/Absolute upper-left X/{print "WX=" $4} /Absolute upper-left Y/{print "WY=" $4}
  /Width:/{print "WW=" $2} /Height:/{print "WH=" $2}')"
# The window's map and focus changes, for reading a failure.
stdbuf -oL xev -id "$APP" -event structure -event focus >>"$E2E_OUT/window-events.log" 2>&1 &
E2E_PIDS+=($!)
[[ "${WW}x${WH}+${WX}+${WY}" == "960x756+672+162" ]] ||
  e2e_fail "the window is at ${WW}x${WH}+${WX}+${WY}, not 960x756+672+162"
# Out of the taskbar and the pager, asked for explicitly and not only through the window type.
skip_hints() {
  local states
  states=$(xprop -id "$APP" _NET_WM_STATE)
  [[ "$states" == *_NET_WM_STATE_SKIP_TASKBAR* && "$states" == *_NET_WM_STATE_SKIP_PAGER* ]] ||
    e2e_fail "the window's states are: $states"
}
skip_hints

# ---------------------------------------------------------------------------------------------
e2e_step "sign in"
e2e_expect 30 "the assistant looking for a stored session" logged "Read authorization data"
park
settle signin-en-row "${SIGNIN_TEXTS[1]}"
crop_signin signin-en
e2e_shot "signin-en"
# The display has no compositing manager: the margin around the panel is painted, never black.
crop margin "1x1+2+$((WH / 2))"
margin_colour=$(convert "$WORK/margin.png" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)
[[ "$margin_colour" != "0,0,0" ]] || e2e_fail "the margin around the panels shows black without a compositor"
# Both languages of the same form, for the check after signing out.
pick_language $SIGNIN_PICKER Down
e2e_expect 20 "the sign-in form turning Portuguese" signin_differs signin-pt signin-en
settle signin-pt-row "${SIGNIN_TEXTS[1]}"
crop_signin signin-pt
e2e_shot "signin-pt"
pick_language $SIGNIN_PICKER Up
e2e_expect 20 "the sign-in form turning English again, as it was" signin_equals signin-back signin-en

click_at $EMAIL_FIELD
xdotool type --delay 30 "$EMAIL"
xdotool key Tab   # the password field comes next; its eye button takes no focus
xdotool type --delay 30 "$PASSWORD"
sign_ins=$(sign_in_count)
xdotool key Return
e2e_quiet 2 "Enter in the password field sent a sign-in" more_sign_ins_than "$sign_ins"
e2e_shot "signin-filled"
click_at $LOG_IN
e2e_expect 30 "a sign-in request reaching the stand-in service" more_sign_ins_than "$sign_ins"
grep "POST /v1/tokens" "$E2E_OUT/devserver.log" | tail -1 | grep -q " 200$" ||
  e2e_fail "the stand-in service refused the sign-in"
e2e_expect 90 "the library loading into the tree" logged "Already initialized, showing tree view"
# The first sign-in offers to start with the session, once: Yes writes the login start entry,
# which starts this program into the tray, and the offer goes away.
AUTOSTART="$XDG_CONFIG_HOME/autostart/com.talvora.Assistant.desktop"
[[ -e "$AUTOSTART" ]] && e2e_fail "a login start entry exists before it was asked for"
park
settle offer "$LIST"
mark "click on the offer's Yes"
point $OFFER_YES
# Away at once: the rows move up under this place when the offer goes.
xdotool click 1 mousemove 1900 1060
e2e_expect 20 "the login start entry being written" test -f "$AUTOSTART"
grep -qx "Exec=$BIN/talvora-assistant --hide" "$AUTOSTART" ||
  e2e_fail "the login start entry runs: $(grep '^Exec=' "$AUTOSTART")"
e2e_expect 20 "the offer going away" crop_differs offer-answered "$LIST" offer
# Should a row have taken the focus as it moved under the pointer, the search field takes it back.
click_at $SEARCH_FIELD
park
settle tree-signed-in "$LIST"
lists=$(api "$API/v1/quickResponseLists" | jq '.data | length')
rows=$(id_rows tree-signed-in | wc -l)
((rows == lists)) || e2e_fail "the tree shows $rows rows, not one for each of the $lists lists"
measure_rows tree-signed-in
e2e_log "$rows rows in the tree, the first at y $ROW1, ${PITCH}px apart"
assistant_alive

# ---------------------------------------------------------------------------------------------
e2e_step "global keys"
focus_other
e2e_expect 20 "the assistant going away when another window takes the focus" e2e_hidden "$APP"
e2e_shot "away"
chord Shift_R
e2e_quiet 3 "Right Shift then Space showed the assistant" e2e_viewable "$APP"
chord Shift_L
e2e_expect 20 "the assistant showing on Left Shift then Space" e2e_shown "$APP"
e2e_shot "called-up"
mark "Escape"
xdotool key Escape
e2e_expect 20 "the assistant going away on Escape" e2e_hidden "$APP"
chord Shift_L
e2e_expect 20 "the assistant showing again on Left Shift then Space" e2e_shown "$APP"
assistant_alive

# ---------------------------------------------------------------------------------------------
e2e_step "search and copy"
expected_results >"$WORK/results.json"
count=$(jq length "$WORK/results.json")
((count >= 2)) || e2e_fail "the demo library has $count responses for '$QUERY'; the step needs two"
park
crop pane-empty "$PANE"
xdotool type --delay 60 "$QUERY"
e2e_expect 20 "the search for '$QUERY'" logged "Search event - '$QUERY'..."
e2e_expect 20 "the results replacing the tree" crop_differs results "$LIST" tree-signed-in
settle results "$LIST"
rows=$(id_rows results | wc -l)
((rows == count)) || e2e_fail "$rows results are listed, not the $count the library holds for '$QUERY'"
# Pointing at each result shows it; every one looks different in the pane.
for ((n = 1; n <= count && n <= 3; n++)); do
  point "$ROW_X" "$(row_y $n)"
  e2e_expect 20 "the response pane showing result $n" crop_differs "pane-$n" "$PANE" pane-empty
  ((n == 1)) || e2e_expect 20 "the pane changing from result $((n - 1)) to $n" \
    crop_differs "pane-$n" "$PANE" "pane-$((n - 1))"
  settle "pane-$n" "$PANE"
done
# A click copies exactly the pointed response and sends the window away.
jq -j '.[1].text' "$WORK/results.json" >"$WORK/expected-search.txt"
set_sentinel
point "$ROW_X" "$(row_y 2)"
e2e_expect 20 "the response pane showing result 2 again" crop_equals pane-again "$PANE" pane-2
mark "click on the pointed row"; xdotool click 1
expect_clipboard search "$WORK/expected-search.txt"
e2e_expect 20 "the assistant going away after the copy" e2e_hidden "$APP"
e2e_shot "copied"
assistant_alive

# ---------------------------------------------------------------------------------------------
e2e_step "live edit"
bring_back
xdotool key ctrl+a BackSpace
e2e_expect 20 "the emptied search" logged "Search event - ''..."
park
# A fresh tree, everything collapsed, looks as it did after signing in.
e2e_expect 20 "the tree coming back collapsed" crop_equals tree-back "$LIST" tree-signed-in
click_at "$ROW_X" "$(row_y 1)"   # list Sales
e2e_expect 20 "list Sales expanding" crop_differs tree-sales "$LIST" tree-back
click_at "$ROW_X" "$(row_y 3)"   # its folder Pricing; Price list becomes row 4
park
e2e_expect 20 "folder Pricing expanding" crop_differs tree-expanded "$LIST" tree-sales
settle tree-expanded "$LIST"
crop above-before "$(rows_box 1 3)"
crop edited-before "$(row_box 4)"
crop below-before "$(rows_box 5 11)"

subscribed() { [[ "$(api "$API/admin/realtime/status?channel=$CHANNEL" | jq .data.subscribers)" -ge 1 ]]; }
e2e_expect 30 "the assistant subscribing to its real-time channel" subscribed
edited_list=$(jq --argjson id $EDITED_ID '.[] | select(.id == $id) | .list' "$WORK/library.json")
delivered=$(api -X PATCH -d '{"name": "Price list (edited)", "text": "Edited in the cabinet:\nnew prices from Monday."}' \
  "$API/admin/users/me/quickResponseLists/$edited_list/quickResponses/$EDITED_ID" | jq .delivered)
[[ "$delivered" -ge 1 ]] || e2e_fail "the stand-in service delivered the edit to $delivered sockets"
api "$API/v1/quickResponseLists/$edited_list/quickResponses/$EDITED_ID" | jq -j .data.text >"$WORK/expected-edit.txt"

e2e_expect 20 "the renamed row redrawing" crop_differs edited-after "$(row_box 4)" edited-before
settle tree-edited "$LIST"
crop above-after "$(rows_box 1 3)"
crop below-after "$(rows_box 5 11)"
same above-before above-after || e2e_fail "rows above the edited one changed ($(differing_pixels above-before above-after) pixels)"
same below-before below-after || e2e_fail "rows below the edited one changed ($(differing_pixels below-before below-after) pixels): the tree did not keep its expansion"
# The row in the same place carries the new text.
set_sentinel
point "$ROW_X" "$(row_y 4)"
e2e_expect 20 "the response pane showing the edited response" crop_differs pane-edited "$PANE" pane-empty
settle pane-edited "$PANE"
mark "click on the pointed row"; xdotool click 1
expect_clipboard edit "$WORK/expected-edit.txt"
e2e_expect 20 "the assistant going away after the copy" e2e_hidden "$APP"
assistant_alive

# ---------------------------------------------------------------------------------------------
e2e_step "paste after copying"
# Until now the setting was off: the other window got no keys from the copies above.
[[ ! -s "$WORK/pasted.txt" ]] || e2e_fail "something was pasted with the setting off"
bring_back
park
settle before-settings "$LIST"
click_at $SETTINGS_BUTTON
park
e2e_expect 20 "the settings screen opening" crop_differs settings-open "$LIST" before-settings
settle settings-before-paste "$PANEL"
click_at $PASTE_BOX
e2e_expect 20 "the paste setting turning on" crop_differs settings-paste "$PANEL" settings-before-paste
e2e_shot "settings-paste"
click_at $BACK
e2e_expect 20 "the library coming back" crop_differs library-back "$LIST" settings-open
# Shown from the editor, a click on a result pastes exactly that response into it.
mark "the paste target activated"
xdotool windowactivate "$TARGET" 2>/dev/null || true
e2e_expect 20 "the paste target taking the focus" e2e_active "$TARGET"
e2e_expect 20 "the assistant going away" e2e_hidden "$APP"
chord Shift_L
e2e_expect 20 "the assistant showing on Left Shift then Space" e2e_shown "$APP"
xdotool key ctrl+a
xdotool type --delay 30 "$QUERY"
e2e_expect 20 "the search for '$QUERY'" logged "Search event - '$QUERY'..."
park
point "$ROW_X" "$(row_y 1)"
e2e_expect 20 "the response pane showing result 1" crop_differs pane-paste "$PANE" pane-empty
# The chord's Space reached the editor before the assistant came up; the paste comes after it.
{ cat "$WORK/pasted.txt" 2>/dev/null || true; jq -j '.[0].text' "$WORK/results.json"; } >"$WORK/expected-paste.txt"
jq -j '.[0].text' "$WORK/results.json" >"$WORK/expected-clipboard.txt"
mark "click on the pointed row"; xdotool click 1
e2e_expect 20 "the assistant going away after the copy" e2e_hidden "$APP"
e2e_expect 20 "the response pasted into the window it came from" cmp -s "$WORK/pasted.txt" "$WORK/expected-paste.txt"
e2e_expect 10 "the paste logged" logged "Pasted into the window the operator came from"
[[ "$(clipboard)" == "$(cat "$WORK/expected-clipboard.txt")" ]] || e2e_fail "the clipboard lost the response"
# Shown from a second editor that closes while the assistant is up: nothing is pasted anywhere.
"$BIN/talvora-e2e-paste-target" e2e-paste-gone "$WORK/pasted-gone.txt" >/dev/null 2>&1 &
GONE_PID=$!
E2E_PIDS+=($GONE_PID)
e2e_expect 20 "the second editor appearing" xdotool search --name '^e2e-paste-gone$'
mark "the second editor activated"
xdotool windowactivate "$(xdotool search --name '^e2e-paste-gone$' | head -1)" 2>/dev/null || true
e2e_expect 20 "the assistant going away" e2e_hidden "$APP"
chord Shift_L
e2e_expect 20 "the assistant showing on Left Shift then Space" e2e_shown "$APP"
kill "$GONE_PID"
e2e_expect 20 "the second editor closing" sh -c "! xdotool search --name '^e2e-paste-gone\$' >/dev/null"
park
point "$ROW_X" "$(row_y 1)"
mark "click on the pointed row"; xdotool click 1
e2e_expect 20 "the paste given up" logged "Not pasted: the window it came from is gone"
cmp -s "$WORK/pasted.txt" "$WORK/expected-paste.txt" || e2e_fail "a paste reached the editor the operator did not come from"
# The editors leave before the next step, so no window but the other one can take the focus.
kill "$TARGET_PID"
e2e_expect 20 "the paste target closing" sh -c "! xdotool search --name '^e2e-paste-target\$' >/dev/null"
assistant_alive

# ---------------------------------------------------------------------------------------------
e2e_step "sign out"
bring_back
park
settle before-settings "$LIST"
click_at $SETTINGS_BUTTON
park
e2e_expect 20 "the settings screen opening" crop_differs settings-open "$LIST" before-settings
e2e_viewable "$APP" || e2e_fail "the assistant went away instead of opening the settings screen"
settle settings-en "$PANEL"
pick_language $SETTINGS_PICKER Down
e2e_expect 20 "the settings screen turning Portuguese" crop_differs settings-pt "$PANEL" settings-en
settle settings-pt "$PANEL"
click_at $LOG_OUT
park
e2e_expect 20 "the session being closed" logged "Pusher cleared channels"
e2e_expect 30 "the sign-in form in Portuguese, as chosen before signing out" \
  signin_equals signed-out signin-pt
e2e_shot "signed-out"
assistant_alive

e2e_log "passed in ${SECONDS}s"
