#!/usr/bin/env bash
# vorant (the Qt dialog) on an X screen of its own, with no window manager
# (bare) or with openbox, typed into with XTEST keys that come in one burst
# (xdotool --delay 0): the second key is in the X server's queue before the
# first has opened its box. Each key reaches what is on top when it is
# taken: Escape typed with Alt+A closes the box that tells how the copy
# went, not the program; Escape typed with F1 closes the help, with Alt+B
# the folder chooser; typed with the access key of the About item of the
# dialog's menu (opened by a right click or by the Menu key), F1 opens the
# help over the About box, and two Escapes close the help and the box. Then
# the dialog has the focus again, also where no window manager gives it back:
# the next Escape, with the pointer away from the window, ends the program.
# A case where the window's thread is busy for 0.2 s while the keys come
# runs vorant_busy (the same program with a test hook: each byte written
# to $VORANT_BUSY_FIFO keeps its window's thread busy for 0.2 s).
#
#   tests/qt/x11_burst_keys_test.sh bare|openbox VORANT VORANT_BUSY VORANT_CLI
set -euo pipefail
mode="$1" vorant="$2" vorant_busy="$3" cli="$4"
here="$(dirname "$0")"
. "$here/../support/x_screen.sh"
. "$here/typed_keys.sh"

for tool in "${VORANT_XVFB:-Xvfb}" xdotool; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/vorant-x11-burst.XXXXXX")"
pids=()
vorant_pid=""
cleanup() {
  [ -n "$vorant_pid" ] && kill "$vorant_pid" 2>/dev/null
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $mode: $*" >&2
  [ -s "$work/vorant.log" ] && sed 's/^/  vorant: /' "$work/vorant.log" >&2
  exit 1
}

start_x_server "$work" 1280x1024
[ "$mode" = openbox ] && start_window_manager "$work"
make_prefix "$work"
mkfifo "$work/busy"

# The program's windows that show, of that title ("." for every one, a
# menu too).
windows() {
  local name=(--name "$1")
  [ "$1" = . ] && name=()
  xdotool search --all --onlyvisible --pid "$vorant_pid" "${name[@]}" 2>/dev/null | wc -l
}
await_windows() {  # await_windows TITLE COUNT: within 10 s
  for _ in $(seq 100); do [ "$(windows "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

start() {  # start WHAT PROGRAM
  # No session bus: Qt would start one of its own and leave it running.
  DBUS_SESSION_BUS_ADDRESS=disabled: VORANT_BUSY_FIFO="$work/busy" WINEPREFIX="$prefix" \
    HOME="$work/home" QT_QPA_PLATFORM=xcb "$2" >"$work/vorant.log" 2>&1 &
  vorant_pid=$!
  window="$(timeout 10 xdotool search --sync --onlyvisible --pid "$vorant_pid" --name "$main_title" |
    head -1)" || fail "$1: no window within 10 s"
  if [ "$mode" = openbox ]; then
    xdotool windowactivate --sync "$window"
  else
    xdotool windowfocus --sync "$window"
  fi
  # The pointer away from every window: the keys reach the window that has
  # the focus, not the one under the pointer.
  xdotool mousemove 1279 1023
  sleep 1.5  # the list is read
  xdotool key --delay 20 Tab Tab Tab Down  # the "FEL" row
}

# The box has closed and the dialog is still there; then one more Escape
# reaches the dialog and ends the program.
expect_dialog_back() {
  sleep 1  # the box opens and closes
  await_windows . 1 || fail "$1: the box stayed open"
  kill -0 "$vorant_pid" 2>/dev/null || fail "$1: the program ended"
  [ "$(windows "$main_title")" = 1 ] || fail "$1: the window went"
  xdotool key Escape
  for _ in $(seq 50); do kill -0 "$vorant_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$vorant_pid" 2>/dev/null && fail "$1: the dialog did not get the focus back"
  wait "$vorant_pid" 2>/dev/null || true
  vorant_pid=""
}

case_adapt_escape() {
  local what="Alt+A Escape in one burst, run $1"
  start "$what" "$vorant"
  xdotool key --delay 0 alt+a Escape
  await_copy
  expect_dialog_back "$what"
  expect_copy "$what"
}

case_help_escape() {
  local what="F1 Escape in one burst"
  start "$what" "$vorant"
  xdotool key --delay 0 F1 Escape
  expect_dialog_back "$what"
  expect_no_copy "$what"
}

case_busy() {
  local what="Alt+A Escape while the window's thread is busy, run $1"
  start "$what" "$vorant_busy"
  printf x >"$work/busy"
  sleep 0.05
  xdotool key --delay 20 alt+a Escape
  await_copy
  expect_dialog_back "$what"
  expect_copy "$what"
}

case_browse_escape() {
  local what="Alt+B Escape in one burst"
  start "$what" "$vorant"
  xdotool key --delay 0 alt+b Escape
  expect_dialog_back "$what"
  expect_no_copy "$what"
}

# The menu holds the keyboard while it is open: X sends the keys to the
# menu's own window, which goes as the menu closes on the first of them.
case_about_escape() {  # case_about_escape click|menu-key RUN
  local what="the menu's About ($1), F1 Escape Escape in one burst, run $2"
  start "$what" "$vorant"
  if [ "$1" = click ]; then
    # Beside the buttons, where no control has a menu of its own.
    xdotool mousemove --window "$window" 60 377 click 3 mousemove 1279 1023
  else
    xdotool key Menu  # from the list, which has no menu of its own
  fi
  await_windows . 2 || fail "$what: no menu"
  # Had the box not opened, the second Escape would end the program.
  xdotool key --delay 0 o F1 Escape Escape
  expect_dialog_back "$what"
  expect_no_copy "$what"
}

for run in 1 2 3; do case_adapt_escape "$run"; done
case_help_escape
case_browse_escape
for run in 1 2 3; do
  case_about_escape click "$run"
  case_about_escape menu-key "$run"
done
for run in 1 2; do case_busy "$run"; done
echo PASS
