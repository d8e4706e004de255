# Sourced by the tests that serve a folder through the slow file system
# program (tests/support/slow_fs) in a process of its own.
#
#   start_slow_fs SLOW_FS SOURCE MOUNT_POINT MICROSECONDS [gone]
#
# Starts it, sets the caller's `slow_pid` and returns once the view is
# mounted; `work` (the caller's folder) and `fail` are the caller's.
start_slow_fs() {
  local program="$1"
  shift
  # The shell truncates the output file only once the new process runs: an
  # earlier view's "ready" must not be read meanwhile.
  rm -f "$work/slow_fs.out"
  "$program" "$@" >"$work/slow_fs.out" 2>&1 &
  slow_pid=$!
  for _ in $(seq 100); do grep -q ready "$work/slow_fs.out" && break; sleep 0.1; done
  grep -q ready "$work/slow_fs.out" || fail "the slow file system on $2: $(cat "$work/slow_fs.out")"
}

# Lets the calls of a view that is away go, then stops its program, which
# unmounts the view, and waits for it: its mount point can then be removed.
stop_slow_fs() {
  if [ -n "$slow_pid" ]; then
    kill -USR1 "$slow_pid" 2>/dev/null || true
    kill "$slow_pid" 2>/dev/null || true
    wait "$slow_pid" 2>/dev/null || true
    slow_pid=""
  fi
}
