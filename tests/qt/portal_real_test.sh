#!/usr/bin/env bash
# vorant with the system's own FileChooser portal (xdg-desktop-portal and its
# GTK backend, started on demand by a session bus of the test's own) on an X
# screen with a window manager. A portal of version 4 or later: Alt+B opens
# the desktop's chooser at the current folder, a path typed into it and
# Enter choose that folder, and the list shows that folder's rows (its "FEL"
# row, adapted, writes its copy there). An older portal: it is passed over
# and our own chooser opens. A screenshot of the desktop's chooser is kept
# in SHOTS.
#
#   tests/qt/portal_real_test.sh VORANT SHOTS
#
# Needs xdg-desktop-portal, xdg-desktop-portal-gtk, dbus-daemon, dbus-send,
# and what tests/support/screen_test.sh needs; ImageMagick's import for the
# screenshot.
. "$(dirname "$0")/../support/screen_test.sh"
vorant="$1" shots="$2"
for tool in dbus-daemon dbus-send /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gtk; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
begin_screen_test portal-real 1280x1024

# A session as the desktop's would be: its own runtime folder and home, the
# GTK backend preferred (xdg-desktop-portal 1.18 on reads portals.conf; older
# ones take the one backend there is), Swedish.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CURRENT_DESKTOP=GNOME LANG=sv_SE.UTF-8 GTK_A11Y=none NO_AT_BRIDGE=1
mkdir -p "$XDG_CONFIG_HOME/xdg-desktop-portal" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[preferred]\ndefault=gtk\n' >"$XDG_CONFIG_HOME/xdg-desktop-portal/portals.conf"
dbus-daemon --session --nofork --print-address=1 >"$work/bus.address" 2>"$work/bus.log" &
bus_pid=$!
pids+=("$bus_pid")
for _ in $(seq 50); do [ -s "$work/bus.address" ] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus.address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS
# Whatever the bus started is ended first at the end, and the document
# portal's file system in the runtime folder is gone before that is removed.
end_session() {
  local children p
  stop_vorant
  children=$(pgrep -P "$bus_pid" 2>/dev/null || true)
  for p in $children; do kill "$p" 2>/dev/null || true; done
  for _ in $(seq 50); do
    local alive=0
    for p in $children; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  if grep -q " $XDG_RUNTIME_DIR/doc " /proc/self/mounts; then
    fusermount3 -u "$XDG_RUNTIME_DIR/doc" 2>/dev/null || fusermount -u "$XDG_RUNTIME_DIR/doc" 2>/dev/null ||
      umount -l "$XDG_RUNTIME_DIR/doc" 2>/dev/null || true
  fi
  end_screen_test
}
trap end_session EXIT

# The portal's version, asked as the program asks it (and the portal
# started on demand by the asking).
started=$(date +%s%N)
version=$(timeout 30 dbus-send --session --print-reply=literal --dest=org.freedesktop.portal.Desktop \
  /org/freedesktop/portal/desktop org.freedesktop.DBus.Properties.Get \
  string:org.freedesktop.portal.FileChooser string:version | awk '{print $NF}') ||
  fail "the portal did not answer: $(cat "$work/bus.log")"
echo "xdg-desktop-portal $(dpkg-query -W -f '${Version}' xdg-desktop-portal 2>/dev/null):" \
  "FileChooser version $version, started and answered in $((($(date +%s%N) - started) / 1000000)) ms"

# The start folder (E:\B\ESKD of the prefix) with an "OK" file, and the
# folders chosen in the desktop's chooser with a "FEL" file: one typed, one
# inside the start folder (Latin-1 too).
# Drive E: is a folder whose name is Latin-1 ("\345r", "år"): the current
# folder's bytes go to the portal and come back percent-encoded.
share="$work/$(printf '\345')r"
mkdir -p "$share/B/ESKD" "$work/Typed"
fake_wine_prefix "$share"
fel_file=moms_201412_556677-8899.xml
cp "$source_dir/examples/moms_201412_212000-1355.xml" "$share/B/ESKD/"
inner="$share/B/ESKD/$(printf '\345')rsbokslut"
mkdir -p "$inner"
cp "$source_dir/examples/$fel_file" "$inner/"
cp "$source_dir/examples/$fel_file" "$work/Typed/"

main_title="^Anpassa filer f"
start_vorant() {
  env -u VORANT_FOLDER_CHOOSER WINEPREFIX="$prefix" QT_QPA_PLATFORM=xcb "$vorant" >"$work/vorant.log" 2>&1 &
  vorant_pid=$!
  main_window=$(timeout 10 xdotool search --sync --onlyvisible --pid "$vorant_pid" --name "$main_title" | head -1) ||
    fail "no window within 10 s: $(cat "$work/vorant.log")"
  xdotool windowactivate --sync "$main_window" >/dev/null 2>&1 || true
  sleep 1  # the start folder is read
}

