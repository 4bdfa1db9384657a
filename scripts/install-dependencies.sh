#!/usr/bin/env bash
# Installs tessaloid's dependencies from Debian, without recommended packages.
#   install-dependencies.sh          what the main job needs: the compiler, CMake, the libraries the
#                                    programs link, and the Python packages and Colin27 head of the
#                                    demo's sample data
#   install-dependencies.sh --tests  that, and what the tests, the benchmarks and the cohort path need
# The Slurm and munge packages come with system services. Debian is kept from starting any service
# during the install, and every unit the install enabled is disabled again: a machine that only builds
# and tests tessaloid runs no daemon of ours (the Slurm test starts its own, with its own files).
set -euo pipefail

main_packages=(
  build-essential cmake
  zlib1g-dev libnifti2-dev libpng-dev nlohmann-json3-dev libhwy-dev libdeflate-dev libssl-dev
  python3 python3-numpy python3-scipy python3-nibabel
  mricron-data
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3-jsonschema python3-pil python3-matplotlib
  elastix plastimatch time
  chromium chromium-driver python3-selenium
  snakemake slurm-wlm munge python3-bids-validator python3-nipype
  help2man groff-base
)

packages=("${main_packages[@]}")
case "${1:-}" in
  "") ;;
  --tests)
    packages+=("${test_packages[@]}")
    # The second template head comes from the npm registry; a machine without npm gets Debian's.
    command -v npm >/dev/null 2>&1 || packages+=(npm)
    ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
((${#missing[@]})) || exit 0

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"

# The units enabled before, as the links in the systemd folders' .wants and .requires folders.
enabled_unit_links() {
  find /etc/systemd/system -mindepth 2 -maxdepth 2 -type l \( -path '*.wants/*' -o -path '*.requires/*' \) \
    2>/dev/null | sort
}
links_before=$(enabled_unit_links)

# Debian asks /usr/sbin/policy-rc.d before it starts a service; status 101 says "not now". A policy the
# machine already has is left as it is.
policy=/usr/sbin/policy-rc.d
if [[ ! -e $policy ]]; then
  trap '$SUDO rm -f "$policy"' EXIT
  printf '#!/bin/sh\n# Written by tessaloid'"'"'s install-dependencies.sh for the length of an install.\nexit 101\n' |
    $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
fi

$SUDO apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"

# Units the install enabled are disabled again. Without systemd the links are all there is to remove;
# either way, later upgrades of the same packages see the unit disabled and leave it so.
new_links=$(comm -13 <(echo "$links_before") <(enabled_unit_links))
for unit in $(echo "$new_links" | xargs -r -n1 basename | sort -u); do
  if command -v systemctl >/dev/null 2>&1; then
    $SUDO systemctl disable --quiet "$unit"
  else
    echo "$new_links" | grep "/$unit\$" | xargs $SUDO rm -f
  fi
  echo "Disabled the system service $unit, which the install enabled."
done
