#!/usr/bin/env bash
# The station as a screen reader sees it: the real program on its own X server, its own D-Bus
# session and accessibility bus, read and driven over AT-SPI by a11y_check.py.
#   kiosk_a11y.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, dbus-daemon, the accessibility bus or pyatspi is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
check=$(dirname "$(realpath "$0")")/a11y_check.py
require_tools Xvfb xdotool dbus-daemon
require_accessibility_bus
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "SKIPPED: python3-pyatspi is not installed"; exit 77; }

make_work
start_xvfb
relax_sanitizer_for_x

start_accessibility_bus

export XDG_DATA_HOME="$e2e_work/data"
station="$XDG_DATA_HOME/sondix/drive_c/VEXA_Encuesta"
mkdir -p "$station"
"$mkdb" "$station/DBEncuesta.mdb"
cd "$e2e_work"

"$program" >"$e2e_work/station.log" 2>&1 &
pid=$!
track "$pid"
window=$(find_window "$pid" '^FrmEncuesta$') && [ -n "$window" ] || fail "no FrmEncuesta window"
# The kiosk session gives the station's window the keyboard; here there is no window manager.
xdotool windowfocus --sync "$window"
/usr/bin/python3 "$check" || fail "the accessibility bus"
kill "$pid"
wait_for ended "$pid" || fail "the station did not end on SIGTERM"

# Scaled to the 1024 x 768 screen, by 1.28: the positions a screen reader gets are the screen's.
printf '[Estacion]\nEscala=pantalla\n' >"$station/sondix.ini"
"$program" >>"$e2e_work/station.log" 2>&1 &
pid=$!
track "$pid"
window=$(find_window "$pid" '^FrmEncuesta$') && [ -n "$window" ] || fail "no scaled FrmEncuesta"
/usr/bin/python3 "$check" --scaled 1.28 || fail "positions on the scaled window"
