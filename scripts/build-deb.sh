#!/usr/bin/env bash
# Builds the Debian package of this checkout and checks it with lintian.
#   bash scripts/build-deb.sh
# Installs what debian/control's Build-Depends names, and lintian, without recommended packages (none of them
# runs a service); builds a copy of the checkout (its tracked files and new files not ignored, as they are in the
# work tree) in build-deb/tessaloid-VERSION with `dpkg-buildpackage -us -uc -b`, which leaves
# tessaloid_VERSION_ARCH.deb (and the debug symbols' .ddeb, .buildinfo and .changes) in build-deb/; then prints
# the package's size and dependencies and lintian's findings, and fails when lintian finds an error.
# DEB_BUILD_OPTIONS is passed on; without it the build runs two jobs at once.
set -euo pipefail

fail() { echo "build-deb.sh: $*" >&2; exit 1; }

repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repository"
[[ -f debian/control && -f debian/changelog ]] || fail "no debian/control or debian/changelog in $repository"
command -v git >/dev/null 2>&1 && git rev-parse --git-dir >/dev/null 2>&1 ||
  fail "$repository is not a git checkout: the copy to build is made from git's list of files"

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
apt_install() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
}

missing=()
for tool in dpkg-dev lintian; do
  dpkg-query -W -f='${Status}' "$tool" 2>/dev/null | grep -q "install ok installed" || missing+=("$tool")
done
if ((${#missing[@]})) || ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  $SUDO apt-get update -q
  ((${#missing[@]})) && apt_install "${missing[@]}"
  # apt reads the Build-Depends of the debian/control in the folder it is given.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q --no-install-recommends "$repository"
  dpkg-checkbuilddeps || fail "the build dependencies of debian/control are still missing after apt-get build-dep"
fi

version=$(dpkg-parsechangelog -S Version)
out="$repository/build-deb"
copy="$out/tessaloid-$version"
mkdir -p "$out"
rm -rf "$copy"
rm -f "$out"/tessaloid*_"$version"_*.deb "$out"/tessaloid*_"$version"_*.ddeb "$out"/tessaloid_"$version"_*.buildinfo \
  "$out"/tessaloid_"$version"_*.changes
mkdir -p "$copy"
# The work tree as it is, uncommitted edits included, but nothing that git ignores (builds, work data).
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' path; do [[ -e $path ]] && printf '%s\0' "$path"; done |
  tar --null -T - -cf - | tar -xf - -C "$copy"

# The commit goes into every command's --version (debian/rules), since the copy has no history.
export TESSALOID_COMMIT
TESSALOID_COMMIT=$(git describe --always --dirty)
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=2}"
(cd "$copy" && dpkg-buildpackage -us -uc -b) || fail "dpkg-buildpackage failed in $copy (its output is above)"

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="$out/tessaloid_${version}_${arch}.deb"
[[ -f $deb ]] || fail "dpkg-buildpackage left no $deb"
rm -rf "$copy"

echo
echo "== $deb"
dpkg-deb --field "$deb" Version Installed-Size Depends Suggests
echo
echo "== lintian"
changes="$out/tessaloid_${version}_${arch}.changes"
lintian_output=$(lintian --display-info --show-overrides --fail-on none "$changes" 2>&1) ||
  fail "lintian could not check $changes: $lintian_output"
# As root, lintian says that it would rather not run as root; that line is no finding.
lintian_output=$(grep -v '^running with root privileges' <<<"$lintian_output" || true)
if [[ -n $lintian_output ]]; then echo "$lintian_output"; fi
count() { grep -c "^$1: " <<<"$lintian_output" || true; }
errors=$(count E)
echo "lintian: $errors errors, $(count W) warnings, $(count I) informational, $(count P) pedantic," \
  "$(count O) overridden (debian/tessaloid.lintian-overrides says why)"
((errors == 0)) || fail "lintian found $errors errors in $changes"
echo "Built $(cd "$out" && ls tessaloid*_"$version"_*.deb tessaloid*_"$version"_*.ddeb 2>/dev/null | tr '\n' ' ')in $out"
