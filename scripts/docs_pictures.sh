#!/usr/bin/env bash
# The guides' pictures are made by the tests, so that they never show an older program: each
# test below writes its picture into its build's screenshots/ folder, and this script reduces
# each to 64 colours (small enough to keep in the tree) into docs/pictures/.
#   scripts/docs_pictures.sh [BUILD]         runs those tests in BUILD (default build/, built) and
#                                            writes docs/pictures/; commit what changed
#   scripts/docs_pictures.sh --check BUILD   (the test docs_pictures) fails when a picture of
#                                            docs/pictures/ is not what BUILD's tests just drew
set -euo pipefail
cd "$(dirname "$0")/.."

# A picture of docs/pictures/, the screenshot it is made from, and the test that makes that.
pictures=(
    "station-title.png p0.png window_tests"
    "station-question.png p7.png window_tests"
    "station-refusal.png refusal.png e2e_kiosk_keys"
    "report-first-screen.png report-first-screen.png results_browser"
    "report-topics.png report.png results_browser"
    "report-area.png report-area.png results_browser"
)
largest=$((150 * 1024)) # bytes a picture may take in the tree

reduce() { convert "$1" -dither None -colors 64 -strip -define png:compression-level=9 "$2"; }

if [ "${1:-}" = --check ]; then
    build=$2
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    status=0
    for entry in "${pictures[@]}"; do
        read -r picture shot test <<<"$entry"
        if [ ! -s "$build/screenshots/$shot" ]; then
            echo "SKIPPED: $test made no $shot here (skipped itself?)"
            exit 77
        fi
        reduce "$build/screenshots/$shot" "$work/$picture"
        differing=$(compare -metric AE "$work/$picture" "docs/pictures/$picture" null: 2>&1 || true)
        if [ "$differing" != 0 ]; then
            echo "FAILED: docs/pictures/$picture is not what $test draws now ($differing pixels" \
                "differ): run scripts/docs_pictures.sh and commit the pictures"
            status=1
        elif [ "$(stat -c %s "docs/pictures/$picture")" -gt "$largest" ]; then
            echo "FAILED: docs/pictures/$picture takes more than $largest bytes"
            status=1
        fi
    done
    [ "$status" -ne 0 ] || echo "PASSED: ${#pictures[@]} pictures as the tests draw them"
    exit "$status"
fi

build=${1:-build}
tests=$(for entry in "${pictures[@]}"; do read -r _ _ test <<<"$entry"; echo "$test"; done | sort -u | paste -sd'|')
ctest --test-dir "$build" -R "^($tests)\$" --output-on-failure
mkdir -p docs/pictures
for entry in "${pictures[@]}"; do
    read -r picture shot _ <<<"$entry"
    reduce "$build/screenshots/$shot" "docs/pictures/$picture"
    echo "docs/pictures/$picture ($(stat -c %s "docs/pictures/$picture") bytes)"
done
