# Sourced first by the tests that drive a dialog on an X screen of their own
# (tests/qt_*_test.sh and tests/win32_*_test.sh): what they all set up alike.
#
#   . "$(dirname "$0")/../support/screen_test.sh"
#   begin_screen_test NAME SIZE [TOOL...]
#   start_wine_prefix                      (the Win32 dialog's tests)
#
# begin_screen_test checks that the X screen's programs and the TOOLs are
# installed, makes the test's folder `work`, starts the X screen of SIZE
# with its window manager (tests/support/x_screen.sh), and sets the clean-up that
# runs however the script ends: the share's calls are let go, the program
# started as `vorant_pid` is stopped (under Wine, with the prefix's every
# process), then the slow file system of `slow_pid` (tests/support/slow_share.sh),
# every process of `pids`, and `work` is removed.
set -euo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
caption="Anpassa filer för elektronisk skattedeklaration (eSKD)"
chooser_title="Öppna katalog med eSKD-filer som ska anpassas."
# The same titles as patterns for `xdotool search --name`, in their ASCII
# letters alone: how a program hands the others to the X server (and so
# whether "ö" matches "ö") depends on the locale it runs in.
caption_match="^Anpassa filer f.{1,2}r elektronisk skattedeklaration \\(eSKD\\)\$"
chooser_match="ppna katalog med eSKD-filer som ska anpassas\\.\$"

# The programs a test drives run in a UTF-8 locale, as Qt needs, whatever
# locale the test was started in (none, C, Swedish).
export LC_ALL=C.UTF-8

. "$source_dir/tests/support/x_screen.sh"
. "$source_dir/tests/support/slow_share.sh"

# A check that fails ends the test (a test that counts its failures
# defines its own).
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=""
pids=()
slow_pid=""
vorant_pid=""
wine_prefix=""

# The program started last, if it still runs: stopped, and waited for.
stop_vorant() {
  if [ -n "$vorant_pid" ] && jobs -p | grep -qx "$vorant_pid"; then
    kill "$vorant_pid" 2>/dev/null || true
    wait "$vorant_pid" 2>/dev/null || true
  fi
  vorant_pid=""
}

end_screen_test() {
  [ -n "$slow_pid" ] && { kill -USR1 "$slow_pid" 2>/dev/null || true; }
  [ -n "$wine_prefix" ] && { WINEPREFIX="$wine_prefix" wineserver -k 2>/dev/null || true; }
  stop_vorant
  stop_slow_fs
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$work" ] && rm -rf "$work"
  return 0
}

begin_screen_test() {
  local name="$1" size="$2" tool
  shift 2
  for tool in "${VORANT_XVFB:-Xvfb}" openbox xdotool "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
  done
  work="$(mktemp -d "${TMPDIR:-/tmp}/vorant-$name.XXXXXX")"
  trap end_screen_test EXIT
  start_x_screen "$work" "$size"
}

# A prefix as the Linux dialog reads it, without Wine: drive C and, when
# given, drive E: as a link to FOLDER; lumobok.ini in the Windows folder
# names E:\B. `prefix` is where it is.
fake_wine_prefix() {  # fake_wine_prefix [FOLDER]
  prefix="$work/prefix"
  mkdir -p "$prefix/drive_c/windows" "$prefix/dosdevices"
  ln -s ../drive_c "$prefix/dosdevices/c:"
  [ -z "${1:-}" ] || ln -s "$1" "$prefix/dosdevices/e:"
  printf 'WINE REGISTRY Version 2\n' >"$prefix/system.reg"
  printf '[Company]\r\nPath=E:\\B\r\n' >"$prefix/drive_c/windows/lumobok.ini"
}

# The test's own Wine prefix, made afresh, whose registry names the
# accounting program's folder C:\Lumo\ (its App Paths entry); `drive_c` is
# the prefix's drive C. Each test writes there the profile file that names
# its company folder.
start_wine_prefix() {
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
  wine_prefix="$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  drive_c="$WINEPREFIX/drive_c"
  mkdir -p "$drive_c/Lumo"
  wine reg add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\LumoBok.Exe' \
    /v BokIni /d 'C:\Lumo\' /f >/dev/null 2>&1
}

# What the probe program (the caller's `probe`, run under Wine) reads of the
# dialog with the caption.
probe() { wine "$probe" "$1" "$caption" "${@:2}" | tr -d '\r'; }

# The dialog answers keys in its own time: a check passes once the probe's
# answer is the expected one, and fails when it is not within 15 seconds
# (or $patience half-seconds).
patience=30
expect() {  # expect WHAT EXPECTED PROBE-COMMAND [ARGS...]
  local what="$1" expected="$2" actual=""
  shift 2
  for _ in $(seq "$patience"); do
    actual="$(probe "$@" 2>/dev/null || true)"
    [ "$actual" = "$expected" ] && return 0
    sleep 0.5
  done
  fail "$what: got '$actual', expected '$expected'"
}

# FOLDER filled as an eSKD folder of a file server: 1,000 files of 201412,
# moms_0.xml to moms_999.xml, a third each of the examples' three
# organisation numbers.
thousand_files() {  # thousand_files FOLDER
  local examples=(moms_201412_212000-1355.xml moms_201412_556677-8899.xml
                  Moms_201412_969663-7033.xml) k i names
  for k in 0 1 2; do
    names=()
    for i in $(seq "$k" 3 999); do names+=("$1/moms_$i.xml"); done
    tee "${names[@]}" <"$source_dir/examples/${examples[k]}" >/dev/null
  done
}
