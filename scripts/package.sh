#!/usr/bin/env bash
# Builds the packages into build/package/, each by CPack (cmake/packaging.cmake):
#   vorant_<version>_amd64.deb          from a Release build of its own
#   vorant-<version>-win64-setup.exe    NSIS, from the `windows` preset's build
#   vorant-<version>-win64.zip          the same two Windows programs
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-2}
out=build/package

# Dates in the packages are the last commit's, so that building one commit
# twice gives the same files.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH

# No package of an earlier run may pass for this run's.
rm -f "$out"/vorant_*.deb "$out"/vorant-*-win64-setup.exe "$out"/vorant-*-win64.zip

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
cpack --config "$out/CPackConfig.cmake" -B "$out" >/dev/null

# --- Windows ---------------------------------------------------------------
# Only the two programs are built here; the tests of that build are
# test-windows' business.
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target vorant vorant-cli
cpack --config build/windows/CPackConfig.cmake -B "$out" >/dev/null

rm -rf "$out/_CPack_Packages"
for package in "$out"/vorant_*.deb "$out"/vorant-*-win64-setup.exe "$out"/vorant-*-win64.zip; do
  [ -f "$package" ] || {
    echo "package.sh: ${package##*/} was not made" >&2
    exit 1
  }
  echo "Paket: $package"
done
