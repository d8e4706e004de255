#!/usr/bin/env bash
# vorant (the Qt dialog) on a Wayland compositor of its own, sway's headless
# backend, natively (Qt's Wayland plugin) or under the compositor's Xwayland,
# typed into by one virtual keyboard that stays for the whole test
# (virtual_keyboard), keys DELAY ms apart. A key reaches what is on top when
# it is taken, however soon after the key that opened it: Escape after
# Alt+A closes the box that tells how the copy went, Escape after F1 the
# help, Escape after Alt+B the folder chooser; after the access key of the
# About item of the dialog's menu (opened by the Menu key), F1 opens the
# help over the About box and two Escapes close both; then the dialog has
# the focus again and one more Escape ends the program. A case where the
# window's thread is busy for 0.2 s while the keys come runs vorant_busy
# (the same program with a test hook: each byte written to
# $VORANT_BUSY_FIFO keeps its window's thread busy for 0.2 s). A
# screenshot of each case stays in SHOTS, to be looked at.
#
# sway does not run as root: as root the test runs the compositor and the
# program as the user vorant-wayland, made if missing.
#
#   tests/qt/wayland_keys_test.sh wayland|xwayland VORANT VORANT_BUSY VORANT_CLI VIRTUAL_KEYBOARD SHOTS
set -euo pipefail
mode="$1" vorant="$2" vorant_busy="$3" cli="$4" virtual_keyboard="$5" shots="$6"
here="$(dirname "$0")"
. "$here/typed_keys.sh"

tools=(sway swaymsg grim python3)
[ "$mode" = xwayland ] && tools+=(Xwayland)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/vorant-wayland.XXXXXX")"
vorant_pid="" sway_pid="" keyboard_pid=""
cleanup() {
  local pid
  for pid in "$vorant_pid" "$keyboard_pid" "$sway_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $mode: $*" >&2
  [ -s "$work/vorant.log" ] && sed 's/^/  vorant: /' "$work/vorant.log" >&2
  [ -s "$work/sway.log" ] && tail -5 "$work/sway.log" | sed 's/^/  sway: /' >&2
  exit 1
}

if [ "$(id -u)" -eq 0 ]; then
  user=vorant-wayland
  id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  chown "$user:" "$work"
  as_user() { setpriv --reuid="$user" --regid="$user" --init-groups -- "$@"; }
  # For `start_as_user PROGRAM... &`: the background subshell becomes the
  # program, so that $! is the program's own process.
  start_as_user() { exec setpriv --reuid="$user" --regid="$user" --init-groups -- "$@"; }
else
  as_user() { "$@"; }
  start_as_user() { exec "$@"; }
fi
chmod 700 "$work"
# The programs as copies of the test's own: the build may lie where that
# user cannot reach (a clone in root's home).
mkdir "$work/bin"
cp "$vorant" "$vorant_busy" "$virtual_keyboard" "$work/bin/"
vorant="$work/bin/$(basename "$vorant")"
vorant_busy="$work/bin/$(basename "$vorant_busy")"
virtual_keyboard="$work/bin/$(basename "$virtual_keyboard")"
[ -n "${user:-}" ] && chown -R "$user:" "$work/bin"
run="$work/run"
as_user mkdir -m 700 "$run"
mkdir -p "$shots"

cat >"$work/sway.config" <<CONFIG
xwayland $([ "$mode" = xwayland ] && echo enable || echo disable)
exec echo "\$DISPLAY" >$work/x-display
CONFIG
compositor_env=(env -i "PATH=$PATH" "HOME=$work" "XDG_RUNTIME_DIR=$run" LC_ALL=C.UTF-8
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman)
start_as_user "${compositor_env[@]}" sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 100); do
  [ -e "$work/x-display" ] && compgen -G "$run/sway-ipc.*.sock" >/dev/null && break
  sleep 0.1
done
[ -e "$work/x-display" ] || fail "sway did not start"
swaysock="$(compgen -G "$run/sway-ipc.*.sock" | head -1)"
wayland="$(cd "$run" && compgen -G 'wayland-*' | grep -v lock | head -1)"
# No session bus: Qt would start one of its own for each program and leave
# it running.
session_env=("${compositor_env[@]}" "SWAYSOCK=$swaysock" "WAYLAND_DISPLAY=$wayland"
  DBUS_SESSION_BUS_ADDRESS=disabled:)

