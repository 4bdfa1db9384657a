#!/usr/bin/env bash
# The README's two commands as a new user meets them: a fresh Debian bookworm root (mmdebstrap's apt
# variant, plus git), a clone of this repository's current branch in it, then the main job's command
# (`bash scripts/demo.sh`) and after it the test command (`bash scripts/run-tests.sh`). For each it
# reports the wall time, the packages it installed, the systemd units that are enabled afterwards
# beyond the fresh root's, and any process still running in the root. Takes a quarter of an hour or
# more; not part of CI. Needs root (it makes the root, mounts into it and enters it).
#
# Usage: bash scripts/fresh-machine-check.sh [WORK_FOLDER]   (default work-data/fresh-machine)
# The root is WORK_FOLDER/root, each command's output WORK_FOLDER/demo.log and tests.log, and the
# figures WORK_FOLDER/summary.txt. A second run starts again from a new root.
set -euo pipefail
repository="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mkdir -p "${1:-$repository/work-data/fresh-machine}" && cd "${1:-$repository/work-data/fresh-machine}" && pwd)"
root="$work/root"
[[ $(id -u) -eq 0 ]] || { echo "$0 needs root: it makes a Debian root, mounts into it and enters it" >&2; exit 1; }
# shellcheck source=lib/debian_root.sh
source "$repository/scripts/lib/debian_root.sh"
trap leave_root EXIT

leave_root
rm -rf "$root"
echo "Making a fresh Debian bookworm root in $root ..."
mmdebstrap --quiet --variant=apt --include=git,ca-certificates bookworm "$root" \
  "deb http://deb.debian.org/debian bookworm main" \
  "deb http://deb.debian.org/debian bookworm-updates main" \
  "deb http://deb.debian.org/debian-security bookworm-security main"

# A machine that reaches HTTPS through a proxy with its own authority has that authority's
# certificates here; the root gets those files and nothing else of the machine's configuration.
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  chroot "$root" update-ca-certificates >/dev/null
fi
# A root is not a whole machine: the kernel's file systems (slurmd needs the cgroup file system under
# /sys), name resolution, and the machine's own host name resolving for Slurm.
mount_in_root
cp /etc/hosts /etc/resolv.conf "$root/etc/"
git clone --quiet "$repository" "$root/root/tessaloid"

installed_packages() { chroot "$root" dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
enabled_units() {
  find "$root/etc/systemd/system" -mindepth 2 -maxdepth 2 -type l \( -path '*.wants/*' -o -path '*.requires/*' \) \
    -printf '%f\n' 2>/dev/null | sort -u
}
units_at_start=$(enabled_units)
summary="$work/summary.txt"
{
  echo "Fresh Debian bookworm root (mmdebstrap apt variant, git): $(installed_packages) packages, $(du -sh "$root" 2>/dev/null | cut -f1)"
  echo "Machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the first command"
} | tee "$summary"

run_in_root() {
  local name="$1" command="$2" packages_before start status=0
  packages_before=$(installed_packages)
  start=$(date +%s)
  echo "Running \`$command\` in the root (output in $work/$name.log) ..."
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /root/tessaloid && $command" > "$work/$name.log" 2>&1 || status=$?
  local seconds=$(( $(date +%s) - start ))
  local units left
  units=$(comm -13 <(echo "$units_at_start") <(enabled_units) | paste -sd' ' -)
  left=$(processes_in_root | cut -c1-120 | paste -sd';' -)
  {
    echo "$command: exit status $status, $((seconds / 60)) min $((seconds % 60)) s, $(( $(installed_packages) - packages_before )) packages installed, root now $(du -sh "$root" 2>/dev/null | cut -f1)"
    echo "  units enabled beyond the fresh root's: ${units:-none}"
    echo "  processes left running in the root: ${left:-none}"
  } | tee -a "$summary"
  if chroot "$root" sh -c 'command -v systemctl' >/dev/null; then
    chroot "$root" systemctl list-unit-files --state=enabled --no-pager > "$work/$name-enabled-units.txt" 2>&1 || true
  fi
  tail -n 3 "$work/$name.log" | sed 's/^/  | /'
  return "$status"
}

overall=0
run_in_root demo "bash scripts/demo.sh" || overall=1
run_in_root tests "bash scripts/run-tests.sh" || overall=1
echo "Figures in $summary"
exit "$overall"
