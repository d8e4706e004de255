#!/usr/bin/env bash
# Runs every benchmark program in the folder given (build/bench/bench),
# then repeats the ratio lines of all of them in one table. Benchmarks
# report: a missed target or a failed program never fails the run.
#
#   VORANT_BENCH_MAX_FILES=10000 bench/run.sh ...   skips the 100,000-file cases
#   BENCH_FLAGS="--benchmark_filter=Listing" ...    passed to every program
set -uo pipefail

dir=${1:?usage: bench/run.sh BENCH_BUILD_FOLDER}
dir=$(cd "$dir" && pwd)
out="$dir/results"
mkdir -p "$out"
root=$(cd "$(dirname "$0")/.." && pwd)

# What the figures were measured on: the CPUs this run may use (taskset,
# a container's cpuset) and, once the listing ran, the threads it started.
cpus=$(taskset -pc $$ 2>/dev/null | sed 's/.*: //')
echo "== CPUs given: ${cpus:-unknown} ($(nproc) of $(nproc --all))"

# The Windows build's listing under Wine (wine_listing_bench): vorant-cli.exe
# of the windows preset and the Win32 floor, cross-built, run in a
# throwaway Wine prefix with one wineserver for the whole run. Without
# mingw-w64 or Wine those benchmarks say so and skip.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  if (cd "$root" && cmake --preset windows >/dev/null &&
      cmake --build --preset windows -j "${JOBS:-2}" --target vorant-cli >/dev/null) &&
     x86_64-w64-mingw32-g++-posix -O2 -std=c++20 -municode -static \
       -o "$dir/win32_list_floor.exe" "$root/bench/win32_list_floor.cpp"; then
    export VORANT_WINDOWS_CLI="$root/build/windows/cli/vorant-cli.exe"
    export VORANT_WIN32_FLOOR="$dir/win32_list_floor.exe"
    WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/vorant-bench-wine.XXXXXX")"
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
    trap 'wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
    wineserver -p
    wineboot -i >/dev/null 2>&1
  else
    echo "== the Windows programs could not be built: the Wine benchmarks skip"
  fi
fi

# Repetitions of floor and subject interleave, so that load from other
# work on the machine falls on both alike.
flags=(--benchmark_enable_random_interleaving=true ${BENCH_FLAGS:-})

for name in listing slow_listing wine_listing adapt memory dialog chooser; do
  program="$dir/${name}_bench"
  if [ ! -x "$program" ]; then
    echo "== $name: not built, skipped"
    continue
  fi
  echo "== $name"
  "$program" "${flags[@]}" 2>&1 | tee "$out/$name.txt" || echo "== $name: failed"
done

echo
echo "== Ratios to the floors (CPUs ${cpus:-unknown}, $(nproc) of $(nproc --all); medians):"
[ -f "$out/listing.txt" ] && grep -m1 '^Listing threads:' "$out/listing.txt"
for name in listing slow_listing wine_listing adapt memory dialog chooser; do
  [ -f "$out/$name.txt" ] && sed -n '/^Ratios/,$p' "$out/$name.txt" | grep -v '^Ratios'
done
exit 0
