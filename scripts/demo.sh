#!/usr/bin/env bash
# Builds Sondix, sets up a demo station with a local concentrator, and starts the station window.
# The demo keeps its drives under build/demo (its own XDG_DATA_HOME), so it never touches a real
# station. Without a display it runs the station on Xvfb and leaves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

kit=$root/build/kit
export XDG_DATA_HOME=$root/build/demo
drive_c=$XDG_DATA_HOME/sondix/drive_c
station=$drive_c/VEXA_Encuesta
concentrator=$drive_c/VEXA_Concentrador

missing=()
for f in DBEncuesta.mdb concentrador.ini Sondix.exe SondixInstall.exe; do
    [ -e "$kit/$f" ] || missing+=("$f")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "The kit is in $kit; not there yet: ${missing[*]}."
    exit 0
fi

# A fresh demo station each time: what the installer does, for machine number 1, and a local
# concentrator named by line 1 of the kit's concentrador.ini (C:\VEXA_Concentrador\).
rm -rf "$station" "$concentrator"
mkdir -p "$station" "$concentrator"
cp "$kit/DBEncuesta.mdb" "$kit/concentrador.ini" "$kit/Sondix.exe" "$station/"
sqlite3 "$station/DBEncuesta.mdb" "UPDATE tbl_app_Consecutivo SET Equipo = 'M1-'"
"$root/build/tools/mkdb/sondix-mkdb" "$concentrator/DBEncuesta.mdb"
echo "Demo station: $station"
echo "Concentrator: $concentrator/DBEncuesta.mdb"

cd "$station"
if [ -n "${DISPLAY:-}" ]; then
    exec ./Sondix.exe
fi

echo "No display: running the station on Xvfb and taking a screenshot."
. "$root/scripts/xvfb.sh"
start_xvfb
station_pid=
trap 'kill $station_pid $sondix_xvfb 2>/dev/null || true' EXIT
./Sondix.exe &
station_pid=$!
timeout 30 xdotool search --sync --name '^FrmEncuesta$' >/dev/null || { echo "The station window did not appear."; exit 1; }
sleep 1
shot=$root/build/demo/station.png
import -window root "$shot"
echo "Screenshot: $shot"
