#!/usr/bin/env bash
# The Debian package on this machine as a site gets it (root, no display), by the commands of the
# site's guide (docs/site.md) as written: built, checked by lintian, installed; bad input to
# sondix-puesto refused with nothing half-made; the concentrator made and a station set up, the
# kiosk's unit enabled; the kiosk session run with the unit's own command line and environment
# on cage's headless backend as the user sondix, its screen compared with the title page; the
# station killed and back within 2 s; one respondent walked through "Salir" with xdotool on
# cage's Xwayland, leaving exactly one station; the facilitator's commands (docs/facilitator.md)
# as root; then the package removed and purged: the unit disabled, programs gone, every row kept.
# Removes the package, the user and its data again on exit.
#   package_test.sh [DEB]   (without DEB, scripts/package.sh builds it)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source tests/e2e/lib.sh

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing a package needs root"
    exit 0
fi
require_tools cage grim lintian Xvfb xdotool sqlite3
dpkg-query -W -f='${Status}' sondix 2>/dev/null | grep -q 'install ok installed' &&
    fail "sondix is installed on this machine; this test installs and purges it"
getent passwd sondix >/dev/null && fail "the user sondix exists already on this machine"

IM=/usr/bin # ImageMagick's own commands
home=/var/lib/sondix
station="$home/.local/share/sondix/drive_c/VEXA_Encuesta"
unit=/lib/systemd/system/sondix-kiosk@.service
session=
xvfb_ref=

