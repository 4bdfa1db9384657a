#!/usr/bin/env bash
# A long fuzzing campaign over every libFuzzer harness of tests/fuzz, one harness at a time on one
# core at the lowest priority, so that a shared machine keeps working.
#
#   bash scripts/fuzz-campaign.sh [SECONDS_PER_HARNESS [WORK_FOLDER [HARNESS ...]]]
#
# SECONDS_PER_HARNESS defaults to 1800; WORK_FOLDER (default work-data/fuzz-campaign) keeps, per
# harness, the inputs the campaign found (NAME_found/), any crashing input (NAME_crash-*), libFuzzer's
# log (NAME.log) and, at the end, summary.tsv: harness, seconds, executions, corpus size, crashes.
# A crashing input, once its defect is fixed, goes into tests/fuzz/NAME_corpus/ as a regression case:
# scripts/run-fuzz-corpus.sh, which CI runs, replays every file there.
# The harnesses are built as scripts/run-fuzz-corpus.sh builds them (clang, build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-1800}
work=$(realpath -m "${2:-work-data/fuzz-campaign}")
shift $(($# < 2 ? $# : 2))
harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  for source in tests/fuzz/*_fuzz.cpp; do
    harnesses+=("$(basename "$source" .cpp)")
  done
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALOID_FUZZ=ON \
  -DTESSALOID_BENCH=OFF >/dev/null
nice -n 19 cmake --build build-fuzz -j1 --target fuzz_harnesses >/dev/null
mkdir -p "$work"
summary="$work/summary.tsv"
printf 'harness\tseconds\texecutions\tcorpus\tcrashes\n' >"$summary"
for harness in "${harnesses[@]}"; do
  found="$work/${harness}_found"
  mkdir -p "$found"
  log="$work/$harness.log"
  started=$(date +%s)
  # -jobs=1 runs the harness as one child that writes fuzz-0.log in the current folder.
  (
    cd "$work"
    nice -n 19 "$root/build-fuzz/tests/fuzz/$harness" -jobs=1 -max_total_time="$seconds" -rss_limit_mb=4096 \
      -artifact_prefix="$work/${harness}_" "$found" "$root/tests/fuzz/${harness}_corpus" >/dev/null 2>&1 || true
    mv -f fuzz-0.log "$log"
  )
  ended=$(date +%s)
  # libFuzzer's last status line ("#N ... DONE", or the last pulse before a crash) holds the count.
  executions=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  corpus=$(find "$found" -type f | wc -l)
  crashes=$(find "$work" -maxdepth 1 -name "${harness}_crash-*" -o -maxdepth 1 -name "${harness}_leak-*" \
    -o -maxdepth 1 -name "${harness}_timeout-*" -o -maxdepth 1 -name "${harness}_oom-*" | wc -l)
  printf '%s\t%s\t%s\t%s\t%s\n' "$harness" "$((ended - started))" "${executions:-0}" "$corpus" "$crashes" >>"$summary"
  echo "$harness: $((ended - started)) s, ${executions:-0} executions, $corpus new inputs, $crashes crashes"
done
