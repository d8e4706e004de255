#!/bin/sh
# Runs a Windows program under Wine, quietly, with UTF-8 file names on the
# Linux side, so that a name such as "Łódź_moms.xml" means the same bytes
# to both builds. CTest uses this as the emulator of the windows preset.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL=C.UTF-8

# Now and then Wine ends a program before its first line, with no output
# and a failing status. A test run is repeated by CTest for that
# (--repeat until-pass), but the listing of a program's tests, which CTest
# asks for once when it starts, would end the whole run: a listing is
# asked again, up to three times, when Wine gave nothing back.
case " $* " in
*" --gtest_list_tests "*)
  out="$(mktemp "${TMPDIR:-/tmp}/vorant-list.XXXXXX")" || exit 1
  tries=0
  while :; do
    tries=$((tries + 1))
    wine "$@" >"$out"
    rc=$?
    if [ "$rc" -eq 0 ] || [ -s "$out" ] || [ "$tries" -ge 3 ]; then
      break
    fi
    echo "wine-run.sh: $1 listed nothing (status $rc); asking again" >&2
  done
  cat "$out"
  rm -f "$out"
  exit "$rc"
  ;;
esac
exec wine "$@"