make_work
chmod 755 "$e2e_work"
# Whatever the test's session left running as sondix (all of it started here), by process id.
end_sondix_processes() {
    local pid
    for pid in $(pgrep -u sondix 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
}
package_cleanup() {
    [ -z "$session" ] || kill -9 -- "-$session" 2>/dev/null || true
    [ -z "$xvfb_ref" ] || kill -9 -- "-$xvfb_ref" 2>/dev/null || true
    end_sondix_processes
    if dpkg-query -W sondix >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -q sondix >/dev/null 2>&1 || true
    fi
    rm -f /etc/systemd/system/*.wants/sondix-kiosk@*.service
    if getent passwd sondix >/dev/null; then
        userdel sondix 2>/dev/null || true
        groupdel sondix 2>/dev/null || true
    fi
    rm -rf "$home"
    e2e_cleanup
}
trap package_cleanup EXIT
as_sondix() { runuser -u sondix -- "$@"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The guides' blocks this test runs, in the order a site runs them.
mapfile -d '' site_blocks < <(python3 tests/docs/guide_blocks.py blocks package docs/site.md)
mapfile -d '' facilitator_blocks < <(python3 tests/docs/guide_blocks.py blocks package docs/facilitator.md)
[ ${#site_blocks[@]} -eq 5 ] || fail "docs/site.md has ${#site_blocks[@]} run=package blocks;" \
    "this test runs 5: the package, its install, the concentrator, the station and kiosk, removal"
[ ${#facilitator_blocks[@]} -eq 2 ] || fail "docs/facilitator.md has ${#facilitator_blocks[@]}" \
    "run=package blocks; this test runs 2: a report as root, a collect as sondix"
# apt asks before it installs or removes; a site's IT answers yes.
printf 'APT::Get::Assume-Yes "true";\n' >"$e2e_work/apt.conf"
export APT_CONFIG="$e2e_work/apt.conf" DEBIAN_FRONTEND=noninteractive
# Runs one block of a guide as written, in FOLDER, its output in LOG.
run_block() {
    local folder=$1 block=$2 log=$3
    sed 's/^/  $ /' <<<"${block%$'\n'}"
    (cd "$folder" && bash -euo pipefail -c "$block") >"$log" 2>&1 ||
        fail "the guide's block failed: $block$(tail -n 8 "$log")"
}
# This test runs the kiosk session itself, with the unit's own lines (below): the guide's
# "systemctl enable --now" enables the unit as written and leaves its start to the test, as no
# systemd may start a session on a terminal of this machine.
mkdir "$e2e_work/bin"
printf '%s\n' '#!/bin/sh' \
    '[ "$1" = enable ] && [ "$2" = --now ] && shift 2 && exec /usr/bin/systemctl enable "$@"' \
    'exec /usr/bin/systemctl "$@"' >"$e2e_work/bin/systemctl"
chmod +x "$e2e_work/bin/systemctl"

echo "== the package"
started=$(now_ms)
if [ $# -ge 1 ]; then
    deb=$(realpath "$1")
else
    run_block "$root" "${site_blocks[0]}" "$e2e_work/package.log"
    deb=$(tail -n 1 "$e2e_work/package.log")
    [ "$deb" = "$root/build/package/$(basename "$deb")" ] || fail "scripts/package.sh made $deb"
fi
echo "$deb ($(du -h "$deb" | cut -f1))"
dpkg-deb -f "$deb" Depends
echo "== lintian"
lintian --info "$deb" >"$e2e_work/lintian.txt" 2>&1 || true
cat "$e2e_work/lintian.txt"
! grep -q '^E: ' "$e2e_work/lintian.txt" || fail "lintian reports errors"

echo "== the install, in the package's folder"
run_block "$(dirname "$deb")" "${site_blocks[1]}" "$e2e_work/apt.log"
for guide in guia-tecnico.md guia-facilitador.md; do
    cmp -s "/usr/share/doc/sondix/$guide" "packaging/doc/$guide" ||
        fail "/usr/share/doc/sondix/$guide is not packaging/doc/$guide"
done
for program in /usr/bin/sondix-mkdb /usr/bin/sondix-collect /usr/bin/sondix-report \
    /usr/bin/sondix-kiosk /usr/sbin/sondix-puesto /usr/lib/sondix/kit/Sondix.exe \
    /usr/lib/sondix/kit/SondixInstall.exe /usr/lib/sondix/kit/DBEncuesta.mdb "$unit"; do
    [ -e "$program" ] || fail "$program is not installed"
done
for page in sondix-mkdb.1 sondix-collect.1 sondix-report.1 sondix-kiosk.1 sondix-puesto.8; do
    man -w "${page%.*}" >/dev/null 2>&1 || [ -e "/usr/share/man/man${page##*.}/$page.gz" ] ||
        fail "no man page $page"
done
# systemd reads the unit as it will at boot: its commands, user and documentation are there.
if command -v systemd-analyze >/dev/null; then
    systemd-analyze verify sondix-kiosk@tty1.service >"$e2e_work/verify.log" 2>&1 ||
        fail "systemd-analyze verify: $(cat "$e2e_work/verify.log")"
    [ ! -s "$e2e_work/verify.log" ] || fail "systemd-analyze verify: $(cat "$e2e_work/verify.log")"
fi
[ "$(getent passwd sondix | cut -d: -f6,7)" = "$home:/usr/sbin/nologin" ] ||
    fail "the user sondix is $(getent passwd sondix)"

echo "== sondix-puesto: refusals"
# The concentrator: a folder of the site with its database, writable by the station's user.
conc="$e2e_work/concentrador"
mkdir "$conc"
sondix-mkdb "$conc/DBEncuesta.mdb" >/dev/null
chown -R sondix:sondix "$conc"
# Each refusal: status non-zero, the reason on standard error, no station folder.
refused() {
    local expected=$1 status=0
    shift
    "$@" >"$e2e_work/puesto.out" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "accepted: $*"
    grep -q -- "$expected" "$e2e_work/puesto.out" ||
        fail "$* said: $(cat "$e2e_work/puesto.out"), not '$expected'"
    [ ! -e "$station" ] || fail "$* left $station"
}
long=$(printf '9%.0s' $(seq 244))
refused "must be run as root" runuser -u nobody -- sondix-puesto 7 "$conc"
refused "demasiado largo" sondix-puesto "$long" "$conc"
refused "caracteres de control" sondix-puesto $'7\n8' "$conc"
refused "relative" sondix-puesto 7 encuestas
refused "line break" sondix-puesto 7 $'/srv/a\n/srv/b'
refused "password" sondix-puesto 7 'postgresql://estacion:secreto@db.planta/sondix'
refused "usage" sondix-puesto 7
refused "it is empty" sondix-puesto "" "$conc"
# The station's own folder, as Windows writes it and as it is mapped, is no concentrator.
refused "is the station's own folder" sondix-puesto 7 'C:\VEXA_Encuesta\'
refused "inside the station's own folder" sondix-puesto 7 "$station/datos/"
# A kit that lacks the program fails at its copy: what was made is removed again.
mkdir "$e2e_work/kit"
cp /usr/lib/sondix/kit/DBEncuesta.mdb "$e2e_work/kit/"
refused "nothing was kept" sondix-puesto --kit "$e2e_work/kit" 7 "$conc"

# A missing or unwritable concentrator folder is a warning: the station is made.
warned() {
    local expected=$1 status=0
    shift
    "$@" >"$e2e_work/puesto.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "$* failed: $(cat "$e2e_work/puesto.out")"
    grep -q "warning: .*$expected" "$e2e_work/puesto.out" || fail "$* gave no warning"
    [ -f "$station/DBEncuesta.mdb" ] || fail "$* made no station"
}
warned "does not exist" sondix-puesto 7 "$e2e_work/no-such-share/"
rm -rf "$home/.local"
mkdir "$e2e_work/readonly"
warned "cannot be written" sondix-puesto 7 "$e2e_work/readonly"
# A station that exists is refused and left as it is.
status=0
sondix-puesto 8 "$conc" >"$e2e_work/puesto.out" 2>&1 || status=$?
[ "$status" -ne 0 ] && grep -q "exists already" "$e2e_work/puesto.out" ||
    fail "a second station was not refused: $(cat "$e2e_work/puesto.out")"
[ "$(head -n 1 "$station/concentrador.ini")" = "$e2e_work/readonly/" ] ||
    fail "the refused run changed concentrador.ini"
rm -rf "$home/.local"

echo "== the concentrator on the share, the station and its kiosk, as the site's guide says"
# The share's folder, owned by sondix as its mount gives it (a folder here).
conc="$home/.local/share/sondix/unc/servidor/encuestas"
mkdir -p "$conc"
chown -R sondix:sondix "$home/.local"
run_block "$e2e_work" "${site_blocks[2]}" "$e2e_work/mkdb.log"
[ "$(stat -c %U "$conc/DBEncuesta.mdb")" = sondix ] || fail "the concentrator is not the user sondix's"
PATH="$e2e_work/bin:$PATH" run_block "$e2e_work" "${site_blocks[3]}" "$e2e_work/puesto.out"
cat "$e2e_work/puesto.out"
! grep -q warning "$e2e_work/puesto.out" || fail "a warning for a good concentrator"
enabled=/etc/systemd/system/graphical.target.wants/sondix-kiosk@tty1.service
[ -L "$enabled" ] || fail "the unit was not enabled: no $enabled"
[ "$(query "$station/DBEncuesta.mdb" 'SELECT Equipo FROM tbl_app_Consecutivo')" = M7- ] ||
    fail "the station identity is not M7-"
[ "$(head -n 1 "$station/concentrador.ini")" = '\\servidor\encuestas\' ] ||
    fail "concentrador.ini: $(cat "$station/concentrador.ini")"
for line in '[Estacion]' Inactividad=120 Aviso=30 Escala=pantalla; do
    grep -qxF "$line" "$station/sondix.ini" || fail "sondix.ini lacks $line"
done
cmp -s "$station/Sondix.exe" /usr/lib/sondix/kit/Sondix.exe || fail "Sondix.exe is not the kit's"
# cage's headless backend here renders its output once, when Xwayland starts, and never again
# (wlroots logs "Basic output test failed" for every later frame). A station scaled to the
# screen first asks the display for its size, which starts Xwayland before any window exists,
# so the one frame grim can read is empty. The session below therefore draws the design at its
# own size; the scaling is tested on Xvfb (e2e_kiosk_scale), where the screen follows the window.
sed -i 's/^Escala=pantalla$/Escala=1/' "$station/sondix.ini"
[ -z "$(find "$home" ! -user sondix)" ] || fail "files not owned by sondix: $(find "$home" ! -user sondix)"

echo "== the title page as the station draws it (Xvfb, 800 x 600)"
ref_data="$e2e_work/ref"
mkdir -p "$ref_data/sondix/drive_c/VEXA_Encuesta"
cp /usr/lib/sondix/kit/DBEncuesta.mdb /usr/lib/sondix/kit/Sondix.exe "$ref_data/sondix/drive_c/VEXA_Encuesta/"
chown -R nobody "$ref_data"
ref_display=:$((200 + RANDOM % 500))
setsid runuser -u nobody -- sh -c "Xvfb $ref_display -screen 0 800x600x24 -nolisten tcp & sleep 1;
    cd '$ref_data/sondix/drive_c/VEXA_Encuesta' &&
    DISPLAY=$ref_display XDG_DATA_HOME='$ref_data' QT_QPA_PLATFORM=xcb ./Sondix.exe" \
    >"$e2e_work/reference.log" 2>&1 &
xvfb_ref=$!
ref_window() {
    runuser -u nobody -- env DISPLAY=$ref_display /usr/bin/xdotool search --name '^FrmEncuesta$' >/dev/null 2>&1
}
wait_for ref_window || fail "no reference window on Xvfb: $(cat "$e2e_work/reference.log")"
sleep 1
runuser -u nobody -- env DISPLAY=$ref_display $IM/import -window root "$ref_data/reference.png"
cp "$ref_data/reference.png" "$e2e_work/reference.png"
kill -9 -- "-$xvfb_ref" 2>/dev/null || true
xvfb_ref=

echo "== the kiosk session, as $unit runs it, on cage's headless backend"
exec_line=$(sed -n 's/^ExecStart=//p' "$unit")
environment=$(sed -n 's/^Environment=//p' "$unit")
[ "$(sed -n 's/^User=//p' "$unit")" = sondix ] || fail "the unit does not run as sondix"
run="$e2e_work/run"
mkdir -m 700 "$run"
chown sondix:sondix "$run"
# shellcheck disable=SC2086 # the unit's words, split as systemd splits these simple lines
(cd "$home" && exec setsid runuser -u sondix -- env -i HOME="$home" USER=sondix LOGNAME=sondix \
    PATH=/usr/sbin:/usr/bin:/sbin:/bin XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 $environment $exec_line) \
    >"$e2e_work/session.log" 2>&1 &
session=$!
session_started=$(now_ms)
stations() { pgrep -u sondix -x Sondix.exe || true; }
one_station() { [ "$(stations | wc -l)" -eq 1 ]; }
wait_for one_station || fail "no station under cage: $(tail -n 5 "$e2e_work/session.log")"
first=$(stations)
display=$(tr '\0' '\n' <"/proc/$first/environ" | sed -n 's/^DISPLAY=//p')
[ -n "$display" ] || fail "the station has no DISPLAY: cage started no Xwayland"
# xdotool as the session's user: cage's Xwayland lets in no other.
xdotool() { runuser -u sondix -- env DISPLAY="$display" /usr/bin/xdotool "$@"; }
find_window() {
    local tries=100 window
    until window=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1) &&
        [ -n "$window" ]; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
    echo "$window"
}
find_window "$first" '^FrmEncuesta$' >/dev/null || fail "no FrmEncuesta window under cage"

# The output as grim takes it, the station's drawn area cut out of its border and brought to
# 800 x 600 (the station may be scaled to the screen), against the title page drawn on Xvfb.
# The page in a picture of the screen or the window, as "W H X Y": the area left when the border
# of one colour is cut away; when that is not 4:3 (a border the colour of the page's own edge),
# the largest 4:3 area centred in the picture, as a station scaled to the screen draws it.
page_rect() {
    local w h x y W H
    read -r w h x y <<<"$($IM/convert "$1" -fuzz 8% -format '%@' info: 2>/dev/null | sed 's/[x+]/ /g')"
    if [ "$w" -eq 0 ] || [ $((w * 3 * 50)) -lt $((h * 4 * 49)) ] || [ $((w * 3 * 49)) -gt $((h * 4 * 50)) ]; then
        read -r W H <<<"$($IM/identify -format '%w %h' "$1")"
        if [ $((W * 3)) -le $((H * 4)) ]; then w=$W h=$((W * 3 / 4)); else h=$H w=$((H * 4 / 3)); fi
        x=$(((W - w) / 2)) y=$(((H - h) / 2))
    fi
    echo "$w $h $x $y"
}
title_distance=
matches_title() {
    local w h x y
    as_sondix env XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=wayland-0 grim "$run/shot.png" || return 1
    cp "$run/shot.png" "$e2e_work/cage.png"
    read -r w h x y <<<"$(page_rect "$e2e_work/cage.png")"
    $IM/convert "$e2e_work/cage.png" -crop "${w}x$h+$x+$y" +repage -resize '800x600!' "$e2e_work/cage-page.png"
    title_distance=$($IM/compare -metric RMSE "$e2e_work/reference.png" "$e2e_work/cage-page.png" null: 2>&1 |
        sed -n 's/.*(\(.*\))/\1/p')
    awk -v d="$title_distance" 'BEGIN { exit !(d != "" && d < 0.08) }'
}
wait_for matches_title || fail "cage's screen is not the title page (RMSE $title_distance, $e2e_work/cage.png)"
echo "title page on cage's output: RMSE $title_distance against the station's own drawing"
mkdir -p build/screenshots && cp "$e2e_work/cage.png" build/screenshots/kiosk.png &&
    cp "$e2e_work/reference.png" build/screenshots/kiosk-reference.png

echo "== SIGKILL: a new station within 2 s"
# A station killed in its first seconds counts as dying at start, which backs off: this one has
# been up for a while, as on a site.
while [ $(($(now_ms) - session_started)) -lt 6000 ]; do sleep 0.2; done
kill -9 "$first"
killed=$(now_ms)
new_station() { local s; s=$(stations); [ -n "$s" ] && [ "$s" != "$first" ]; }
until new_station; do
    [ $(($(now_ms) - killed)) -lt 2000 ] || fail "no new station 2 s after SIGKILL"
    sleep 0.05
done
echo "new station after $(($(now_ms) - killed)) ms"
grep -q "el proceso $first terminó por la señal 9 (SIGKILL)" "$station/sondix.log" ||
    fail "sondix.log lacks the restart's cause: $(cat "$station/sondix.log")"

echo "== one respondent through Salir under cage"
second=$(stations)
one_station || fail "$(stations | wc -l) stations after the restart"
window=$(find_window "$second" '^FrmEncuesta$') || fail "no window of the new station"
# The page as drawn: the window's picture cut out of its border gives the scale and offset.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
sleep 1
as_sondix env DISPLAY="$display" $IM/import -window "$window" "$run/x.png"
read -r pw ph px py <<<"$(page_rect "$run/x.png")"
echo "the page at ${pw}x$ph+$px+$py on cage's Xwayland"
click() {
    actions+=(mousemove $((px + $1 * pw / 800)) $((py + $2 * ph / 600)) click --delay 0 1)
    last_click=
}
double_click_continuar() {
    [ "$last_click" != continuar ] || actions+=(sleep 0.6)
    actions+=(mousemove $((px + 707 * pw / 800)) $((py + 576 * ph / 600)) click --repeat 2 --delay 120 1)
    last_click=continuar
}
starts_before=$(grep -c 'inicia la estación' "$station/sondix.log")
double_click_continuar
continuar
answer_first_column
saved() { has_rows "$station/DBEncuesta.mdb" tbl_app_datos 1; }
wait_for saved || fail "no row was stored"
gone() { ! kill -0 "$second" 2>/dev/null; }
salir_until gone || {
    as_sondix env DISPLAY="$display" $IM/import -window "$window" "$run/stuck.png" || true
    cp "$run/stuck.png" build/screenshots/kiosk-stuck.png 2>/dev/null || true
    fail "Salir did not end the station; windows: $(xdotool search --all --onlyvisible --pid "$second" --name . getwindowname %@ 2>&1 | paste -sd,); log: $(cat "$station/sondix.log")"
}
relaunched() { local s; s=$(stations); [ -n "$s" ] && ! grep -qx "$second" <<<"$s"; }
wait_for relaunched || fail "no station after Salir"
sleep 3
[ "$(stations | wc -l)" -eq 1 ] || fail "$(stations | wc -l) stations after Salir: $(stations | paste -sd' ')"
[ "$(grep -c 'inicia la estación' "$station/sondix.log")" -eq "$starts_before" ] ||
    fail "the supervisor started a station after Salir: $(tail -n 2 "$station/sondix.log")"
has_rows "$conc/DBEncuesta.mdb" tbl_app_datos 1 || fail "the concentrator did not get the row"
[ "$(query "$station/DBEncuesta.mdb" 'SELECT Id FROM tbl_app_datos')" = M7-1 ] ||
    fail "the row's Id is $(query "$station/DBEncuesta.mdb" 'SELECT Id FROM tbl_app_datos')"

echo "== the package installed again over itself, as an upgrade runs, while the session runs"
dpkg -i "$deb" >"$e2e_work/upgrade.log" 2>&1 || fail "dpkg -i again: $(tail -n 5 "$e2e_work/upgrade.log")"
has_rows "$station/DBEncuesta.mdb" tbl_app_datos 1 || fail "the upgrade lost the station's row"
[ "$(query "$station/DBEncuesta.mdb" 'SELECT Equipo FROM tbl_app_Consecutivo')" = M7- ] ||
    fail "the upgrade changed the station identity"
[ "$(stat -c %U "$station/Sondix.exe")" = sondix ] && cmp -s "$station/Sondix.exe" /usr/lib/sondix/kit/Sondix.exe ||
    fail "the upgrade did not put the new program in the station folder"
[ "$(stations | wc -l)" -eq 1 ] || fail "$(stations | wc -l) stations after the upgrade"
[ -L "$enabled" ] || fail "the upgrade disabled the unit"

echo "== the facilitator's commands as root, as the facilitator's guide says"
# root's own data folder (where its ledger would go) in the work folder, not in /root.
facilitator="$e2e_work/facilitador"
mkdir -p "$facilitator"
HOME="$facilitator" XDG_DATA_HOME="$facilitator/data" \
    run_block "$facilitator" "${facilitator_blocks[0]}" "$e2e_work/report.log"
grep -q '^1 responses' "$e2e_work/report.log" ||
    fail "the report did not count the row: $(cat "$e2e_work/report.log")"
[ -s "$facilitator/informe.html" ] || fail "the report made no page"
run_block "$facilitator" "${facilitator_blocks[1]}" "$e2e_work/collect.log"
grep -q '1 read, 1 already there, 0 added' "$e2e_work/collect.log" ||
    fail "collect: $(cat "$e2e_work/collect.log")"
[ -z "$(find "$home" ! -user sondix)" ] || fail "files not owned by sondix: $(find "$home" ! -user sondix)"

echo "== removed and purged, as the site's guide says"
kill -TERM -- "-$session"
session=
sleep 1
end_sondix_processes
run_block "$e2e_work" "${site_blocks[4]}" "$e2e_work/purge.log"
grep -q "disabling sondix-kiosk@tty1.service" "$e2e_work/purge.log" || fail "the removal did not disable the unit"
[ -z "$(find /etc/systemd/system -name 'sondix-kiosk@*')" ] ||
    fail "links to the removed unit: $(find /etc/systemd/system -name 'sondix-kiosk@*')"
grep -q "responses stay in $station" "$e2e_work/purge.log" || fail "purge did not say where the responses stay"
for program in /usr/bin/sondix-kiosk /usr/sbin/sondix-puesto /usr/bin/sondix-report /usr/lib/sondix "$unit"; do
    [ ! -e "$program" ] || fail "$program is still there after purge"
done
has_rows "$station/DBEncuesta.mdb" tbl_app_datos 1 || fail "purge lost the station's row"
has_rows "$conc/DBEncuesta.mdb" tbl_app_datos 1 || fail "purge lost the concentrator's row"
echo "PASSED in $((($(now_ms) - started) / 1000)) s (package, lintian, install, session, report, removal)"
