#!/usr/bin/env bash
# Starts the dialog from a build folder: scripts/run.sh BUILD_FOLDER.
# Without a screen to show it on, vorant-cli of the same build lists the
# folder the dialog would open, and the line after the rows says where that
# vorant-cli is, so that its other commands can be used from there.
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
  echo "Användning: $0 BYGGMAPP" >&2
  exit 2
}
build=$(realpath "$1")

if has_display; then
  exec "$build/qt/vorant"
fi

cli="$build/cli/vorant-cli"
folder=$("$cli" default-folder)
echo "vorant: dialogen behöver en skärm och här finns ingen – i stället visar vorant-cli mappen som dialogen skulle öppna, $folder:"
# A folder that cannot be read is vorant-cli's own message and exit code;
# where the tool is is still worth saying.
status=0
rows=$("$cli" list) || status=$?
if [ -n "$rows" ]; then
  printf '%s\n' "$rows"
elif [ $status -eq 0 ]; then
  echo "(inga eSKD-filer för perioden 201412 i mappen)"
fi
echo "Kommandoradsverktyget är $cli ('$cli --help' visar dess kommandon)."
exit $status
