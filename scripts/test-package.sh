#!/usr/bin/env bash
# Checks the packages in build/package/ (made by scripts/package.sh) with
# each ecosystem's own tools, then installs, runs and removes each of them:
# the .deb with apt-get on this machine, the Windows installer and the .msi
# in a throwaway Wine prefix, the installer both for all users and for the
# current user only. Each is also installed over the previous version (this
# tree built as an older version, with a file the newer one no longer has),
# and the previous version over it is refused.
# The .deb is installed system-wide, so this needs root (or sudo).
#
# The packages of this version are built once more signed, with a throwaway
# certificate authority and code-signing certificate (scripts/test-cert.sh):
# every signature is verified, in and around the packages, and the signed
# packages are the ones installed. The signing password must never show in
# this run's output.
set -euo pipefail
# A step that ends the script under set -e says which one it was.
trap 'echo "test-package: line $LINENO: \"$BASH_COMMAND\" failed" >&2' ERR
cd "$(dirname "$0")/.."

if [ -z "${VORANT_TEST_PACKAGE_CERTS:-}" ]; then
  certs=$(mktemp -d)
  trap 'rm -rf "$certs"' EXIT
  scripts/test-cert.sh "$certs"
  rc=0
  VORANT_TEST_PACKAGE_CERTS=$certs "$0" "$@" 2>&1 | tee "$certs/output" || rc=$?
  if grep -qF -f "$certs/password" "$certs/output"; then
    echo "test-package: the signing password shows in the output" >&2
    exit 1
  fi
  exit $rc
fi
certs=$VORANT_TEST_PACKAGE_CERTS
out=build/package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
deb="$out/vorant_${version}_amd64.deb"
setup="$out/vorant-${version}-win64-setup.exe"
msi="$out/vorant-${version}-win64.msi"
zip="$out/vorant-${version}-win64.zip"
metainfo="$out/packaging/se.vorant.Vorant.metainfo.xml"
homepage=$(sed -n 's/^VORANT_HOMEPAGE:STRING=//p' "$out/CMakeCache.txt")
# The example folder as committed: copies adapted by someone's earlier run
# would be listed too.
examples=$(mktemp -d)
git ls-files -z examples | xargs -0 cp -t "$examples"
# The packages unpacked, for the signatures in them.
unpacked=$(mktemp -d)
cleanup() { rm -rf "$examples" "$unpacked"; }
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

[ -f "$deb" ] || fail "$deb is missing; run make package first"

# The version before this one: lower in one of the first three fields, the
# only ones Windows Installer compares, so that the .msi takes it for an
# older product (2.0.0.1 after 1.0.0.1).
IFS=. read -r major minor patch tweak <<<"$version"
if [ "$patch" -gt 0 ]; then
  patch=$((patch - 1))
elif [ "$minor" -gt 0 ]; then
  minor=$((minor - 1))
elif [ "$major" -gt 0 ]; then
  major=$((major - 1))
else
  fail "version $version has no version before it"
fi
previous="$major.$minor.$patch.$tweak"
prev_out=build/package-previous
prev_deb="$prev_out/vorant_${previous}_amd64.deb"
prev_setup="$prev_out/vorant-${previous}-win64-setup.exe"
prev_msi="$prev_out/vorant-${previous}-win64.msi"
# The file only the previous version has (cmake/package-previous.cmake).
stale=gammal.txt
step "scripts/package.sh --previous $previous"
scripts/package.sh --previous "$previous" | grep -v '^\[' || true
for package in "$prev_deb" "$prev_setup" "$prev_msi"; do
  [ -f "$package" ] || fail "$package was not made"
done

# --- Signed -------------------------------------------------------------------
step "scripts/package.sh, signed with a throwaway certificate"
VORANT_SIGN_PKCS12="$certs/sign.p12" VORANT_SIGN_PASSWORD_FILE="$certs/password" \
  scripts/package.sh | sed '/^\[/d'
(cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not fit the packages"

# FILE verifies against the throwaway authority, and its signature names
# the product and its page: signed_ok FILE WHAT
signed_ok() {
  local report
  report=$(osslsigncode verify -CAfile "$certs/ca.pem" -in "$1" 2>&1) ||
    fail "$2: the signature does not verify:$(printf '\n%s' "$report" | tail -n 4)"
  grep -q "Text description: VORANT$" <<<"$report" || fail "$2: the signature names no VORANT"
  grep -qF "URL description: $homepage" <<<"$report" || fail "$2: the signature has no $homepage"
  grep -q "Message digest algorithm *: SHA256" <<<"$report" || fail "$2: not signed with SHA-256"
  echo "signed, verified: $2"
}
# FILE with one byte changed at OFFSET must fail to verify: tampered FILE OFFSET WHAT
tampered() {
  local copy="$unpacked/tampered.${1##*.}" byte
  cp "$1" "$copy"
  byte=$(od -An -tu1 -j "$2" -N 1 "$copy")
  printf "\\$(printf %03o $((byte ^ 1)))" | dd of="$copy" bs=1 seek="$2" conv=notrunc status=none
  if osslsigncode verify -CAfile "$certs/ca.pem" -in "$copy" >/dev/null 2>&1; then
    fail "$3 with byte $2 changed still verifies"
  fi
  echo "one byte changed, refused: $3"
  rm -f "$copy"
}

step "osslsigncode verify: the installer, the .msi and the programs in them and in the .zip"
signed_ok "$setup" "${setup##*/}"
signed_ok "$msi" "${msi##*/}"
# 7z gives the installer's files their installed names, the .msi's files
# the keys of its File table (cmake/cpack-msi.cmake: f_ and the name).
7z x -y -o"$unpacked/setup" "$setup" >/dev/null
7z x -y -o"$unpacked/msi" "$msi" >/dev/null
7z x -y -o"$unpacked/zip" "$zip" >/dev/null
for program in vorant.exe vorant-cli.exe uninstall.exe; do
  signed_ok "$unpacked/setup/$program" "$program in ${setup##*/}"
done
for program in vorant.exe vorant-cli.exe; do
  signed_ok "$unpacked/msi/f_${program//[.-]/_}" "$program in ${msi##*/}"
  signed_ok "$unpacked/zip/$program" "$program in ${zip##*/}"
done
# In the installer a byte in its middle, which the signature's hash covers;
# in the .msi one of the package code in its summary information.
tampered "$setup" $(($(stat -c %s "$setup") / 2)) "${setup##*/}"
package_code=$(msiinfo suminfo "$msi" | sed -n 's/^Revision number (UUID): //p')
offset=$(grep -abo -F "$package_code" "$msi" | head -n 1 | cut -d: -f1)
[ -n "$offset" ] || fail "no package code $package_code found in ${msi##*/}"
tampered "$msi" $((offset + 1)) "${msi##*/}"
rm -rf "${unpacked:?}"/*

# --- The ecosystems' own checks ---------------------------------------------
step "lintian $deb"
lintian --fail-on error,warning --display-info "$deb"
step "desktop-file-validate res/vorant.desktop"
desktop-file-validate res/vorant.desktop
step "msi_check.py $msi"
/usr/bin/python3 tests/packaging/msi_check.py --version "$version" --previous "$prev_msi" "$msi"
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
deb_paths() { dpkg-deb --fsys-tarfile "$1" | tar -t | sed -n 's,^\./\(.*[^/]\)/\?$,/\1,p'; }
# The paths the packages bring, and which of them were there before they
# came: after removal only those may be left.
declare -A existed
while read -r path; do
  [ -e "$path" ] && existed[$path]=1
done < <(deb_paths "$deb"; deb_paths "$prev_deb")
apt_install() { # quietly, as a user would: apt-get resolves the dependencies
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$1")"
}
installed_version() { dpkg-query -W -f='${Version} ${Status}' vorant 2>/dev/null; }

step "apt-get install $prev_deb, then $deb over it"
# A failed check must not leave the package installed.
trap 'cleanup; $sudo apt-get purge -y -qq vorant >/dev/null 2>&1 || true' EXIT
apt_install "$prev_deb" >/dev/null
got=$(/usr/bin/vorant-cli --version)
[ "$got" = "vorant-cli $previous" ] || fail "the previous vorant-cli --version: '$got'"
apt_install "$deb" >/dev/null
[ "$(installed_version)" = "$version install ok installed" ] ||
  fail "dpkg has vorant as '$(installed_version)'"
# What only the previous version had is gone (unless it was there before).
while read -r path; do
  if [ -e "$path" ] && [ -z "${existed[$path]:-}" ]; then fail "left by the upgrade: $path"; fi
done < <(comm -13 <(deb_paths "$deb" | sort) <(deb_paths "$prev_deb" | sort))
echo "one package, version $version; the previous version's own files removed"

step "vorant-cli from /usr/bin"
[ "$(command -v vorant-cli)" = /usr/bin/vorant-cli ] || fail "vorant-cli is not /usr/bin/vorant-cli"
got=$(/usr/bin/vorant-cli --version)
[ "$got" = "vorant-cli $version" ] || fail "vorant-cli --version: '$got'"
got=$(/usr/bin/vorant-cli list "$examples")
[ "$got" = "$expected_list" ] || fail "vorant-cli list: $(printf '\n%s' "$got")"

step "vorant on an X screen"
# The dialog's window must appear and the program must still be running.
# HOME is empty so that no settings of this machine's user are read.
home=$(mktemp -d)
HOME="$home" XDG_RUNTIME_DIR="$home" tests/support/x_run.sh 1024x768 bash -c '
  /usr/bin/vorant &
  pid=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --all --pid "$pid" --name "eSKD" | head -n 1)
  title=$( [ -n "$win" ] && xdotool getwindowname "$win")
  alive=0; kill -0 "$pid" 2>/dev/null && alive=1
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  echo "window: ${title:-none}"
  [ -n "$win" ] && [ "$alive" = 1 ]' || fail "vorant showed no window"
rm -rf "$home"

step "apt-get install $prev_deb over $version is refused"
# apt-get does not go back a version unasked (--allow-downgrades).
if refused=$(apt_install "$prev_deb" 2>&1); then fail "apt-get installed $previous over $version"; fi
[ "$(installed_version)" = "$version install ok installed" ] ||
  fail "dpkg has vorant as '$(installed_version)'"
echo "${refused##*$'\n'}"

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
[ -f "$setup" ] || fail "$setup is missing; run make package first"
export WINEPREFIX WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko prompts, and no menu entries or icons written into this
# machine's home folder for the Start-menu shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEPREFIX=$(mktemp -d)
trap 'cleanup; wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# Wine's own messages (such as the missing 32-bit part) would drown ours.
wine_quiet() { wine "$@" 2>>"$WINEPREFIX/wine.log"; }
# A Wine program now and then ends at once without output; winepath, whose
# answer every later step builds on, is asked again then, and a path it
# never gives is named.
winepath() {
  local try out
  for try in 1 2 3; do
    if out=$(command winepath "$@" 2>>"$WINEPREFIX/wine.log") && [ -n "$out" ]; then
      printf '%s\n' "$out"
      return 0
    fi
  done
  echo "test-package: winepath $* gave no path" >&2
  return 1
}
wineboot -i 2>>"$WINEPREFIX/wine.log"
win_env() { wine_quiet cmd /c echo "%$1%" | tr -d '\r'; }
programs_all=$(win_env ProgramFiles)
local_app_data=$(win_env LOCALAPPDATA)
start_menu_all="$(win_env ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs"
start_menu_user="$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs"
uninst='Software\Microsoft\Windows\CurrentVersion\Uninstall\VORANT'

# Whether KEY is in the registry. Now and then a Wine program ends without
# doing anything, and `reg query` then fails as if the key were missing:
# a key is taken as missing only when three queries in a row say so.
key_exists() { # KEY
  local try
  for try in 1 2 3; do
    wine_quiet reg query "$1" >/dev/null && return 0
  done
  return 1
}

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

# Starts the dialog through the Start-menu shortcut LNK and closes it again
# the friendly way (WM_CLOSE), so that Wine ends cleanly and keeps what the
# installer wrote: shortcut_opens_dialog LNK
shortcut_opens_dialog() {
  tests/support/x_run.sh 1024x768 bash -c '
    wine start /unix "$1" 2>>"$WINEPREFIX/wine.log"
    win=$(timeout 60 xdotool search --sync --onlyvisible --name "eSKD" | head -n 1)
    title=$( [ -n "$win" ] && xdotool getwindowname "$win")
    wine taskkill /im vorant.exe >/dev/null 2>>"$WINEPREFIX/wine.log"
    timeout 30 wineserver -w || wineserver -k
    echo "window: ${title:-none}"
    [ -n "$win" ]' _ "$1" || fail "the shortcut opened no dialog"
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
  key_exists "$other\\$uninst" && other_before=yes

  step "wine ${setup##*/} $* (into $dir, uninstall entry under $hive)"
  wine_quiet "$(winepath -w "$setup")" "$@" || fail "the installer failed: $?"
  wineserver -w
  # These files and no other: none of an earlier version is left.
  local files
  files=$(LC_ALL=C ls -A "$unix_dir" | tr '\n' ' ')
  [ "$files" = "uninstall.exe vorant-cli.exe vorant.exe " ] || fail "in $dir: $files"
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
    shortcut_opens_dialog "$lnk"
  fi
}

