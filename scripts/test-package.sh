#!/usr/bin/env bash
# Checks the packages in build/package/ (made by scripts/package.sh) with
# each ecosystem's own tools, then installs, runs and removes each of them:
# the .deb with apt-get on this machine, the Windows installer in a
# throwaway Wine prefix, both for all users and for the current user only.
# The .deb is installed system-wide, so this needs root (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
deb="$out/vorant_${version}_amd64.deb"
setup="$out/vorant-${version}-win64-setup.exe"
metainfo="$out/packaging/se.vorant.Vorant.metainfo.xml"
# The example folder as committed: copies adapted by someone's earlier run
# would be listed too.
examples=$(mktemp -d)
git ls-files -z examples | xargs -0 cp -t "$examples"
cleanup() { rm -rf "$examples"; }
trap cleanup EXIT
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

step() { echo "== $*"; }
fail() {
  echo "test-package: $*" >&2
  exit 1
}
# The rows of the example folder, as `vorant-cli list` must print them.
expected_list=$(printf '%s\t%s\t%s\t%s\n' \
  moms_201412_212000-1355.xml 212000-1355 201412 OK \
  moms_201412_556677-8899.xml 556677-8899 201412 FEL \
  Moms_201412_969663-7033.xml 969663-7033 201412 FEL)

[ -f "$deb" ] || fail "$deb saknas; kör make package först"

# --- The ecosystems' own checks ---------------------------------------------
step "lintian $deb"
lintian --fail-on error,warning --display-info "$deb"
step "desktop-file-validate res/vorant.desktop"
desktop-file-validate res/vorant.desktop
step "appstreamcli validate $metainfo"
appstreamcli validate --no-net "$metainfo"
for page in docs/man/vorant.1 docs/man/vorant-cli.1; do
  step "man -l $page"
  # man reports groff's warnings on stderr and still succeeds.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# --- The .deb -------------------------------------------------------------------
# A copy left by an earlier run would hide what this install does.
if dpkg-query -W -f='${Status}' vorant 2>/dev/null | grep -q 'ok installed'; then
  $sudo apt-get purge -y -qq vorant >/dev/null
fi
# The paths the package brings, and which of them were there before it came:
# after removal only those may be left.
declare -A existed
while read -r path; do
  [ -e "$path" ] && existed[$path]=1
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's,^\./\(.*[^/]\)/\?$,/\1,p')

step "apt-get install $deb"
# A failed check must not leave the package installed.
trap 'cleanup; $sudo apt-get purge -y -qq vorant >/dev/null 2>&1 || true' EXIT
# apt-get resolves the declared dependencies, as it would for a user.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$deb")" >/dev/null

step "vorant-cli from /usr/bin"
[ "$(command -v vorant-cli)" = /usr/bin/vorant-cli ] || fail "vorant-cli is not /usr/bin/vorant-cli"
got=$(/usr/bin/vorant-cli --version)
[ "$got" = "vorant-cli $version" ] || fail "vorant-cli --version: '$got'"
got=$(/usr/bin/vorant-cli list "$examples")
[ "$got" = "$expected_list" ] || fail "vorant-cli list: $(printf '\n%s' "$got")"

step "vorant under xvfb-run"
# The dialog's window must appear and the program must still be running.
# HOME is empty so that no settings of this machine's user are read.
home=$(mktemp -d)
HOME="$home" XDG_RUNTIME_DIR="$home" xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  /usr/bin/vorant &
  pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --all --pid "$pid" --name "eSKD" | head -n 1)
  title=$( [ -n "$win" ] && xdotool getwindowname "$win")
  alive=0; kill -0 "$pid" 2>/dev/null && alive=1
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  echo "fönster: ${title:-inget}"
  [ -n "$win" ] && [ "$alive" = 1 ]' || fail "vorant showed no window"
rm -rf "$home"

step "apt-get remove vorant"
mapfile -t owned < <(dpkg-query -L vorant)
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq vorant >/dev/null
if dpkg-query -W -f='${Status}' vorant 2>/dev/null | grep -q 'ok installed'; then
  fail "vorant is still installed"
fi
left=()
for path in "${owned[@]}"; do
  if [ -e "$path" ] && [ -z "${existed[$path]:-}" ]; then left+=("$path"); fi
done
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
echo "${#owned[@]} paths of the package; nothing left behind"
trap cleanup EXIT

# --- The Windows installer ------------------------------------------------
[ -f "$setup" ] || fail "$setup saknas; kör make package först"
export WINEPREFIX WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko prompts, and no menu entries or icons written into this
# machine's home folder for the Start-menu shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEPREFIX=$(mktemp -d)
trap 'cleanup; wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# Wine's own messages (such as the missing 32-bit part) would drown ours.
wine_quiet() { wine "$@" 2>>"$WINEPREFIX/wine.log"; }
wineboot -i 2>>"$WINEPREFIX/wine.log"
win_env() { wine_quiet cmd /c echo "%$1%" | tr -d '\r'; }
programs_all=$(win_env ProgramFiles)
local_app_data=$(win_env LOCALAPPDATA)
start_menu_all="$(win_env ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs"
start_menu_user="$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs"
uninst='Software\Microsoft\Windows\CurrentVersion\Uninstall\VORANT'

