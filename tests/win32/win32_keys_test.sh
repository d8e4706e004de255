#!/usr/bin/env bash
# vorant.exe under Wine, typed at as a fast user types: real key events 20 ms
# apart (xdotool) on its own X screen with a window manager. Every key acts
# at once and in the order typed; what waits for a read acts in order once
# the rows are in, and a press that opens a box or the chooser takes the
# presses behind it with it. Then a share that goes away: during a read,
# and before "Bläddra...". Screenshots of the main window while the share is
# away stay in OUTPUT_DIR: look at them.
#
#   tests/win32/win32_keys_test.sh VORANT_EXE WIN32_PROBE_EXE OUTPUT_DIR
#
# The slow and the gone share need VORANT_SLOW_FS, the slow file system's
# program (a Linux build of tests/support/slow_fs_main.cpp).
. "$(dirname "$0")/../support/screen_test.sh"
vorant="$1" probe="$2" out="$3"
mkdir -p "$out"
begin_screen_test win-keys 1280x1024 wine wineboot wineserver import
start_wine_prefix

# The accounting program's profile names the company folder C:\$1, whose
# eSKD subfolder the dialog opens.
company() { printf '[Company]\r\nPath=C:\\%s\r\n' "$1" >"$drive_c/Lumo/LumoBok.ini"; }

# Keys as a fast user types them.
keys() { xdotool key --delay 20 "$@"; }
start() {  # start WHAT
  wine "$vorant" >>"$work/vorant.log" 2>&1 &
  vorant_pid=$!
  probe wait 60 >/dev/null || fail "$1: the dialog did not appear"
}
activate() {
  xdotool search --sync --name "^Anpassa filer f" windowactivate --sync >/dev/null
  sleep 0.5
}
# Selects the list's row ROW (from 0) with a click on the list and keys.
select_row() {
  local x y
  read -r x y < <(probe center 1000)
  xdotool mousemove "$x" "$y" click 1
  keys Home
  for _ in $(seq "$1"); do keys Down; done
  [ "$(probe selected)" = "$1" ] || fail "row $1 is not selected"
}
ends_with_zero() {  # ends_with_zero WHAT
  local status=0
  wait "$vorant_pid" || status=$?
  [ "$status" = 0 ] || fail "$1: exit code $status"
}
shot() {  # shot NAME: the screen, with the main window
  import -window root "$out/$1.png"
}

# A "FEL" row selected, Alt+A and Escape typed together: the copy is
# written and its box shown, and the Escape closes that box; the dialog
# stays.
folder="$drive_c/Bok/eSKD"
mkdir -p "$folder"
cp "$source_dir/examples/moms_201412_556677-8899.xml" "$source_dir/examples/moms_201412_212000-1355.xml" \
  "$folder/"
company Bok
what="Alt+A Escape"
start "$what"
expect "$what: rows" 2 rows
activate
select_row 1
keys alt+a Escape
for _ in $(seq 60); do [ -f "$folder/Anpassad_moms_201412_556677-8899.xml" ] && break; sleep 0.5; done
[ -f "$folder/Anpassad_moms_201412_556677-8899.xml" ] || fail "$what: no copy was written"
expect "$what: rows after the copy" 3 rows
probe closed 15 || fail "$what: the Escape did not close the result box"
sleep 1
probe wait 0 >/dev/null || fail "$what: the Escape closed the dialog, not the box"
[ "$(probe boxes)" = 0 ] || fail "$what: a box is open"

# Alt+B and Escape typed together: the chooser opens and the Escape,
# typed before the chooser had the focus, closes it; the dialog stays.
what="Alt+B Escape"
keys alt+b Escape
sleep 3
probe wait 0 >/dev/null || fail "$what: the Escape closed the dialog, not the chooser"
[ "$(probe boxes)" = 0 ] || fail "$what: the chooser stayed open"
[ "$(probe text 1007)" = 'C:\Bok\eSKD' ] || fail "$what: the folder changed"

# Escape typed while a copy of 64 MB is written: taken once the copy is
# done, by the result box, which it closes.
what="Escape during a copy"
rm -f "$folder"/Anpassad_*
row="    <Rad>$(printf '3%.0s' $(seq 100))</Rad>"
# 600,000 rows of 100 digits: 64 MB. (yes ends by a broken pipe.)
rows() { yes "$row" | head -n 600000 | sed 's/$/\r/' || true; }
# The header as it stands, then the rows: the file stays one eSKD upload.
{ head -n 11 "$source_dir/examples/moms_201412_556677-8899.xml"
  rows
  tail -n 1 "$source_dir/examples/moms_201412_556677-8899.xml"; } >"$folder/moms_201412_556677-8899.xml"
# Rows: the copy, then the two files.
select_row 2
keys alt+a
sleep 0.02
keys Escape
for _ in $(seq 120); do [ -f "$folder/Anpassad_moms_201412_556677-8899.xml" ] && break; sleep 0.5; done
[ -f "$folder/Anpassad_moms_201412_556677-8899.xml" ] || fail "$what: no copy was written"
expect "$what: rows after the copy" 3 rows
probe closed 15 || fail "$what: the Escape did not close the result box"
sleep 1
probe wait 0 >/dev/null || fail "$what: the Escape closed the dialog, not the box"
cmp -s <(head -c 300 "$folder/Anpassad_moms_201412_556677-8899.xml" | grep -c 'Version="6.0"') <(echo 1) ||
  fail "$what: the copy does not say version 6.0"
