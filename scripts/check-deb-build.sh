#!/usr/bin/env bash
# The Debian package built as on a new machine: a fresh Debian bookworm root (mmdebstrap's apt variant with git),
# a clone of this repository's committed HEAD in it, and `bash scripts/build-deb.sh` run there, which installs the
# build dependencies itself, builds the package and fails on any lintian error. Prints the time it took and the
# packages made; they stay in WORK_FOLDER/root/src/build-deb for scripts/check-deb-install.sh. Needs root and
# Debian's mirrors; not part of CTest or CI.
#
# Usage: bash scripts/check-deb-build.sh [WORK_FOLDER]   (default build-deb/fresh-build)
set -euo pipefail

fail() { echo "check-deb-build.sh: $*" >&2; exit 1; }

repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[[ $(id -u) -eq 0 ]] || fail "needs root: it makes a Debian root, mounts into it and enters it"
work=$(mkdir -p "${1:-$repository/build-deb/fresh-build}" && cd "${1:-$repository/build-deb/fresh-build}" && pwd)
root="$work/root"
# shellcheck source=lib/debian_root.sh
source "$repository/scripts/lib/debian_root.sh"
trap leave_root EXIT
leave_root
rm -rf "$root"

echo "Making a Debian bookworm root in $root ..."
mmdebstrap --quiet --variant=apt --include=git,ca-certificates bookworm "$root" \
  "deb http://deb.debian.org/debian bookworm main" \
  "deb http://deb.debian.org/debian bookworm-updates main" \
  "deb http://deb.debian.org/debian-security bookworm-security main"
git clone --quiet "$repository" "$root/src"
mount_in_root
start=$(date +%s)
chroot "$root" /bin/bash -c "cd /src && bash scripts/build-deb.sh" > "$work/build.log" 2>&1 ||
  fail "scripts/build-deb.sh failed in the fresh root; its output is in $work/build.log"
echo "scripts/build-deb.sh built the package in the fresh root in $(( $(date +%s) - start )) s:"
grep -E "^lintian: " "$work/build.log" || true
ls -l "$root/src/build-deb/"*.deb
