#!/usr/bin/env bash
# vorant.exe under Wine, driven by real key presses as a user would: on its
# own X screen (Xvfb) with a window manager (openbox), so that keys reach the
# focused window, in a Wine prefix of its own whose registry and profile file
# name the eSKD folder. win32_probe reads what the dialog shows.
#
#   tests/win32/win32_dialog_test.sh VORANT_EXE WIN32_PROBE_EXE
#
# With VORANT_SLOW_FS naming the slow file system's program (a Linux build
# of tests/support/slow_fs_main.cpp), the dialog is also run on a folder
# whose every call waits 2 ms, as on a file server.
. "$(dirname "$0")/../support/screen_test.sh"
vorant="$1" probe="$2"
about_caption="Om Anpassa filer för elektronisk skattedeklaration (eSKD)"
begin_screen_test win-dialog 1280x1024 wine wineboot wineserver
start_wine_prefix

# The accounting program's profile file (Windows-1252, as that program
# writes it) names the company folder; the eSKD files lie in its subfolder.
mkdir -p "$drive_c/Företag/eSKD"
printf '[Company]\r\nPath=C:\\F\xf6retag\r\n' >"$drive_c/Lumo/LumoBok.ini"
folder="$drive_c/Företag/eSKD"
for name in moms_201412_212000-1355.xml moms_201412_556677-8899.xml \
  Moms_201412_969663-7033.xml moms_201411_556677-8899.xml kundfakturor_2014.xml; do
  cp "$source_dir/examples/$name" "$folder/"
done

keys() { xdotool key --delay 80 "$@"; }

wine "$vorant" >"$work/vorant.log" 2>&1 &
vorant_pid=$!
probe wait 60 >/dev/null || fail "the dialog did not appear"

# The dialog has the template's size in pixels, at the font Wine gives it.
read -r width height template_width template_height < <(probe size)
[ "${width}x$height" = "${template_width}x$template_height" ] ||
  fail "client size ${width}x$height, the template's ${template_width}x$template_height"

# It opens at the folder the settings name and lists its three eSKD files
# of 201412.
expect "folder field" 'C:\Företag\eSKD' text 1007
expect "rows at start" 3 rows

xdotool search --sync --name "^Anpassa filer f" windowactivate --sync >/dev/null
sleep 0.5

# Enter outside a button does nothing: the dialog stays.
keys Return
sleep 1
probe wait 0 >/dev/null || fail "Enter closed the dialog"

# The About box opens from the system menu and closes with Escape.
keys alt+space o
about="$(probe message 15 | head -1)"
[ "$about" = "$about_caption" ] || fail "About box caption: got '$about'"
keys Escape
probe closed 15 || fail "the About box did not close"

# The filter: focus moves from the folder field over "Bläddra..." to it.
# Every character reads the folder again; the twelfth is not taken.
keys Tab Tab
xdotool type --delay 80 "5566"
expect "rows for 5566" 1 rows
xdotool type --delay 80 "77-88991"
sleep 1
expect "filter text" "556677-8899" text 1005
expect "rows for 556677-8899" 1 rows

# Adapting the one "FEL" row writes the copy and says so; the list is read
# again and shows the copy beside its source.
keys Tab Home alt+a
expect "success message" "$caption
En anpassad kopia av filen moms_201412_556677-8899.xml har skapats.
Den nya filen heter Anpassad_moms_201412_556677-8899.xml
och kan laddas upp på Skatteverkets hemsida." message 1
copy="$folder/Anpassad_moms_201412_556677-8899.xml"
[ -f "$copy" ] || fail "no Anpassad_ copy was written"
grep -q '<eSKDUpload Version="6.0">' "$copy" || fail "the copy does not say version 6.0"
keys Return
probe closed 15 || fail "the message box did not close"
expect "rows after adapting" 2 rows

# After the refresh no row is selected: the button says so.
keys alt+a
expect "no selection" "$caption
Ingen fil vald" message 1
# F1 over a message box opens no help under it.
keys F1
sleep 1
[ "$(probe boxes)" = 1 ] || fail "F1 over a message box opened another box"
keys Return
probe closed 15 || fail "the message box did not close"

