#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Velatone need.
# Safe to run repeatedly: packages already present are skipped quickly.
set -euo pipefail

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
)

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
