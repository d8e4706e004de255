#!/usr/bin/env bash
# Builds the packages of this commit a second time, in a clean clone in a
# temporary folder (another path, another time), and compares them byte by
# byte with build/package/: the .deb, the installer, the .zip, the .msi and
# SHA256SUMS must be the same. Both builds are unsigned (a signature holds
# its own time). Where they differ, diffoscope shows how.
#
#   scripts/reproducible.sh
#
# The first build is this tree's own (scripts/package.sh, which only packs
# again when the programs are built already), so the tree must hold the
# commit as it is: no changes to files git keeps. Both builds see the same
# environment; a compiler cache that rewrites paths below a base folder
# (ccache's base_dir) would treat the tree and the clone differently, so
# compare builds made without one, as CI's are.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "reproducible: $*" >&2
  exit 1
}
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  fail "the tree has changes that are not committed; a clean clone would not have them"
commit=$(git rev-parse HEAD)
# Unsigned, and every date from the commit, as scripts/package.sh takes it.
unset VORANT_SIGN_PKCS12 VORANT_SIGN_PKCS11_MODULE VORANT_SIGN_PKCS11_KEY SOURCE_DATE_EPOCH

echo "== the packages of $commit in $PWD/build/package"
scripts/package.sh | grep -v '^\[' || true

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
clone="$tmp/clone-of-vorant"
echo "== the same commit again in $clone"
git -c advice.detachedHead=false clone -q --no-local "$PWD" "$clone"
git -C "$clone" checkout -q --detach "$commit"
(cd "$clone" && scripts/package.sh) | grep -v '^\[' || true

echo "== compared"
differ=0
cd build/package
while read -r _ name; do
  files+=("$name")
done <SHA256SUMS
for name in "${files[@]}" SHA256SUMS; do
  if cmp -s "$name" "$clone/build/package/$name"; then
    echo "the same: $name"
  else
    echo "DIFFERENT: $name"
    differ=1
    # diffoscope exits 1 when it finds differences, which is known here.
    diffoscope --text - --max-report-size 400000 "$name" "$clone/build/package/$name" || true
  fi
done
[ $differ -eq 0 ] || fail "two builds of $commit differ"
