#!/usr/bin/env bash
# Installs the Debian packages that one purpose needs, and only those:
#
#   scripts/install-deps.sh PURPOSE          install what is missing
#   scripts/install-deps.sh --list PURPOSE   print the packages, one a line
#
#   run      build and start the dialog and vorant-cli
#   test     the Linux tests: the suite, sanitizers, fuzzing, benchmarks
#   windows  the Windows build and its tests under Wine
#   package  the .deb, the Windows installer, the .zip and the .msi, and
#            their checks
#   debian13 a fresh Debian 13 to build, test and install in
#            (scripts/debian13.sh)
#
# Without a PURPOSE, every purpose's. Checks with dpkg first and installs
# nothing when everything is there.
set -euo pipefail

usage() {
  echo "Usage: $0 [--list] [run|test|windows|package|debian13]" >&2
  exit 2
}

# What every build needs: a compiler for the host, CMake, Ninja.
base=(build-essential cmake ninja-build pkg-config)

# Whether this release has a package of that name, as its package lists
# say. A machine that has never read them (a fresh system before its first
# `apt-get update`) is asked by its release: Debian from 13 on.
have_lists() { compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; }
has_package() {
  if have_lists; then
    # grep reads to the end: one that stopped at the first line could leave
    # apt-cache writing into a closed pipe, a failure under pipefail.
    apt-cache show --no-all-versions "$1" 2>/dev/null | grep '^Package:' >/dev/null
  else
    (
      . /etc/os-release 2>/dev/null || exit 1
      [ "${ID:-}" = debian ] && [ "${VERSION_ID:-0}" -ge 13 ] 2>/dev/null
    )
  fi
}

# Each purpose names the purposes it builds on, then its own packages.
packages_of() {
  case "$1" in
  run)
    # Qt's SVG icon engine draws the program's icon from its SVG at every
    # screen scale: it comes with libqt6svg6 up to Qt 6.4 (Debian 12) and
    # in qt6-svg-plugins from Qt 6.6 on (Debian 13).
    # qt6-base-private-dev: whether a box blocks a window; libxcb1-dev: the
    # X server's key events, read before Qt drops them (qt/key_order.cpp).
    printf '%s\n' "${base[@]}" qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libxcb1-dev \
      libgl-dev qt6-translations-l10n libqt6svg6
    if has_package qt6-svg-plugins; then echo qt6-svg-plugins; fi
    ;;
  test)
    packages_of run
    # GoogleTest and Google Benchmark; clang and its runtimes for the
    # fuzz targets and the thread-safety build (the sanitizer build uses
    # gcc's): libclang-rt-dev is the runtime of the release's default clang,
    # as clang is its compiler, so no clang version is named here; FUSE for
    # the tests that need a slow or odd file system; locales for a Swedish collation; an X
    # server, a window manager and a key driver for the dialog's tests on a
    # real screen; a D-Bus session, the accessibility bus and a reader's
    # library to read the dialog as a screen reader does; ImageMagick takes
    # the screenshots the gone-share tests keep; Graphviz renders the
    # diagrams of docs/, which a test compares with the SVGs checked in; a
    # bus of a test's own and D-Bus and GLib for Python, for the fake
    # FileChooser portal.
    printf '%s\n' libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev \
      fuse3 libfuse3-dev bindfs locales xvfb openbox xdotool \
      dbus-x11 at-spi2-core python3-pyatspi imagemagick graphviz \
      dbus-daemon python3-dbus python3-gi
    # A Wayland compositor with its own Xwayland, Qt's Wayland plugin, the
    # screenshots of grim, and what the test's own virtual keyboard is
    # built from.
    printf '%s\n' sway xwayland grim qt6-wayland libwayland-dev libwayland-bin \
      wayland-protocols libxkbcommon-dev
    ;;
  windows)
    printf '%s\n' "${base[@]}"
    # The cross compiler and the GoogleTest sources it builds; Wine; pefile
    # to read the built programs as Windows would; a screen with a window
    # manager and a driver for the dialog's test; ImageMagick takes the
    # screenshots the DPI test keeps and reads their pixels.
    printf '%s\n' g++-mingw-w64-x86-64-posix googletest wine wine64 python3 python3-pefile locales \
      xvfb openbox xdotool imagemagick
    ;;
  package)
    # The .deb is built from the Qt dialog, the installer and the .msi from
    # the Windows build, and each is run once installed; wixl writes the
    # .msi, msitools reads it back for its checks; olefile sets the .msi's
    # dates. osslsigncode signs the Windows files and checks the signatures,
    # 7z unpacks the installer and the .msi to check the programs in them,
    # diffoscope shows how two builds that should be the same differ.
    packages_of run
    packages_of windows
    printf '%s\n' nsis wixl msitools dpkg-dev file lintian desktop-file-utils appstream man-db \
      python3-olefile osslsigncode p7zip-full diffoscope-minimal
    ;;
  debian13)
    # debootstrap makes the system from Debian's archive, whose keys the
    # keyring holds; git clones this tree into it.
    printf '%s\n' debootstrap debian-archive-keyring git
    ;;
  *) return 1 ;;
  esac
}

# One purpose's packages, or every purpose's; each named once.
wanted() {
  local purposes=("$@")
  [ ${#purposes[@]} -gt 0 ] || purposes=(run test windows package debian13)
  local p
  for p in "${purposes[@]}"; do packages_of "$p"; done | awk '!seen[$0]++'
}

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
[ $# -le 1 ] || usage
[ $# -eq 0 ] || packages_of "$1" >/dev/null || usage

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
updated=0
# Which packages a release has is read from its package lists.
if [ $list -eq 0 ] && ! have_lists; then
  $sudo apt-get update -qq
  updated=1
fi
mapfile -t packages < <(wanted "$@")

if [ $list -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing the missing packages: ${missing[*]}"
  [ $updated -eq 1 ] || $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The list order is tested under a Swedish collation, on Linux and under
# Wine, which takes the user's locale from the environment.
if printf '%s\n' "${packages[@]}" | grep -qx locales &&
  ! locale -a 2>/dev/null | grep -qix 'sv_SE.utf-\?8'; then
  echo "Generating the sv_SE.UTF-8 locale"
  $sudo localedef -i sv_SE -f UTF-8 sv_SE.UTF-8
fi
