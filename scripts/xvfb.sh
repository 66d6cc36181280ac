# Sourced by the scripts that need a display when there is none: start_xvfb starts an X server
# of our own on a free display, exports DISPLAY and leaves its process id in sondix_xvfb.
# -noreset: a server that resets when its last client leaves drops the clients still connecting,
# such as a station started while the one before it is ending.
start_xvfb() {
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    sondix_xvfb=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        rm -f "$display_file"
        echo "Xvfb did not start." >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$display_file")"
    rm -f "$display_file"
}