mkfifo "$work/keys" "$work/busy"
chmod 666 "$work/keys" "$work/busy"
start_as_user "${session_env[@]}" "$virtual_keyboard" <"$work/keys" >"$work/keyboard.log" 2>&1 &
keyboard_pid=$!
exec 3>"$work/keys"
type_keys() { echo "$*" >&3; }  # type_keys DELAY KEY...

make_prefix "$work"
chown -R "${user:-$(id -un)}:" "$work/prefix" "$work/share" "$work/home"

# How many windows the compositor shows: all of them are the program's.
windows() {
  as_user "${session_env[@]}" swaymsg -t get_tree -r | python3 -c '
import json, sys
def views(node):
    own = 1 if node.get("type") in ("con", "floating_con") and not node["nodes"] and not node["floating_nodes"] and node.get("name") else 0
    return own + sum(views(n) for n in node["nodes"] + node["floating_nodes"])
print(views(json.load(sys.stdin)))'
}
await_windows() {  # await_windows COUNT: within 10 s
  for _ in $(seq 100); do [ "$(windows)" = "$1" ] && return 0; sleep 0.1; done
  return 1
}

start() {  # start WHAT PROGRAM
  local platform=(QT_QPA_PLATFORM=wayland)
  [ "$mode" = xwayland ] && platform=(QT_QPA_PLATFORM=xcb "DISPLAY=$(cat "$work/x-display")")
  start_as_user "${session_env[@]}" "${platform[@]}" "VORANT_BUSY_FIFO=$work/busy" "WINEPREFIX=$prefix" \
    "HOME=$work/home" "$2" >"$work/vorant.log" 2>&1 &
  vorant_pid=$!
  await_windows 1 || fail "$1: no window within 10 s"
  sleep 1.5  # the list is read
  type_keys 20 Tab Tab Tab Down  # the "FEL" row
  sleep 0.3
}

# The box has closed and the dialog is still there; then one more Escape
# reaches the dialog and ends the program.
expect_dialog_back() {
  sleep 1  # the box opens and closes
  await_windows 1 || fail "$1: the box stayed open"
  kill -0 "$vorant_pid" 2>/dev/null || fail "$1: the program ended"
  as_user "${session_env[@]}" grim "$work/shot.png" && cp "$work/shot.png" "$shots/$2.png"
  type_keys 0 Escape
  for _ in $(seq 50); do kill -0 "$vorant_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$vorant_pid" 2>/dev/null && fail "$1: the dialog did not get the focus back"
  wait "$vorant_pid" 2>/dev/null || true
  vorant_pid=""
}

case_adapt_escape() {  # case_adapt_escape DELAY RUN
  local what="Alt+A, Escape $1 ms later, run $2"
  start "$what" "$vorant"
  type_keys "$1" alt+a Escape
  await_copy
  expect_dialog_back "$what" "$mode-adapt-$1ms-$2"
  expect_copy "$what"
}

case_busy() {
  local what="Alt+A Escape while the window's thread is busy, run $1"
  start "$what" "$vorant_busy"
  printf x >"$work/busy"
  sleep 0.05
  type_keys 20 alt+a Escape
  await_copy
  expect_dialog_back "$what" "$mode-busy-$1"
  expect_copy "$what"
}

case_help_escape() {
  local what="F1 Escape"
  start "$what" "$vorant"
  type_keys 0 F1 Escape
  expect_dialog_back "$what" "$mode-help"
  expect_no_copy "$what"
}

case_browse_escape() {  # case_browse_escape DELAY
  local what="Alt+B, Escape $1 ms later"
  start "$what" "$vorant"
  type_keys "$1" alt+b Escape
  expect_dialog_back "$what" "$mode-browse-$1ms"
  expect_no_copy "$what"
}

case_about_escape() {  # case_about_escape RUN
  local what="the menu's About, F1 Escape Escape, run $1"
  start "$what" "$vorant"
  # From the list, which has no menu of its own. The compositor counts no
  # menu among its windows: the test gives it a second to show.
  type_keys 0 Menu
  sleep 1
  # Had the box not opened, the second Escape would end the program.
  type_keys 0 o F1 Escape Escape
  expect_dialog_back "$what" "$mode-about-$1"
  expect_no_copy "$what"
}

if [ "$mode" = wayland ]; then
  for delay in 0 10 20 60; do
    for run in 1 2 3; do case_adapt_escape "$delay" "$run"; done
  done
  case_help_escape
  case_browse_escape 0
  case_browse_escape 100
else
  for run in 1 2 3; do case_adapt_escape 0 "$run"; done
fi
for run in 1 2; do case_busy "$run"; done
for run in 1 2 3; do case_about_escape "$run"; done
echo PASS
