#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) on the programs, their layers and tools: every source of
# common/, platform/, survey/, central/, collect/, results/, station/, installer/, kiosk/ and
# tools/ that the build compiles, with the headers of those folders that they include; tests,
# benchmarks and fuzz targets are left out. Two files at a time; fails on any finding.
# Usage: scripts/tidy.sh <build dir>   (a configured build, e.g. build/ of the plain preset)
set -euo pipefail
[ $# -eq 1 ] || {
    echo "usage: scripts/tidy.sh <build dir>" >&2
    exit 2
}
build=$1
database="$build/compile_commands.json"
[ -f "$database" ] || {
    echo "no $database: configure the build first (cmake --preset plain)" >&2
    exit 2
}

# The source folder as the build names it, made a regular expression.
root=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
root=$(printf '%s' "$root" | sed 's/[][\.^$*+?(){}|]/\\&/g')
layers="^$root/(common|platform|survey|central|collect|results|station|installer|kiosk|tools)/"
mapfile -t sources < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$database" |
    grep -E "$layers" | sort -u)
[ ${#sources[@]} -gt 0 ] || {
    echo "no sources of the programs in $database" >&2
    exit 2
}
echo "clang-tidy: ${#sources[@]} files"

# Each file's findings are printed together, only when it has any.
export SONDIX_TIDY_BUILD=$build SONDIX_TIDY_HEADERS=$layers
tidy_one() {
    local output
    if ! output=$(clang-tidy -p "$SONDIX_TIDY_BUILD" --quiet \
        --header-filter="$SONDIX_TIDY_HEADERS" "$1" 2>&1); then
        printf '%s\n' "$output"
        return 1
    fi
}
export -f tidy_one
if ! printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P 2 bash -c 'tidy_one "$1"' tidy_one; then
    echo "clang-tidy: findings above" >&2
    exit 1
fi
echo "clang-tidy: no findings"
