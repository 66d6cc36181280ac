#!/usr/bin/env bash
# Escala=pantalla on a 1920 x 1080 screen, the real program on its own X server: the window
# fills the screen, the design is drawn 1.8 times as large (1440 x 1080, its radio buttons
# 31 pixels wide) and centred on the design's colour, and a respondent clicked through at the
# scaled places of the design is stored as clicked. "Salir" then starts the next station, which is
# scaled as the first was.
#   kiosk_scale.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, xdotool, sqlite3 or ImageMagick's import is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
require_tools Xvfb xdotool sqlite3 import

make_work
screen_w=1920
screen_h=1080
start_xvfb
relax_sanitizer_for_x

make_station 9
printf '[Estacion]\r\nEscala=pantalla\r\n' >"$station/sondix.ini"
# The program runs from the work folder: "Salir" starts it again there (the station folder holds
# no copy of it), and no other test's station is taken for the one it starts.
own="$e2e_work/bin/Sondix.exe"
mkdir -p "$e2e_work/bin"
cp "$program" "$own"
cd "$e2e_work"

# The window of station process $1 fills the screen and the design is drawn 1.8 times as large,
# centred; keeps the design's left edge in left, its width in width and the stage's colour in
# ground.
scaled_to_screen() {
    local window X Y WIDTH HEIGHT SCREEN row right
    window=$(find_window "$1" '^FrmEncuesta$') && [ -n "$window" ] || fail "no FrmEncuesta window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The screen is 1066.7 design pixels wide at 1.8: the window may round to a pixel more.
    [ "$X" -eq 0 ] && [ "$Y" -eq 0 ] && [ "$WIDTH" -ge 1920 ] && [ "$WIDTH" -le 1921 ] &&
        [ "$HEIGHT" -ge 1080 ] && [ "$HEIGHT" -le 1081 ] ||
        fail "window at $X,$Y size ${WIDTH}x$HEIGHT, expected the whole 1920x1080 screen"
    # The log may note "Salir" (the relaunch below); anything else is a complaint, such as a
    # scale it could not use.
    local complaints=""
    [ ! -e "$station/sondix.log" ] || complaints=$(grep -v ' Salir: ' "$station/sondix.log" || true)
    [ -z "$complaints" ] || fail "sondix.log: $complaints"

    # The design's extent on the middle row of the screen: where the stage's colour gives way.
    sleep 1
    row=$(import -window root -crop 1920x1+0+540 -depth 8 txt:- | awk 'NR > 1 {print $3}')
    ground=$(head -n1 <<<"$row")
    [ "$(tail -n1 <<<"$row")" = "$ground" ] || fail "the stage is not one colour on both sides"
    [ "$ground" != "#000000" ] || fail "the stage is black"
    left=$(awk -v g="$ground" '$0 != g {print NR - 1; exit}' <<<"$row")
    right=$(awk -v g="$ground" '$0 != g {last = NR - 1} END {print last}' <<<"$row")
    width=$((right - left + 1))
    [ "$left" -ge 236 ] && [ "$left" -le 244 ] && [ "$width" -ge 1432 ] && [ "$width" -le 1444 ] ||
        fail "the design spans x $left..$right ($width px), expected 240..1679 (1440 px)"
}

"$own" >"$e2e_work/station.log" 2>&1 &
pid=$!
track "$pid"
scaled_to_screen "$pid"

# Every click of lib.sh lands at its design point scaled by 1.8 from the design's corner.
scaled() { echo $((left + $1 * 9 / 5)) $(($2 * 9 / 5)); }
click() {
    actions+=(mousemove $(scaled "$1" "$2") click --delay 0 1)
    last_click=
}
double_click_continuar() {
    [ "$last_click" != continuar ] || actions+=(sleep 0.6)
    actions+=(mousemove $(scaled 707 576) click --repeat 2 --delay 120 1)
    last_click=continuar
}
double_click_continuar
continuar
choose 2 4 1 9
continuar
flush
scale_pages p7:5 p9:4 p11:3 p12:2 p14:1
service_page 2 2 0 0 1 1 2 2 0 1
continuar
flush
scale_pages p17:5 p18:4
continuar
flush
saved_or_box() { has_rows "$db" tbl_app_datos 1 || has_window "$pid" '^Sondix$'; }
wait_for saved_or_box || fail "no row was stored"
! has_window "$pid" '^Sondix$' || fail "a message box is open: the walk stopped on a page"
got=$(query "$db" "SELECT Id, Planta, Turno, Clasificacion, Departamento, P1, P6, P7, P15, P16,
                   P22, P23, P34, P35, P46, C1, C3, C5, C10, P47, P51, P52, P58 FROM tbl_app_datos")
[ "$got" = "M9-1|2|4|1|9|5|5|4|4|3|3|2|2|1|1|2|0|1|1|5|5|4|4" ] || fail "stored $got"

salir_until ended "$pid" || fail "Salir at its scaled place did not end the station"
# The next station: the first one's factor, in the environment it passed on, must not count.
wait_new_process "$own" "$pid" || fail "Salir started no new station"
scaled_to_screen "$new_pid"
echo "PASSED: the design scaled to ${width} px wide on 1920x1080, centred on $ground, a respondent stored as clicked, the next station scaled alike"
