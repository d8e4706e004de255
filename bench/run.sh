#!/usr/bin/env bash
# Runs every benchmark program in the folder given (build/bench/bench),
# then repeats the ratio lines of all of them in one table. Benchmarks
# report: a missed target or a failed program never fails the run.
#
#   VORANT_BENCH_MAX_FILES=10000 bench/run.sh ...   skips the 100,000-file cases
#   BENCH_FLAGS="--benchmark_filter=Listing" ...    passed to every program
set -uo pipefail

dir=${1:?usage: bench/run.sh BENCH_BUILD_FOLDER}
out="$dir/results"
mkdir -p "$out"

# Repetitions of floor and subject interleave, so that load from other
# work on the machine falls on both alike.
flags=(--benchmark_enable_random_interleaving=true ${BENCH_FLAGS:-})

for name in listing adapt memory dialog; do
  program="$dir/${name}_bench"
  if [ ! -x "$program" ]; then
    echo "== $name: not built, skipped"
    continue
  fi
  echo "== $name"
  "$program" "${flags[@]}" 2>&1 | tee "$out/$name.txt" || echo "== $name: failed"
done

echo
echo "== Ratios to the floors ($(nproc) cores; medians):"
for name in listing adapt memory dialog; do
  [ -f "$out/$name.txt" ] && sed -n '/^Ratios/,$p' "$out/$name.txt" | grep -v '^Ratios'
done
exit 0
