# Entering a Debian root made by mmdebstrap, for scripts that check the project as a user meets it. Source it after
# setting `root` (the root's folder); it installs mmdebstrap when missing, and gives mount_in_root, which mounts
# /proc, /sys and /dev into the root, and leave_root, which ends every process still running in the root and
# unmounts what was mounted into it. The caller traps leave_root on EXIT.

command -v mmdebstrap >/dev/null || {
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mmdebstrap
}

mounts=(proc sys dev)
processes_in_root() {
  local pid
  for pid in /proc/[0-9]*; do
    [[ "$(readlink "$pid/root" 2>/dev/null)" == "$root" ]] && echo "${pid#/proc/} $(tr '\0' ' ' <"$pid/cmdline")"
  done
  return 0
}
leave_root() {
  processes_in_root | while read -r pid _; do kill -9 "$pid" 2>/dev/null || true; done
  local mount
  for mount in "${mounts[@]}"; do
    mountpoint -q "$root/$mount" && { umount -R "$root/$mount" || umount -R -l "$root/$mount"; }
  done
  return 0
}
mount_in_root() {
  local mount
  for mount in "${mounts[@]}"; do
    mount --rbind "/$mount" "$root/$mount"
    mount --make-rslave "$root/$mount"
  done
}
