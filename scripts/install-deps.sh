#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Checks with dpkg first and installs nothing when everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  clang libclang-rt-14-dev
  xvfb xauth
  nsis lintian desktop-file-utils appstream man-db dpkg-dev file zip
  g++-mingw-w64-x86-64-posix googletest wine wine64 openbox xdotool python3 python3-pefile
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installerar saknade paket: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The list order is tested under a Swedish collation, on Linux and under
# Wine, which takes the user's locale from the environment.
if ! locale -a 2>/dev/null | grep -qix 'sv_SE.utf-\?8'; then
  echo "Skapar språkmiljön sv_SE.UTF-8"
  $sudo localedef -i sv_SE -f UTF-8 sv_SE.UTF-8
fi
