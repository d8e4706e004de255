#!/usr/bin/env bash
# vorant (the Qt dialog) with the desktop's folder chooser: Alt+B on its own
# X screen with a window manager, the portal a fake of the test's own
# (tests/qt/fake_portal.py) on a session bus of the test's own. The call names
# the window (x11:XID) and the current folder's bytes; the folder the portal
# answers, a Latin-1 name, is listed (its "FEL" row adapted writes the copy
# there); keys typed while the portal's chooser is open are dropped, and
# closing the window meanwhile closes the request and ends the program. A
# portal of version 3, a bus without a portal and no bus at all give our own
# chooser, and no bus is started for it.
#
#   tests/qt/qt_portal_test.sh VORANT PYTHON
#
# PYTHON has D-Bus and GLib (python3-dbus, python3-gi).
. "$(dirname "$0")/../support/screen_test.sh"
vorant="$1" python="$2"
command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed"
"$python" -c 'import dbus, gi' 2>/dev/null || fail "$python has no dbus or gi module"
begin_screen_test portal 1280x1024

# The prefix: its profile file names E:\B, whose ESKD folder is the start.
mkdir -p "$work/share/B/ESKD"
fake_wine_prefix "$work/share"
fel_file=moms_201412_556677-8899.xml
cp "$source_dir/examples/moms_201412_212000-1355.xml" "$work/share/B/ESKD/"
start_folder="$work/share/B/ESKD"

# The folder the portal answers: "Bokföring" in UTF-8, then "år" in Latin-1.
chosen="$work/Bokf$(printf '\303\266')ring/$(printf '\345')r"
mkdir -p "$chosen"
cp "$source_dir/examples/$fel_file" "$chosen/"
chosen_uri=$("$python" -c \
  'import os, sys, urllib.parse; print("file://" + urllib.parse.quote(os.fsencode(sys.argv[1])))' \
  "$chosen")
case "$chosen_uri" in *%E5r) ;; *) fail "the chosen folder's URI is $chosen_uri" ;; esac

