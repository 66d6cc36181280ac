#!/usr/bin/env bash
# One respondent at the real station program on its own X server: starts Sondix.exe from the
# build folder, clicks through every page to the thanks page, clicks "Salir" and checks that the
# station's own copy (C:\VEXA_Encuesta\Sondix.exe) started while the first process ended.
#   station_walk.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, xdotool or sqlite3 is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
require_tools Xvfb xdotool sqlite3

make_work
start_xvfb
# As under a service or on a machine without a login session: the station makes its own runtime
# folder, without Qt's warning.
unset XDG_RUNTIME_DIR

export XDG_DATA_HOME="$e2e_work/data"
station="$XDG_DATA_HOME/sondix/drive_c/VEXA_Encuesta"
relax_sanitizer_for_x
cd "$e2e_work"

# Without its database the station shows no window: the fatal-error box, then exit code 1.
"$program" >"$e2e_work/nodb.log" 2>&1 &
nodb_pid=$!
track "$nodb_pid"
confirm_box "$nodb_pid" '^Sondix$' || fail "no error box without a station database"
wait_exit "$nodb_pid" || fail "the station without a database did not end after its box"
[ "$exit_status" -eq 1 ] || fail "the station without a database ended with $exit_status, not 1"
[ ! -e "$station/DBEncuesta.mdb" ] || fail "opening created a station database"

# The station folder, mapped into a temporary drive C:.
mkdir -p "$station"
"$mkdb" "$station/DBEncuesta.mdb"
cp "$program" "$station/Sondix.exe"

# A station database cut short does not open either: the same box and exit code, and sondix.log
# says why, so that the kiosk session's restarts of the station are never silent.
cp "$station/DBEncuesta.mdb" "$e2e_work/sound.mdb"
truncate -s -4096 "$station/DBEncuesta.mdb"
"$program" >"$e2e_work/damaged.log" 2>&1 &
damaged_pid=$!
track "$damaged_pid"
confirm_box "$damaged_pid" '^Sondix$' || fail "no error box on a damaged station database"
wait_exit "$damaged_pid" || fail "the station on a damaged database did not end after its box"
[ "$exit_status" -eq 1 ] || fail "the station on a damaged database ended with $exit_status"
grep -q 'La estación no pudo iniciar: database disk image is malformed' "$station/sondix.log" ||
    fail "sondix.log does not say why the station could not start: $(cat "$station/sondix.log")"
mv "$e2e_work/sound.mdb" "$station/DBEncuesta.mdb"
rm "$station/sondix.log"

"$program" >"$e2e_work/first.log" 2>&1 &
first_pid=$!
track "$first_pid"

station_window "$first_pid" || fail "no FrmEncuesta window; $(cat "$e2e_work/first.log")"

# p0 and P1 need no answers. A double click on the title page is one click: it shows P1, whose
# "Continuar" shows P2. Counted as two, it would show P2 at once and the next click would meet
# the missing answers' message.
double_click_continuar
continuar
answer_first_column

# The stored row is the last thing the save does without a concentrator file: the thanks page
# follows it at once (Salir is clicked until it is there).
saved_or_box() { has_rows "$station/DBEncuesta.mdb" tbl_app_datos 1 || has_window "$first_pid" '^Sondix$'; }
wait_for saved_or_box || fail "no row was stored"
if has_window "$first_pid" '^Sondix$'; then
    fail "a message box is open: the walk stopped on an incomplete page"
fi

salir_until_ended "$first_pid" || fail "the first process did not end"
wait_exit "$first_pid" || fail "the first process did not end"
[ "$exit_status" -eq 0 ] ||
    fail "the first process ended with $exit_status; $(cat "$e2e_work/first.log")"
if grep -q XDG_RUNTIME_DIR "$e2e_work/nodb.log" "$e2e_work/first.log"; then
    fail "the station warned about XDG_RUNTIME_DIR: $(cat "$e2e_work/first.log")"
fi

wait_new_process "$station/Sondix.exe" "$first_pid" || fail "no new process of $station/Sondix.exe"
second_pid=$new_pid
find_window "$second_pid" '^FrmEncuesta$' >/dev/null ||
    fail "the new process shows no FrmEncuesta window"

echo "PASSED: walked to the thanks page; Salir started $station/Sondix.exe (pid $second_pid)"
