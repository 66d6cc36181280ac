# Shared by the end-to-end tests: a temporary folder and an X server of their own, waiting for
# conditions, finding windows and processes, and a respondent's clicks at the survey window.
# Source it from a script that runs with `set -euo pipefail`.

e2e_work=
e2e_pids=()

# Fails the test with a reason and the last lines of every program's log.
fail() {
    echo "FAILED: $*"
    if [ -n "$e2e_work" ]; then
        echo "--- processes of the work folder:"
        ps -o pid=,ppid=,stat=,args= -p "$(processes_in_work | paste -sd, -)" 2>/dev/null || true
    fi
    local log
    for log in ${e2e_work:+"$e2e_work"/*.log}; do
        [ -s "$log" ] || continue
        echo "--- last lines of $(basename "$log"):"
        tail -n 15 "$log"
    done
    exit 1
}

# Exits 77 (skipped) unless every named tool is installed.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIPPED: $tool is not installed"
            exit 77
        fi
    done
}

# Polls a condition at most about 20 s; a slow machine only makes the test wait longer.
wait_for() {
    local tries=200
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# Every process whose program file lies inside the work folder: the programs under test and
# whatever copies of themselves they started.
processes_in_work() {
    local exe pid
    for exe in /proc/[0-9]*/exe; do
        pid=${exe#/proc/}
        pid=${pid%/exe}
        case "$(readlink "$exe" 2>/dev/null)" in
        "$e2e_work"/*) echo "$pid" ;;
        esac
    done
}

e2e_cleanup() {
    local pid
    for pid in $(processes_in_work) "${e2e_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$e2e_work"
}

# The work folder, kept in e2e_work and removed on exit with every process started in it.
make_work() {
    e2e_work=$(mktemp -d)
    trap e2e_cleanup EXIT
}

# A fresh station in the work folder's own drive C: with the identity M<NUMBER>-; sets
# XDG_DATA_HOME, $station and $db. Needs $mkdb.
make_station() {
    export XDG_DATA_HOME="$e2e_work/data"
    station="$XDG_DATA_HOME/sondix/drive_c/VEXA_Encuesta"
    db="$station/DBEncuesta.mdb"
    mkdir -p "$station"
    "$mkdb" "$db"
    sqlite3 "$db" "UPDATE tbl_app_Consecutivo SET Equipo = 'M$1-'"
}

# Processes that the test started itself and that cleanup ends if they are still running.
track() { e2e_pids+=("$@"); }

screen_w=1024
screen_h=768

# Our own X server on a free display; exports DISPLAY. Without -noreset the server resets when
# its last client leaves and drops every client still connecting: a station started by "Salir"
# that reaches the server just before the process that started it goes would find no display.
start_xvfb() {
    Xvfb -displayfd 3 -noreset -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp \
        3>"$e2e_work/display" 2>"$e2e_work/xvfb.log" &
    track $!
    wait_for test -s "$e2e_work/display" || fail "Xvfb did not start: $(cat "$e2e_work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$e2e_work/display")"
    unset QT_QPA_PLATFORM
}

# Under AddressSanitizer: the X keyboard library that Qt's xcb platform loads reads its atom
# names with strndup past their end, which strict string checks report; and LeakSanitizer's
# tracer at times crashes at the exit of a program with the X and D-Bus threads running. Our code
# is checked with both in the in-process tests.
relax_sanitizer_for_x() {
    if [ -n "${ASAN_OPTIONS:-}" ]; then
        export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0:detect_leaks=0"
    fi
}

# Prints the first visible window of a process whose title matches a pattern, waiting for it
# at most 20 s.
find_window() {
    local pid=$1 pattern=$2
    timeout 20 xdotool search --all --sync --onlyvisible --pid "$pid" --name "$pattern" | head -n1
}

# True when the process has a visible window whose title matches the pattern now.
has_window() {
    xdotool search --all --onlyvisible --pid "$1" --name "$2" >/dev/null 2>&1
}

# True once the process has ended (it need not be a child of this shell).
ended() { ! kill -0 "$1" 2>/dev/null; }

# Waits for a child process of this shell to end and keeps its exit status in exit_status.
exit_status=
wait_exit() {
    local pid=$1
    wait_for ended "$pid" || return 1
    exit_status=0
    wait "$pid" || exit_status=$?
}

# Prints the pid of a running process of the given program file that is none of the pids
# given after it.
find_process() {
    local program=$1 pid known
    shift
    for pid in $(pgrep -x "$(basename "$program")" || true); do
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] || continue
        for known in "$@"; do
            [ "$pid" != "$known" ] || continue 2
        done
        echo "$pid"
        return 0
    done
    return 1
}

# Waits for a process of a program file that is none of the pids given after it, at most about
# 20 s, and keeps its pid in new_pid; false when none appears.
new_pid=
found_new_process() { new_pid=$(find_process "$@"); }
wait_new_process() {
    new_pid=
    wait_for found_new_process "$@"
}

# Runs one query on a database file with the sqlite3 tool, read-only, waiting out a writer's
# lock; prints the result with "|" between columns.
query() {
    sqlite3 -readonly -batch -cmd '.timeout 5000' "$1" "$2"
}

# True once a table holds the given number of rows.
has_rows() {
    [ "$(query "$1" "SELECT count(*) FROM $2")" = "$3" ]
}

# ---- The survey window ----

# Waits for the FrmEncuesta window of a station process, checks that it is centred at 800 x 600
# and keeps its origin in wx, wy for the clicks below.
wx=0
wy=0
station_window() {
    local pid=$1 window WINDOW X Y WIDTH HEIGHT SCREEN
    window=$(find_window "$pid" '^FrmEncuesta$') || return 1
    [ -n "$window" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$X" -eq $(((screen_w - 800) / 2)) ] && [ "$Y" -eq $(((screen_h - 600) / 2)) ] &&
        [ "$WIDTH" -eq 800 ] && [ "$HEIGHT" -eq 600 ] ||
        fail "window at $X,$Y size ${WIDTH}x$HEIGHT, expected centred 800x600"
    wx=$X
    wy=$Y
}

# Clicks and keys at window coordinates, collected and sent in one xdotool run per page. The
# window handles them in order, each handler to its end before the next event.
actions=()
last_click=
click() {
    actions+=(mousemove $((wx + $1)) $((wy + $2)) click --delay 0 1)
    last_click=
}
flush() {
    [ "${#actions[@]}" -eq 0 ] || xdotool "${actions[@]}"
    actions=()
}
# Types text where the keyboard focus is, after the clicks collected so far. xdotool takes
# every argument after "type" as text, so typing ends a run of its own.
type_text() {
    flush
    xdotool type --delay 20 "$1"
}
# xdotool types a letter that the keymap lacks by binding it to a spare key for a moment; a
# program slow to read the new keymap (a busy machine, the sanitizers) sees the key already
# unbound and the letter is lost. A line with such letters is pasted from the clipboard instead,
# as a respondent may paste it.
enter_text() {
    if LC_ALL=C grep -q '[^ -~]' <<<"$1"; then
        flush
        printf '%s' "$1" | xclip -selection clipboard -i
        xdotool key ctrl+v
    else
        type_text "$1"
    fi
}
# A second click on "Continuar" at once would be the second press of a double click, which the
# window counts as no click (a respondent's double click is one click): a pause longer than the
# double-click time keeps two clicks two.
continuar() {
    [ "$last_click" != continuar ] || actions+=(sleep 0.6)
    click 707 576
    last_click=continuar
}
# A respondent's double click on "Continuar".
double_click_continuar() {
    [ "$last_click" != continuar ] || actions+=(sleep 0.6)
    actions+=(mousemove $((wx + 707)) $((wy + 576)) click --repeat 2 --delay 120 1)
    last_click=continuar
}

# Answers scale pages given as page:column pairs, every row in that column, each page left with
# "Continuar".
scale_pages() {
    local answer
    for answer in "$@"; do
        scale_page "${answer%:*}" "${answer#*:}"
        continuar
        flush
    done
}

# Confirms the message box of a process whose title matches a pattern (OK is its default
# button); false when no such box appears.
confirm_box() {
    local box X Y WIDTH HEIGHT SCREEN
    box=$(find_window "$1" "$2") && [ -n "$box" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) windowfocus --sync "$box" key Return
}

# Page P2: one option of each choice question by its stored value. Pages lie at (8, 8); an
# option's indicator sits at the left of its line in the group box.
choose() {
    local planta=$1 turno=$2 clasificacion=$3 departamento=$4
    local -a planta_y=(8 31 54 77 100 123)
    local -a turno_y=(8 31 - 55 78 101 126 149) # TERCERO (3) is never shown
    local -a clasificacion_y=(8 31 54)
    local -a departamento_x=(8 8 8 8 8 8 8 8 8 280 280 280 280 280 280 280 280)
    local -a departamento_y=(8 31 54 77 100 123 148 171 194 8 31 54 77 100 125 148 171)
    click 31 $((56 + planta_y[planta - 1]))
    click 266 $((56 + turno_y[turno - 1]))
    click 511 $((56 + clasificacion_y[clasificacion - 1]))
    click $((23 + departamento_x[departamento - 1])) $((304 + departamento_y[departamento - 1]))
}

# A scale page: the given column (1 leftmost .. 5) in every row. Rows grow with their text, so
# the column is swept top to bottom; a click between buttons lands on a row panel and does
# nothing. p7, p9 and p11 place their buttons a little further right than the other pages.
scale_page() {
    local page=$1 column=$2 y x
    local -a narrow=(420 498 577 656 733) wide=(420 504 583 662 739)
    case "$page" in
    p7 | p9 | p11) x=$((23 + narrow[column - 1])) ;;
    *) x=$((20 + wide[column - 1])) ;;
    esac
    for ((y = 94; y <= 540; y += 8)); do click "$x" "$y"; done
}

# Page p15: one rating per service, top to bottom, by stored value (1 Adecuado, 2 Inadecuado,
# 0 No aplica).
service_page() {
    local -a tops=(179 207 237 266 293 322 352 381 410 439)
    local -A x=([1]=452 [2]=587 [0]=715)
    local i=0 value
    for value in "$@"; do
        click "${x[$value]}" $((tops[i] + 21))
        i=$((i + 1))
    done
}

# Page P19_1: clicks into a comment box and types its lines, Return between them.
comment() {
    local memo=$1 first=1 line
    shift
    case "$memo" in
    Memo1) click 400 235 ;;
    Memo3) click 400 405 ;;
    esac
    for line in "$@"; do
        [ "$first" ] || actions+=(key Return)
        first=
        [ -z "$line" ] || enter_text "$line"
    done
}

# The "Salir" button of the thanks page.
salir() { click 404 288; }
# "Salir", clicked again until a condition holds (salir_until ended PID, salir_until has_window
# PID TITLE): the thanks page follows the save's last database step, which may still be running
# when the stored row is seen, and the saving page ignores clicks while the window keeps handling
# them. A click after the one that worked meets the next window's title page or a modal box,
# where it does nothing.
salir_until() {
    local tries=40
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        salir
        flush
        sleep 0.5
    done
}
salir_until_ended() { salir_until ended "$1"; }

# One respondent from the classification page P2 to the thanks page: LINEA ROBLE, PRIMERO,
# DIRECTO (so p9 is shown), FINANZAS, every scale row's first column (the seven scale pages in
# their order, p15 between p14 and p17), every service "Adecuado". The comments stay empty; the
# last click saves and shows the thanks page. answer_first_column_to_comments stops on the
# comments page.
answer_first_column_to_comments() {
    choose 1 1 1 1
    continuar
    flush
    scale_pages p7:1 p9:1 p11:1 p12:1 p14:1
    service_page 1 1 1 1 1 1 1 1 1 1
    continuar
    flush
    scale_pages p17:1 p18:1
}
answer_first_column() {
    answer_first_column_to_comments
    continuar
    flush
}

# ---- The accessibility bus ----

atspi_launcher=/usr/libexec/at-spi-bus-launcher
# Exits 77 (skipped) unless at-spi2-core's bus launcher is installed.
require_accessibility_bus() {
    [ -x "$atspi_launcher" ] || { echo "SKIPPED: at-spi2-core is not installed"; exit 77; }
}

# A D-Bus session of the test's own with an accessibility bus on it, exported for the programs
# started after it, and Qt's accessibility bridge always on.
start_accessibility_bus() {
    dbus-daemon --session --nofork --print-address=3 3>"$e2e_work/bus" 2>"$e2e_work/dbus.log" &
    track $!
    wait_for test -s "$e2e_work/bus" || fail "no D-Bus session"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$e2e_work/bus")
    "$atspi_launcher" --launch-immediately >"$e2e_work/atspi.log" 2>&1 &
    track $!
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    unset NO_AT_BRIDGE
}

# ---- Speech ----

# A speech-dispatcher of the test's own on a socket in the work folder, with espeak-ng's
# Spanish voice and libao's null device for sound (nothing is heard, the synthesis runs); every
# text it is given is in its log, $speech_log. Exports SPEECHD_ADDRESS for the clients started
# after it. Exits 77 (skipped) when speech-dispatcher or its espeak-ng module is missing.
speech_log=
start_speech_server() {
    local conf="$e2e_work/speechd"
    require_tools speech-dispatcher
    [ -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ] ||
        { echo "SKIPPED: speech-dispatcher-espeak-ng is not installed"; exit 77; }
    mkdir -p "$conf/modules" "$conf/log"
    cp /etc/speech-dispatcher/modules/espeak-ng.conf "$conf/modules/"
    cat >"$conf/speechd.conf" <<CONF
LogLevel 5
AudioOutputMethod "libao"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "es"
CONF
    printf 'default_driver=null\n' >"$conf/.libao" # libao reads its settings from ~/.libao
    HOME="$conf" speech-dispatcher --run-single --timeout 0 --config-dir "$conf" \
        --log-dir "$conf/log" --log-level 5 --communication-method unix_socket \
        --socket-path "$conf/socket" >"$e2e_work/speechd.log" 2>&1 &
    track $!
    wait_for test -S "$conf/socket" || fail "speech-dispatcher did not start"
    speech_log="$conf/log/speech-dispatcher.log"
    export SPEECHD_ADDRESS="unix_socket:$conf/socket"
    # A client's speech library reads the server's list of voices (thousands of espeak-ng's
    # variants, 2 MiB) with strstr, whose check under AddressSanitizer measures the rest of the
    # list at every call: minutes instead of milliseconds. Our code is checked without it.
    if [ -n "${ASAN_OPTIONS:-}" ]; then
        export ASAN_OPTIONS="$ASAN_OPTIONS:intercept_strstr=0"
    fi
}
