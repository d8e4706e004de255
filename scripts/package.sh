#!/usr/bin/env bash
# Builds the packages into build/package/:
#   vorant_<version>_amd64.deb          CPack, from a Release build of this tree
#   vorant-<version>-win64-setup.exe    NSIS, from the Windows build
#   vorant-<version>-win64.zip          the same two Windows programs
#
# VORANT_WIN_GUI_EXE and VORANT_WIN_CLI_EXE name the two Windows programs.
# Unset, they come from the `windows` preset, which is built here first;
# while there is no such preset, the Windows packages are skipped with a
# message.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-2}
out=build/package

# Dates in the packages are the last commit's, so that building one commit
# twice gives the same files.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH

# --- Linux -----------------------------------------------------------------
# Debian's hardening flags, as a package built by Debian's tools would have
# them. Given here, not through the environment, so that they reach this
# build only and never the Windows one.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
unset DEB_BUILD_MAINT_OPTIONS
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVORANT_TESTS=OFF -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_STRIP="$PWD/packaging/linux/strip.sh" >/dev/null
cmake --build "$out" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
rm -f "$out"/vorant_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb="$out/vorant_${version}_amd64.deb"
[ -f "$deb" ] || { echo "package.sh: $deb was not made" >&2; exit 1; }
echo "Paket: $deb"

# --- Windows ---------------------------------------------------------------
# No installer of an earlier run may pass for this run's.
rm -f "$out"/vorant-*-win64-setup.exe "$out"/vorant-*-win64.zip
gui=${VORANT_WIN_GUI_EXE:-}
cli=${VORANT_WIN_CLI_EXE:-}
if [ -z "$gui" ] || [ -z "$cli" ]; then
  if ! cmake --list-presets 2>/dev/null | grep -q '"windows"'; then
    echo "Windows-paketen hoppas över: förinställningen \"windows\" finns inte ännu."
    exit 0
  fi
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  # Where the Windows build puts a program, from its build graph; empty
  # while it has no such program.
  exe_of() {
    ninja -C build/windows -t targets all |
      sed -n "s,^\(\(.*/\)\?$1\.exe\): CXX_EXECUTABLE_LINKER.*,build/windows/\1,p"
  }
  [ -n "$gui" ] || gui=$(exe_of vorant)
  [ -n "$cli" ] || cli=$(exe_of vorant-cli)
  if [ -z "$gui" ] || [ -z "$cli" ]; then
    missing=()
    [ -n "$gui" ] || missing+=(vorant.exe)
    [ -n "$cli" ] || missing+=(vorant-cli.exe)
    echo "Windows-paketen hoppas över: Windows-bygget bygger ännu inte ${missing[*]}."
    exit 0
  fi
fi
for exe in "$gui" "$cli"; do
  [ -f "$exe" ] || { echo "package.sh: $exe is missing" >&2; exit 1; }
done

# The two programs as they ship: without the debugging information of the
# RelWithDebInfo build, which would make them several times larger.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$gui" "$stage/vorant.exe"
cp "$cli" "$stage/vorant-cli.exe"
x86_64-w64-mingw32-strip "$stage/vorant.exe" "$stage/vorant-cli.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*.exe

# The file version of Windows has four numbers.
vi_version=$version
while [ "$(tr -cd . <<<"$vi_version" | wc -c)" -lt 3 ]; do vi_version+=.0; done

setup="$out/vorant-${version}-win64-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVI_VERSION="$vi_version" \
  -DGUI_EXE="$stage/vorant.exe" -DCLI_EXE="$stage/vorant-cli.exe" \
  -DOUTFILE="$(realpath -m "$setup")" packaging/windows/vorant.nsi
echo "Paket: $setup"

zip="$out/vorant-${version}-win64.zip"
rm -f "$zip"
(cd "$stage" && zip -q -X "$OLDPWD/$zip" vorant.exe vorant-cli.exe)
echo "Paket: $zip"
