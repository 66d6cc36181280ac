#!/usr/bin/env bash
# The kiosk session as its unit runs it: the unit's own environment and command line, cage on
# its x11 backend nested in our Xvfb (which shows what cage draws), the station's Teclado=latam,
# and every click and key sent to the Xvfb, so that each one goes through cage and its Xwayland
# as a respondent's would. The refusal box is compared with the same box on a plain Xvfb and
# closed by clicks; ñ, accents and "¿¡" are typed by the keys of a Latin American keyboard and
# read back from the database; "Salir" is pressed by Return and the log names it.
#   kiosk_cage.sh <Sondix.exe> <sondix-mkdb> <sondix-kiosk> <sondix-kiosk@.service>
# Exits 77 (skipped) when cage, Xwayland, Xvfb, xdotool, ImageMagick or sqlite3 is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
kiosk=$(realpath "$3")
unit=$(realpath "$4")
require_tools cage Xwayland Xvfb xdotool sqlite3 import compare setpriv

make_work
relax_sanitizer_for_x
chmod 755 "$e2e_work"
# cage refuses to run as root: as root, the session runs as nobody, as the unit runs it as sondix.
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)

make_station 6
cp "$program" "$station/Sondix.exe"
printf '[Estacion]\nTeclado=latam\n' >"$station/sondix.ini"
run="$e2e_work/run"
mkdir -m 700 "$run"
[ "${#as_user[@]}" -eq 0 ] || chown -R nobody "$XDG_DATA_HOME" "$run"

# ---- The refusal on our Xvfb alone, for reference ----
start_xvfb
outer=$DISPLAY
"$station/Sondix.exe" >"$e2e_work/reference.log" 2>&1 &
reference=$!
track "$reference"
station_window "$reference" || fail "no reference window"
continuar
flush
continuar
flush
continuar
flush
box=$(find_window "$reference" '^Sondix$') || fail "no refusal on the plain Xvfb"
import -window "$box" "$e2e_work/box-xvfb.png"
kill "$reference"
wait_exit "$reference" || fail "the reference station did not end"

# ---- The session, on the same Xvfb ----
environment=$(sed -n 's/^Environment=//p' "$unit")
exec_line=$(sed -n 's/^ExecStart=//p' "$unit")
exec_line=${exec_line//\/usr\/bin\/sondix-kiosk/$kiosk}
# shellcheck disable=SC2086 # the unit's words, split as systemd splits these simple lines
setsid "${as_user[@]}" env -i HOME="$e2e_work" PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    XDG_RUNTIME_DIR="$run" XDG_DATA_HOME="$XDG_DATA_HOME" DISPLAY="$outer" \
    WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} $environment $exec_line \
    >"$e2e_work/session.log" 2>&1 &
session=$!
session_end() { kill -TERM -- "-$session" 2>/dev/null || true; }
trap 'session_end; e2e_cleanup' EXIT

wait_new_process "$station/Sondix.exe" || fail "no station in the session: $(tail -n 5 "$e2e_work/session.log")"
pid=$new_pid
tr '\0' '\n' <"/proc/$pid/environ" | grep -qx XKB_DEFAULT_LAYOUT=latam ||
    fail "the session did not set the keyboard layout"
inner=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^DISPLAY=//p')
[ -n "$inner" ] || fail "the station has no DISPLAY: cage started no Xwayland"
# What the station's Xwayland holds, asked as the session's user: it lets in no other.
inner_xdotool() { "${as_user[@]}" env DISPLAY="$inner" xdotool "$@"; }
inner_window() {
    local tries=100 window
    until window=$(inner_xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null |
        head -n 1) && [ -n "$window" ]; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
    echo "$window"
}
no_box() { ! inner_xdotool search --all --onlyvisible --pid "$pid" --name '^Sondix$' >/dev/null 2>&1; }
window=$(inner_window '^FrmEncuesta$') || fail "no FrmEncuesta window under cage"
# cage's output fills our Xvfb from its corner, so a place on the station's Xwayland is the same
# place on our Xvfb.
eval "$(inner_xdotool getwindowgeometry --shell "$window")"
wx=$X
wy=$Y
echo "the station's window at ${WIDTH}x$HEIGHT+$X+$Y under cage"
# The session's window takes our Xvfb's keyboard where the pointer is. Keys are held and spaced
# as a person's (75 ms, 150 ms apart). A fresh session at times gives the station's window the
# keyboard only at its first click: the title page's picture is clicked first, where a click
# does nothing.
xdotool mousemove $((wx + 400)) $((wy + 300)) click 1

