#!/usr/bin/env bash
# What scripts/run adds to the device tool when nothing changed: `scripts/run safari status` beside
# the same command run by the tool directly (the baseline), taken in turns on one device in the same
# run. The goal is at most 0.5 s over the tool.
#   bench/run/run_overhead.sh [RUNS]    RUNS of each, 20 unless given
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-20}
build=${BUILD_DIR:-build}
device=$(mktemp -d)
trap 'rm -rf "$device"' EXIT
export BRENVIK_DEVICE=$device

# The first run builds what is missing and installs the bundle on the device.
scripts/run safari status >/dev/null
tool="$build/tools/brenvik-device/brenvik-device"

# Microseconds taken by one run of the command.
timed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

bare=0
wrapped=0
for ((i = 0; i < runs; i++)); do
  bare=$((bare + $(timed "$tool" safari status)))
  wrapped=$((wrapped + $(timed scripts/run safari status)))
done
awk -v bare="$bare" -v wrapped="$wrapped" -v runs="$runs" 'BEGIN {
  b = bare / runs / 1e6; w = wrapped / runs / 1e6
  printf "brenvik-device safari status  %.3f s a run (baseline)\n", b
  printf "scripts/run safari status     %.3f s a run, %.1f times the baseline, %.3f s over it (goal: at most 0.5 s)\n", w, w / b, w - b
}'
