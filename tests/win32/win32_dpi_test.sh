#!/usr/bin/env bash
# vorant.exe under Wine at 100, 125, 150 and 200 % (96, 120, 144 and 192
# DPI), in a high-contrast colour scheme and by keyboard alone, on its own X
# screen with a window manager. win32_dpi_probe reads the dialog from
# another process, as a screen reader or a test tool on Windows would.
#
#   tests/win32/win32_dpi_test.sh VORANT_EXE WIN32_DPI_PROBE_EXE OUTPUT_DIR
#
# OUTPUT_DIR keeps a screenshot of the dialog at each DPI and in high
# contrast: look at them.
. "$(dirname "$0")/../support/screen_test.sh"
vorant="$1" probe="$2" out="$3"
mkdir -p "$out"
begin_screen_test win-dpi 1600x1200 wine wineboot wineserver import convert
start_wine_prefix

# A failed check is counted, and the others still run: the screenshots of
# every DPI are wanted.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The accounting program's settings name the folder of three eSKD files of
# 201412 (one with a long name) and one of another period.
mkdir -p "$drive_c/Bolag/eSKD"
printf '[Company]\r\nPath=C:\\Bolag\r\n' >"$drive_c/Lumo/LumoBok.ini"
folder="$drive_c/Bolag/eSKD"
for name in moms_201412_212000-1355.xml moms_201412_556677-8899.xml moms_201411_556677-8899.xml; do
  cp "$source_dir/examples/$name" "$folder/"
done
cp "$source_dir/examples/Moms_201412_969663-7033.xml" \
  "$folder/Momsdeklaration_december_2014_för_Aktiebolaget_med_ett_långt_namn.xml"
cells_expected="$(printf '%s\t%s\t%s\t%s\n' \
  moms_201412_212000-1355.xml 212000-1355 201412 OK \
  moms_201412_556677-8899.xml 556677-8899 201412 FEL \
  Momsdeklaration_december_2014_för_Aktiebolaget_med_ett_långt_namn.xml 969663-7033 201412 FEL)"

keys() { xdotool key --delay 100 "$@"; }

# Starts vorant.exe afresh: Wine reads the DPI and the colours from the
# registry when its processes start.
start() {
  wine "$vorant" >>"$work/vorant.log" 2>&1 &
  vorant_pid=$!
  probe wait 60 >/dev/null || { fail "the dialog did not appear"; return 1; }
  local rows=""
  for _ in $(seq 60); do
    rows="$(probe cells 2>/dev/null || true)"
    [ "$rows" = "$cells_expected" ] && break
    sleep 0.5
  done
  [ "$rows" = "$cells_expected" ] ||
    fail "the cells as a screen reader reads them (LVM_GETITEMTEXTW): got '$rows'"
  xdotool search --sync --name "^Anpassa filer f" windowactivate --sync >/dev/null
  sleep 1
}
stop() {
  xdotool search --sync --name "^Anpassa filer f" windowactivate --sync >/dev/null
  keys Escape
  wait "$vorant_pid" || fail "vorant.exe did not end well"
}
# The dialog as it is on the screen, into OUTPUT_DIR/NAME.png.
screenshot() {  # screenshot NAME
  local x y w h
  read -r x y w h < <(probe window)
  import -window root -crop "${w}x$h+$x+$y" +repage "$out/$1.png"
}
# The colour of one pixel of a screenshot, as #RRGGBB.
pixel() {  # pixel PNG X Y
  convert "$1" -crop "1x1+$2+$3" +repage txt:- | tail -n 1 | grep -o '#[0-9A-F]\{6\}' | head -1
}
# The column widths at DPI: each 96-DPI width scaled as MulDiv rounds.
scaled() {  # scaled DPI WIDTHS...
  local dpi="$1" w result=""
  shift
  for w in "$@"; do result="$result $(((w * dpi + 48) / 96))"; done
  echo "${result# }"
}

