#!/usr/bin/env bash
# The idle reset on the real program and its own X server (sondix.ini: Inactividad=4, Aviso=5).
# A respondent who walks away on the classification page: the notice counts down, the process
# ends and the station's copy starts afresh; nothing is stored and the counter stays. The next
# respondent answers two pages, is away until the notice shows, presses a key and goes on: every
# answer made before the notice is in the stored row, numbered as if the abandoned respondent
# had never been there. On the thanks page the station starts afresh on its own.
#   kiosk_idle.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, xdotool, sqlite3 or ImageMagick's import is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
require_tools Xvfb xdotool sqlite3 import

make_work
start_xvfb
relax_sanitizer_for_x

make_station 7
cp "$program" "$station/Sondix.exe"
printf '[Estacion]\r\nInactividad=4\r\nAviso=5\r\n' >"$station/sondix.ini"
cd "$e2e_work"

"$station/Sondix.exe" >"$e2e_work/first.log" 2>&1 &
first_pid=$!
track "$first_pid"
station_window "$first_pid" || fail "no FrmEncuesta window; $(cat "$e2e_work/first.log")"

# Abandoned on the classification page with every question answered.
continuar
continuar
choose 1 1 1 1
flush
sleep 3
! ended "$first_pid" || fail "the station reset before its idle time and notice had passed"
wait_for ended "$first_pid" || fail "the abandoned respondent's process did not end"
wait_exit "$first_pid" || true
[ "$exit_status" -eq 0 ] || fail "the reset process ended with $exit_status"
wait_new_process "$station/Sondix.exe" "$first_pid" || fail "no fresh station after the reset"
second_pid=$new_pid
[ "$(query "$db" 'SELECT count(*) FROM tbl_app_datos')" = 0 ] || fail "the reset stored a row"
[ "$(query "$db" 'SELECT Consecutivo FROM tbl_app_Consecutivo')" = 1 ] ||
    fail "the reset moved the counter"
# The log says the station started afresh, in one line without a page or an answer.
[ "$(wc -l <"$station/sondix.log")" -eq 1 ] &&
    grep -q 'Reinicio por inactividad en el cuestionario: no se guardó nada' "$station/sondix.log" ||
    fail "sondix.log: $(cat "$station/sondix.log" 2>/dev/null)"

# The fresh station waits on its title page, which never expires.
station_window "$second_pid" || fail "the fresh station shows no window"
sleep 6
! ended "$second_pid" || fail "the title page expired"

# A pixel of the page that the notice's veil darkens.
pixel() { import -window root -crop "1x1+$((wx + 400))+$((wy + 40))" -depth 8 txt:- | tail -n1 | awk '{print $3}'; }
continuar
continuar
choose 2 2 2 5
continuar
flush
scale_pages p7:2
page_colour=$(pixel)
notice_shown() { [ "$(pixel)" != "$page_colour" ]; }
wait_for notice_shown || fail "no notice after the idle time"
xdotool key shift
notice_gone() { [ "$(pixel)" = "$page_colour" ]; }
wait_for notice_gone || fail "a key press did not take the notice away"
sleep 6 # past the countdown the notice had
! ended "$second_pid" || fail "the station reset although a key was pressed"

scale_pages p9:1 p11:3 p12:4 p14:5
service_page 1 2 0 1 2 0 1 2 0 1
continuar
flush
scale_pages p17:1 p18:2
continuar
flush
saved_or_box() { has_rows "$db" tbl_app_datos 1 || has_window "$second_pid" '^Sondix$'; }
wait_for saved_or_box || fail "no row was stored"
! has_window "$second_pid" '^Sondix$' || fail "a message box is open: the walk stopped on a page"

expect_row() {
    local got
    got=$(query "$db" "SELECT $1 FROM tbl_app_datos")
    [ "$got" = "$2" ] || fail "stored $1 = $got, expected $2"
}
expect_row "Id, Planta, Turno, Clasificacion, Departamento" "M7-1|2|2|2|5"
expect_row "P1, P6, P7, P15, P16, P22, P23, P34, P35, P46" "2|2|1|1|3|3|4|4|5|5"
expect_row "C1, C2, C3, C10, P47, P51, P52, P58" "1|2|0|1|1|1|2|2"
[ "$(query "$db" 'SELECT Consecutivo FROM tbl_app_Consecutivo')" = 2 ] ||
    fail "the counter did not move once"

# The thanks page: after the idle time the station starts afresh, as "Salir" does.
wait_for ended "$second_pid" || fail "the thanks page did not end after the idle time"
wait_new_process "$station/Sondix.exe" "$first_pid" "$second_pid" ||
    fail "no fresh station after the thanks page"
find_window "$new_pid" '^FrmEncuesta$' >/dev/null || fail "the fresh station shows no window"
grep -q 'Reinicio por inactividad en la página de agradecimiento' "$station/sondix.log" ||
    fail "sondix.log lacks the thanks page's reset: $(cat "$station/sondix.log")"

echo "PASSED: abandoned respondent reset with nothing stored; a key during the notice kept every answer; the thanks page started afresh"
