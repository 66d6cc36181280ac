#!/usr/bin/env bash
# Every shell block of the guides marked run=tools, run as the guide writes it, in the guides'
# order (the site's collect before the facilitator's reports, then the analyst's exports), with
# a build's tools on PATH, in a folder that holds what the guides name: a concentrator at the
# share's mapped place, a workstation's database on E: and on a USB stick, an earlier survey, a
# staff list. A command that fails fails the test. First, every shell block of the guides is
# marked with where it runs, and the package's quick guides give only commands the package test
# runs from the guides.
#   docs_commands.sh SOURCE_DIR RESULTS_FIXTURE TOOL_DIR...
set -euo pipefail
source_dir=$1 fixture=$2
shift 2
guides=("$source_dir/docs/site.md" "$source_dir/docs/facilitator.md" "$source_dir/docs/analyst.md")
extract="$source_dir/tests/docs/guide_blocks.py"

python3 "$extract" check "$source_dir"/docs/*.md "$source_dir"/packaging/doc/*.md

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" PATH
for dir in "$@"; do PATH="$dir:$PATH"; done
cd "$work"
share="$XDG_DATA_HOME/sondix/unc/servidor/encuestas"
mkdir -p "$share" "$XDG_DATA_HOME/sondix/drive_e/encuestas/M3" usb/M7 estaciones/M3 2025
"$fixture" "$share/DBEncuesta.mdb" 60 1 0
"$fixture" "$XDG_DATA_HOME/sondix/drive_e/encuestas/M3/DBEncuesta.mdb" 30 2 1000
cp "$XDG_DATA_HOME/sondix/drive_e/encuestas/M3/DBEncuesta.mdb" estaciones/M3/
"$fixture" usb/M7/DBEncuesta.mdb 20 3 2000
"$fixture" 2025/DBEncuesta.mdb 80 6 5000
"$fixture" conc.mdb 40 4 0
printf 'Planta;Plantilla\n1;40\n2;40\n3;40\n4;40\n5;40\n6;40\n' >plantilla.csv

ran=0
for guide in "${guides[@]}"; do
    while IFS= read -r -d '' block; do
        echo "== $(basename "$guide"):"
        echo "$block"
        bash -euo pipefail -c "$block" || { echo "FAILED: the block above ($guide)"; exit 1; }
        ran=$((ran + 1))
    done < <(python3 "$extract" blocks tools "$guide")
done
[ "$ran" -gt 0 ] || { echo "FAILED: no block marked run=tools"; exit 1; }
# What the blocks were to make, made.
for made in informe.html cifras.json datos.csv libro.csv datos.xlsx areas/departamento-produccion.html; do
    [ -s "$made" ] || { echo "FAILED: the guides' commands made no $made"; exit 1; }
done
# The survey's ledger, beside its data: the first source of the guides' commands.
[ -s "$XDG_DATA_HOME/sondix/unc/servidor/encuestas/registro-clima2026.json" ] ||
    { echo "FAILED: no ledger clima2026 beside the concentrator"; exit 1; }
echo "PASSED: $ran blocks"
