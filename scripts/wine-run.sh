#!/bin/sh
# Runs a Windows program under Wine, quietly, with UTF-8 file names on the
# Linux side, so that a name such as "Łódź_moms.xml" means the same bytes
# to both builds. CTest uses this as the emulator of the windows preset.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL=C.UTF-8
exec wine "$@"