# F1 shows the help over the dialog, in Swedish, in lines of a readable
# width; F1 in the help box opens no second one. In the About box F1 shows
# it over the About box.
help_caption="Hjälp – VORANT"
check_help() {  # check_help WHERE TEXT-WITH-CAPTION
  [ "$(head -1 <<<"$2")" = "$help_caption" ] || fail "$1: help caption '$(head -1 <<<"$2")'"
  grep -q "Klicka på Anpassa eSKD-fil" <<<"$2" || fail "$1: not the help text: $2"
  local longest
  longest=$(tail -n +2 <<<"$2" | wc -L)
  [ "$longest" -le 65 ] && [ "$longest" -ge 50 ] || fail "$1: help lines of up to $longest characters"
}
keys F1
check_help "F1 in the dialog" "$(probe message 15)"
keys F1
sleep 1
[ "$(probe boxes)" = 1 ] || fail "F1 in the help box opened another box"
keys Return
probe closed 15 || fail "the help box did not close"
keys alt+space o
probe message 15 >/dev/null || fail "the About box did not open"
keys F1
check_help "F1 in the About box" "$(probe nested 15)"
keys Return
sleep 1
[ "$(probe boxes)" = 1 ] || fail "the help box over the About box did not close"
keys Escape
probe closed 15 || fail "the About box did not close"

# Escape ends the program, with exit code 0.
keys Escape
status=0
wait "$vorant_pid" || status=$?
[ "$status" = 0 ] || fail "exit code $status after Escape"

