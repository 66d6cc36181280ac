#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Sondix need, when any is
# missing. Safe to run again: it does nothing when everything is there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-qpa-plugins
    libsqlite3-dev sqlite3 nettle-dev
    libgtest-dev clang-format clang-tidy clang-14 libclang-rt-14-dev
    libpq-dev postgresql-15
    xvfb xdotool x11-utils xclip imagemagick
    fonts-wine fonts-dejavu-core
    libxlsxwriter-dev chromium python3-openpyxl libreoffice-calc-nogui poppler-utils
    dpkg-dev lintian groff-base adduser cage xwayland grim qt6-wayland systemd procps
    dbus-daemon at-spi2-core python3-pyatspi libfontconfig-dev qt6-translations-l10n
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
    qt6-speech-dev qt6-speech-speechd-plugin qt6-declarative-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