# Installs the previous version with its installer's SWITCHES and checks
# that it is the previous one: install_previous KIND DIR SWITCHES...
install_previous() {
  local kind=$1 dir=$2 hive key unix_dir lnk got
  shift 2
  where "$kind" "$dir"
  step "wine ${prev_setup##*/} $* (the previous version)"
  wine_quiet "$(winepath -w "$prev_setup")" "$@" || fail "the previous installer failed: $?"
  wineserver -w
  got=$(wine_quiet "$dir\\vorant-cli.exe" --version | tr -d '\r')
  [ "$got" = "vorant-cli $previous" ] || fail "the previous vorant-cli.exe --version: '$got'"
  [ -f "$unix_dir/$stale" ] || fail "the previous version has no $stale"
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
# Each kind is installed over the previous version of that kind, in place:
# /S alone takes the kind that is installed (for all users when there is
# none, as before the installer offered a choice).
install_previous all "$all_dir" /S
install_checked all "$all_dir" yes /S
step "wine ${prev_setup##*/} /S over $version is refused"
# Wine hands on the low byte of the exit code (1638).
rc=0
wine_quiet "$(winepath -w "$prev_setup")" /S || rc=$?
wineserver -w
[ $rc -eq $((1638 & 255)) ] || fail "the previous installer over $version: exit code $rc"
got=$(wine_quiet "$all_dir\\vorant-cli.exe" --version | tr -d '\r')
[ "$got" = "vorant-cli $version" ] || fail "after the refusal vorant-cli.exe --version: '$got'"
echo "refused (exit code $rc); $version still installed"
remove_checked all "$all_dir"
install_previous user "$user_dir" /S /CurrentUser
install_checked user "$user_dir" yes /S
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

# --- The .msi -------------------------------------------------------------------
# Installed per machine over the previous .msi, as an IT department deploys
# it (msiexec /i … /qn), refused over a newer one, removed with /x. The
# previous product must be replaced whole: one entry, and the product code
# of the new package in it.
[ -f "$msi" ] || fail "$msi is missing; run make package first"
msi_dir="$programs_all\\VORANT"
msi_unix_dir=$(winepath -u "$msi_dir")
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
code=$(product_code "$msi")
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
# The uninstall entries of every VORANT product, by their keys' last part:
# Windows Installer keys them by product code.
vorant_entries() {
  wine_quiet reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s |
    tr -d '\r' | awk '/^HKEY/ { k = $0 } /^ *DisplayName +REG_SZ +VORANT$/ { print k }' |
    sed 's/.*\\//'
}
msiexec_quiet() { # msiexec and its exit code (low byte under Wine)
  local rc=0
  wine_quiet msiexec "$@" || rc=$?
  wineserver -w
  return $rc
}

step "msiexec /i ${prev_msi##*/} /qn (the previous version)"
msiexec_quiet /i "$(winepath -w "$prev_msi")" /qn || fail "msiexec /i of the previous .msi: $?"
got=$(wine_quiet "$msi_dir\\vorant-cli.exe" --version | tr -d '\r')
[ "$got" = "vorant-cli $previous" ] || fail "the previous vorant-cli.exe --version: '$got'"
[ -f "$msi_unix_dir/$stale" ] || fail "the previous .msi has no $stale"

step "msiexec /i ${msi##*/} /qn (over $previous)"
msiexec_quiet /i "$(winepath -w "$msi")" /qn || fail "msiexec /i: $?"
files=$(LC_ALL=C ls -A "$msi_unix_dir" | tr '\n' ' ')
[ "$files" = "vorant-cli.exe vorant.exe " ] || fail "in $msi_dir: $files"
got=$(wine_quiet "$msi_dir\\vorant-cli.exe" --version | tr -d '\r')
[ "$got" = "vorant-cli $version" ] || fail "vorant-cli.exe --version: '$got'"
got=$(wine_quiet "$msi_dir\\vorant-cli.exe" list "$(winepath -w "$examples")" | tr -d '\r')
[ "$got" = "$expected_list" ] || fail "vorant-cli.exe list: $(printf '\n%s' "$got")"
entries=$(vorant_entries)
[ "$entries" = "$code" ] || fail "uninstall entries: $(printf '\n%s' "$entries")"
for pair in "DisplayName=VORANT" "DisplayVersion=$version" "Publisher=VORANT-utvecklarna" \
  "InstallLocation=$msi_dir\\" "UninstallString=MsiExec.exe /X$code" \
  "NoModify=0x1" "NoRepair=0x1" "WindowsInstaller=0x1"; do
  name=${pair%%=*}
  got=$(reg_value "$key" "$name")
  [ "$got" = "${pair#*=}" ] || fail "$key $name: '$got', not '${pair#*=}'"
done
# Windows Installer keeps the product's icon (ARPPRODUCTICON) for the list.
[ -f "$(winepath -u 'C:\windows\Installer')/$code/vorant.ico" ] || fail "no product icon kept"
# ProgramMenuFolder is the Start menu of all users in a per-machine install;
# Wine's msiexec puts the shortcut in the installing user's, so either is
# taken here.
msi_lnk=""
for menu in "$start_menu_all" "$start_menu_user"; do
  [ -f "$(winepath -u "$menu\\VORANT.lnk")" ] && msi_lnk=$(winepath -u "$menu\\VORANT.lnk")
done
[ -n "$msi_lnk" ] || fail "no Start-menu shortcut VORANT.lnk"
echo "one uninstall entry ($code); files, shortcut, program as $version"
step "the .msi's Start-menu shortcut opens the dialog"
shortcut_opens_dialog "$msi_lnk"

step "msiexec /i ${prev_msi##*/} /qn over $version is refused"
# Windows Installer ends a failed launch condition with 1603.
rc=0
msiexec_quiet /i "$(winepath -w "$prev_msi")" /qn || rc=$?
[ $rc -eq $((1603 & 255)) ] || fail "the previous .msi over $version: exit code $rc"
[ "$(vorant_entries)" = "$code" ] || fail "uninstall entries after the refusal: $(vorant_entries)"
got=$(wine_quiet "$msi_dir\\vorant-cli.exe" --version | tr -d '\r')
[ "$got" = "vorant-cli $version" ] || fail "after the refusal vorant-cli.exe --version: '$got'"
echo "refused (exit code $rc); $version still installed"

step "msiexec /x ${msi##*/} /qn"
msiexec_quiet /x "$(winepath -w "$msi")" /qn || fail "msiexec /x: $?"
[ ! -e "$msi_unix_dir" ] || fail "left behind: $msi_dir: $(ls -A "$msi_unix_dir")"
[ ! -e "$msi_lnk" ] || fail "left behind: $msi_lnk"
[ -z "$(vorant_entries)" ] || fail "uninstall entries left: $(vorant_entries)"
[ ! -e "$(winepath -u 'C:\windows\Installer')/$code" ] || fail "the product's cached files are left"
echo "files, shortcut and uninstall entry removed"
