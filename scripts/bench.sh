#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them. Each one measures its baseline in the same
# run, so the ratios hold on a busy machine where the milliseconds do not.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)" --target sondix_bench_startup sondix_bench_save \
    sondix_bench_collect sondix-collect sondix_bench_forwarding sondix_bench_central \
    sondix_bench_report sondix-report results_fixture

if [ -z "${DISPLAY:-}" ]; then
    . scripts/xvfb.sh
    start_xvfb
    trap 'kill $sondix_xvfb 2>/dev/null || true' EXIT
fi
export QT_QPA_PLATFORM=xcb

build-bench/bench/sondix_bench_startup "${STARTUP_ROUNDS:-20}"
build-bench/bench/sondix_bench_save "${SAVE_ROUNDS:-15}"
build-bench/bench/sondix_bench_collect build-bench/tools/collect/sondix-collect "${COLLECT_ROUNDS:-3}"
build-bench/bench/sondix_bench_forwarding "${FORWARDING_ROUNDS:-9}"
build-bench/bench/sondix_bench_central "${CENTRAL_ROUNDS:-5}"
build-bench/bench/sondix_bench_report build-bench/tools/report/sondix-report \
    build-bench/tests/results/results_fixture "${REPORT_ROUNDS:-5}"
