#!/usr/bin/env bash
# What a screen reader finds in the running assistant, read through the accessibility bus
# (AT-SPI) on a private X display and session bus: the sign-in form by its names, then the search
# field, a list of the tree with its name, path, identifier, level and state, and a result row
# after a search. The fields are filled and the button pressed through the bus; the one click
# that expands a list lands where the bus says the row is.
# Usage: accessibility_test.sh <bin dir> <output dir>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"

e2e_args "$@"
e2e_require Xvfb openbox xdotool xdpyinfo xprop import curl jq dbus-run-session dbus-send gnome-keyring-daemon timeout
[[ -x "$BIN/talvora-assistant" && -x "$BIN/talvora-devserver" ]] ||
  { echo "e2e: talvora-assistant or talvora-devserver not built, skipping"; exit 77; }
# The bus launcher of at-spi2-core, and a Python that has its reader (pyatspi).
BUS_LAUNCHER=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [[ -x "$candidate" ]] && BUS_LAUNCHER=$candidate && break
done
[[ -n "$BUS_LAUNCHER" ]] || { echo "e2e: at-spi-bus-launcher missing, skipping"; exit 77; }
PYTHON=""
for candidate in python3 /usr/bin/python3; do
  "$candidate" -c 'import pyatspi' 2>/dev/null && PYTHON=$candidate && break
done
[[ -n "$PYTHON" ]] || { echo "e2e: python3-pyatspi missing, skipping"; exit 77; }

e2e_private_session accessibility "$HERE/accessibility_test.sh"

API=http://127.0.0.1:8787
EMAIL=operator@talvora.test
PASSWORD=talvora-demo
APP_NAME="Talvora Assistant"

e2e_private_home
unset AT_SPI_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON QT_ACCESSIBILITY

# --- reading the bus ----------------------------------------------------------------------------

reader() { timeout 30 "$PYTHON" "$HERE/atspi_reader.py" "$@"; }
# The tree as a screen reader sees it now, kept as NAME.txt in the output.
snapshot() { reader dump "$APP_NAME" >"$E2E_OUT/$1.txt"; }
# shows NAME ROLE TEXT [DESCRIPTION]: the last snapshot NAME holds an object shown with that role
# and name (and description, when given).
shows() {
  awk -F'\t' -v role="$2" -v name="$3" -v description="${4-}" -v any="${4+no}" '
    $2 == role && $3 == name && (any != "no" || $4 == description) && $5 ~ /(^|,)showing(,|$)/ {found = 1}
    END {exit !found}' "$E2E_OUT/$1.txt"
}
# The states of the first object shown with that role and name in snapshot NAME.
states_of() {
  awk -F'\t' -v role="$2" -v name="$3" '$2 == role && $3 == name && $5 ~ /showing/ {print $5; exit}' \
    "$E2E_OUT/$1.txt"
}
snapshot_shows() { snapshot "$1" && shows "$@"; }
act() { reader do "$APP_NAME" "$@"; }
logged() { grep -qF -- "$1" "$E2E_OUT/assistant.log"; }

# ---------------------------------------------------------------------------------------------
e2e_step "start"
e2e_start_display "$WORK"
echo -n "e2e" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
  e2e_fail "gnome-keyring-daemon did not start"
# The accessibility bus, and a screen reader saying it runs, as the desktop does when one starts.
E2E_LOGS+=("$E2E_OUT/at-spi.log")
"$BUS_LAUNCHER" --launch-immediately >"$E2E_OUT/at-spi.log" 2>&1 &
E2E_PIDS+=($!)
a11y() { dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "$@"; }
e2e_expect 30 "the accessibility bus starting" a11y org.a11y.Bus.GetAddress
a11y org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true \
  >/dev/null || e2e_fail "the accessibility bus did not take the screen reader's flag"

curl -s --max-time 10 -o /dev/null "$API/" && e2e_fail "something already answers on $API"
E2E_LOGS+=("$E2E_OUT/devserver.log")
"$BIN/talvora-devserver" >"$E2E_OUT/devserver.log" 2>&1 &
E2E_PIDS+=($!)
e2e_expect 30 "the stand-in service announcing the demo account" \
  grep -q "demo account $EMAIL" "$E2E_OUT/devserver.log"

