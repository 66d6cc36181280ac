#!/usr/bin/env bash
# A respondent who cannot see the screen: Orca itself reads the station while the respondent
# goes through the whole survey by keyboard, on the test's own X server, D-Bus session,
# accessibility bus and speech server (espeak-ng to a null sound device). orca_check.py then
# reads Orca's own record of what it said and checks that the window's name, every page turn,
# every question, every chosen option, the comment prompts and the thanks page were spoken.
#   kiosk_orca.sh <Sondix.exe> <sondix-mkdb> <spoken_questionnaire>
# Exits 77 (skipped) when Orca, the accessibility bus, speech-dispatcher, Xvfb or xdotool is
# missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
spoken=$(realpath "$3")
check=$(dirname "$(realpath "$0")")/orca_check.py
require_tools Xvfb xdotool dbus-daemon orca sqlite3
require_accessibility_bus

make_work
start_xvfb
relax_sanitizer_for_x
start_speech_server

start_accessibility_bus

# Orca refuses to start while any process of the same user is called orca, whatever its
# session: another test's Orca on another display would stop this one. Orca asks pgrep; the
# pgrep it finds first here lists none.
mkdir -p "$e2e_work/bin" "$e2e_work/orca"
printf '#!/bin/sh\nexit 1\n' >"$e2e_work/bin/pgrep"
chmod +x "$e2e_work/bin/pgrep"
# Orca writes its debug log through a buffer flushed only when full, so the last things it said
# could wait there for ever: its own program is run with the files it writes line-buffered.
line_buffered='import builtins, runpy, sys
plain = builtins.open
def line_buffered(file, mode="r", *args, **kwargs):
    if "w" in mode and "b" not in mode and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return plain(file, mode, *args, **kwargs)
builtins.open = line_buffered
sys.argv = ["/usr/bin/orca"] + sys.argv[1:]
runpy.run_path("/usr/bin/orca", run_name="__main__")'
PATH="$e2e_work/bin:$PATH" XDG_CONFIG_HOME="$e2e_work/config" \
    /usr/bin/python3 -c "$line_buffered" --user-prefs="$e2e_work/orca" --debug \
    --debug-file="$e2e_work/orca.debug" >"$e2e_work/orca.log" 2>&1 &
orca_pid=$!
track "$orca_pid"
orca_said() { grep -aq "SPEECH OUTPUT: '$1" "$e2e_work/orca.debug" 2>/dev/null; }
# Fails with the last things Orca said.
orca_fail() {
    echo "--- the last things Orca said:"
    grep -a "SPEECH OUTPUT" "$e2e_work/orca.debug" | tail -n 25 || true
    [ -z "${SONDIX_KEEP_ORCA_LOG:-}" ] || cp "$e2e_work/orca.debug" "$SONDIX_KEEP_ORCA_LOG"
    fail "$@"
}
wait_for orca_said 'Screen reader on' ||
    fail "Orca did not start: $(tail -n 3 "$e2e_work/orca.log")"

make_station 7
cp "$program" "$station/Sondix.exe"
cd "$e2e_work"
"$station/Sondix.exe" >"$e2e_work/station.log" 2>&1 &
pid=$!
track "$pid"
window=$(find_window "$pid" '^FrmEncuesta$') && [ -n "$window" ] || fail "no FrmEncuesta window"
xdotool windowfocus --sync "$window"
wait_for orca_said 'Continuar' || fail "Orca never read the focused Continuar"

# Every key passes through Orca before it reaches the window; keys are sent at a pace a
# respondent listening to it would keep, so that it reads each step before the next.
keys=()
key() { keys+=("$@"); }
send() {
    [ "${#keys[@]}" -eq 0 ] || xdotool key --delay 200 "${keys[@]}"
    keys=()
}
next_page() {
    send
    sleep 0.8
    xdotool key Return
    sleep 0.8
}
# How many times Orca has said "selected", as it does once Space has chosen an option.
selections() { grep -ac "SPEECH OUTPUT: 'selected'" "$e2e_work/orca.debug" 2>/dev/null || true; }
more_selections_than() { [ "$(selections)" -gt "$1" ]; }
# One question: the arrow n-1 times from its first option, Space, then Tab to the next. The Tab
# waits until Orca has read the choice: a station slowed down (under the sanitizers) announced
# it after the focus had moved on, and Orca does not read a choice that no longer has the focus.
answer() {
    local moves=$1 arrow=${2:-Right} i before
    for ((i = 1; i < moves; i++)); do key "$arrow"; done
    key space
    before=$(selections)
    send
    wait_for more_selections_than "$before" || true # orca_check.py names what was never read
    key Tab
}
scale_keys() {
    local n=$1 i
    for ((i = 0; i < n; i++)); do answer $((i % 5 + 1)); done
    next_page
}

next_page # title page
next_page # information page
answer 1 Down # Planta: LINEA ROBLE
answer 2 Down # Turno: SEGUNDO
answer 1 Down # Clasificacion: DIRECTO, so p9 follows
answer 3 Down # Departamento: the third
next_page
scale_keys 6  # p7
scale_keys 9  # p9
scale_keys 7  # p11
scale_keys 12 # p12
scale_keys 12 # p14
for ((i = 0; i < 10; i++)); do answer $((i % 3 + 1)); done # p15
next_page
scale_keys 5 # p17
scale_keys 7 # p18
send
sleep 0.8
xdotool type --delay 100 "Todo bien"
xdotool key Tab
sleep 0.8
xdotool type --delay 100 "Nada mas"
key Tab
next_page

wait_for has_rows "$db" tbl_app_datos 1 || fail "no row was stored: the walk stopped on a page"
wait_for orca_said "¡Gracias por su participación!" || orca_fail "Orca never read the thanks page"
"$spoken" >"$e2e_work/spoken.txt"
/usr/bin/python3 "$check" "$e2e_work/orca.debug" "$e2e_work/spoken.txt" "$db" ||
    orca_fail "what Orca said"
