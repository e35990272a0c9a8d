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

median_ms() {  # runs rg RUNS times and prints the median wall time in milliseconds
  local query=$1 times=()
  for _ in $(seq "$RUNS"); do
    local start end
    start=$(date +%s%N)
    rg -F -i -c -- "$query" "$CORPUS" >/dev/null || true
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]/1000}'
}

printf '%-12s %12s %10s\n' query "rg median ms" lines
for query in p price доставка PRICE zqxj; do
  lines=$(rg -F -i -c -- "$query" "$CORPUS" || echo 0)
  printf '%-12s %12s %10s\n' "$query" "$(median_ms "$query")" "$lines"
done
