#!/usr/bin/env bash
# The X servers the tests and the scripts start keep a client that connects while the last one
# leaves, as a station started by "Salir" connects while the station before it ends. The order
# is forced: the server is stopped, a client connects, the only established client goes, and
# the server goes on; a server that resets when its last client leaves drops the newcomer
# ("Can't open display").
#   display_handover.sh <scripts folder>
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

scripts=$(realpath "$1")
require_tools Xvfb xdotool

make_work

# The handover on the server of DISPLAY, process $1.
handover() {
    local server=$1 what=$2 leaving newcomer status=0
    # Established: polls for a window that never comes.
    xdotool search --sync --name '^no such window$' >/dev/null 2>&1 &
    leaving=$!
    track "$leaving"
    sleep 0.5
    kill -STOP "$server"
    xdotool getdisplaygeometry >"$e2e_work/newcomer.out" 2>&1 &
    newcomer=$!
    sleep 0.3
    kill "$leaving"
    wait "$leaving" 2>/dev/null || true
    sleep 0.2
    kill -CONT "$server"
    wait "$newcomer" || status=$?
    [ "$status" -eq 0 ] ||
        fail "$what: a client connecting while the last one left got no display: $(cat "$e2e_work/newcomer.out")"
}

start_xvfb
handover "${e2e_pids[-1]}" "the tests' X server"

(
    # shellcheck source=/dev/null
    . "$scripts/xvfb.sh"
    start_xvfb
    trap 'kill $sondix_xvfb 2>/dev/null || true' EXIT
    handover "$sondix_xvfb" "the scripts' X server"
)

echo "PASSED: both X servers kept a client that connected while the last one left"
