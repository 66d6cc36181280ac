#!/usr/bin/env bash
# sondix-kiosk as a process against a stand-in station (fake_station.cpp, its conduct picked per
# start): it waits while a station it did not start lives, starts one within two seconds of a
# SIGKILL and logs the cause, lets "Salir"'s chain of copies run without ever starting a second
# station, backs off while the station keeps dying at start without giving up, and on SIGTERM
# ends its station and itself.
#   supervisor_test.sh <sondix-kiosk> <fake station>
set -euo pipefail
kiosk=$(realpath "$1")
fake=$(realpath "$2")

work=$(mktemp -d)
supervisor=
cleanup() {
    [ -z "$supervisor" ] || kill -9 "$supervisor" 2>/dev/null || true
    for pid in $(stations); do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_DATA_HOME="$work/data"
folder="$XDG_DATA_HOME/sondix/drive_c/VEXA_Encuesta"
log="$folder/sondix.log"
mkdir -p "$folder"
cp "$fake" "$folder/Sondix.exe"
# Written whole under another name and renamed: a stand-in that starts while the file is being
# written would read it empty and live on as if told to stay.
mode() { echo "$1" >"$folder/fake_mode.new" && mv -f "$folder/fake_mode.new" "$folder/fake_mode"; }

fail() {
    echo "FAILED: $*"
    echo "--- sondix.log:"
    cat "$log" 2>/dev/null || true
    exit 1
}

# The living station processes: their program file is the station's.
stations() {
    local pid
    for pid in $(pgrep -x Sondix.exe); do
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$folder/Sondix.exe" ] || echo "$pid"
    done
}
count() { stations | wc -l; }
starts() { cat "$log" 2>/dev/null | grep -c 'inicia la estación' || true; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits up to $1 ms for a condition; false when it never held.
within() {
    local deadline=$(($(now_ms) + $1))
    shift
    until "$@"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
one_station() { [ "$(count)" -eq 1 ]; }
no_station() { [ "$(count)" -eq 0 ]; }
starts_are() { [ "$(starts)" -eq "$1" ]; }

# A station that lives already, started by hand: the supervisor starts none beside it.
mode stay
(cd "$folder" && exec ./Sondix.exe) &
by_hand=$!
within 2000 one_station || fail "the station started by hand is not seen"
"$kiosk" 2>"$work/kiosk.err" &
supervisor=$!
sleep 1.5
[ "$(count)" -eq 1 ] || fail "$(count) stations beside one that was running"
[ "$(starts)" -eq 0 ] || fail "the supervisor started a station while one lived"

# Killed: one new station within two seconds, the cause in the log. Each station killed here has
# lived past the 5 s in which an end counts as dying at start.
kill -9 "$by_hand"
killed_at=$(now_ms)
within 2000 starts_are 1 || fail "no station started within 2 s of a SIGKILL"
within 500 one_station || fail "$(count) stations after the restart"
echo "restart after SIGKILL: $(($(now_ms) - killed_at)) ms"
grep -q "no quedó ningún proceso de la estación" "$log" ||
    fail "the log does not say that no station was left"
first=$(stations)
sleep 5
kill -9 "$first"
killed_at=$(now_ms)
within 2000 starts_are 2 || fail "no station within 2 s of the second SIGKILL"
echo "second restart: $(($(now_ms) - killed_at)) ms"
grep -q "el proceso $first terminó por la señal 9 (SIGKILL)" "$log" ||
    fail "the log does not give the cause"

# "Salir" over and over: each copy starts the next and ends. The supervisor starts nothing, and
# there are never more than the two processes of one relaunch.
mode relaunch
sleep 5
within 2000 one_station || fail "$(count) stations before the switch to relaunches"
kill -9 "$(stations)"
within 2000 starts_are 3 || fail "no station after switching to relaunches"
most=0
deadline=$(($(now_ms) + 4000))
while [ "$(now_ms)" -lt "$deadline" ]; do
    n=$(count)
    [ "$n" -le "$most" ] || most=$n
    sleep 0.02
done
[ "$(starts)" -eq 3 ] || fail "the supervisor started a station during the relaunches"
[ "$most" -le 2 ] || fail "$most station processes at once during the relaunches"

# Dying at start: the pauses between starts grow; the supervisor goes on trying.
# Each failing start notes its own time and pid; the log names the pids the supervisor started.
# The pauses between its first three are 1 and 2 s, or 2 and 4 s when the station the switch
# ended had lived less than 5 s.
mode fail
supervisor_starts() {
    awk 'FNR == NR { if (match($0, /; proceso [0-9]+$/)) started[substr($0, RSTART + 10)] = 1; next }
         ($2 in started) { print $1 }' "$log" "$folder/fake_starts" 2>/dev/null
}
three_starts() { [ "$(supervisor_starts | wc -l)" -ge 3 ]; }
within 25000 three_starts || fail "fewer than 3 starts in 25 s of a station that dies at start: $(cat "$folder/fake_starts")"
mapfile -t times < <(supervisor_starts)
gap1=$((times[1] - times[0]))
gap2=$((times[2] - times[1]))
echo "pauses between failed starts: ${gap1} ms, ${gap2} ms"
[ "$gap1" -ge 900 ] && [ $((gap2 * 2)) -ge $((gap1 * 3)) ] || fail "the pauses do not grow"
grep -q "terminó con el código 3" "$log" || fail "the log does not give the exit status"
mode stay
within 40000 one_station || fail "the supervisor gave up on a station that died at start"

# SIGTERM: the station ends, then the supervisor, with status 0.
kill -TERM "$supervisor"
status=0
wait "$supervisor" || status=$?
supervisor=
[ "$status" -eq 0 ] || fail "the supervisor ended with $status on SIGTERM"
[ "$(count)" -eq 0 ] || fail "a station outlived its supervisor"
grep -q "La sesión del quiosco termina.*SIGTERM" "$log" || fail "the log does not say the session ended"

# The compositor killed: the supervisor, its child, ends with it and ends its station, instead
# of starting stations that have no display.
sh -c '"$1" 2>/dev/null & echo $! >"$2"; wait' sh "$kiosk" "$work/under_compositor" &
compositor=$!
within 5000 one_station || fail "no station under the stand-in compositor"
supervisor=$(cat "$work/under_compositor")
kill -9 "$compositor"
ended() { ! kill -0 "$supervisor" 2>/dev/null; }
within 10000 ended || fail "the supervisor runs on after its compositor was killed"
supervisor=
within 8000 no_station || fail "$(count) stations after the compositor was killed"
grep -q "La sesión del quiosco termina.*terminó su compositor" "$log" ||
    fail "the log does not say the compositor ended"
echo "PASSED"