# The chooser titled as ours: of our process (our own chooser) or another's
# (the desktop's).
choosers() {  # choosers own|desktop
  local w count=0
  for w in $(xdotool search --onlyvisible --name "^$chooser_title\$" 2>/dev/null); do
    if [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$vorant_pid" ]; then
      [ "$1" = own ] && count=$((count + 1))
    else
      [ "$1" = desktop ] && count=$((count + 1))
    fi
  done
  echo "$count"
}
await_chooser() {  # await_chooser own|desktop COUNT SECONDS
  for _ in $(seq $(($3 * 10))); do [ "$(choosers "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}
# Alt+B, and the desktop's chooser shows.
open_desktop_chooser() {
  local pressed
  pressed=$(date +%s%N)
  xdotool key alt+b
  await_chooser desktop 1 20 || fail "version $version: the desktop's chooser did not open: $(cat "$work/vorant.log")"
  echo "the desktop's chooser showed $((($(date +%s%N) - pressed) / 1000000)) ms after Alt+B"
}
# Waits up to 5 s for the program to end; its exit code in end_status.
await_end() {  # await_end WHAT
  end_status=0
  for _ in $(seq 50); do kill -0 "$vorant_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$vorant_pid" 2>/dev/null && fail "$1: the program lived on"
  wait "$vorant_pid" || end_status=$?
  vorant_pid=""
}

if [ "$version" -lt 4 ]; then
  start_vorant
  xdotool key alt+b
  await_chooser own 1 10 || fail "version $version: our own chooser did not open"
  [ "$(choosers desktop)" = 0 ] || fail "version $version: the desktop's chooser opened"
  echo "version $version: passed over, our own chooser opened"
  xdotool key Escape
  await_chooser own 0 5 || fail "our own chooser stayed after Escape"
  echo PASS
  exit 0
fi

# A path typed into the desktop's chooser, and Enter.
start_vorant
open_desktop_chooser
desktop_window=$(for w in $(xdotool search --onlyvisible --name "^$chooser_title\$"); do
  [ "$(xdotool getwindowpid "$w" 2>/dev/null)" != "$vorant_pid" ] && echo "$w"; done | head -1)
xdotool windowactivate --sync "$desktop_window" >/dev/null 2>&1 || true
sleep 1.5  # it lists the current folder
if command -v import >/dev/null; then
  mkdir -p "$shots"
  import -window root "$shots/desktop-chooser.png"
  echo "screenshot: $shots/desktop-chooser.png"
fi
# GTK's chooser takes a typed path in its location field (Ctrl+L).
xdotool key ctrl+l
sleep 0.3
xdotool type --delay 20 "$work/Typed/"
sleep 0.5
xdotool key Return
await_chooser desktop 0 10 || fail "the desktop's chooser stayed after the typed path and Enter"
sleep 1  # the chosen folder is read
xdotool windowactivate --sync "$main_window" >/dev/null 2>&1 || true
xdotool key --delay 50 Tab Tab Tab Down alt+a
for _ in $(seq 50); do [ -f "$work/Typed/Anpassad_$fel_file" ] && break; sleep 0.1; done
[ -f "$work/Typed/Anpassad_$fel_file" ] ||
  fail "the typed folder's FEL row was not in the list: $(cat "$work/vorant.log")"
echo "the typed folder was chosen and its rows listed"
xdotool key Escape
stop_vorant

# The subfolder of the current folder (Latin-1) chosen by keys alone: the
# desktop's chooser opened at the current folder, Down selects the
# subfolder, Enter opens it and Enter chooses it.
start_vorant
open_desktop_chooser
sleep 1.5  # it lists the current folder
xdotool key Down
sleep 0.3
xdotool key Return
sleep 1
xdotool key Return
await_chooser desktop 0 10 || fail "the desktop's chooser stayed after Down Enter Enter"
sleep 1  # the chosen folder is read
xdotool key --delay 50 Tab Tab Tab Down alt+a
for _ in $(seq 50); do [ -f "$inner/Anpassad_$fel_file" ] && break; sleep 0.1; done
[ -f "$inner/Anpassad_$fel_file" ] ||
  fail "the Latin-1 subfolder of the current folder was not listed: $(cat "$work/vorant.log")"
echo "the Latin-1 subfolder of the current folder was chosen and listed"
xdotool key Escape
stop_vorant

# Our window closed (the window manager's close) with the desktop's chooser
# open: the chooser goes, and the program ends.
start_vorant
open_desktop_chooser
closed=$(date +%s%N)
python3 "$source_dir/tests/qt/x_close_window.py" "$main_window"
await_chooser desktop 0 5 || fail "the desktop's chooser stayed after our window closed"
gone_ms=$((($(date +%s%N) - closed) / 1000000))
await_end "our window closed"
[ "$end_status" = 0 ] || fail "our window closed: exit code $end_status"
echo "our window closed: the desktop's chooser went with it within $gone_ms ms"

# The program told to end (SIGTERM) with the desktop's chooser open: the
# portal closes what the program had open.
start_vorant
open_desktop_chooser
closed=$(date +%s%N)
kill -TERM "$vorant_pid"
await_end "SIGTERM"
await_chooser desktop 0 5 || fail "the desktop's chooser stayed after the program ended"
echo "the program ended: the desktop's chooser went with it within $((($(date +%s%N) - closed) / 1000000)) ms"
echo PASS