reg_value() { # KEY NAME
  wine_quiet reg query "$1" /v "$2" | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# One install, checked, its dialog opened from the Start menu when asked,
# and removed again: KIND (all or user), the folder it must go to, whether
# to open the dialog, then the installer's switches.
check_setup() {
  local kind=$1 dir=$2 open_dialog=$3
  shift 3
  local hive=HKLM other=HKCU menu=$start_menu_all
  if [ "$kind" = user ]; then hive=HKCU other=HKLM menu=$start_menu_user; fi
  local key="$hive\\$uninst" unix_dir lnk
  unix_dir=$(winepath -u "$dir")
  lnk=$(winepath -u "$menu\\VORANT.lnk")

  step "wine ${setup##*/} $* (into $dir, uninstall entry under $hive)"
  wine_quiet "$(winepath -w "$setup")" "$@" || fail "the installer failed: $?"
  wineserver -w
  for f in vorant.exe vorant-cli.exe uninstall.exe; do
    [ -f "$unix_dir/$f" ] || fail "not installed: $dir\\$f"
  done
  local cli="$dir\\vorant-cli.exe" got
  got=$(wine_quiet "$cli" --version | tr -d '\r')
  [ "$got" = "vorant-cli $version" ] || fail "vorant-cli.exe --version: '$got'"
  got=$(wine_quiet "$cli" list "$(winepath -w "$examples")" | tr -d '\r')
  [ "$got" = "$expected_list" ] || fail "vorant-cli.exe list: $(printf '\n%s' "$got")"
  [ -f "$lnk" ] || fail "no Start-menu shortcut $menu\\VORANT.lnk"

  # The values Windows' list of installed apps shows and uses.
  local pair name
  for pair in "DisplayName=VORANT" "DisplayVersion=$version" "Publisher=VORANT-utvecklarna" \
    "DisplayIcon=$dir\\vorant.exe,0" "InstallLocation=$dir" \
    "UninstallString=\"$dir\\uninstall.exe\"" "QuietUninstallString=\"$dir\\uninstall.exe\" /S" \
    "NoModify=0x1" "NoRepair=0x1"; do
    name=${pair%%=*}
    got=$(reg_value "$key" "$name")
    [ "$got" = "${pair#*=}" ] || fail "$key $name: '$got', not '${pair#*=}'"
  done
  got=$(reg_value "$key" EstimatedSize)
  [ $((got)) -gt 0 ] || fail "$key EstimatedSize: '$got'"
  if wine_quiet reg query "$other\\$uninst" >/dev/null; then fail "$other\\$uninst written too"; fi
  echo "installed, runs, shortcut and Uninstall key in place"

  if [ "$open_dialog" = yes ]; then
    step "the Start-menu shortcut opens the dialog"
    # Closed again the friendly way (WM_CLOSE), so that Wine ends cleanly
    # and keeps what the installer wrote.
    xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
      wine start /unix "$1" 2>>"$WINEPREFIX/wine.log"
      win=$(timeout 60 xdotool search --sync --onlyvisible --name "eSKD" | head -n 1)
      title=$( [ -n "$win" ] && xdotool getwindowname "$win")
      wine taskkill /im vorant.exe >/dev/null 2>>"$WINEPREFIX/wine.log"
      timeout 30 wineserver -w || wineserver -k
      echo "fönster: ${title:-inget}"
      [ -n "$win" ]' _ "$lnk" || fail "the shortcut opened no dialog"
  fi

  step "uninstall.exe /S"
  # The uninstaller copies itself to a temporary folder and returns at
  # once; wineserver -w waits until that copy, too, has finished.
  wine_quiet "$dir\\uninstall.exe" /S || fail "the uninstaller failed: $?"
  wineserver -w
  [ ! -e "$unix_dir" ] || fail "left behind: $(ls -A "$unix_dir")"
  [ ! -e "$lnk" ] || fail "left behind: $lnk"
  if wine_quiet reg query "$key" >/dev/null; then fail "$key is still there"; fi
  echo "files, shortcut and Uninstall key removed"
}

# /S alone installs for all users, as it did before the installer offered
# a choice; /D= still picks the folder whichever kind is chosen.
check_setup all "$programs_all\\VORANT" yes /S
check_setup user "$local_app_data\\Programs\\VORANT" yes /S /CurrentUser
check_setup all "$programs_all\\VORANT" no /S /AllUsers
# /D= is last and unquoted, spaces and all, as NSIS wants it: two words
# here that Wine joins with a space.
check_setup user 'C:\Egna program\VORANT' no /S /CurrentUser '/D=C:\Egna' 'program\VORANT'
