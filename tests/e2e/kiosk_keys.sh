#!/usr/bin/env bash
# A whole respondent by keyboard alone, on the real program and its own X server: no pointer
# ever moves or clicks. Each page opens with the focus on its first control; Tab goes from
# question to question and on to "Continuar", the arrow keys move within a question, Space
# chooses, Return on "Continuar" turns the page (refused on an incomplete page, with the box
# closed by Return); the comments are typed; Space on "Salir" starts the next station. The
# stored row is checked value by value.
#   kiosk_keys.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, xdotool or sqlite3 is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
require_tools Xvfb xdotool sqlite3

make_work
start_xvfb
relax_sanitizer_for_x

make_station 5
cp "$program" "$station/Sondix.exe"
cd "$e2e_work"

"$station/Sondix.exe" >"$e2e_work/station.log" 2>&1 &
pid=$!
track "$pid"
window=$(find_window "$pid" '^FrmEncuesta$') || fail "no FrmEncuesta window"
[ -n "$window" ] || fail "no FrmEncuesta window"
xdotool windowfocus --sync "$window"

keys=()
key() { keys+=("$@"); }
send() {
    [ "${#keys[@]}" -eq 0 ] || xdotool key --delay 15 "${keys[@]}"
    keys=()
}
# "Continuar" by Return: a second press within the double-click time would be no press, as the
# second click of a double click is none.
next_page() {
    send
    sleep 0.6
    xdotool key Return
}
# One question: Right (or Down) n-1 times from its first option, then Space; Tab to the next.
answer() {
    local moves=$1 arrow=${2:-Right} i
    for ((i = 1; i < moves; i++)); do key "$arrow"; done
    key space Tab
}
# A scale page of n questions, question i in column (i mod 5) + 1.
scale_keys() {
    local n=$1 i
    for ((i = 0; i < n; i++)); do answer $((i % 5 + 1)); done
    next_page
}

next_page # title page: the focus is on "Continuar"
next_page # information page

# P2 with one question left: the refusal, closed by Return; the answers stay, and the focus is
# on the question left.
answer 1 Down # Planta: LINEA ROBLE
answer 2 Down # Turno: SEGUNDO (TERCERO is never shown)
answer 1 Down # Clasificacion: DIRECTO, so p9 follows
key Tab       # past the department question to "Continuar"
next_page
box=$(find_window "$pid" '^Sondix$') || fail "no refusal on the incomplete page"
[ -n "$box" ] || fail "no refusal on the incomplete page"
# The refusal as the respondent sees it, the station's window with its box, for the guides
# (scripts/docs_pictures.sh): taken once three pictures 0.3 s apart agree, the box drawn.
if [ -n "${SONDIX_SCREENSHOT_DIR:-}" ]; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    shot() { import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$e2e_work/refusal-$1.png"; }
    shot a
    agreeing=0
    drawn() {
        sleep 0.3
        shot b
        if cmp -s "$e2e_work/refusal-a.png" "$e2e_work/refusal-b.png"; then
            agreeing=$((agreeing + 1))
        else
            agreeing=0
            mv "$e2e_work/refusal-b.png" "$e2e_work/refusal-a.png"
        fi
        [ "$agreeing" -ge 2 ]
    }
    wait_for drawn || fail "the refusal's picture never settled"
    mkdir -p "$SONDIX_SCREENSHOT_DIR"
    cp "$e2e_work/refusal-a.png" "$SONDIX_SCREENSHOT_DIR/refusal.png"
fi
xdotool windowfocus --sync "$box" key Return
wait_for has_window "$pid" '^Sondix$' && sleep 0.3
has_window "$pid" '^Sondix$' && fail "the refusal box did not close on Return"
xdotool windowfocus --sync "$window"
# The refusal framed the department question and put the focus on its first option.
answer 3 Down # Departamento: the third
next_page

scale_keys 6  # p7: P1..P6
scale_keys 9  # p9: P7..P15
scale_keys 7  # p11: P16..P22
scale_keys 12 # p12: P23..P34
scale_keys 12 # p14: P35..P46
for ((i = 0; i < 10; i++)); do answer $((i % 3 + 1)); done # p15: C1..C10
next_page
scale_keys 5 # p17: P47..P51
scale_keys 7 # p18: P52..P58

# The comments page opens in the first comment box; Tab goes to the second, then "Continuar".
send
xdotool type --delay 20 "Todo bien"
xdotool key Tab
xdotool type --delay 20 "Nada mas"
key Tab
next_page

saved_or_box() { has_rows "$db" tbl_app_datos 1 || has_window "$pid" '^Sondix$'; }
wait_for saved_or_box || fail "no row was stored"
! has_window "$pid" '^Sondix$' || fail "a message box is open: the walk stopped on a page"

# The expected row: P<n> of a page is its question i's column (i mod 5) + 1.
expected="M5-1|1|2|1|3"
pages=(6 9 7 12 12)
for n in "${pages[@]}"; do for ((i = 0; i < n; i++)); do expected+="|$((i % 5 + 1))"; done; done
scale_after=(5 7)
for n in "${scale_after[@]}"; do for ((i = 0; i < n; i++)); do expected+="|$((i % 5 + 1))"; done; done
services=(1 2 0)
for ((i = 0; i < 10; i++)); do expected+="|${services[i % 3]}"; done
expected+="|Todo bien|Nada mas"
columns="Id, Planta, Turno, Clasificacion, Departamento"
for ((n = 1; n <= 46; n++)); do columns+=", P$n"; done
for ((n = 47; n <= 58; n++)); do columns+=", P$n"; done
for ((n = 1; n <= 10; n++)); do columns+=", C$n"; done
columns+=", Comentarios, Comentarios2"
got=$(query "$db" "SELECT $columns FROM tbl_app_datos")
[ "$got" = "$expected" ] || fail "stored row
  got      $got
  expected $expected"

# The thanks page opens with the focus on "Salir": Space there starts the next station.
until_ended() {
    ended "$pid" && return 0
    xdotool windowfocus "$window" key space 2>/dev/null || true
    return 1
}
wait_for until_ended || fail "Space on Salir did not end the station"
wait_new_process "$station/Sondix.exe" "$pid" || fail "Salir started no new station"

echo "PASSED: a whole respondent by keyboard alone, the row checked value by value"
