#!/usr/bin/env bash
# Voz=si: the questions read aloud on request through the test's own speech-dispatcher
# (espeak-ng, Spanish, to a null sound device), whose log holds every text it was given. Pages
# turn without a word; F1 reads the question whose option has the focus, with the options a
# respondent can see; a click on the loudspeaker beside a question reads that one. Then the
# same station without any speech server: it starts, works and says so in sondix.log, as it
# names a bad Tactil value.
#   kiosk_voice.sh <Sondix.exe> <sondix-mkdb>
# Exits 77 (skipped) when Xvfb, xdotool, sqlite3 or speech-dispatcher with espeak-ng is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

program=$(realpath "$1")
mkdb=$(realpath "$2")
require_tools Xvfb xdotool sqlite3

make_work
start_xvfb
relax_sanitizer_for_x
start_speech_server

make_station 3
printf '[Estacion]\nVoz=si\n' >"$station/sondix.ini"
cp "$program" "$station/Sondix.exe"
cd "$e2e_work"

start_station() {
    "$station/Sondix.exe" >>"$e2e_work/station.log" 2>&1 &
    pid=$!
    track "$pid"
    station_window "$pid" || fail "no FrmEncuesta window"
    xdotool windowfocus --sync "$(find_window "$pid" '^FrmEncuesta$')"
}
read_aloud() { grep -aF "Queueing message |$1" "$speech_log" >/dev/null; }
messages() { grep -ac 'Queueing message' "$speech_log" || true; }

start_station
continuar
continuar
flush
sleep 1.5
[ "$(messages)" -eq 0 ] || fail "read aloud unasked: $(grep -a 'Queueing message' "$speech_log")"

# The focus is on the first option of the plant: F1 reads its question.
xdotool key F1
wait_for read_aloud "SEÑALE SU PLANTA. LINEA ROBLE, LINEA CEDRO, LINEA PINO, LINEA OLMO, " ||
    fail "F1 did not read the plant's question"
# The shift's TERCERO is never shown, so it is never read.
xdotool key Tab F1
wait_for read_aloud "SEÑALE SU TURNO. PRIMERO, SEGUNDO, A, B, C, D, ADMINISTRATIVO." ||
    fail "F1 did not read the shift's question as shown"
grep -a 'Queueing message' "$speech_log" | grep -aq TERCERO && fail "TERCERO was read"

# To p7, where the loudspeaker of question 1 lies at the left of its row.
choose 1 1 1 1
continuar
flush
sleep 1.5
[ "$(messages)" -eq 2 ] || fail "the page turn was read aloud"
click 30 234
flush
wait_for read_aloud "1. Me siento integrado a Altiven. Totallmente en desacuerdo, " ||
    fail "the loudspeaker beside question 1 did not read it"

# In a Spanish voice: the server's log names the voice each text was given to espeak-ng with.
grep -aq '^synthesis_voice=Spanish' "$speech_log" ||
    fail "not read in a Spanish voice: $(grep -a '^synthesis_voice=' "$speech_log" | sort -u)"
[ ! -s "$station/sondix.log" ] || fail "sondix.log says: $(cat "$station/sondix.log")"
kill "$pid"
wait_for ended "$pid" || fail "the station did not end on SIGTERM"

# Without a speech server (none listens at the address), and a bad Tactil.
export SPEECHD_ADDRESS="unix_socket:$e2e_work/no-speech-server"
printf '[Estacion]\nVoz=si\nTactil=tal vez\n' >"$station/sondix.ini"
start_station
continuar
continuar
flush
xdotool key F1
has_note() { grep -aq "$1" "$station/sondix.log" 2>/dev/null; }
wait_for has_note 'Voz=si: no hay servidor de voz' || fail "sondix.log does not say there is no voice"
has_note 'Tactil="tal vez" no sirve (se esperan si o no); vale no' ||
    fail "sondix.log does not name Tactil=tal vez"
answer_first_column
wait_for has_rows "$db" tbl_app_datos 1 || fail "the silent station stored no row"
echo "PASSED: nothing read unasked, F1 and the loudspeaker read their questions, and without a" \
    "speech server the station worked and said so"