# The refusal, as many times as it is closed.
refusal() {
    continuar
    flush
    box=$(inner_window '^Sondix$') || fail "no refusal under cage"
    eval "$(inner_xdotool getwindowgeometry --shell "$box")"
    bx=$X by=$Y bw=$WIDTH bh=$HEIGHT
}
continuar
flush
continuar
flush
refusal
sleep 1
import -window root "$e2e_work/screen.png"
convert "$e2e_work/screen.png" -crop "${bw}x$bh+$bx+$by" +repage "$e2e_work/box-cage.png"
read -r rw rh <<<"$(identify -format '%w %h' "$e2e_work/box-xvfb.png")"
[ "$bw" -eq "$rw" ] && [ "$bh" -eq "$rh" ] || fail "the box is ${bw}x$bh under cage, ${rw}x$rh on Xvfb"
distance=$(compare -metric RMSE "$e2e_work/box-xvfb.png" "$e2e_work/box-cage.png" null: 2>&1 |
    sed -n 's/.*(\(.*\))/\1/p')
awk -v d="$distance" 'BEGIN { exit !(d != "" && d < 0.05) }' ||
    fail "the box under cage is not the box on Xvfb (RMSE $distance, $e2e_work/box-cage.png)"
echo "the refusal under cage: ${bw}x$bh, RMSE $distance against the box on Xvfb"
# Its one button, "Aceptar", lies at the box's bottom right.
xdotool mousemove $((bx + bw - 50)) $((by + bh - 22)) click 1
wait_for no_box || fail "a click on the box's button did not close it"
sleep 0.6
refusal
xdotool mousemove $((bx + bw - 50)) $((by + bh - 22)) click 1
wait_for no_box || fail "a click did not close the second box"
echo "the refusal closed by a click, twice"
# Return and Space on the box, pressed with no click between, only when SONDIX_CAGE_BOX_KEYS=1:
# under cage, about one session in eight leaves X's input focus with no window while a box is
# up (the box itself holds it in the others), and the compositor's window manager undoes the
# station's own XSetInputFocus on its window, so the keys go nowhere until a click. Run this
# test with it, many times in parallel, to see it; plain Xvfb's Return is tested by
# e2e_kiosk_keys.
box_keys=()
[ "${SONDIX_CAGE_BOX_KEYS:-0}" != 1 ] || box_keys=(Return space)
for key in "${box_keys[@]}"; do
    sleep 0.6
    refusal
    sleep 0.6
    xdotool key --delay 150 "$key"
    wait_for no_box || fail "$key did not close the box (focus: $(inner_xdotool getwindowfocus -f 2>&1))"
done
[ "${#box_keys[@]}" -eq 0 ] || echo "the refusal closed by Return and by Space"

# ---- A respondent through the session ----
sleep 0.6
answer_first_column_to_comments
click 400 235
flush
# The keys of a US keyboard's ";", "[" and "=": ñ, the acute accent and "¿" on a Latin American
# one; shifted "=" is "¡".
xdotool key --delay 150 semicolon bracketleft a bracketleft e bracketleft o equal shift+equal
sleep 0.6
continuar
flush
saved() { has_rows "$db" tbl_app_datos 1; }
wait_for saved || fail "no row was stored"
got=$(query "$db" "SELECT Comentarios FROM tbl_app_datos")
[ "$got" = "ñáéó¿¡" ] || fail "the comment typed under cage is \"$got\", not \"ñáéó¿¡\""
echo "typed on the Latin American layout: $got"

# "Salir" has the focus on the thanks page: Return presses it.
salir_by_return() {
    ended "$pid" && return 0
    xdotool key --delay 150 Return
    return 1
}
sleep 1
wait_for salir_by_return || fail "Return on Salir did not end the station"
wait_new_process "$station/Sondix.exe" "$pid" || fail "Salir started no new station"
grep -q 'Salir: la estación vuelve a empezar' "$station/sondix.log" || fail "sondix.log lacks Salir"
! grep -q 'ñ' "$station/sondix.log" || fail "sondix.log holds the comment"
echo "PASSED: the refusal drawn and closed under cage, the layout's letters stored, Salir by Return"
