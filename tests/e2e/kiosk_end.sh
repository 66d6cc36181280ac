#!/usr/bin/env bash
# How the station ends, on the real program and its own X server: a close request from the
# window system (what Alt+F4 or a title bar's button sends) is ignored on every page; SIGINT and
# SIGTERM end it at once with status 0 on a page; SIGTERM during a save, held up by a
# concentrator that another process keeps locked, waits until the save has finished, so both
# databases hold the whole row once and pass their integrity check.
#   kiosk_end.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, xdotool, sqlite3 or python3 is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
close_request=$(dirname "$(realpath "$0")")/close_request.py
require_tools Xvfb xdotool sqlite3 python3

make_work
start_xvfb
relax_sanitizer_for_x

make_station 3
share="$e2e_work/share"
mkdir -p "$share"
"$mkdb" "$share/DBEncuesta.mdb"
printf '%s/\r\n' "$share" >"$station/concentrador.ini"
cd "$e2e_work"

start() {
    "$program" >"$e2e_work/$1.log" 2>&1 &
    pid=$!
    track "$pid"
    station_window "$pid" || fail "no FrmEncuesta window; $(cat "$e2e_work/$1.log")"
}
close_request_ignored() {
    local window
    window=$(find_window "$pid" '^FrmEncuesta$')
    python3 "$close_request" "$window"
    sleep 1
    ! ended "$pid" || fail "a close request ended the station ($1)"
    has_window "$pid" '^FrmEncuesta$' || fail "a close request took the window away ($1)"
}
ends_with_zero() {
    wait_exit "$pid" || fail "$1 did not end the station"
    [ "$exit_status" -eq 0 ] || fail "$1 ended the station with $exit_status"
}

# Close requests on the title page and on a questionnaire page; SIGINT then ends it.
start closing
close_request_ignored "title page"
continuar
continuar
choose 1 1 1 1
flush
close_request_ignored "classification page"
kill -INT "$pid"
ends_with_zero SIGINT
[ "$(query "$db" 'SELECT count(*) FROM tbl_app_datos')" = 0 ] || fail "SIGINT stored a row"

# SIGTERM during a save: the concentrator is locked by another process, so the save waits in
# its forwarding after the station's own row is stored.
mkfifo "$e2e_work/lock_in"
sqlite3 "$share/DBEncuesta.mdb" <"$e2e_work/lock_in" >"$e2e_work/lock.log" 2>&1 &
locker=$!
track "$locker"
exec 7>"$e2e_work/lock_in"
# The locker waits for the lock: the check below takes it for a moment, and a locker that
# refused at once would never hold it.
echo '.timeout 10000' >&7
echo 'BEGIN EXCLUSIVE;' >&7
locked() { ! sqlite3 -batch "$share/DBEncuesta.mdb" 'BEGIN IMMEDIATE; ROLLBACK;' 2>/dev/null; }
wait_for locked || fail "the concentrator could not be locked; $(cat "$e2e_work/lock.log")"

start saving
continuar
continuar
answer_first_column
wait_for has_rows "$db" tbl_app_datos 1 || fail "the station row was not stored"
close_request_ignored "saving page"
kill -TERM "$pid"
sleep 2
! ended "$pid" || fail "SIGTERM ended the station in the middle of its save"
echo 'COMMIT;' >&7
exec 7>&-
ends_with_zero "SIGTERM during the save"
wait "$locker" || true

for file in "$db" "$share/DBEncuesta.mdb"; do
    [ "$(query "$file" 'PRAGMA integrity_check')" = ok ] || fail "$file is damaged"
done
# Every answer column; the concentrator receives an empty comment as "Sin Comentarios".
answers=$(query "$db" "SELECT group_concat(name, ', ') FROM pragma_table_info('tbl_app_datos')
                       WHERE name NOT LIKE 'Comentarios%'")
station_row=$(query "$db" "SELECT $answers FROM tbl_app_datos")
[ "$(query "$share/DBEncuesta.mdb" "SELECT $answers FROM tbl_app_datos")" = "$station_row" ] ||
    fail "the concentrator does not hold the station's row once"
[ "$(query "$db" 'SELECT d.Id, c.Consecutivo FROM tbl_app_datos AS d, tbl_app_Consecutivo AS c')" = "M3-1|2" ] ||
    fail "the counter or the Id is wrong after the save"
[ ! -s "$station/sondix.log" ] || fail "sondix.log: $(cat "$station/sondix.log")"

# SIGTERM on the title page: at once.
start ending
kill -TERM "$pid"
ends_with_zero "SIGTERM on the title page"

echo "PASSED: close requests ignored; SIGINT and SIGTERM ended the station cleanly, after the save"
