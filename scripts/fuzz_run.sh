#!/usr/bin/env bash
# Runs every built fuzz target of build-fuzz/ for a number of runs or seconds, whichever ends
# first, from its seed corpus in fuzz/corpus/<target> and the corpus it grew before in
# build-fuzz/corpus/<target>; prints each one's runs and speed.
#   scripts/fuzz_run.sh <runs> <seconds>
set -euo pipefail
cd "$(dirname "$0")/.."
runs=$1
seconds=$2

mkdir -p build-fuzz/artifacts
for seeds in fuzz/corpus/*/; do
    target=$(basename "$seeds")
    mkdir -p "build-fuzz/corpus/$target"
    log="build-fuzz/fuzz_$target.log"
    if ! "build-fuzz/fuzz/fuzz_$target" -runs="$runs" -max_total_time="$seconds" \
        -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
        "build-fuzz/corpus/$target" "$seeds" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "FAILED: fuzz_$target (input in build-fuzz/artifacts/)"
        exit 1
    fi
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz_$target: $executed runs, $speed per second, no crash and no property failure"
done
