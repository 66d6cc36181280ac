#!/usr/bin/env bash
# One respondent at the real station program on its own X server: starts Sondix.exe from the
# build folder, clicks through every page to the thanks page, clicks "Salir" and checks that the
# station's own copy (C:\VEXA_Encuesta\Sondix.exe) started while the first process ended.
#   station_walk.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail

program=$(realpath "$1")
mkdb=$(realpath "$2")
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
first_pid=
second_pid=
cleanup() {
    for pid in $second_pid $first_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    exit 1
}

# Polls a condition at most about 20 s; a slow machine only makes the test wait longer.
wait_for() {
    local tries=200
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# Our own X server on a free display.
screen_w=1024
screen_h=768
Xvfb -displayfd 3 -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

# The station folder, mapped into a temporary drive C:.
export XDG_DATA_HOME="$work/data"
station="$XDG_DATA_HOME/sondix/drive_c/VEXA_Encuesta"
mkdir -p "$station"
"$mkdb" "$station/DBEncuesta.mdb"
cp "$program" "$station/Sondix.exe"

unset QT_QPA_PLATFORM
# Under AddressSanitizer: the X keyboard library that Qt's xcb platform loads reads its atom
# names with strndup past their end, which strict string checks report; our code is checked
# with them in the in-process tests.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
cd "$work"
"$program" >"$work/first.log" 2>&1 &
first_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^FrmEncuesta$' | head -n1) ||
    fail "no FrmEncuesta window; $(cat "$work/first.log")"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$X" -eq $(((screen_w - 800) / 2)) ] && [ "$Y" -eq $(((screen_h - 600) / 2)) ] &&
    [ "$WIDTH" -eq 800 ] && [ "$HEIGHT" -eq 600 ] ||
    fail "window at $X,$Y size ${WIDTH}x$HEIGHT, expected centred 800x600"
wx=$X
wy=$Y

# One xdotool run per page: clicks at window coordinates.
clicks=()
click() { clicks+=(mousemove $((wx + $1)) $((wy + $2)) click --delay 0 1); }
flush() {
    xdotool "${clicks[@]}"
    clicks=()
}
continuar() { click 707 576; }

# p0 and P1 need no answers.
continuar
continuar
# P2: the first option of each group box (indicator at the left of its line).
click 31 64   # Planta: LINEA ROBLE
click 266 64  # Turno: PRIMERO
click 511 64  # Clasificacion: DIRECTO (so p9 is shown)
click 31 312  # Departamento: FINANZAS
continuar
flush
# The seven scale pages in their order (p15 between p14 and p17): every row's first column.
# Rows grow with their text, so the column is swept top to bottom; a click between buttons
# lands on a row panel and does nothing.
sweep_column() {
    for ((y = 94; y <= 540; y += 8)); do click 443 "$y"; done
}
for page in p7 p9 p11 p12 p14; do
    sweep_column
    continuar
    flush
done
# p15: "Adecuado" in each of the ten service rows.
for top in 179 207 237 266 293 322 352 381 410 439; do click 452 $((top + 21)); done
continuar
flush
for page in p17 p18; do
    sweep_column
    continuar
    flush
done
# P19_1: comments may stay empty; this click saves and shows the thanks page.
continuar
flush

if xdotool search --onlyvisible --name '^Sondix$' >/dev/null 2>&1; then
    fail "a message box is open: the walk stopped on an incomplete page"
fi

# The thanks page: "Salir".
click 404 288
flush

wait_for sh -c "! kill -0 $first_pid 2>/dev/null" || fail "the first process did not end"
status=0
wait "$first_pid" || status=$?
first_pid=
[ "$status" -eq 0 ] || fail "the first process ended with $status; $(cat "$work/first.log")"

find_second() {
    local pid
    for pid in $(pgrep -x Sondix.exe || true); do
        if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$station/Sondix.exe" ]; then
            second_pid=$pid
            return 0
        fi
    done
    return 1
}
wait_for find_second || fail "no new process of $station/Sondix.exe"
timeout 20 xdotool search --sync --onlyvisible --pid "$second_pid" --name '^FrmEncuesta$' \
    >/dev/null || fail "the new process shows no FrmEncuesta window"

echo "PASSED: walked to the thanks page; Salir started $station/Sondix.exe (pid $second_pid)"