# The rows stand as the list view orders them: in the user's locale, case
# ignored. Under Swedish "å", "ä", "ö" come after "z", in that order; Wine
# takes the user's locale from the environment.
rm -f "$folder"/*.xml
for name in Örn zeta Åkeri Bok Älv apel; do
  cp "$source_dir/examples/moms_201412_556677-8899.xml" "$folder/$name.xml"
done
order_in() {  # order_in LOCALE EXPECTED-NAMES...
  local locale="$1" pid
  shift
  LC_ALL="$locale" wine "$vorant" >>"$work/vorant.log" 2>&1 &
  pid=$!
  probe wait 60 >/dev/null || fail "the dialog did not appear under $locale"
  expect "row order under $locale" "$(printf '%s.xml\n' "$@")" names
  xdotool search --sync --name "^Anpassa filer f" windowactivate --sync >/dev/null
  keys Escape
  wait "$pid" || fail "vorant.exe under $locale did not end well"
}
if locale -a 2>/dev/null | grep -qix 'sv_SE.utf-\?8'; then
  order_in sv_SE.UTF-8 apel Bok zeta Åkeri Älv Örn
else
  echo "SKIP: row order under Swedish: no sv_SE.UTF-8 locale (scripts/install-deps.sh makes it)"
fi
order_in C.UTF-8 Åkeri Älv apel Bok Örn zeta

if [ -z "${VORANT_SLOW_FS:-}" ]; then
  echo "PASS (without the slow folder: VORANT_SLOW_FS is not set)"
  exit 0
fi

# A folder on a file server 2 ms away.
slow_source="$work/slow-source"
mkdir -p "$slow_source" "$drive_c/Slow/eSKD"
thousand_files "$slow_source"
start_slow_fs "$VORANT_SLOW_FS" "$slow_source" "$drive_c/Slow/eSKD" 2000
printf '[Company]\r\nPath=C:\\Slow\r\n' >"$drive_c/Lumo/LumoBok.ini"

patience=240
wine "$vorant" >"$work/vorant-slow.log" 2>&1 &
vorant_pid=$!
probe wait 60 >/dev/null || fail "the dialog did not appear on the slow folder"
expect "folder field on the slow folder" 'C:\Slow\eSKD' text 1007
expect "rows on the slow folder" 1000 rows
xdotool search --sync --name "^Anpassa filer f" windowactivate --sync >/dev/null
sleep 0.5
keys Tab Tab

# What the dialog shows, about every 20 ms: rows, repaints of the filter
# field, its text.
wine "$probe" watch "$caption" 300 >"$work/watch.log" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/watch.log" ] && break; sleep 0.1; done
# Whole lines only: the last one may still be being written.
watched() { tr -d '\r' <"$work/watch.log" | grep -a '^[0-9]* [0-9]* ' || true; }

# Typed at typing speed, each character is in the field before the next
# key is sent, while the list still shows the rows of before: the folder
# is being read, and the window answers all the same.
typed=""
for key in 5 5 6 6; do
  typed="$typed$key"
  xdotool key "$key"
  line=""
  for _ in $(seq 200); do
    line="$(watched | tail -n 1)"
    [ "$(cut -d' ' -f3- <<<"$line")" = "$typed" ] && break
    sleep 0.05
  done
  read -r rows paints text <<<"$line" || true
  [ "$text" = "$typed" ] || fail "the field shows '$text' after typing '$typed'"
  [ "$rows" = 1000 ] || fail "the list changed to $rows rows before '$typed' was typed to its end"
  sleep 0.08
done
expect "rows for 5566 on the slow folder" 333 rows
# The field repainted while the folder was read (rows still all 1,000).
watched | awk '$1 == 1000 && $3 != "" { if (first == "") first = $2; last = $2 }
               END { exit !(first != "" && last > first) }' ||
  fail "the window did not repaint while reading"

# Waits until the filter field shows TEXT while the list still has ROWS
# rows: a read the text started is under way.
reading_after() {  # reading_after TEXT ROWS
  local line=""
  for _ in $(seq 200); do
    line="$(watched | tail -n 1)"
    [ "$(cut -d' ' -f3- <<<"$line")" = "$1" ] && break
    sleep 0.05
  done
  [ "$line" != "${line#"$2 "}" ] && [ "$(cut -d' ' -f3- <<<"$line")" = "$1" ] ||
    fail "expected '$1' in the field and $2 rows while reading, saw '$line'"
}

# "Anpassa eSKD-fil" with a row selected, pressed during a read: as when
# the press waited for the read, which clears the selection. (Tab into
# the filter field selects its text; the 6 replaces it.)
keys Tab Home shift+Tab 6
reading_after 6 333
[ "$(probe selected)" = 0 ] || fail "Home did not select the first row"
# A click on a row during the read selects nothing: the rows are about to
# be replaced.
read -r x y < <(probe center 1000)
xdotool mousemove "$x" "$y" click 1
sleep 0.3
[ "$(probe selected)" = 0 ] || fail "a click during a read selected row $(probe selected)"
keys alt+a
expect "Anpassa during a read" "$caption
Ingen fil vald" message 60
expect "rows for 6" 0 rows
keys Return
probe closed 15 || fail "the message box did not close"
ls "$slow_source" | grep -q '^Anpassad_' && fail "a copy was written"

# Escape during a read ends the program at once, with exit code 0, and
# writes nothing, even with a press of "Anpassa eSKD-fil" waiting. (A
# click puts the focus back into the filter field.)
read -r x y < <(probe center 1005)
xdotool mousemove "$x" "$y" click 1
keys End BackSpace
reading_after "" 0
keys alt+a Escape
status=0
wait "$vorant_pid" || status=$?
[ "$status" = 0 ] || fail "exit code $status after Escape during a read"
ls "$slow_source" | grep -q '^Anpassad_' && fail "a copy was written"
stop_slow_fs

# A share that has gone away: the slow file system in its "gone" mode,
# where every call waits until SIGUSR1 lets the calls go (SIGUSR2 takes the
# share away again). The window shows and takes keys at once, Escape takes
# it away at once, and the program ends as soon as the calls are let go,
# having written nothing.
gone_source="$work/gone-source"
mkdir -p "$gone_source" "$drive_c/Gone/eSKD"
cp "$source_dir/examples/moms_201412_556677-8899.xml" "$gone_source/"
patience=30
what="gone share at start"
start_slow_fs "$VORANT_SLOW_FS" "$gone_source" "$drive_c/Gone/eSKD" 0 gone
# Both stages name the share; the second tests that its folder exists.
printf '[Company]\r\nPath=C:\\Gone\r\n' >"$drive_c/Lumo/LumoBok.ini"
printf '[Company]\r\nPath=C:\\Gone\r\n' >"$drive_c/windows/lumobok.ini"

wine "$vorant" >"$work/vorant-gone.log" 2>&1 &
vorant_pid=$!
probe wait 60 >/dev/null || fail "$what: the dialog did not appear"
# The lookup waits on the share: an empty folder field, an empty list.
[ "$(probe text 1007)" = "" ] || fail "$what: the folder field shows $(probe text 1007)"
[ "$(probe rows)" = 0 ] || fail "$what: rows before the share answered"
xdotool search --sync --name "^Anpassa filer f" windowactivate --sync >/dev/null
sleep 0.5
keys Tab Tab
xdotool type --delay 80 "5566"
# Each look of the probe takes Wine a moment to start; the field has the
# keys by the second look.
patience=2 expect "$what: the field takes keys" 5566 text 1005
keys alt+a Escape
# Gone by the time the probe looks, or within a second after.
wine "$probe" gone "$caption" 1 >/dev/null || fail "$what: the window stayed after Escape"
kill -0 "$vorant_pid" 2>/dev/null ||
  fail "$what: the program ended while the share kept its call (was the share ever asked?)"
kill -USR1 "$slow_pid"
waited=0
while kill -0 "$vorant_pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
kill -0 "$vorant_pid" 2>/dev/null && fail "$what: the program lived on after the share answered"
status=0
wait "$vorant_pid" || status=$?
[ "$status" = 0 ] || fail "$what: exit code $status"
[ "$(ls "$gone_source")" = moms_201412_556677-8899.xml ] || fail "$what: something was written"
stop_slow_fs
# Not under Wine: a share that goes away after the folder has been opened.
# wineserver holds the folder's descriptor and checks it (fstat) for the
# program's next call on it, so the server itself waits on the share, and
# with it every window of every Wine program. Windows has no such server.
echo "PASS"
