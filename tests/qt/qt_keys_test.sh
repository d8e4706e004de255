#!/usr/bin/env bash
# vorant (the Qt dialog) typed into fast, as a user who knows its keys types:
# real key events 20 ms apart (xdotool) on its own X screen with a window
# manager, in a Wine prefix whose profile file names a folder on drive E:.
# E: is a plain folder, or a file system that the test takes away and
# gives back (SIGUSR2, SIGUSR1: every call waits while it is away), so that
# a read or a copy lasts until the keys have been typed into it. Each key
# acts in the order typed: an access key at once, and keys typed while a
# box opens reach the box.
#
#   tests/qt/qt_keys_test.sh VORANT SLOW_FS
. "$(dirname "$0")/../support/screen_test.sh"
vorant="$1" slow_fs="$2"
begin_screen_test keys 1280x1024

# The prefix: drive C, and drive E:, whose B\ESKD holds one "FEL" file;
# lumobok.ini in the Windows folder names E:\B.
share="$work/share"
mkdir -p "$work/home" "$share/B/ESKD" "$work/mnt"
fake_wine_prefix
source_file=moms_201412_556677-8899.xml

# E: as a plain folder, or as a view of it that answers (share) or has
# gone away (gone) until SIGUSR1.
drive_e() {
  local kind="$1" mode=()
  rm -f "$prefix/dosdevices/e:"
  rm -rf "$share/B/ESKD"
  mkdir -p "$share/B/ESKD"
  cp "$source_dir/examples/$source_file" "$share/B/ESKD/"
  if [ "$kind" = plain ]; then
    ln -s "$share" "$prefix/dosdevices/e:"
    return
  fi
  [ -w /dev/fuse ] || { echo "SKIP: no usable /dev/fuse here"; exit 0; }
  [ "$kind" = gone ] && mode=(gone)
  ln -s "$work/mnt" "$prefix/dosdevices/e:"
  start_slow_fs "$slow_fs" "$share" "$work/mnt" 0 "${mode[@]}"
}

# The windows of the program that show, by a pattern of their title.
windows() { xdotool search --all --onlyvisible --pid "$vorant_pid" --name "$1" 2>/dev/null | wc -l; }
# Waits up to 10 s until `windows TITLE` is COUNT.
await_windows() {
  local title="$1" count="$2"
  for _ in $(seq 100); do [ "$(windows "$title")" = "$count" ] && return 0; sleep 0.1; done
  return 1
}
main_title="$caption_match"

start_vorant() {
  WINEPREFIX="$prefix" HOME="$work/home" QT_QPA_PLATFORM=xcb "$vorant" >"$work/vorant.log" 2>&1 &
  vorant_pid=$!
  timeout 10 xdotool search --all --sync --onlyvisible --pid "$vorant_pid" --name "$main_title" \
    windowactivate --sync >/dev/null || fail "$1: no window within 10 s: $(cat "$work/vorant.log")"
}

# A "FEL" row selected, Alt+A and Escape 20 ms apart: the copy is written
# and told of, and the Escape closes that box, not the program.
case_adapt_escape() {
  local what="Alt+A Escape on a FEL row"
  drive_e plain
  start_vorant "$what"
  sleep 1  # the list is read
  xdotool key --delay 20 Tab Tab Tab Down
  xdotool key --delay 20 alt+a Escape
  sleep 1.5
  kill -0 "$vorant_pid" 2>/dev/null || fail "$what: the program ended"
  [ -f "$share/B/ESKD/Anpassad_$source_file" ] || fail "$what: no copy"
  [ "$(windows "$main_title")" = 1 ] || fail "$what: the box stayed, or the window went"
  stop_vorant
}

# Escape typed while the copy is written: the box that tells how it went
# opens and the Escape closes it. The share goes away as the copy begins
# and comes back after the Escape. (The share takes no writing: the box
# says that the file could not be written.)
case_escape_during_copy() {
  local what="Escape during a copy"
  drive_e share
  start_vorant "$what"
  sleep 2  # the list is read
  xdotool key --delay 20 Tab Tab Tab Down
  kill -USR2 "$slow_pid"
  xdotool key alt+a
  sleep 0.3
  xdotool key Escape
  sleep 0.5
  kill -USR1 "$slow_pid"
  sleep 1.5
  kill -0 "$vorant_pid" 2>/dev/null || fail "$what: the program ended"
  [ "$(windows "$main_title")" = 1 ] || fail "$what: the box stayed, or the window went"
  stop_vorant
  stop_slow_fs
}

# Alt+A three times while the list is read: one "Ingen fil vald" box, since
# the later presses reach that box; Escape closes it.
case_three_adapts_during_a_read() {
  local what="Alt+A three times during a read"
  drive_e gone
  start_vorant "$what"
  xdotool key --delay 20 alt+a alt+a alt+a
  sleep 0.5
  kill -USR1 "$slow_pid"
  await_windows "$main_title" 2 || fail "$what: no box"
  sleep 1
  [ "$(windows "$main_title")" = 2 ] || fail "$what: more than one box"
  xdotool key Escape
  await_windows "$main_title" 1 || fail "$what: the box stayed"
  sleep 1
  [ "$(windows "$main_title")" = 1 ] || fail "$what: a second box came"
  stop_vorant
  stop_slow_fs
}

# Alt+B then Alt+A while the list is read: the chooser opens, and the
# Alt+A behind it is dropped.
case_browse_then_adapt_during_a_read() {
  local what="Alt+B Alt+A during a read"
  drive_e gone
  start_vorant "$what"
  xdotool key --delay 20 alt+b alt+a
  sleep 0.5
  kill -USR1 "$slow_pid"
  await_windows "$chooser_match" 1 || fail "$what: no chooser"
  xdotool key Escape
  await_windows "$chooser_match" 0 || fail "$what: the chooser stayed"
  sleep 1
  [ "$(windows "$main_title")" = 1 ] || fail "$what: a box came after the chooser, or the window went: $(windows "$main_title") $(kill -0 $vorant_pid && echo alive) $(cat $work/vorant.log)"
  stop_vorant
  stop_slow_fs
}

case_adapt_escape
case_three_adapts_during_a_read
case_browse_then_adapt_during_a_read
case_escape_during_copy
echo PASS