main_title="^Anpassa filer f"
windows() { xdotool search --all --onlyvisible --pid "$vorant_pid" --name "$1" 2>/dev/null | wc -l; }
await_windows() {  # await_windows TITLE COUNT: up to 10 s
  for _ in $(seq 100); do [ "$(windows "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

# A bus of the test's own, without services started on demand.
bus_pid=""
portal_pid=""
start_bus() {
  dbus-daemon --config-file="$source_dir/tests/qt/portal_bus.conf" --nofork --print-address=1 \
    >"$work/bus.address" 2>/dev/null &
  bus_pid=$!
  pids+=("$bus_pid")
  for _ in $(seq 50); do [ -s "$work/bus.address" ] && break; sleep 0.1; done
  bus_address=$(head -1 "$work/bus.address")
  [ -n "$bus_address" ] || fail "no bus of the test's own"
}
start_portal() {  # start_portal ARGUMENTS...
  rm -f "$work/portal.log" "$work/portal.out"
  DBUS_SESSION_BUS_ADDRESS="$bus_address" "$python" "$source_dir/tests/qt/fake_portal.py" \
    --log "$work/portal.log" "$@" >"$work/portal.out" 2>&1 &
  portal_pid=$!
  pids+=("$portal_pid")
  for _ in $(seq 100); do grep -q ready "$work/portal.out" && break; sleep 0.1; done
  grep -q ready "$work/portal.out" || fail "the fake portal did not start: $(cat "$work/portal.out")"
}
stop_bus() {
  [ -n "$portal_pid" ] && { kill "$portal_pid" 2>/dev/null || true; wait "$portal_pid" 2>/dev/null || true; }
  [ -n "$bus_pid" ] && { kill "$bus_pid" 2>/dev/null || true; wait "$bus_pid" 2>/dev/null || true; }
  portal_pid="" bus_pid="" bus_address=""
}

# FIELD of the portal's first METHOD call ("" when none): a JSON value.
logged() {  # logged METHOD FIELD...
  "$python" - "$work/portal.log" "$@" <<'PY'
import json, sys
path, method, *fields = sys.argv[1:]
try:
    calls = [json.loads(line) for line in open(path, encoding="utf-8")]
except OSError:
    calls = []
calls = [c for c in calls if c.get("method") == method]
value = calls[0] if calls else None
for field in fields:
    value = value.get(field) if isinstance(value, dict) else None
print("" if value is None else json.dumps(value, ensure_ascii=False))
PY
}
await_logged() {  # await_logged METHOD: up to 10 s
  for _ in $(seq 100); do [ -n "$(logged "$1")" ] && return 0; sleep 0.1; done
  return 1
}
bytes_json() { "$python" -c 'import json, os, sys; print(json.dumps(list(os.fsencode(sys.argv[1])) + [0]))' "$1"; }

bus_address=""
start_vorant() {  # start_vorant WHAT: on the test's bus, when one runs
  local what="$1" bus=()
  [ -n "$bus_address" ] && bus=(DBUS_SESSION_BUS_ADDRESS="$bus_address")
  mkdir -p "$work/home"
  env -u DBUS_SESSION_BUS_ADDRESS -u VORANT_FOLDER_CHOOSER "${bus[@]}" WINEPREFIX="$prefix" \
    HOME="$work/home" QT_QPA_PLATFORM=xcb "$vorant" >"$work/vorant.log" 2>&1 &
  vorant_pid=$!
  main_window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$vorant_pid" --name "$main_title" | head -1) ||
    fail "$what: no window within 10 s: $(cat "$work/vorant.log")"
  xdotool windowactivate --sync "$main_window" >/dev/null 2>&1 || true
  sleep 1  # the start folder is read
}

# The portal answers a Latin-1 folder: the call named the window and the
# current folder; the folder chosen is listed, as its FEL row, adapted by
# Alt+A, writes its copy beside it.
case_chosen() {
  local what="a folder chosen in the desktop's chooser"
  start_bus
  start_portal --version 4 --delay 300 --uri "$chosen_uri"
  start_vorant "$what"
  xdotool key alt+b
  await_logged OpenFile || fail "$what: the portal was not called: $(cat "$work/vorant.log")"
  [ "$(logged OpenFile parent_window)" = "\"x11:$(printf '%x' "$main_window")\"" ] ||
    fail "$what: parent_window $(logged OpenFile parent_window), the window is $(printf '%x' "$main_window")"
  [ "$(logged OpenFile options current_folder)" = "$(bytes_json "$start_folder")" ] ||
    fail "$what: current_folder $(logged OpenFile options current_folder)"
  [ "$(logged OpenFile options directory)" = true ] || fail "$what: not a folder chooser"
  [ "$(logged OpenFile title)" = "\"$chooser_title\"" ] || fail "$what: title $(logged OpenFile title)"
  await_logged Response || fail "$what: the portal did not answer"
  sleep 1  # the chosen folder is read
  xdotool key --delay 50 Tab Tab Tab Down alt+a
  for _ in $(seq 50); do [ -f "$chosen/Anpassad_$fel_file" ] && break; sleep 0.1; done
  [ -f "$chosen/Anpassad_$fel_file" ] || fail "$what: the chosen folder's FEL row was not there to adapt"
  await_windows "$main_title" 2 || fail "$what: no box after the copy"
  xdotool key Escape
  await_windows "$main_title" 1 || fail "$what: the box stayed"
  stop_vorant
  stop_bus
}

# The portal's chooser stays open: Escape typed into our window is dropped,
# and the window manager's close ends the program and the request.
case_closed_while_open() {
  local what="the window closed with the desktop's chooser open"
  start_bus
  start_portal --version 4 --never
  start_vorant "$what"
  xdotool key alt+b
  await_logged OpenFile || fail "$what: the portal was not called"
  xdotool key Escape
  sleep 1
  [ "$(windows "$main_title")" = 1 ] || fail "$what: Escape reached the window"
  "$python" "$source_dir/tests/qt/x_close_window.py" "$main_window"
  for _ in $(seq 50); do kill -0 "$vorant_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$vorant_pid" 2>/dev/null && fail "$what: the program lived on 5 s after its window closed"
  local status=0
  wait "$vorant_pid" || status=$?
  vorant_pid=""
  [ "$status" = 0 ] || fail "$what: exit code $status"
  [ -n "$(logged Close)" ] || fail "$what: Request.Close was not called"
  [ "$(logged Close path)" = "$(logged OpenFile handle)" ] ||
    fail "$what: closed $(logged Close path), not $(logged OpenFile handle)"
  stop_bus
}

# Our own chooser opens, and Escape closes it.
expect_own_chooser() {  # expect_own_chooser WHAT
  xdotool key alt+b
  await_windows "^$chooser_title\$" 1 || fail "$1: our own chooser did not open"
  xdotool key Escape
  await_windows "^$chooser_title\$" 0 || fail "$1: our own chooser stayed"
  stop_vorant
}

case_version_3() {
  local what="a portal of version 3"
  start_bus
  start_portal --version 3
  start_vorant "$what"
  expect_own_chooser "$what"
  [ -n "$(logged Get)" ] || fail "$what: the version was not asked"
  [ -z "$(logged OpenFile)" ] || fail "$what: the portal's chooser was asked for"
  stop_bus
}

case_no_portal() {
  local what="a bus without a portal"
  start_bus
  start_vorant "$what"
  expect_own_chooser "$what"
  stop_bus
}

# No bus: libdbus would start one of its own (dbus-launch), which writes
# where it is in the home folder; none is started.
case_no_bus() {
  local what="no session bus"
  rm -rf "${work:?}/home"
  start_vorant "$what"
  expect_own_chooser "$what"
  [ ! -e "$work/home/.dbus" ] || fail "$what: a session bus was started: $(ls -R "$work/home/.dbus")"
}

case_chosen
case_closed_while_open
case_version_3
case_no_portal
case_no_bus
echo PASS
