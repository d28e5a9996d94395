#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Velatone need,
# and the npm packages of tools/report (the chart library that velatone-render
# --report copies beside each report, and the browser driver of its test).
# Safe to run repeatedly: what is already there is skipped quickly.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

want=(
    build-essential cmake ninja-build ccache pkg-config
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxcursor-dev
    libgl-dev libjpeg-dev libpng-dev zlib1g-dev libsndfile1-dev
    ladspa-sdk lv2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libspandsp-dev libsoxr-dev libpcap-dev libcli11-dev
    clang-22 libclang-rt-22-dev llvm-22
    clang-format-14
    xvfb xauth
    fonts-dejavu-core
    multimon-ng sox tshark
    asterisk-core-sounds-en-wav asterisk-core-sounds-es-wav asterisk-core-sounds-fr-wav \
    asterisk-core-sounds-it-wav asterisk-core-sounds-ru-wav asterisk-moh-opsound-wav
    jackd2 xdotool imagemagick jalv lilv-utils
    ardour
    dpkg-dev xz-utils
    chromium
)
# Node.js and npm from Debian, unless the machine has an npm of its own
# (Debian's npm cannot be installed beside another Node.js package).
if ! command -v npm >/dev/null 2>&1; then
    want+=(nodejs npm)
fi

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo_cmd=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The versions package-lock.json pins, from npm's own configuration; again
# only when the lock file changed since the last install.
report="$root/tools/report"
installed_lock="$report/node_modules/.velatone-package-lock.json"
if ! cmp -s "$report/package-lock.json" "$installed_lock"; then
    echo "Installing the npm packages of tools/report"
    (cd "$report" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$report/package-lock.json" "$installed_lock"
fi
