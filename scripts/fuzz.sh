#!/usr/bin/env bash
# Runs every fuzz target for a while, starting from its corpus in fuzz/corpus/.
# New inputs go to a scratch folder, so the corpus in the repository stays small.
# Usage: scripts/fuzz.sh BUILD_FUZZ_DIR SECONDS [TARGET...]
set -euo pipefail
dir=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$dir"/fuzz_*; do [ -x "$t" ] && targets+=("$(basename "$t")"); done
fi

status=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  mkdir -p "$scratch/$name" "$root/fuzz/findings"
  echo "== $t: ${seconds} s"
  if ! "$dir/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$root/fuzz/findings/$t-" \
      "$scratch/$name" "$root/fuzz/corpus/$name" 2>"$scratch/$t.log"; then
    tail -n 60 "$scratch/$t.log"
    echo "$t: fynd, se fuzz/findings/"
    status=1
  else
    grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$scratch/$t.log" || true
  fi
done
exit $status
