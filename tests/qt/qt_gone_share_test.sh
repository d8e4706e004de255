#!/usr/bin/env bash
# vorant (the Qt dialog) as a user meets it when the share of the eSKD folder
# has gone away: on its own X screen (Xvfb) with a window manager, in a Wine
# prefix whose profile file names a folder on drive E:, which is a slow file
# system in its "gone" mode (every call waits until SIGUSR1 lets the calls
# go). The window shows, takes keys and goes on Escape at once; the process
# ends as soon as the calls are let go; nothing is written. The share goes
# away at start, during a read, and before "Bläddra...", whose chooser shows
# at once and closes on Escape at once. A screenshot of the screen while the
# share is away is kept in SHOTS for each (with ImageMagick's import).
#
#   tests/qt/qt_gone_share_test.sh VORANT SLOW_FS [SHOTS]
. "$(dirname "$0")/../support/screen_test.sh"
vorant="$1" slow_fs="$2" shots="${3:-}"
[ -w /dev/fuse ] || { echo "SKIP: no usable /dev/fuse here"; exit 0; }
begin_screen_test gone 1280x1024

# The prefix: drive C, and drive E: on the share, whose B\ESKD holds one
# eSKD file; lumobok.ini in the Windows folder names E:\B.
mkdir -p "$work/home" "$work/share/B/ESKD" "$work/mnt"
fake_wine_prefix "$work/mnt"
cp "$source_dir/examples/moms_201412_556677-8899.xml" "$work/share/B/ESKD/"

# The screen as it is, kept as SHOTS/NAME.png.
shot() {
  [ -n "$shots" ] || return 0
  command -v import >/dev/null || { echo "no screenshot $1: ImageMagick's import is not installed"; return 0; }
  mkdir -p "$shots"
  import -window root "$shots/$1.png"
}
# The program's windows that show with a title that matches.
visible() { xdotool search --all --onlyvisible --pid "$vorant_pid" --name "$1" 2>/dev/null | wc -l; }

run_case() {  # run_case WHAT WHEN-GONE(start, read, browse) SHOT
  local what="$1" when="$2" name="$3" mode=()
  [ "$when" = start ] && mode=(gone)
  start_slow_fs "$slow_fs" "$work/share" "$work/mnt" 0 "${mode[@]}"

  local started=$SECONDS
  WINEPREFIX="$prefix" HOME="$work/home" QT_QPA_PLATFORM=xcb "$vorant" >"$work/vorant.log" 2>&1 &
  vorant_pid=$!
  timeout 10 xdotool search --all --sync --onlyvisible --pid "$vorant_pid" --name "$caption_match" \
    windowactivate --sync >/dev/null || fail "$what: no window within 10 s: $(cat "$work/vorant.log")
$(for t in /proc/$vorant_pid/task/*; do echo "$(cat $t/comm) $(cat $t/wchan)"; done)
$(xdotool search --name . getwindowname %@ 2>&1)"
  [ $((SECONDS - started)) -le 5 ] || fail "$what: the window took $((SECONDS - started)) s"
  if [ "$when" != start ]; then
    sleep 1  # the list is read while the share answers
    kill -USR2 "$slow_pid"
  fi
  xdotool key --delay 50 Tab Tab BackSpace
  xdotool type --delay 50 "5566"
  if [ "$when" = browse ]; then
    # The reads of the typing wait on the share; the list is read again
    # once it answers, so the chooser is asked for with the list in.
    sleep 0.5
    kill -USR1 "$slow_pid"
    sleep 1
    kill -USR2 "$slow_pid"
    xdotool key alt+b
    for _ in $(seq 20); do [ "$(visible "$chooser_match")" = 1 ] && break; sleep 0.1; done
    [ "$(visible "$chooser_match")" = 1 ] || fail "$what: no chooser within 2 s"
    sleep 0.5
    shot "$name"
    xdotool key Escape
    for _ in $(seq 10); do [ "$(visible "$chooser_match")" = 0 ] && break; sleep 0.1; done
    [ "$(visible "$chooser_match")" = 0 ] || fail "$what: the chooser stayed after Escape"
    [ "$(visible "$caption_match")" = 1 ] || fail "$what: the window went with the chooser"
    # The list is in: Escape ends the program.
    xdotool key Escape
  else
    sleep 0.5
    shot "$name"
    xdotool key --delay 50 alt+a Escape
  fi
  # The window goes at once; the program waits, unseen, in the share's call.
  for _ in $(seq 10); do
    [ "$(visible "$caption_match")" = 0 ] && break
    sleep 0.1
  done
  [ "$(visible "$caption_match")" = 0 ] || fail "$what: the window stayed after Escape"
  sleep 0.5
  kill -0 "$vorant_pid" 2>/dev/null || fail "$what: the program ended while the share kept its call"
  kill -USR1 "$slow_pid"
  local status=0
  for _ in $(seq 50); do kill -0 "$vorant_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$vorant_pid" 2>/dev/null && fail "$what: the program lived on after the share answered"
  wait "$vorant_pid" || status=$?
  vorant_pid=""
  [ "$status" = 0 ] || fail "$what: exit code $status"
  [ "$(ls "$work/share/B/ESKD")" = moms_201412_556677-8899.xml ] || fail "$what: a file was written"
  stop_slow_fs
}
run_case "gone share at start" start gone-at-start
run_case "gone share during a read" read gone-during-a-read
run_case "gone share, then Bläddra..." browse gone-then-browse
echo PASS
