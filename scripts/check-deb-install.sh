#!/usr/bin/env bash
# The Debian package as a user meets it: a fresh Debian bookworm root (mmdebstrap's minbase variant),
# `apt install ./tessaloid_*.deb` in it, then the installed commands run from an empty folder with a bare
# environment. Checks that the install brings run-time packages only (no compiler, no -dev package), enables and
# starts no service, leaves no process running, installs the seven commands with their man pages and the model,
# and that `tessaloid-acpc` without -m reads the installed model and puts the AC and PC of a bundled IXI head
# (data/ixi/IXI015-HH-1258_T1.nii.gz) within 3 mm of their reviewed place (models/training-landmarks.tsv).
# Prints the packages pulled in, the installed sizes and the run's output. Needs root and Debian's mirrors;
# not part of CTest or CI.
#
# Usage: bash scripts/check-deb-install.sh DEB [WORK_FOLDER]   (default build-deb/fresh-root)
# The minbase root is made once and kept as WORK_FOLDER/bookworm-minbase.tar, so a rerun starts from a fresh copy
# of it within seconds; WORK_FOLDER/root is the root of the last run.
set -euo pipefail

fail() { echo "check-deb-install.sh: $*" >&2; exit 1; }

repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
(($# >= 1)) || fail "usage: bash scripts/check-deb-install.sh DEB [WORK_FOLDER]"
deb=$(realpath "$1" 2>/dev/null) || fail "no package file $1"
[[ -f $deb ]] || fail "no package file $1"
dpkg-deb --field "$deb" Package >/dev/null 2>&1 || fail "$1 is not a Debian package"
[[ $(id -u) -eq 0 ]] || fail "needs root: it makes a Debian root, mounts into it and enters it"
work=$(mkdir -p "${2:-$repository/build-deb/fresh-root}" && cd "${2:-$repository/build-deb/fresh-root}" && pwd)
root="$work/root"
head_file="$repository/data/ixi/IXI015-HH-1258_T1.nii.gz"
[[ -f $head_file ]] || fail "the sample head $head_file is missing"
# shellcheck source=lib/debian_root.sh
source "$repository/scripts/lib/debian_root.sh"
trap leave_root EXIT
leave_root
rm -rf "$root"

tarball="$work/bookworm-minbase.tar"
if [[ ! -s $tarball ]]; then
  echo "Making a Debian bookworm minbase root, kept as $tarball ..."
  mmdebstrap --quiet --variant=minbase --format=tar bookworm "$tarball.partial" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main"
  mv "$tarball.partial" "$tarball"
fi
mkdir -p "$root"
tar -xf "$tarball" -C "$root"

mount_in_root
cp /etc/resolv.conf "$root/etc/"
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
# Debian asks policy-rc.d before it starts or restarts any service; this one writes down every request, and
# refuses it, so that a package that wants a service is seen even though a root has no init to run one.
cat >"$root/usr/sbin/policy-rc.d" <<'EOF'
#!/bin/sh
echo "$*" >> /var/log/service-requests
exit 101
EOF
chmod 755 "$root/usr/sbin/policy-rc.d"

installed() { in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | sort; }
enabled_units() {
  find "$root/etc/systemd/system" "$root/etc/rc2.d" -mindepth 1 -maxdepth 2 \( -type l -o -type f \) \
    -printf '%P\n' 2>/dev/null | sort
}
# Megabytes of the root, without the kernel's file systems and apt's package lists and caches, which come and go.
root_size() {
  du -sm --exclude="$root/proc" --exclude="$root/sys" --exclude="$root/dev" --exclude="$root/var/lib/apt/lists" \
    --exclude="$root/var/cache/apt" "$root" | cut -f1
}

packages_before=$(installed)
units_before=$(enabled_units)
size_before=$(root_size)
echo "Fresh root: $(wc -l <<<"$packages_before") packages, ${size_before} MB"
in_root apt-get update -q >"$work/apt-update.log" 2>&1 || fail "apt-get update failed in the root: $work/apt-update.log"
cp "$deb" "$root/tmp/"
echo "Running \`apt install ./$(basename "$deb")\` in the root (output in $work/apt-install.log) ..."
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt install -y ./$(basename "$deb")" \
  >"$work/apt-install.log" 2>&1 || fail "apt install failed in the root; see $work/apt-install.log"

pulled=$(comm -13 <(echo "$packages_before") <(installed))
echo "Packages installed ($(wc -l <<<"$pulled")): $(paste -sd' ' <<<"$pulled")"
echo "Installed-Size of tessaloid: $(in_root dpkg-query -W -f='${Installed-Size}' tessaloid) KiB;" \
  "of everything installed: $(in_root dpkg-query -W -f='${Installed-Size}\n' $pulled | awk '{s += $1} END {print s}') KiB;" \
  "root grew by $(($(root_size) - size_before)) MB"
problems=()
build_only=$(grep -E -- '-dev$|^(gcc|g\+\+|cpp|cmake|make|debhelper|help2man|build-essential)(-[0-9.]+)?$' <<<"$pulled" || true)
[[ -z $build_only ]] || problems+=("build-time packages installed: $(paste -sd' ' <<<"$build_only")")
if [[ -s $root/var/log/service-requests ]]; then
  problems+=("service starts requested: $(paste -sd';' "$root/var/log/service-requests")")
fi
new_units=$(comm -13 <(echo "$units_before") <(enabled_units))
[[ -z $new_units ]] || problems+=("services enabled: $(paste -sd' ' <<<"$new_units")")

commands=(tessaloid tessaloid-acpc tessaloid-compose tessaloid-train tessaloid-bids tessaloid-review tessaloid-report)
for command in "${commands[@]}"; do
  version=$(in_root "$command" --version 2>&1) || problems+=("$command --version failed: $version")
  [[ -f $root/usr/share/man/man1/$command.1.gz ]] || problems+=("no man page /usr/share/man/man1/$command.1.gz")
done
echo "Version: $(in_root tessaloid-acpc --version | paste -sd' ' -)"

mkdir -p "$root/tmp/run"
cp "$head_file" "$root/tmp/run/"
echo "Running \`tessaloid-acpc $(basename "$head_file") -o sample -all\` in an empty folder, without -m ..."
status=0
in_root sh -c "cd /tmp/run && tessaloid-acpc $(basename "$head_file") -o sample -all" >"$work/run.log" 2>&1 ||
  status=$?
sed 's/^/  | /' "$work/run.log"
echo "  exit status $status; outputs: $(cd "$root/tmp/run" && ls sample* | paste -sd' ' -)"
result="$root/tmp/run/sample_acpc.txt"
if ((status != 0)) || [[ ! -f $result ]]; then
  problems+=("tessaloid-acpc exited with status $status and wrote $( [[ -f $result ]] && echo "its result" || echo "no result")")
else
  sed 's/^/  > /' "$result"
  grep -q "^model	/usr/share/tessaloid/models/T1acpc.mdl" "$result" ||
    problems+=("the result does not name the installed model /usr/share/tessaloid/models/T1acpc.mdl")
  for output in landmarks.json markups.mrk.json qc.png acpc.nii.gz acpcres.nii.gz itk.txt flirt.mat; do
    [[ -s $root/tmp/run/sample_$output ]] || problems+=("no output sample_$output")
  done
  # The run's AC and PC against the head's reviewed ones, both in world RAS mm of the file.
  distances=$(/usr/bin/python3 - "$repository/models/training-landmarks.tsv" "$root/tmp/run/sample_landmarks.json" <<'EOF'
import csv, json, math, sys
rows = [row for row in csv.reader(open(sys.argv[1]), delimiter="\t") if row and not row[0].startswith("#")]
columns = rows[0]
reviewed = next(dict(zip(columns, row)) for row in rows[1:] if row[0] == "IXI015-HH-1258")
found = json.load(open(sys.argv[2]))["volumes"][0]["landmarks"]
print(" ".join("%.2f" % math.dist([float(reviewed[f"{name}_{axis}"]) for axis in "xyz"], found[name]["worldRasMm"])
               for name in ("AC", "PC")))
EOF
  ) || distances="unreadable"
  echo "  AC and PC from their reviewed place: $distances mm"
  if ! awk -v d="$distances" 'BEGIN { n = split(d, x, " "); exit !(n == 2 && x[1] <= 3 && x[2] <= 3) }'; then
    problems+=("AC and PC off their reviewed place by more than 3 mm: $distances")
  fi
fi
left=$(processes_in_root)
[[ -z $left ]] || problems+=("processes left running in the root: $(paste -sd';' <<<"$left")")

if ((${#problems[@]})); then
  printf 'check-deb-install.sh: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "The package installs on a fresh bookworm root with run-time packages only, starts no service, and its" \
  "tessaloid-acpc runs on the sample head with the installed model."
