#!/usr/bin/env bash
# Bad sondix.ini files on the real program and its own X server: for each, the station starts
# with its window as designed (800 x 600, centred, the title page answering "Continuar"), and
# sondix.log names what it ignored.
#   kiosk_settings.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, xdotool or sqlite3 is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
require_tools Xvfb xdotool sqlite3

make_work
start_xvfb
relax_sanitizer_for_x

export XDG_DATA_HOME="$e2e_work/data"
station="$XDG_DATA_HOME/sondix/drive_c/VEXA_Encuesta"
ini="$station/sondix.ini"
mkdir -p "$station"
"$mkdb" "$station/DBEncuesta.mdb"
cd "$e2e_work"

# name | how the file is made | what sondix.log must say
cases=(
    "non-numeric|printf '[Estacion]\nInactividad=mucho\nAviso=diez\n' >\"\$ini\"|Inactividad=\"mucho\" no sirve"
    "negative|printf '[Estacion]\nInactividad=-1\n' >\"\$ini\"|Inactividad=\"-1\" no sirve"
    "huge|printf '[Estacion]\nInactividad=99999999999\nAviso=86400\n' >\"\$ini\"|Aviso=\"86400\" no sirve"
    "unknown keys|printf '[Estacion]\nColor=rojo\n[Pantalla]\nEscala=pantalla\n' >\"\$ini\"|sección desconocida \"Pantalla\""
    "unknown scale|printf '[Estacion]\nEscala=doble\n' >\"\$ini\"|Escala=\"doble\" no sirve"
    "binary|head -c 8192 /dev/urandom >\"\$ini\"; printf '\\0' >>\"\$ini\"|no es un archivo de texto"
    "unreadable|mkdir \"\$ini\"|sondix.ini no se pudo leer"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name make said <<<"$entry"
    rm -rf "$ini" "$station/sondix.log"
    eval "$make"
    "$program" >"$e2e_work/station.log" 2>&1 &
    pid=$!
    track "$pid"
    station_window "$pid" || fail "$name: no FrmEncuesta window; $(cat "$e2e_work/station.log")"
    grep -qF "$said" "$station/sondix.log" 2>/dev/null ||
        fail "$name: sondix.log does not say '$said': $(cat "$station/sondix.log" 2>&1)"
    # The title page answers as designed: "Continuar" shows the information page, whose own
    # "Continuar" shows the classification page, which refuses to be left unanswered.
    continuar
    continuar
    continuar
    flush
    find_window "$pid" '^Sondix$' >/dev/null || fail "$name: the walk did not reach page P2"
    kill -TERM "$pid"
    wait_exit "$pid" || fail "$name: the station did not end on SIGTERM"
done

echo "PASSED: ${#cases[@]} bad settings files, each named in sondix.log, the station as designed"