keys Escape
ends_with_zero "$what"

if [ -z "${VORANT_SLOW_FS:-}" ]; then
  echo "PASS (without the slow and the gone share: VORANT_SLOW_FS is not set)"
  exit 0
fi

# mount_share SOURCE MOUNT DELAY [gone]: the slow file system's view.
mount_share() {
  start_slow_fs "$VORANT_SLOW_FS" "$@"
}

# A folder on a file server 2 ms away.
slow_source="$work/slow-source"
mkdir -p "$slow_source" "$drive_c/Slow/eSKD"
thousand_files "$slow_source"
mount_share "$slow_source" "$drive_c/Slow/eSKD" 2000
company Slow
patience=240
what="presses during a read"
start "$what"
expect "$what: rows" 1000 rows
activate
keys Tab Tab
# A typed character starts a read; Alt+A three times during it give one
# "Ingen fil vald" box: the later two would have reached that box.
keys 5 alt+a alt+a alt+a
expect "$what: Alt+A ×3" "$caption
Ingen fil vald" message 60
expect "$what: rows for 5" 333 rows
keys Return
probe closed 15 || fail "$what: the box did not close"
sleep 2
[ "$(probe boxes)" = 0 ] || fail "$what: Alt+A ×3 during a read gave more than one box"

# Alt+B then Alt+A during a read: the chooser opens, and the Alt+A that
# waited behind it is dropped.
read -r x y < <(probe center 1005)
xdotool mousemove "$x" "$y" click 1
keys End 5 alt+b alt+a
chooser="$(probe message 60 | head -1)"
[ -n "$chooser" ] && [ "$chooser" != "$caption" ] || fail "$what: no chooser: '$chooser'"
# This case is about the Alt+A behind the chooser; an Escape typed before
# the chooser has the focus is the case "Alt+B Escape" above.
for _ in $(seq 30); do
  [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" != "$caption" ] && break
  sleep 0.1
done
keys Escape
probe closed 15 || fail "$what: Escape did not close the chooser"
sleep 2
[ "$(probe boxes)" = 0 ] || fail "$what: the Alt+A behind the chooser acted: $(probe message 1)"
keys Escape
ends_with_zero "$what"
ls "$slow_source" | grep -q '^Anpassad_' && fail "$what: a copy was written"
stop_slow_fs

# A share that goes away. The chooser lists only the folders it shows, and
# opens none it cannot look at in time.
gone_source="$work/gone-source"
share="$drive_c/Gone/eSKD"
mkdir -p "$gone_source" "$share"
cp "$source_dir/examples/moms_201412_556677-8899.xml" "$gone_source/"
company Gone
patience=30

# Away while a file is read: a file of 64 MB read to its end (it names no
# period), 5 ms a call. The window paints and takes keys; Escape takes it
# away at once; the program ends once the share answers.
what="gone share during a read"
{ head -n 4 "$source_dir/examples/moms_201412_556677-8899.xml"
  rows; } >"$gone_source/lang.xml"
mount_share "$gone_source" "$share" 5000
start "$what"
activate
sleep 1
kill -USR2 "$slow_pid"
sleep 1
[ "$(probe rows)" = 0 ] || fail "$what: rows while the file is read"
keys Tab Tab
xdotool type --delay 20 "5566"
patience=4 expect "$what: the field takes keys" 5566 text 1005
wine "$probe" watch "$caption" 3 >"$work/watch.log" 2>/dev/null
tr -d '\r' <"$work/watch.log" | awk '{ if (first == "") first = $2; last = $2 }
                                     END { exit !(first != "" && last > first) }' ||
  fail "$what: the window did not repaint while the share was away"
shot gone-during-read
keys Escape
wine "$probe" gone "$caption" 1 >/dev/null || fail "$what: the window stayed after Escape"
kill -USR1 "$slow_pid"
for _ in $(seq 100); do kill -0 "$vorant_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$vorant_pid" 2>/dev/null && fail "$what: the program lived on after the share answered"
ends_with_zero "$what"
rm -f "$gone_source/lang.xml"
stop_slow_fs

# Away before "Bläddra...": the chooser shows at once, without its start
# folder, the window paints behind it, and Escape closes it at once.
what="gone share, Bläddra..."
mount_share "$gone_source" "$share" 0
start "$what"
expect "$what: rows" 1 rows
activate
kill -USR2 "$slow_pid"
keys alt+b
chooser="$(probe message 5 | head -1)"
[ -n "$chooser" ] || fail "$what: the chooser did not show"
wine "$probe" watch "$caption" 3 >"$work/watch.log" 2>/dev/null
tr -d '\r' <"$work/watch.log" | awk '{ if (first == "") first = $2; last = $2 }
                                     END { exit !(first != "" && last > first) }' ||
  fail "$what: the window did not repaint behind the chooser"
shot gone-browse
keys Escape
probe closed 2 || fail "$what: Escape did not close the chooser"
[ "$(probe text 1007)" = 'C:\Gone\eSKD' ] || fail "$what: the folder changed"
keys Escape
wine "$probe" gone "$caption" 1 >/dev/null || fail "$what: the window stayed after Escape"
kill -USR1 "$slow_pid"
for _ in $(seq 100); do kill -0 "$vorant_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$vorant_pid" 2>/dev/null && fail "$what: the program lived on after the share answered"
ends_with_zero "$what"
stop_slow_fs
echo "PASS"
