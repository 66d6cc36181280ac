#!/usr/bin/env bash
# The long fault runs that check.sh only samples: a station process killed with SIGKILL at random
# moments of its save 2,000 times (SONDIX_KILLS overrides), each followed by a fresh save, with
# every invariant checked after each kill.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDIX_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)" --target fault_tests sondix_station_driver
SONDIX_KILLS="${SONDIX_KILLS:-2000}" build/tests/faults/fault_tests --gtest_filter='KillTest.*'
