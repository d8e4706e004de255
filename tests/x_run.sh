#!/usr/bin/env bash
# Runs PROGRAM on an X screen of its own (tests/x_screen.sh), without a
# window manager that could take a key first, and ends with its exit code.
#
#   tests/x_run.sh SIZE PROGRAM [ARG...]   e.g. tests/x_run.sh 1280x1024 ./qt_file_list_test
set -euo pipefail

size="$1"
shift
. "$(dirname "$0")/x_screen.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/vorant-x.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_x_server "$work" "$size"
status=0
"$@" || status=$?
exit "$status"
