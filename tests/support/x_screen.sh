# Sourced by everything that runs a program on a real X screen: the tests
# that drive a dialog (through tests/support/screen_test.sh) and tests/support/x_run.sh.
#
#   start_x_server WORK_FOLDER SIZE   e.g. start_x_server "$work" 1280x1024
#   start_window_manager WORK_FOLDER
#   start_x_screen WORK_FOLDER SIZE   both
#
# start_x_server starts Xvfb ($VORANT_XVFB, the one CMake found, else Xvfb
# on the PATH) on a display number nobody uses and exports DISPLAY;
# start_window_manager starts openbox without key bindings of its own, so
# that every key (Alt+Space, Alt+F4) reaches the focused window, and returns
# once it manages the screen. Both add their process to the caller's array
# `pids`, which its clean-up kills; `fail` is the caller's.
start_x_server() {
  local work="$1" size="$2"
  # Xvfb picks the number and says which once it is ready: other programs
  # on the machine may be choosing one at the same time. -noreset: a server
  # that starts over when its last client leaves refuses the next one
  # meanwhile.
  "${VORANT_XVFB:-Xvfb}" -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp \
    3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { fail "Xvfb did not start"; return 1; }
  export DISPLAY=":$(head -1 "$work/display")"
}

start_window_manager() {
  local work="$1"
  cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <keyboard></keyboard>
</openbox_config>
XML
  # Ready once it runs its start-up command: a window activated before
  # then stays inactive, and a key typed into it goes nowhere.
  rm -f "$work/openbox.ready"
  openbox --config-file "$work/openbox.xml" --startup "touch $work/openbox.ready" \
    >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "$work/openbox.ready" ] && break; sleep 0.1; done
  [ -e "$work/openbox.ready" ] || { fail "openbox did not start"; return 1; }
}

start_x_screen() {
  start_x_server "$1" "$2" || return 1
  start_window_manager "$1"
}
