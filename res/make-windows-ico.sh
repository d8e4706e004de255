#!/usr/bin/env bash
# Makes win32/vorant.ico, the icon of vorant.exe, from the program's own
# PNG images: the window, taskbar and Alt+Tab icons of every scale from
# 100 % to 200 % find an image of their size (16, 20, 24, 32, 40, 48, 64
# pixels) and Explorer's large views the 256 one. The sizes without a drawn
# image are taken from the 256-pixel one. Run again when the picture
# changes, and commit the result (needs ImageMagick).
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
images=()
for size in 16 20 24 32 40 48 64 256; do
  drawn="res/icons/vorant-$size.png"
  if [ ! -f "$drawn" ]; then
    drawn="$work/vorant-$size.png"
    convert res/icons/vorant-256.png -filter Lanczos -resize "${size}x$size" "$drawn"
  fi
  images+=("$drawn")
done
convert "${images[@]}" win32/vorant.ico
identify win32/vorant.ico
