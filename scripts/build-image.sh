#!/usr/bin/env bash
# Builds the BIDS app's OCI image without a container daemon:
#   sudo bash scripts/build-image.sh [--deb PATH]
# Takes the Debian package tessaloid (PATH, or the newest build-deb/tessaloid_*.deb; with none there it runs
# scripts/build-deb.sh first), makes a Debian bookworm root with Debian's mmdebstrap (variant apt: the essential
# packages and apt, plus the package and its run-time dependencies, no recommended package, no documentation
# but the copyright files, no man pages or translations, apt's lists and caches removed), makes it the one
# layer of an OCI image with Debian's umoci (entry point tessaloid-bids, working folder /, version label) and
# copies that with Debian's skopeo into a Docker archive. Leaves in build-image/:
#   oci/                     the OCI image layout, tag "tessaloid" (podman, skopeo, apptainer read it)
#   tessaloid.tar            the Docker archive, image tessaloid:VERSION (`docker load -i`)
# and prints the image's uncompressed size. Needs root (mmdebstrap's root mode, the root's owners kept by umoci)
# and Debian's mirrors; installs mmdebstrap, umoci and skopeo when they are missing. CTest and CI do not run it.
set -euo pipefail

fail() { echo "build-image.sh: $*" >&2; exit 1; }

repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deb=""
while (($#)); do
  case $1 in
    --deb) (($# >= 2)) || fail "--deb needs a path"; deb=$2; shift 2 ;;
    -h | --help) awk 'NR > 1 && !/^#/ {exit} NR > 1' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) fail "unknown argument $1 (usage: bash scripts/build-image.sh [--deb PATH])" ;;
  esac
done
[[ $(id -u) -eq 0 ]] || fail "needs root: mmdebstrap makes the root in its root mode, and umoci keeps its owners"

missing=()
for tool in mmdebstrap umoci skopeo; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
if ((${#missing[@]})); then
  apt-get update -q || fail "apt-get update failed (installing ${missing[*]})"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    fail "could not install ${missing[*]}"
fi

if [[ -z $deb ]]; then
  newest() { ls -t "$repository"/build-deb/tessaloid_*.deb 2>/dev/null | head -n 1 || true; }
  deb=$(newest)
  if [[ -z $deb ]]; then
    echo "No package in build-deb/: building it with scripts/build-deb.sh ..."
    bash "$repository/scripts/build-deb.sh" || fail "scripts/build-deb.sh failed"
    deb=$(newest)
    [[ -n $deb ]] || fail "scripts/build-deb.sh left no build-deb/tessaloid_*.deb"
  fi
fi
[[ -f $deb ]] || fail "no package file $deb"
deb=$(realpath "$deb")
[[ $(dpkg-deb --field "$deb" Package 2>/dev/null) == tessaloid ]] || fail "$deb is not the Debian package tessaloid"
version=$(dpkg-deb --field "$deb" Version)
arch=$(dpkg-deb --field "$deb" Architecture)
[[ $arch == "$(dpkg --print-architecture)" ]] || fail "$deb is for $arch, this machine is $(dpkg --print-architecture)"
# A tag may hold letters, digits, '_', '.' and '-' only; Debian versions may also hold '+' and '~'.
tag=$(tr '+~:' '___' <<<"$version")
echo "Package: $deb (version $version)"

out="$repository/build-image"
layout="$out/oci"
bundle="$out/bundle"
rm -rf "$layout" "$bundle" "$out/tessaloid.tar"
mkdir -p "$out"

umoci init --layout "$layout" || fail "umoci init of $layout failed"
umoci new --image "$layout:tessaloid" || fail "umoci new of $layout:tessaloid failed"
# The empty image unpacked: an empty rootfs/ and the record umoci compares a repack with.
umoci unpack --image "$layout:tessaloid" "$bundle" >/dev/null || fail "umoci unpack of the empty image failed"

echo "Making the Debian bookworm root (mmdebstrap, variant apt, with the package) ..."
# apt runs outside the root and gives dpkg inside it the package's path; the file-mirror-automount hook makes the
# path exist inside while the packages are installed, and removes it afterwards.
mmdebstrap --quiet --mode=root --variant=apt \
  --aptopt='APT::Install-Recommends "false"' \
  --aptopt='APT::Install-Suggests "false"' \
  --dpkgopt='path-exclude=/usr/share/man/*' \
  --dpkgopt='path-exclude=/usr/share/locale/*' \
  --dpkgopt='path-include=/usr/share/locale/locale.alias' \
  --dpkgopt='path-exclude=/usr/share/doc/*' \
  --dpkgopt='path-include=/usr/share/doc/*/copyright' \
  --dpkgopt='path-exclude=/usr/share/info/*' \
  --dpkgopt='path-exclude=/usr/share/lintian/*' \
  --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount \
  --include="$deb" \
  --customize-hook='rm -rf "$1"/var/lib/apt/lists/* "$1"/var/cache/apt/* "$1"/var/cache/debconf/*-old \
    "$1"/var/log/apt/* "$1"/var/log/dpkg.log "$1"/var/log/alternatives.log "$1"/var/cache/ldconfig/aux-cache' \
  --customize-hook='chroot "$1" tessaloid-bids --version' \
  bookworm "$bundle/rootfs" \
  "deb http://deb.debian.org/debian bookworm main" \
  "deb http://deb.debian.org/debian bookworm-updates main" \
  "deb http://deb.debian.org/debian-security bookworm-security main" ||
  fail "mmdebstrap failed to make the root in $bundle/rootfs"
[[ -x $bundle/rootfs/usr/bin/tessaloid-bids ]] || fail "the root has no /usr/bin/tessaloid-bids"

echo "Making the OCI image (umoci) ..."
umoci repack --image "$layout:tessaloid" "$bundle" || fail "umoci repack of $bundle failed"
umoci config --image "$layout:tessaloid" \
  --clear=config.cmd \
  --config.entrypoint=tessaloid-bids \
  --config.workingdir=/ \
  --config.env='PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin' \
  --config.env='LANG=C.UTF-8' \
  --config.label="org.opencontainers.image.title=tessaloid" \
  --config.label="org.opencontainers.image.version=$version" \
  --config.label="org.opencontainers.image.description=BIDS app: T1-weighted heads into AC-PC space" \
  --author="tessaloid maintainers" \
  --history.comment="Debian bookworm with tessaloid $version, by scripts/build-image.sh" ||
  fail "umoci config of $layout:tessaloid failed"
umoci gc --layout "$layout" || fail "umoci gc of $layout failed"

echo "Copying it into a Docker archive (skopeo) ..."
# A copy between two local files: nothing is pulled, so any image is accepted.
policy="$out/policy.json"
echo '{"default": [{"type": "insecureAcceptAnything"}]}' >"$policy"
skopeo --policy "$policy" copy --quiet "oci:$layout:tessaloid" "docker-archive:$out/tessaloid.tar:tessaloid:$tag" ||
  fail "skopeo copy into $out/tessaloid.tar failed"
# The archive holds the single layer as an uncompressed tar; the image's size is that layer's.
layer_bytes=$(tar -tvf "$out/tessaloid.tar" | awk '$6 ~ /\.tar$/ {s += $3} END {print s + 0}')
((layer_bytes > 0)) || fail "found no layer in $out/tessaloid.tar"
compressed_bytes=$(du -sb "$layout/blobs" | cut -f1)
packages=$(chroot "$bundle/rootfs" dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii')
rm -rf "$bundle"

mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }
echo
echo "Image tessaloid:$tag ($packages packages): uncompressed $(mb "$layer_bytes"), compressed $(mb "$compressed_bytes")"
echo "  OCI layout:     $layout (tag tessaloid)"
echo "  Docker archive: $out/tessaloid.tar (docker load -i $out/tessaloid.tar)"
((layer_bytes < 250000000)) || echo "build-image.sh: the image is larger than 250 MB" >&2
