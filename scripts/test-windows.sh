#!/usr/bin/env bash
# Cross-builds the windows preset and runs its tests under Wine: in a
# throwaway prefix, made for this run and removed at its end, with one
# wineserver kept running for the whole run (each test program then starts
# in a fraction of a second).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-2}"

scripts/install-deps.sh windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$JOBS"
# The slow file system is a Linux program: the Windows dialog's test runs
# vorant.exe on a folder served by it.
cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" --target slow_fs_mount
export VORANT_SLOW_FS="$PWD/build/release/tests/support/slow_fs"

WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/vorant-wine.XXXXXX")"
export WINEPREFIX
export WINEDEBUG=-all
# No .NET or HTML engine: their installers would ask to download.
export WINEDLLOVERRIDES="mscoree,mshtml="
stop() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap stop EXIT
wineserver -p
wineboot -i >/dev/null 2>&1
# Now and then a test program under Wine ends before its first line, with
# no output (once here in four runs, in a test that passed on its own in
# the others); such a test is run once more. A test that fails twice fails.
ctest --preset windows -j "$JOBS" --repeat until-pass:2
