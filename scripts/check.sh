#!/usr/bin/env bash
# Installs what is missing, checks that every C++ file is formatted, builds with warnings as
# errors, runs every test and clang-tidy, builds the Debian package and tests it installed on
# this machine (then removes it again), then builds and runs every test again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and last runs each fuzz target for about a
# minute. The builds are the presets of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)

echo "== format (.clang-format)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== build (warnings as errors)"
cmake --preset plain
cmake --build --preset plain -j "$jobs"
echo "== tests"
ctest --preset plain -j "$jobs"
echo "== clang-tidy (.clang-tidy) on the programs, their layers and tools"
scripts/tidy.sh build
echo "== the Debian package: lintian, installed, the kiosk session under cage, purged"
tests/package/package_test.sh

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
echo "== tests under the sanitizers"
ctest --preset sanitize -j "$jobs"

echo "== fuzz targets (clang, libFuzzer + ASan + UBSan), about 60 s each"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
scripts/fuzz_run.sh 100000000 60
