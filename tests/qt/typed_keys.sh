# Sourced by the tests that type at vorant as fast as keys can come
# (tests/qt/x11_burst_keys_test.sh, tests/qt/wayland_keys_test.sh): the program's
# Wine prefix and folder, and the checks each case ends with.
#
#   make_prefix WORK         the prefix `prefix`, whose profile file names
#                            E:\B; the eSKD folder `eskd` holds one "FEL" file
#   expect_copy WHAT         Anpassad_<file> is there, byte for byte what
#                            vorant-cli adapt writes, and is removed again
#   expect_no_copy WHAT
#   await_copy               until the copy is there, 10 s at most: the box
#                            that tells of it opens only then
#
# The caller defines `fail` and `cli` (vorant-cli).
source_file=moms_201412_556677-8899.xml
main_title="^Anpassa filer f"
examples="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/examples"

make_prefix() {
  local work="$1"
  prefix="$work/prefix"
  eskd="$work/share/B/ESKD"
  mkdir -p "$prefix/drive_c/windows" "$prefix/dosdevices" "$work/home" "$eskd" "$work/expected"
  ln -s ../drive_c "$prefix/dosdevices/c:"
  ln -s "$work/share" "$prefix/dosdevices/e:"
  printf 'WINE REGISTRY Version 2\n' >"$prefix/system.reg"
  printf '[Company]\r\nPath=E:\\B\r\n' >"$prefix/drive_c/windows/lumobok.ini"
  cp "$examples/$source_file" "$eskd/"
  # What the copy must be, written by the command line from the same file.
  cp "$examples/$source_file" "$work/expected/"
  "$cli" adapt "$work/expected/$source_file" >/dev/null || fail "vorant-cli adapt failed"
  expected="$work/expected/Anpassad_$source_file"
}

expect_copy() {
  local copy="$eskd/Anpassad_$source_file"
  [ -f "$copy" ] || fail "$1: no copy"
  cmp -s "$copy" "$expected" || fail "$1: the copy differs from vorant-cli's"
  rm -f "$copy"
}

await_copy() {
  for _ in $(seq 100); do [ -f "$eskd/Anpassad_$source_file" ] && return 0; sleep 0.1; done
  return 0
}

expect_no_copy() {
  [ ! -e "$eskd/Anpassad_$source_file" ] || fail "$1: a copy was written"
}
