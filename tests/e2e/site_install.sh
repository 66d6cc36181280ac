#!/usr/bin/env bash
# A whole site on its own X server, as its staff and two respondents run it: the kit is copied to
# a folder, the concentrator that the kit's concentrador.ini names is created, SondixInstall.exe
# installs workstation 7 from the kit, and the installed station serves two respondents, the
# second in the process that the first one's "Salir" started. Both rows are then read back from
# the station database and from the concentrator.
#   site_install.sh <kit folder> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, xdotool or sqlite3 is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

kit=$(realpath "$1")
mkdb=$(realpath "$2")
require_tools Xvfb xdotool xclip sqlite3

make_work
start_xvfb
relax_sanitizer_for_x

export XDG_DATA_HOME="$e2e_work/data"
drive_c="$XDG_DATA_HOME/sondix/drive_c"
station="$drive_c/VEXA_Encuesta"
source_folder="$e2e_work/kit"

# Where the programs keep a path written on drive C:.
on_drive_c() {
    case "$1" in
    [Cc]:*) ;;
    *) fail "not a path on drive C: $1" ;;
    esac
    local rest=${1:2}
    printf '%s\n' "$drive_c${rest//\\//}"
}

# Every log of the programs, for a failure's report.
logs() { tail -n 20 "$e2e_work"/*.log; }

# ---- The kit and the concentrator ----

cp -r "$kit" "$source_folder"
concentrator_folder=$(head -n1 "$source_folder/concentrador.ini" | tr -d '\r')
[ "$concentrator_folder" = 'C:\VEXA_Concentrador\' ] ||
    fail "the kit's concentrador.ini names $concentrator_folder"
concentrator="$(on_drive_c "$concentrator_folder")DBEncuesta.mdb"
mkdir -p "$(dirname "$concentrator")"
"$mkdb" "$concentrator"
[ "$(query "$source_folder/DBEncuesta.mdb" 'SELECT Consecutivo FROM tbl_app_Consecutivo')" = 1 ] ||
    fail "the kit's database does not start its counter at 1"

# ---- The installer ----

cd "$source_folder"
./SondixInstall.exe >"$e2e_work/installer.log" 2>&1 &
installer_pid=$!
track "$installer_pid"

window=$(find_window "$installer_pid" 'VEXA Encuesta$') && [ -n "$window" ] ||
    fail "no installer window; $(logs)"
title=$(xdotool getwindowname "$window")
[ "$title" = "Instalación VEXA Encuesta" ] || fail "the installer's window is titled $title"
eval "$(xdotool getwindowgeometry --shell "$window")"
wx=$X
wy=$Y
click 172 61 # Edit1
type_text 7
click 172 107 # "Instalar"
flush

confirm_box "$installer_pid" '^Sondixinstall$' ||
    fail "no \"Instalación Terminada!\" box; $(logs)"
wait_exit "$installer_pid" || fail "the installer did not end after its box was confirmed"
[ "$exit_status" -eq 0 ] || fail "the installer ended with $exit_status; $(logs)"

for file in DBEncuesta.mdb concentrador.ini Sondix.exe; do
    [ -f "$station/$file" ] || fail "the installer did not put $file into the station folder"
done
cmp -s "$source_folder/Sondix.exe" "$station/Sondix.exe" || fail "Sondix.exe was not copied whole"
cmp -s "$source_folder/concentrador.ini" "$station/concentrador.ini" ||
    fail "concentrador.ini was not copied whole"
[ "$(query "$station/DBEncuesta.mdb" 'SELECT Equipo, Consecutivo FROM tbl_app_Consecutivo')" = \
    "M7-|1" ] || fail "the installed station is not M7- at counter 1"

# ---- Two respondents at the installed station ----

# Waits until the save has forwarded a response (its last database step: the thanks page is up
# before the window looks at any further click), failing on any box the station shows instead.
saved_or_box() { has_rows "$concentrator" tbl_app_datos "$2" || has_window "$1" '^Sondix$'; }
wait_saved() {
    local pid=$1 rows=$2
    wait_for saved_or_box "$pid" "$rows" || fail "response $rows was not forwarded; $(logs)"
    if has_window "$pid" '^Sondix$'; then
        fail "the station shows a box instead of the thanks page of response $rows; $(logs)"
    fi
}

cd "$e2e_work"
"$station/Sondix.exe" >"$e2e_work/station.log" 2>&1 &
first_pid=$!
track "$first_pid"
station_window "$first_pid" || fail "no FrmEncuesta window; $(logs)"

# The first respondent: LINEA PINO, shift B, INDIRECTO (so p9 is shown), CALIDAD; one column
# per page, a different one from page to page; mixed service ratings; two comments.
continuar
continuar
choose 3 5 2 12
continuar
flush
scale_pages p7:2 p9:3 p11:4 p12:5 p14:1
service_page 1 2 0 1 2 0 1 2 0 1
continuar
flush
scale_pages p17:3 p18:2
comment Memo1 "Más capacitación" "y mejor comida"
comment Memo3 "Enseñar con el ejemplo"
continuar
flush
wait_saved "$first_pid" 1
salir_until_ended "$first_pid" || fail "the first station process did not end on Salir"
wait_exit "$first_pid" || fail "the first station process did not end on Salir"
[ "$exit_status" -eq 0 ] || fail "the first station process ended with $exit_status; $(logs)"
wait_new_process "$station/Sondix.exe" "$first_pid" ||
    fail "Salir started no new process of $station/Sondix.exe"
second_pid=$new_pid
track "$second_pid"
station_window "$second_pid" || fail "the relaunched station shows no FrmEncuesta window"

# The second respondent: OFICINAS, shift ADMINISTRATIVO, classification ADMINISTRATIVO (so p9 is
# skipped), MEJORAMIENTO CONTINUO; a first comment with apostrophes, the second left empty.
continuar
continuar
choose 6 8 3 17
continuar
flush
scale_pages p7:5 p11:1 p12:2 p14:3
service_page 2 2 2 2 2 0 0 0 0 0
continuar
flush
scale_pages p17:4 p18:5
comment Memo1 "Que nos escuchen 'de verdad'"
continuar
flush
wait_saved "$second_pid" 2
salir_until_ended "$second_pid" || fail "the second station process did not end on Salir"
wait_new_process "$station/Sondix.exe" "$first_pid" "$second_pid" ||
    fail "the second Salir started no new station process"
third_pid=$new_pid
track "$third_pid"
station_window "$third_pid" || fail "the third station process shows no FrmEncuesta window"

# ---- What the site holds ----

# The columns in their order: the concentrator takes each row by position.
columns=(Id Planta Turno Clasificacion Departamento)
for n in $(seq 1 82); do columns+=("P$n"); done
for n in $(seq 1 27); do columns+=("C$n"); done
columns+=(Comentarios Comentarios2)
for db in "$station/DBEncuesta.mdb" "$concentrator"; do
    [ "$(query "$db" "SELECT group_concat(name, ' ') FROM pragma_table_info('tbl_app_datos')")" = \
        "${columns[*]}" ] || fail "$db does not hold the 116 columns in their order"
done
answer_columns=$(IFS=,; echo "${columns[*]:1:113}")

# Prints n copies of a value, each followed by "|".
times() { for ((i = 0; i < $1; i++)); do printf '%s|' "$2"; done; }

# Planta .. C27 of each response, as clicked.
first_answers="3|5|2|12|$(times 6 2)$(times 9 3)$(times 7 4)$(times 12 5)$(times 12 1)"
first_answers+="$(times 5 3)$(times 7 2)$(times 24 0)1|2|0|1|2|0|1|2|0|1|$(times 17 0)"
second_answers="6|8|3|17|$(times 6 5)$(times 9 0)$(times 7 1)$(times 12 2)$(times 12 3)"
second_answers+="$(times 5 4)$(times 7 5)$(times 24 0)2|2|2|2|2|0|0|0|0|0|$(times 17 0)"

hex() { od -An -v -tx1 | tr -d ' \n' | tr a-f A-F; }
first_comment=$(printf 'Más capacitación\r\ny mejor comida' | hex)
first_comment2=$(printf 'Enseñar con el ejemplo' | hex)
second_comment=$(printf 'Que nos escuchen de verdad' | hex)

# Checks one stored response: its answers and both comments (as hex, CR LF and all).
expect_row() {
    local db=$1 id=$2 answers=$3 comment=$4 comment2=$5 got
    got=$(query "$db" "SELECT $answer_columns FROM tbl_app_datos WHERE Id = '$id'")
    [ "$got|" = "$answers" ] || fail "$db: the answers of $id are $got, expected ${answers%|}"
    got=$(query "$db" "SELECT typeof(Comentarios), hex(Comentarios), typeof(Comentarios2),
                              hex(Comentarios2) FROM tbl_app_datos WHERE Id = '$id'")
    [ "$got" = "text|$comment|text|$comment2" ] ||
        fail "$db: the comments of $id are $got, expected text|$comment|text|$comment2"
}

for db in "$station/DBEncuesta.mdb" "$concentrator"; do
    ids=$(query "$db" "SELECT group_concat(Id, ' ') FROM (SELECT Id FROM tbl_app_datos ORDER BY rowid)")
    [ "$ids" = "M7-1 M7-2" ] || fail "$db holds the responses $ids, expected M7-1 M7-2"
    expect_row "$db" M7-1 "$first_answers" "$first_comment" "$first_comment2"
done
expect_row "$station/DBEncuesta.mdb" M7-2 "$second_answers" "$second_comment" ""
expect_row "$concentrator" M7-2 "$second_answers" "$second_comment" \
    "$(printf 'Sin Comentarios' | hex)"
[ "$(query "$station/DBEncuesta.mdb" 'SELECT Equipo, Consecutivo FROM tbl_app_Consecutivo')" = \
    "M7-|3" ] || fail "the station's counter row is not M7- at 3"

# Sanitizer builds: what the instrumented programs reported on their way out.
if grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$e2e_work"/*.log; then
    fail "a program reported a sanitizer error"
fi

echo "PASSED: installed M7- from the kit; two respondents stored as M7-1 and M7-2 and forwarded"
