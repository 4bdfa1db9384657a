#!/usr/bin/env bash
# Scaling of the BIDS app: N volumes on all cores against N x one volume's CPU time / cores.
#
#   bench/cohort/scaling.sh [N]        (default 40; run from the source tree after a Release build)
#
# Makes a sample BIDS dataset of N scans (scripts/sample_bids.py: the five sample scans and copies of them
# in turn), measures the CPU time (user + system) of tessaloid-acpc with the BIDS app's options on each of
# the five distinct scans, runs "tessaloid-bids ... participant" on all cores into a fresh folder, and
# prints the wall time, the bound N x mean CPU / cores, their ratio and the load average before and after
# (the machine may be shared: the figures are only as good as its quiet). Needs Debian's bc and time.
set -euo pipefail
count=${1:-40}
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build=${BUILD:-$repo/build}
work=${WORK:-$repo/work-data/scaling}
model=$repo/models/T1acpc.mdl
cores=$(nproc)
rm -rf "$work/out" "$work/single"
mkdir -p "$work/single"
/usr/bin/python3 "$repo/scripts/sample_bids.py" "$work/bids" --cache "$build/sample-data" --copies $((count - 5)) >/dev/null
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

total=0
distinct=0
while read -r scan; do
  seconds=$( { cd "$work/bids" && /usr/bin/time -f "%U %S" "$build/tessaloid-acpc" "$scan" -m "$model" \
    -o "$work/single/scan" -all -acpcgrid 256x1 -acpcorigin ac >/dev/null; } 2>&1 | tail -n 1 | awk '{print $1 + $2}')
  echo "one volume: $scan ${seconds} s CPU"
  total=$(echo "$total + $seconds" | bc -l)
  distinct=$((distinct + 1))
done < <(cd "$work/bids" && find sub-colin sub-icbm -name '*_T1w.nii.gz' | sort)
mean=$(echo "$total / $distinct" | bc -l)

# The whole run's wall time, and its CPU time (the app and every per-volume process it waited for): on a
# machine of its own the wall time is about the CPU time / cores, so the CPU time shows the app's own
# cost whatever else the machine runs.
/usr/bin/time -o "$work/time.txt" -f "%e %U %S" "$build/tessaloid-bids" "$work/bids" "$work/out" participant \
  -j "$cores" >/dev/null 2>&1
read -r wall cpu < <(tail -n 1 "$work/time.txt" | awk '{print $1, $2 + $3}')
bound=$(echo "$count * $mean / $cores" | bc -l)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "N = %d scans on %d workers: %.1f s wall, %.1f s CPU in all; mean CPU of one volume %.2f s\n" \
  "$count" "$cores" "$wall" "$cpu" "$mean"
printf "bound N x CPU / %d = %.1f s; wall / bound = %.3f; CPU in all / (N x CPU) = %.3f\n" \
  "$cores" "$bound" "$(echo "$wall / $bound" | bc -l)" "$(echo "$cpu / ($count * $mean)" | bc -l)"
