#!/usr/bin/env bash
# Times `rg -F -i -c` over the same 100,000 texts and names that bench_search searches, for the
# same queries, so the two can be compared in one run.
#   bench/domain/search_vs_ripgrep.sh [path/to/bench_search] [runs]
set -euo pipefail
BENCH=${1:-build-release/bin/bench_search}
RUNS=${2:-9}
command -v rg >/dev/null || { echo "ripgrep (rg) is not installed" >&2; exit 1; }
[[ -x $BENCH ]] || { echo "no $BENCH; build the release preset first" >&2; exit 1; }

CORPUS=$(mktemp)
trap 'rm -f "$CORPUS"' EXIT
"$BENCH" --dump-corpus="$CORPUS"
printf 'corpus: %s bytes\n' "$(stat -c %s "$CORPUS")"

# Runs rg RUNS times; prints the median wall time and the median CPU time (user + system), in ms.
medians() {
  local query=$1 walls=() cpus=() line
  local TIMEFORMAT='%3R %3U %3S'
  for _ in $(seq "$RUNS"); do
    line=$({ time rg -F -i -c -- "$query" "$CORPUS" >/dev/null || true; } 2>&1)
    read -r real user sys <<<"$line"
    walls+=("$real")
    cpus+=("$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')")
  done
  local wall cpu
  wall=$(printf '%s\n' "${walls[@]}" | sort -g | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]*1000}')
  cpu=$(printf '%s\n' "${cpus[@]}" | sort -g | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]*1000}')
  printf '%s %s' "$wall" "$cpu"
}

printf '%-12s %14s %14s %10s\n' query "rg wall ms" "rg cpu ms" lines
for query in p price доставка PRICE zqxj; do
  lines=$(rg -F -i -c -- "$query" "$CORPUS" || echo 0)
  read -r wall cpu <<<"$(medians "$query")"
  printf '%-12s %14s %14s %10s\n' "$query" "$wall" "$cpu" "$lines"
done
