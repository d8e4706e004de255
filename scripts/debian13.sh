#!/usr/bin/env bash
# This tree on a fresh Debian 13 ("trixie") as a new user gets it: a minimal
# system made by debootstrap, in which
#   1. the .deb built here (build/package/, made by `make package`) is
#      installed with apt-get from nothing, `vorant-cli --version` names its
#      version and `vorant-cli list` lists the example folder;
#   2. a clean clone of this checkout gets git and make, and `make test`
#      installs what the tests need, builds and runs every test;
#   3. the dialog of the installed package opens on an X screen.
# Prints the time of each step at the end.
#
#   scripts/debian13.sh
#
# Needs root (chroot, mounts) and debootstrap (scripts/install-deps.sh
# debian13). The system is made in a new folder under /var/tmp and removed at
# the end; DEBIAN13_ROOT=FOLDER makes it there instead (or uses the system
# already there) and keeps it. DEBIAN13_MIRROR names the archive, else this
# machine's own Debian mirror is used.
#
# Whatever happens, every file system mounted inside is unmounted before
# the script ends, and the processes left running in it are ended first.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

fail() {
  echo "debian13: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root (chroot and mounts)"
command -v debootstrap >/dev/null || fail "debootstrap is not installed: scripts/install-deps.sh debian13"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt 2>/dev/null || true)
deb="build/package/vorant_${version}_amd64.deb"
[ -n "$version" ] && [ -f "$deb" ] || fail "build/package/ has no .deb; make package first"

# This machine's Debian mirror (deb822 or one-line sources), else Debian's own.
mirror=${DEBIAN13_MIRROR:-$(
  {
    sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null
    sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
  } | tr ' ' '\n' | grep -v -- '-security' | grep -m1 '/debian/\?$' || true
)}
mirror=${mirror:-http://deb.debian.org/debian}

keep=0
if [ -n "${DEBIAN13_ROOT:-}" ]; then
  root=$(realpath -m "$DEBIAN13_ROOT")
  keep=1
else
  root=$(mktemp -d /var/tmp/vorant-debian13.XXXXXX)
  # The system's / is open to every user, as / is (tests run as others too).
  chmod 755 "$root"
fi

# The mounts below $root, deepest first (a FUSE file system a test left
# mounted in its /tmp as well as the ones made here).
mounts_below() {
  awk -v r="$root/" 'index($5 "/", r) == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
cleanup() {
  local status=$? p m
  set +e
  # Processes still running in the system (an X server, a D-Bus session, a
  # wineserver) would keep its file systems busy.
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
  for m in $(mounts_below); do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
  if [ -n "$(mounts_below)" ]; then
    echo "debian13: still mounted below $root:" $(mounts_below) >&2
    status=1
  elif [ $keep -eq 0 ]; then
    rm -rf --one-file-system "$root"
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

times=()
step_start=0
step() {
  echo "== debian13: $*"
  step_start=$(date +%s)
}
step_end() {
  times+=("$(printf '%-36s %4d s' "$1" $(($(date +%s) - step_start)))")
}

# Runs a command in the system as root, with a clean environment.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive bash -c "$1"
}
apt_install() {
  in_root "apt-get install -y -qq --no-install-recommends $* >/dev/null"
}

if [ ! -x "$root/usr/bin/apt-get" ]; then
  step "debootstrap --variant=minbase trixie ($mirror)"
  mkdir -p "$root"
  debootstrap --variant=minbase trixie "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    {
      tail -20 "$root.debootstrap.log" >&2
      fail "debootstrap failed"
    }
  rm -f "$root.debootstrap.log"
  step_end "debootstrap"
fi

# /dev as this machine's (the FUSE tests need /dev/fuse), with a /dev/shm
# of its own; the kernel's file systems.
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/dev/shm"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
grep -q '^ID=debian' "$root/etc/os-release" && grep -q '^VERSION_ID="13"' "$root/etc/os-release" ||
  fail "$root is no Debian 13"

# --- 1. The .deb built here, installed from nothing ---------------------------
step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/root/"
in_root "apt-get update -qq"
apt_install "./root/$(basename "$deb")"
step_end "apt: the .deb and what it needs"

step "vorant-cli of the installed package"
rm -rf "$root/root/vorant"
# A clean clone of this commit: nothing of this tree's build/ goes in.
git clone -q --no-checkout "$repo" "$root/root/vorant"
git -C "$root/root/vorant" checkout -q --detach "$(git rev-parse HEAD)"
expected_list=$(printf '%s\t%s\t%s\t%s\n' \
  moms_201412_212000-1355.xml 212000-1355 201412 OK \
  moms_201412_556677-8899.xml 556677-8899 201412 FEL \
  Moms_201412_969663-7033.xml 969663-7033 201412 FEL)
got_version=$(in_root "vorant-cli --version")
echo "$got_version"
grep -qF "$version" <<<"$got_version" || fail "vorant-cli --version says '$got_version', not $version"
got_list=$(in_root "vorant-cli list /root/vorant/examples")
[ "$got_list" = "$expected_list" ] || fail "vorant-cli list examples printed:
$got_list"
echo "vorant-cli list /root/vorant/examples: the three rows as expected"
step_end "the .deb's vorant-cli"

# --- 2. make test from a clean clone ------------------------------------------
step "apt-get install git make"
apt_install git make
step_end "apt: git, make"

step "scripts/install-deps.sh test"
in_root "cd /root/vorant && scripts/install-deps.sh test >/dev/null"
step_end "apt: what make test needs"

step "make test"
in_root "cd /root/vorant && make test"
step_end "make test: build and tests"

. scripts/debian13-portal.sh

# --- 3. The installed dialog on an X screen (Xvfb came with the tests) ------
step "vorant of the installed package on an X screen"
in_root '
  set -euo pipefail
  work=$(mktemp -d)
  pids=()
  fail() { echo "$*" >&2; exit 1; }
  trap "kill \${pids[*]} 2>/dev/null || true" EXIT
  . /root/vorant/tests/support/x_screen.sh
  start_x_screen "$work" 1024x768
  HOME=$work vorant >"$work/vorant.log" 2>&1 &
  pids+=($!)
  # The main window, by its caption.
  if ! window=$(timeout 20 xdotool search --sync --onlyvisible --name "eSKD" | head -1); then
    cat "$work/vorant.log" >&2
    fail "the dialog did not open within 20 s"
  fi
  echo "open: \"$(xdotool getwindowname "$window")\""
'
step_end "the .deb's dialog under Xvfb"

echo "== debian13: done"
printf '   %s\n' "${times[@]}"
