#!/usr/bin/env bash
# "Salir" when the station's copy cannot start, on the real program and its own X server. The
# station's copy (C:\VEXA_Encuesta\Sondix.exe) is there but not executable: the running program's
# own file starts instead. Then, with the station's copy gone and the own file not executable
# either, "Salir" leaves the station on its thanks page with an error box; once the file can run
# again, "Salir" relaunches.
#   relaunch.sh <Sondix.exe> <sondix-mkdb>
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
own="$e2e_work/bin/Sondix.exe"
mkdir -p "$station" "$e2e_work/bin"
"$mkdb" "$station/DBEncuesta.mdb"
cp "$program" "$station/Sondix.exe"
chmod a-x "$station/Sondix.exe"
cp "$program" "$own"
cd "$e2e_work"

# Walks one respondent of a process to its thanks page; the nth row is then stored.
serve() {
    local pid=$1 rows=$2
    station_window "$pid" || fail "process $pid shows no FrmEncuesta window"
    continuar
    continuar
    answer_first_column
    saved_or_box() { has_rows "$station/DBEncuesta.mdb" tbl_app_datos "$rows" || has_window "$pid" '^Sondix$'; }
    wait_for saved_or_box || fail "response $rows was not stored"
    ! has_window "$pid" '^Sondix$' || fail "a message box is open: the walk stopped on a page"
}

# The station's copy cannot run: the running program's own file serves the next respondent.
"$own" >"$e2e_work/first.log" 2>&1 &
first_pid=$!
track "$first_pid"
serve "$first_pid" 1
salir_until ended "$first_pid" || fail "the first process did not end on Salir"
wait_exit "$first_pid" || fail "the first process did not end on Salir"
[ "$exit_status" -eq 0 ] || fail "the first process ended with $exit_status"
wait_new_process "$own" "$first_pid" || fail "Salir started no new process of $own"
second_pid=$new_pid

# Neither can run: the error box, and the process stays with its thanks page.
rm "$station/Sondix.exe"
chmod a-x "$own"
serve "$second_pid" 2
salir_until has_window "$second_pid" '^Sondix$' || fail "no error box when nothing could start"
confirm_box "$second_pid" '^Sondix$' || fail "no error box when nothing could be started"
sleep 1
! ended "$second_pid" || fail "the station ended although nothing could be started"
has_window "$second_pid" '^FrmEncuesta$' || fail "the station window went away"
! find_process "$own" "$first_pid" "$second_pid" >/dev/null || fail "a new process started"

# The thanks page is still there: once the file can run again, its "Salir" relaunches.
chmod a+x "$own"
salir
flush
wait_for ended "$second_pid" || fail "the second process did not end on its second Salir"
wait_new_process "$own" "$first_pid" "$second_pid" ||
    fail "the second Salir started no new process of $own"
find_window "$new_pid" '^FrmEncuesta$' >/dev/null || fail "the new process shows no window"

echo "PASSED: Salir fell back to $own, stayed on the thanks page with an error when nothing ran"
