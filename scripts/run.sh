#!/usr/bin/env bash
# Starts the dialog from a build folder: scripts/run.sh BUILD_FOLDER.
# With --check it only tells whether there is a screen to show it on.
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

if ! has_display; then
  echo "vorant: ingen skärm att visa dialogen på – kör 'xvfb-run make run' för en osynlig skärm, eller använd kommandoradsverktyget 'vorant-cli'." >&2
  exit 1
fi
[ "${1:-}" = "--check" ] && exit 0

build=$1
exec "$build/qt/vorant"
