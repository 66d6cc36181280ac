#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang 14, ASan + UBSan) and runs each from its
# seed corpus, one after the other.
#   scripts/fuzz.sh [runs per target] [seconds per target]
# Defaults: 10,000,000 runs, at most 3,600 s each. New inputs that widen coverage are kept in
# build-fuzz/corpus/<target>; an input that breaks a property or crashes is written to
# build-fuzz/artifacts/ and the script fails. scripts/check.sh runs a short slice of the same.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10000000}
seconds=${2:-3600}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

scripts/fuzz_run.sh "$runs" "$seconds"
