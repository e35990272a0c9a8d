#!/usr/bin/env bash
# The whole library downloaded from the stand-in service on loopback, by the repository's real
# download (bench_download) and by curl --parallel and h2load fetching the same URLs from the
# same server, round after round, so that all see the same machine load.
#   bench/library/download_vs_curl.sh [bin dir] [rounds] [library]
# bin dir holds bench_download and talvora-devserver (a release build); library is the
# server's --library value.
set -euo pipefail
BIN=${1:-build-release/bin}
ROUNDS=${2:-5}
LIBRARY=${3:-generated:20:500:400}
for tool in curl jq; do command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }; done
for program in bench_download talvora-devserver; do
  [[ -x $BIN/$program ]] || { echo "no $BIN/$program; build the release preset first" >&2; exit 1; }
done

WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
  [[ -n $SERVER_PID ]] && kill "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

"$BIN/talvora-devserver" --api-port 0 --ws-port 0 --library "$LIBRARY" --quiet >"$WORK/server.out" 2>&1 &
SERVER_PID=$!
for _ in $(seq 150); do grep -q 'demo account' "$WORK/server.out" && break; sleep 0.1; done
PORT=$(sed -n 's|.*api listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$WORK/server.out")
read -r EMAIL PASSWORD < <(sed -n 's/.*demo account \([^ ]*\) \([^ ]*\)$/\1 \2/p' "$WORK/server.out")
[[ -n $PORT && -n $EMAIL ]] || { echo "the server did not start:" >&2; cat "$WORK/server.out" >&2; exit 1; }
BASE=http://127.0.0.1:$PORT
TOKEN=$(curl -sf -X POST -H 'Content-Type: application/json' \
  -d "$(jq -n --arg e "$EMAIL" --arg p "$PASSWORD" '{email: $e, password: $p}')" \
  "$BASE/v1/tokens" | jq -r .data.accessToken)

# The URLs the download requests: the lists, the items of every list, the details of every item.
get() { curl -sf -H "Authorization: $TOKEN" "$BASE/$1"; }
{
  echo "$BASE/v1/quickResponseLists"
  for list in $(get v1/quickResponseLists | jq -r '.data[].id'); do
    echo "$BASE/v1/quickResponseLists/$list/quickResponses"
    get "v1/quickResponseLists/$list/quickResponses" \
      | jq -r --arg b "$BASE/v1/quickResponseLists/$list/quickResponses/" '.data[] | $b + (.id | tostring)' \
      >>"$WORK/details"
  done
  cat "$WORK/details"
} >"$WORK/urls"
ITEMS=$(wc -l <"$WORK/details")
REQUESTS=$(wc -l <"$WORK/urls")
awk '{print "url = \"" $0 "\"\noutput = \"/dev/null\""}' "$WORK/urls" >"$WORK/curl.cfg"
echo "server: HTTP/$(curl -s -o /dev/null -w '%{http_version}' --http2 -H "Authorization: $TOKEN" "$BASE/v1/quickResponseLists")" \
  "(asked for HTTP/2 with an upgrade), $ITEMS items, $REQUESTS requests per download"

server_cpu_ms() { awk '{print ($14 + $15) * 10}' "/proc/$SERVER_PID/stat"; }
now_ms() { date +%s%3N; }

# Each runner prints "wall_ms client_cpu_ms".
run_repository() {
  "$BIN/bench_download" --api="$BASE/" --token="$TOKEN" --benchmark_format=json 2>/dev/null \
    | jq -r '.benchmarks[0] | if .error_occurred then error(.error_message) else "\(.real_time) \(.cpu_time)" end'
}
run_timed() {
  local TIMEFORMAT='%3R %3U %3S' line
  line=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  read -r real user sys <<<"$line"
  awk -v r="$real" -v u="$user" -v s="$sys" 'BEGIN {printf "%.0f %.0f\n", r * 1000, (u + s) * 1000}'
}
run_curl() { run_timed curl -sf --parallel --parallel-max "$1" -H "Authorization: $TOKEN" -K "$WORK/curl.cfg"; }
run_h2load() { run_timed h2load --h1 -c 6 -n "$REQUESTS" -i "$WORK/urls" -H "Authorization: $TOKEN"; }

RUNNERS=("repository:run_repository" "curl-6:run_curl 6" "curl-50:run_curl 50")
command -v h2load >/dev/null && RUNNERS+=("h2load-h1-6:run_h2load")
for round in $(seq "$ROUNDS"); do
  for entry in "${RUNNERS[@]}"; do
    name=${entry%%:*}
    before=$(server_cpu_ms)
    read -r wall cpu <<<"$(${entry#*:})"
    echo "$name $wall $cpu $(($(server_cpu_ms) - before))" >>"$WORK/results"
  done
done

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '%-14s %10s %12s %14s %14s %8s\n' client "wall ms" "items/s" "client cpu ms" "server cpu ms" ratio
repository_wall=$(awk '$1 == "repository" {print $2}' "$WORK/results" | median)
for entry in "${RUNNERS[@]}"; do
  name=${entry%%:*}
  wall=$(awk -v n="$name" '$1 == n {print $2}' "$WORK/results" | median)
  cpu=$(awk -v n="$name" '$1 == n {print $3}' "$WORK/results" | median)
  server=$(awk -v n="$name" '$1 == n {print $4}' "$WORK/results" | median)
  awk -v n="$name" -v w="$wall" -v c="$cpu" -v s="$server" -v i="$ITEMS" -v r="$repository_wall" \
    'BEGIN {printf "%-14s %10.0f %12.0f %14.0f %14.0f %8.2f\n", n, w, i / (w / 1000), c, s, r / w}'
done
echo "medians of $ROUNDS rounds; ratio: the repository's wall time over this client's"
