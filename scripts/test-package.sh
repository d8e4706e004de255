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

# The install of KIND (all or user) in the folder DIR: its hive, the key of
# its uninstall entry, its folder and Start-menu shortcut on this side.
where() {
  local kind=$1 dir=$2 menu=$start_menu_all
  hive=HKLM
  if [ "$kind" = user ]; then hive=HKCU menu=$start_menu_user; fi
  key="$hive\\$uninst"
  unix_dir=$(winepath -u "$dir")
  lnk=$(winepath -u "$menu\\VORANT.lnk")
}

# Installs with the installer's SWITCHES and checks the install of KIND in
# DIR, opening its dialog from the Start menu when OPEN_DIALOG is yes:
#   install_checked KIND DIR OPEN_DIALOG SWITCHES...
install_checked() {
  local kind=$1 dir=$2 open_dialog=$3 hive key unix_dir lnk
  shift 3
  where "$kind" "$dir"
  # The other kind's entry may only be there if it was before.
  local other=HKCU other_before=no
  [ "$hive" = HKCU ] && other=HKLM
  wine_quiet reg query "$other\\$uninst" >/dev/null && other_before=yes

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
  [ -f "$lnk" ] || fail "no Start-menu shortcut $lnk"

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
  if [ $other_before = no ] && wine_quiet reg query "$other\\$uninst" >/dev/null; then
    fail "$other\\$uninst written too"
  fi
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
}

# Runs the uninstaller of the install of KIND in DIR and checks that all
# of it is gone: remove_checked KIND DIR
remove_checked() {
  local kind=$1 dir=$2 hive key unix_dir lnk
  where "$kind" "$dir"
  step "$dir\\uninstall.exe /S"
  # The uninstaller copies itself to a temporary folder and returns at
  # once; wineserver -w waits until that copy, too, has finished.
  wine_quiet "$dir\\uninstall.exe" /S || fail "the uninstaller failed: $?"
  wineserver -w
  [ ! -e "$unix_dir" ] || fail "left behind: $(ls -A "$unix_dir")"
  [ ! -e "$lnk" ] || fail "left behind: $lnk"
  if wine_quiet reg query "$key" >/dev/null; then fail "$key is still there"; fi
  echo "files, shortcut and Uninstall key removed"
}

all_dir="$programs_all\\VORANT"
user_dir="$local_app_data\\Programs\\VORANT"
# /S alone installs for all users, as it did before the installer offered
# a choice.
install_checked all "$all_dir" yes /S
remove_checked all "$all_dir"
install_checked user "$user_dir" yes /S /CurrentUser
remove_checked user "$user_dir"
# Both kinds at once: each uninstaller removes its own install and leaves
# the other one whole.
install_checked all "$all_dir" no /S /AllUsers
install_checked user "$user_dir" no /S /CurrentUser
remove_checked user "$user_dir"
for f in "$all_dir\\vorant.exe" "$start_menu_all\\VORANT.lnk"; do
  [ -f "$(winepath -u "$f")" ] || fail "removing the user's install removed $f"
done
[ "$(reg_value "HKLM\\$uninst" DisplayName)" = VORANT ] ||
  fail "removing the user's install removed HKLM\\$uninst"
remove_checked all "$all_dir"
# /D= picks the folder whichever kind is chosen. It is last and unquoted,
# spaces and all, as NSIS wants it: two words here that Wine joins.
install_checked user 'C:\Egna program\VORANT' no /S /CurrentUser '/D=C:\Egna' 'program\VORANT'
remove_checked user 'C:\Egna program\VORANT'
