#!/usr/bin/env bash
# Builds the packages into build/package/, each by CPack (cmake/packaging.cmake):
#   vorant_<version>_amd64.deb          the `package` preset's build (Linux)
#   vorant-<version>-win64-setup.exe    NSIS, from the `windows` preset's build
#   vorant-<version>-win64.zip          the same two Windows programs
#   vorant-<version>-win64.msi          Windows Installer (wixl), the same
#   SHA256SUMS                          the four packages' SHA-256 sums
# The Windows files are signed when the environment names a key
# (VORANT_SIGN_*, cmake/packaging-sign.cmake).
#
#   scripts/package.sh                    this tree's version
#   scripts/package.sh --previous VERSION the same tree as an older VERSION,
#       with one file more that the newer packages no longer have, into
#       build/package-previous/ (builds in build/*-previous): the version
#       that scripts/test-package.sh upgrades from
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-2}
out=build/package
windows=build/windows
previous=()
if [ "${1:-}" = "--previous" ]; then
  [ $# -eq 2 ] || {
    echo "Usage: $0 [--previous VERSION]" >&2
    exit 2
  }
  out=build/package-previous
  windows=build/windows-previous
  previous=(-DCMAKE_PROJECT_vorant_INCLUDE="$PWD/cmake/package-previous.cmake"
    -DVORANT_PREVIOUS_VERSION="$2")
fi
# The older version is only installed, asked its version and replaced: its
# programs are compiled with less optimisation and no debug information
# (which the packages strip anyway), in a fraction of the time: the build
# type's flags come after Debian's on the compiler's line, so they win.
[ ${#previous[@]} -eq 0 ] || previous+=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g0 -DNDEBUG")

# The .deb's members take their modes from the files CPack writes: the same
# umask for every build (Debian's tools use 022 too).
umask 022

# Dates in the packages are the last commit's, so that building one commit
# twice gives the same files.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH

# Signed or not, in one line; settings that cannot sign stop here, before
# anything is built (cmake/packaging-sign.cmake).
cmake -DVORANT_SIGN_STATUS=ON -P cmake/packaging-sign.cmake

# No package of an earlier run may pass for this run's.
rm -f "$out"/vorant_*.deb "$out"/vorant-*-win64-setup.exe "$out"/vorant-*-win64.zip \
  "$out"/vorant-*-win64.msi "$out"/SHA256SUMS

# --- Linux -----------------------------------------------------------------
# Debian's hardening flags, as a package built by Debian's tools would have
# them. Given here, not through the environment, so that they reach this
# build only and never the Windows one.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
unset DEB_BUILD_MAINT_OPTIONS
cmake --preset package -B "$out" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  "${previous[@]}" >/dev/null
# Qt's resource compiler writes SOURCE_DATE_EPOCH into what it compiles and
# compiles again only what changed: a build folder last built for another
# commit would keep that commit's time in the program.
stamp="$out/source-date-epoch"
if [ "$(cat "$stamp" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
  find "$out" -path '*_autogen/*' -name 'qrc_*.cpp' -delete
fi
cmake --build "$out" -j "$jobs"
echo "$SOURCE_DATE_EPOCH" >"$stamp"
cpack --config "$out/CPackConfig.cmake" -B "$out" >/dev/null

# --- Windows ---------------------------------------------------------------
# Only the two programs are built here; the tests of that build are
# test-windows' business.
cmake --preset windows -B "$windows" "${previous[@]}" >/dev/null
cmake --build "$windows" -j "$jobs" --target vorant vorant-cli
cpack --config "$windows/CPackConfig.cmake" -B "$out" >/dev/null

# CPack's External generator leaves its description of the staged files.
rm -rf "$out/_CPack_Packages" "$out"/vorant-*-win64.json
packages=()
for package in "$out"/vorant_*.deb "$out"/vorant-*-win64-setup.exe "$out"/vorant-*-win64.zip \
  "$out"/vorant-*-win64.msi; do
  [ -f "$package" ] || {
    echo "package.sh: ${package##*/} was not made" >&2
    exit 1
  }
  echo "Paket: $package"
  packages+=("${package##*/}")
done
# The checksums beside the packages, for `sha256sum -c SHA256SUMS` in the
# folder they are downloaded to.
(cd "$out" && sha256sum "${packages[@]}" >SHA256SUMS)
echo "Checksums: $out/SHA256SUMS"