echo "DPI  columns (Filnamn Org.nr. Period Status)  client  template"
for dpi in 96 120 144 192; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  start || continue
  [ "$(probe dpi)" = "$dpi" ] || fail "$dpi DPI: the screen is at $(probe dpi) DPI"

  columns="$(probe columns)"
  [ "$columns" = "$(scaled "$dpi" 280 80 50 75)" ] ||
    fail "$dpi DPI: columns $columns, expected $(scaled "$dpi" 280 80 50 75)"
  # Each heading is shown whole: its text and margins fit its column.
  while read -r heading needed width; do
    [ "$needed" -le "$width" ] ||
      fail "$dpi DPI: heading $heading needs $needed pixels, its column is $width"
  done < <(probe headings)
  [ "$(probe headings | wc -l)" = 4 ] || fail "$dpi DPI: not four headings"

  # The dialog is as large as its template at this DPI.
  read -r width height template_width template_height < <(probe size)
  [ "${width}x$height" = "${template_width}x$template_height" ] ||
    fail "$dpi DPI: client ${width}x$height, the template's ${template_width}x$template_height"
  echo "$dpi  $columns  ${width}x$height  ${template_width}x$template_height"

  probe select 0 || fail "$dpi DPI: the first row cannot be selected"
  sleep 0.5
  screenshot "vorant-${dpi}dpi"

  # Moved to a screen of twice the DPI, the columns follow.
  # Wine's dialog manager, as Windows' before per-monitor v2, leaves the
  # rest to the program: the window takes the suggested rectangle.
  if [ "$dpi" = 96 ]; then
    read -r _ _ w96 h96 < <(probe window)
    probe dpichange 192
    sleep 0.5
    screenshot vorant-96dpi-moved-to-192dpi
    read -r _ _ w192 h192 < <(probe window)
    [ "${w192}x$h192" = "$((w96 * 2))x$((h96 * 2))" ] ||
      fail "after WM_DPICHANGED to 192: window ${w192}x$h192, suggested $((w96 * 2))x$((h96 * 2))"
    [ "$(probe columns)" = "$(scaled 192 280 80 50 75)" ] ||
      fail "after WM_DPICHANGED to 192: columns $(probe columns)"
    probe dpichange 96
    sleep 0.5
    [ "$(probe columns)" = "$columns" ] || fail "back at 96 DPI: columns $(probe columns)"
  fi
  stop
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

# High contrast: black window, white text, a cyan highlight with black text
# on it, as Windows' "High Contrast Black" scheme. The rows are drawn in
# the system's colours, so these are the colours of the rows.
for entry in "Window 0 0 0" "WindowText 255 255 255" "Hilight 26 235 255" "HilightText 0 0 0" \
  "ButtonFace 0 0 0" "ButtonText 255 255 255" "Background 0 0 0"; do
  read -r name rgb <<<"$entry"
  wine reg add 'HKCU\Control Panel\Colors' /v "$name" /d "$rgb" /f >/dev/null 2>&1
done
wineserver -k 2>/dev/null || true
echo "high contrast: rows in the system's colours; keyboard: the tab order"
if start; then
  probe select 1 || fail "high contrast: the second row cannot be selected"
  sleep 0.5
  shot="$out/vorant-high-contrast.png"
  import -window root "$work/screen.png"
  screenshot vorant-high-contrast
  # Each row's colour at the right end of its last column, past any text,
  # and the colours inside its first cell.
  read -r widths < <(probe columns)
  read -r w0 w1 w2 w3 <<<"$widths"
  for case in "0 unselected #000000 #FFFFFF" "1 selected #1AEBFF #000000" \
    "2 unselected #000000 #FFFFFF"; do
    read -r row what background text <<<"$case"
    read -r x y _ h < <(probe row "$row")
    colour="$(pixel "$work/screen.png" $((x + w0 + w1 + w2 + w3 - 3)) $((y + h / 2)))"
    [ "$colour" = "$background" ] ||
      fail "high contrast: $what row $row is $colour, expected $background"
    convert "$work/screen.png" -crop "${w0}x$h+$x+$y" +repage -format %c histogram:info:- \
      >"$work/cell.txt"
    grep -q "$text" "$work/cell.txt" ||
      fail "high contrast: no text in $text in $what row $row: $(tr '\n' ' ' <"$work/cell.txt")"
  done
  [ -f "$shot" ] || fail "no high-contrast screenshot"

  # The keyboard alone reaches every control, in the template's order: the
  # folder field has the focus at start, Tab goes forward round the
  # dialog, Shift+Tab back.
  focus_is() {  # focus_is WHAT ID
    local now=""
    for _ in $(seq 10); do
      now="$(probe focus 2>/dev/null || true)"
      [ "$now" = "$2" ] && return 0
      sleep 0.3
    done
    fail "keyboard: $1: the focus is on $now, expected $2"
  }
  focus_is "at start" 1007
  for id in 1001 1005 1000 1003 2 1007; do
    keys Tab
    focus_is "Tab to $id" "$id"
  done
  for id in 2 1003 1000 1005 1001 1007; do
    keys shift+Tab
    focus_is "Shift+Tab to $id" "$id"
  done
  # In the list the arrow keys move the selection.
  keys Tab Tab Tab
  focus_is "Tab to the list" 1000
  keys Home
  sleep 0.5
  [ "$(probe selected)" = 0 ] || fail "keyboard: Home selected row $(probe selected)"
  keys Down
  sleep 0.5
  [ "$(probe selected)" = 1 ] || fail "keyboard: Down selected row $(probe selected)"
  stop
fi

if [ "$failures" -gt 0 ]; then
  echo "FAIL: $failures checks failed; screenshots in $out" >&2
  exit 1
fi
echo "PASS; screenshots in $out"
