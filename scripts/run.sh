#!/usr/bin/env bash
# Starts the dialog from a build folder: scripts/run.sh BUILD_FOLDER.
# Without a screen to show it on, vorant-cli of the same build lists the
# folder the dialog would open, and the lines after the rows say where that
# vorant-cli is, so that its other commands can be used from there, and how
# it lists the examples of this tree: the start folder of a new user holds
# no eSKD files.
set -euo pipefail

# A local X display ":N" is there when its socket is; remote displays and
# Wayland are taken on trust.
has_display() {
  [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] || return 1
  if [[ "$DISPLAY" =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
    [ -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ]
  fi
}

[ $# -eq 1 ] || {
  echo "Usage: $0 BUILD_FOLDER" >&2
  exit 2
}
build=$(realpath "$1")

if has_display; then
  exec "$build/qt/vorant"
fi

cli="$build/cli/vorant-cli"
# Named as they can be typed from here.
cli_here=$(realpath --relative-base=. "$cli")
examples_here=$(realpath --relative-base=. "$(dirname "$0")/../examples")
folder=$("$cli" default-folder)
echo "vorant: the dialog needs a screen and there is none here; instead, vorant-cli lists the folder the dialog would open, $folder:"
# A folder that cannot be read is vorant-cli's own message and exit code;
# where the tool is is still worth saying.
status=0
rows=$("$cli" list) || status=$?
if [ -n "$rows" ]; then
  printf '%s\n' "$rows"
elif [ $status -eq 0 ]; then
  echo "(no eSKD files of the period 201412 in that folder)"
fi
echo "The command-line tool is $cli_here ('$cli_here --help' lists its commands)."
echo "To see rows, list the examples of this tree: $cli_here list $examples_here"
exit $status
