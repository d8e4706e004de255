#!/usr/bin/env bash
# Runs the folder chooser's tests on an X screen of its own with a window
# manager (openbox), as a user's desktop shows the chooser, and keeps its
# screenshot in VORANT_SHOT_DIR.
#
#   tests/qt_folder_dialog_screen.sh QT_FOLDER_DIALOG_TEST
set -euo pipefail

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

start_x_screen "$work" 1600x1200
# The 100,000 folders take long to make and show nothing a screen changes.
"$1" --gtest_filter='QtFolderChooser.*:FolderChooserScreen.*-*HundredThousand*'
