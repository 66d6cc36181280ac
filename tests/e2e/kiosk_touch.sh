#!/usr/bin/env bash
# Tactil=si on the real program: every option answered by a tap well away from its circle but in
# its cell (its column across its row, its line on the classification page), the row checked
# value by value; the comments written on the on-screen keyboard alone, capitals, ñ, accents,
# "¿" and "¡" included, and read back from the database.
# Xvfb has no touch device, so the taps are pointer clicks (xdotool), which is also what Qt makes
# of a touch screen's taps; multi-finger touch is not tried.
#   kiosk_touch.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, xdotool or sqlite3 is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
require_tools Xvfb xdotool sqlite3

make_work
start_xvfb
relax_sanitizer_for_x

make_station 4
printf '[Estacion]\nTactil=si\n' >"$station/sondix.ini"
cp "$program" "$station/Sondix.exe"
cd "$e2e_work"
"$station/Sondix.exe" >"$e2e_work/station.log" 2>&1 &
pid=$!
track "$pid"
station_window "$pid" || fail "no FrmEncuesta window"

continuar
continuar
flush
sleep 0.5
# P2, each option tapped far to the right of its circle and a little below its centre: LINEA
# CEDRO (2), SEGUNDO (2), INDIRECTO (2, so p9 follows), PRODUCCION (11, the second column).
click 200 92
click 400 92
click 700 90
click 600 330
continuar
flush

# Scale pages: question i in column (i mod 5) + 1, tapped 25 pixels right of the circle and 5
# below the row's centre line (the sweep of lib.sh's scale_page, shifted).
tap_scale_page() {
    local page=$1 n=$2 i=0 y column x
    local -a narrow=(420 498 577 656 733) wide=(420 504 583 662 739)
    local -a tops=()
    case "$page" in
    p7) tops=(234 258 282 306 337 368) ;;
    esac
    for ((i = 0; i < n; i++)); do
        column=$((i % 5))
        case "$page" in
        p7 | p9 | p11) x=$((23 + narrow[column] + 25)) ;;
        *) x=$((20 + wide[column] + 25)) ;;
        esac
        click "$x" "${tops[i]}"
    done
}
tap_scale_page p7 6
continuar
flush
scale_pages p9:3 p11:3 p12:3 p14:3
service_page 1 2 0 1 2 0 1 2 0 1
continuar
flush
scale_pages p17:3 p18:3
sleep 0.5

# The keyboard opens below the first box and above the second; keys 52 x 30, 4 apart, at
# page (20, 299) and (20, 151); the page lies at (8, 8).
kb_top=299
key_at() { # row column
    click $((8 + 20 + 4 + $2 * 56 + 26)) $((8 + kb_top + 4 + $1 * 34 + 15))
}
keys() {
    local k
    for k in "$@"; do
        case "$k" in
        "¿") key_at 0 10 ;; "¡") key_at 0 11 ;; Borrar) key_at 0 12 ;;
        q) key_at 1 0 ;; u) key_at 1 6 ;; é) key_at 1 11 ;; "?") key_at 1 12 ;;
        a) key_at 2 0 ;; s) key_at 2 1 ;; ñ) key_at 2 9 ;; í) key_at 2 10 ;; o) key_at 1 8 ;;
        "!") key_at 2 12 ;; Mayús) key_at 3 0 ;; x) key_at 3 2 ;;
        Espacio) key_at 4 3 ;; Ocultar) key_at 4 11 ;;
        *) fail "no key $k in the test" ;;
        esac
    done
}
click 400 235 # into the first box: the keyboard opens below it
flush
sleep 0.5
keys "¿" Mayús q u é Espacio a ñ o x Borrar "?"
keys Ocultar
flush
sleep 0.3
click 400 405 # into the second box, free again: the keyboard opens above it
kb_top=151
flush
sleep 0.5
keys "¡" Mayús s í "!"
continuar
flush

wait_for has_rows "$db" tbl_app_datos 1 || fail "no row was stored"
columns="Planta, Turno, Clasificacion, Departamento, P1, P2, P3, P4, P5, P6, P7, C2, C3"
got=$(query "$db" "SELECT $columns, Comentarios, Comentarios2 FROM tbl_app_datos")
expected="2|2|2|11|1|2|3|4|5|1|3|2|0|¿Qué año?|¡Sí!"
[ "$got" = "$expected" ] || fail "stored row
  got      $got
  expected $expected"
echo "PASSED: taps in the cells chose their options, the comments written on the on-screen" \
    "keyboard were stored as typed"
