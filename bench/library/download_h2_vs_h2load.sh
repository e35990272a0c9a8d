#!/usr/bin/env bash
# The whole library downloaded from the stand-in service at a service latency of 30 ms per
# request: by the repository over TLS with HTTP/2 against h2load (1 connection, 100 streams),
# and by the repository over plain HTTP/1.1 against curl with 6 connections, all on the same URLs
# of the same server, round after round, so that all see the same machine load.
#   bench/library/download_h2_vs_h2load.sh [bin dir] [rounds] [library ...]
# bin dir holds bench_download and talvora-devserver (a release build); each library is a
# --library value of the server, by default 20 lists of 100 items and 20 lists of 500 items.
# DELAY_MS changes the latency; PROTOCOLS=h2 (or h1) runs only the clients of that protocol. Beside
# each client's wall and CPU time it prints the CPU time the service (the stand-in and its TLS
# front) spent meanwhile: on a machine of few cores the two compete for them.
set -euo pipefail
BIN=${1:-build-release/bin}
ROUNDS=${2:-3}
LIBRARIES=("${@:3}")
((${#LIBRARIES[@]})) || LIBRARIES=(generated:20:100:400 generated:20:500:400)
DELAY_MS=${DELAY_MS:-30}
PROTOCOLS=${PROTOCOLS:-h2 h1}
for tool in curl jq h2load; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
for program in bench_download talvora-devserver; do
  [[ -x $BIN/$program ]] || { echo "no $BIN/$program; build the release preset first" >&2; exit 1; }
done

WORK=$(mktemp -d)
SERVER_PID=
stop_server() {
  if [[ -n $SERVER_PID ]]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  SERVER_PID=
}
cleanup() {
  stop_server
  rm -rf "$WORK"
}
trap cleanup EXIT

# The server with its TLS front (nghttpx, HTTP/2) and every library request delayed.
start_server() {
  "$BIN/talvora-devserver" --api-port 0 --ws-port 0 --tls-port 0 --library "$1" --quiet \
    --fault "path=v1/quickResponseLists*,delayMs=$DELAY_MS" >"$WORK/server.out" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 300); do
    grep -q 'demo account' "$WORK/server.out" && break
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  PORT=$(sed -n 's|.*api listening on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$WORK/server.out")
  TLS_PORT=$(sed -n 's|.*api listening on https://127.0.0.1:\([0-9]*\)/.*|\1|p' "$WORK/server.out")
  CA=$(sed -n 's|.*api listening on https://.*certificate authority \(.*\)$|\1|p' "$WORK/server.out")
  read -r EMAIL PASSWORD < <(sed -n 's/.*demo account \([^ ]*\) \([^ ]*\)$/\1 \2/p' "$WORK/server.out")
  if [[ -z $PORT || -z $TLS_PORT || -z $EMAIL ]]; then
    echo "the server did not start:" >&2
    cat "$WORK/server.out" >&2
    exit 1
  fi
  BASE=http://127.0.0.1:$PORT
  TLS_BASE=https://127.0.0.1:$TLS_PORT
  TOKEN=$(curl -sf -X POST -H 'Content-Type: application/json' \
    -d "$(jq -n --arg e "$EMAIL" --arg p "$PASSWORD" '{email: $e, password: $p}')" \
    "$BASE/v1/tokens" | jq -r .data.accessToken)
}

# The paths the download requests: the lists, the items of every list, the details of every item.
list_paths() {
  local get=(curl -sf -H "Authorization: $TOKEN")
  : >"$WORK/details"
  echo "v1/quickResponseLists"
  for list in $("${get[@]}" "$BASE/v1/quickResponseLists" | jq -r '.data[].id'); do
    echo "v1/quickResponseLists/$list/quickResponses"
    "${get[@]}" "$BASE/v1/quickResponseLists/$list/quickResponses" |
      jq -r --arg p "v1/quickResponseLists/$list/quickResponses/" '.data[] | $p + (.id | tostring)' \
        >>"$WORK/details"
  done
  cat "$WORK/details"
}

# Each runner prints "wall_ms client_cpu_ms", or fails with the reason.
run_repository() {  # $1: tls or plain
  local out=$WORK/repository.json base=$BASE extra=()
  [[ $1 == tls ]] && base=$TLS_BASE extra=(--ca="$CA")
  "$BIN/bench_download" --api="$base/" --token="$TOKEN" "${extra[@]}" \
    --benchmark_out="$out" --benchmark_out_format=json >"$WORK/repository.out" 2>&1 ||
    { echo "bench_download failed: $(tail -3 "$WORK/repository.out")" >&2; return 1; }
  # Its client logs the first answer that came over HTTP/2.
  if [[ $1 == tls ]] && ! grep -q "answers over HTTP/2" "$WORK/repository.out"; then
    echo "the repository did not use HTTP/2" >&2
    return 1
  fi
  jq -r '.benchmarks[0] | if .error_occurred then error(.error_message) else "\(.real_time) \(.cpu_time)" end' "$out"
}
run_timed() {  # the command's wall and CPU time; its output goes to $WORK/client.out
  local TIMEFORMAT='%3R %3U %3S' line status=0
  line=$({ time "$@" >"$WORK/client.out" 2>&1; } 2>&1) || status=$?
  ((status == 0)) || { echo "$1 failed ($status): $(tail -3 "$WORK/client.out")" >&2; return 1; }
  read -r real user sys <<<"$line"
  awk -v r="$real" -v u="$user" -v s="$sys" 'BEGIN {printf "%.0f %.0f\n", r * 1000, (u + s) * 1000}'
}
run_h2load() {
  run_timed h2load -c 1 -m 100 -n "$REQUESTS" -i "$WORK/urls-h2" -H "Authorization: $TOKEN" || return 1
  grep -q "status codes: $REQUESTS 2xx" "$WORK/client.out" ||
    { echo "h2load: not every answer was 2xx: $(grep -E 'requests:|status codes' "$WORK/client.out")" >&2; return 1; }
  grep -q "Application protocol: h2" "$WORK/client.out" || { echo "h2load did not use h2" >&2; return 1; }
}
run_curl() { run_timed curl -sf --parallel --parallel-max 6 -H "Authorization: $TOKEN" -K "$WORK/curl.cfg"; }

RUNNERS=()
[[ $PROTOCOLS == *h2* ]] && RUNNERS+=("repository-h2:run_repository tls" "h2load-1x100:run_h2load")
[[ $PROTOCOLS == *h1* ]] && RUNNERS+=("repository-h1:run_repository plain" "curl-6:run_curl")
((${#RUNNERS[@]})) || { echo "PROTOCOLS names neither h2 nor h1" >&2; exit 1; }

# CPU time of the server and its children (the TLS front) so far, in ms.
service_cpu_ms() {
  local pid total=0
  for pid in "$SERVER_PID" $(pgrep -P "$SERVER_PID"); do
    [[ -r /proc/$pid/stat ]] || continue
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
  done
  echo $((total * 1000 / $(getconf CLK_TCK)))
}
declare -A wall
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for library in "${LIBRARIES[@]}"; do
  start_server "$library"
  list_paths >"$WORK/paths"
  REQUESTS=$(wc -l <"$WORK/paths")
  sed "s|^|$TLS_BASE/|" "$WORK/paths" >"$WORK/urls-h2"
  sed "s|^|$BASE/|" "$WORK/paths" | awk '{print "url = \"" $0 "\"\noutput = \"/dev/null\""}' >"$WORK/curl.cfg"
  : >"$WORK/results"
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  for round in $(seq "$ROUNDS"); do
    for entry in "${RUNNERS[@]}"; do
      service_before=$(service_cpu_ms)
      result=$(${entry#*:})
      echo "${entry%%:*} $result $(($(service_cpu_ms) - service_before))" >>"$WORK/results"
    done
  done
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  stop_server

  echo "library $library: $(($(wc -l <"$WORK/details"))) items, $REQUESTS requests, ${DELAY_MS} ms per request; medians of $ROUNDS rounds"
  printf '  %-14s %10s %14s %15s\n' client "wall ms" "client cpu ms" "service cpu ms"
  for entry in "${RUNNERS[@]}"; do
    name=${entry%%:*}
    wall[$name]=$(awk -v n="$name" '$1 == n {print $2}' "$WORK/results" | median)
    cpu=$(awk -v n="$name" '$1 == n {print $3}' "$WORK/results" | median)
    service=$(awk -v n="$name" '$1 == n {print $4}' "$WORK/results" | median)
    printf '  %-14s %10.0f %14.0f %15.0f\n' "$name" "${wall[$name]}" "$cpu" "$service"
  done
  [[ $PROTOCOLS == *h2* ]] && awk -v a="${wall[repository-h2]}" -v b="${wall[h2load-1x100]}" \
    'BEGIN { printf "  HTTP/2: repository / h2load = %.2f (target 1.3)\n", a / b }'
  [[ $PROTOCOLS == *h1* ]] && awk -v c="${wall[repository-h1]}" -v d="${wall[curl-6]}" \
    'BEGIN { printf "  HTTP/1.1: repository / curl with 6 connections = %.2f (target 1.1)\n", c / d }'
  echo "  load average: $load_before before, $load_after after"
done
