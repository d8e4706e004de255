#!/usr/bin/env bash
# Runs PROGRAM on an X screen of its own (tests/support/x_screen.sh), without a
# window manager that could take a key first, and ends with its exit code;
# with --window-manager, under openbox, as a user's desktop shows windows.
#
#   tests/support/x_run.sh [--window-manager] SIZE PROGRAM [ARG...]
#   e.g. tests/support/x_run.sh 1280x1024 ./qt_file_list_test
set -euo pipefail

start=start_x_server
if [ "${1:-}" = --window-manager ]; then
  start=start_x_screen
  shift
fi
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

"$start" "$work" "$size"
status=0
"$@" || status=$?
exit "$status"