E2E_LOGS+=("$E2E_OUT/assistant.log")
"$BIN/talvora-assistant" >"$E2E_OUT/assistant.log" 2>&1 &
APP_PID=$!
E2E_PIDS+=($APP_PID)
e2e_expect 60 "the assistant appearing on the accessibility bus" reader dump "$APP_NAME"

# ---------------------------------------------------------------------------------------------
e2e_step "sign in"
e2e_expect 30 "the e-mail field by its name" snapshot_shows signin "text" "E-mail"
e2e_shot "signin"
act "text" "E-mail" set-text "$EMAIL" || e2e_fail "the e-mail field took no text"
act "password text" "Password" set-text "$PASSWORD" || e2e_fail "the password field took no text"
act "push button" "Log In" press || e2e_fail "the Log In button did not press"
e2e_expect 90 "the library loading into the tree" logged "Already initialized, showing tree view"

# ---------------------------------------------------------------------------------------------
e2e_step "tree"
e2e_expect 30 "the search field by its name" snapshot_shows tree "text" "Search"
e2e_shot "tree"
# The first list, and the first response at its top, as the stand-in service has them.
TOKEN=$(curl -sf --max-time 20 -H 'Content-Type: application/json' \
  -d "{\"email\":\"$EMAIL\",\"password\":\"$PASSWORD\"}" "$API/v1/tokens" | jq -r .data.accessToken)
api() { curl -sf --max-time 20 -H "Authorization: $TOKEN" "$@"; }
IFS=$'\t' read -r LIST_ID LIST_NAME < <(api "$API/v1/quickResponseLists" | jq -r '.data[0] | "\(.id)\t\(.name)"')
IFS=$'\t' read -r ITEM_ID ITEM_NAME < <(api "$API/v1/quickResponseLists/$LIST_ID/quickResponses" |
  jq -r '.data as $all | [.data[] | select(.parentId == null) | select(.id as $id | [$all[].parentId] | index($id) | not)][0] |
    "\(.id)\t\(.name)"')
[[ -n "$LIST_NAME" && -n "$ITEM_NAME" ]] || e2e_fail "the stand-in service has no list with a response at its top"
# A list is a row of the tree named by the list, with its second line, identifier and level, and
# collapsed: it can expand and has not.
shows tree "table cell" "$LIST_NAME" "Path: root. Identifier $LIST_ID. Level 1" ||
  e2e_fail "no row of the tree reads '$LIST_NAME' with its path, identifier and level"
states=$(states_of tree "table cell" "$LIST_NAME")
[[ ",$states," == *,expandable,* && ",$states," != *,expanded,* ]] ||
  e2e_fail "the collapsed list '$LIST_NAME' has the states $states"
# A click where the bus says the row is expands it; its response shows one level further down.
read -r x y w h < <(act "table cell" "$LIST_NAME" extents) || e2e_fail "the row '$LIST_NAME' has no place on the screen"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1 mousemove 1900 1060
expanded() {
  snapshot expanded &&
    [[ ",$(states_of expanded "table cell" "$LIST_NAME")," == *,expanded,* ]] &&
    awk -F'\t' -v name="$ITEM_NAME" -v id="$ITEM_ID" '$2 == "table cell" && $3 == name &&
      $4 ~ ("Identifier " id "\\. Level 2$") {found = 1} END {exit !found}' "$E2E_OUT/expanded.txt"
}
e2e_expect 20 "the list '$LIST_NAME' expanding to show '$ITEM_NAME' on level 2" expanded
e2e_shot "expanded"

# ---------------------------------------------------------------------------------------------
e2e_step "search"
act "text" "Search" set-text "$ITEM_NAME" || e2e_fail "the search field took no text"
e2e_expect 20 "the search for '$ITEM_NAME'" logged "Search event - '$ITEM_NAME'..."
result() {
  snapshot results &&
    awk -F'\t' -v name="$ITEM_NAME" -v id="$ITEM_ID" '$2 == "list item" && $3 == name &&
      $4 ~ ("Identifier " id "$") && $5 ~ /showing/ {found = 1} END {exit !found}' "$E2E_OUT/results.txt"
}
e2e_expect 20 "a result row reading '$ITEM_NAME' with its identifier" result
shows results "table cell" "$LIST_NAME" && e2e_fail "the tree is still shown beside the results"
e2e_shot "results"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the assistant exited"

e2e_log "passed in ${SECONDS}s"
