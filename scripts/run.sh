#!/usr/bin/env bash
# Installs what is missing, builds the standalone application and starts it.
# It opens a window, so it needs a display (X11).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$velatone_root"

bash scripts/install-deps.sh

cmake --preset release
cmake --build --preset release --target Velatone_Standalone

if [ -z "${DISPLAY:-}" ]; then
    echo "run: no display (DISPLAY is not set); the application needs one to open its window" >&2
    exit 1
fi

exec "build/release/Velatone_artefacts/RelWithDebInfo/Standalone/Velatone" "$@"
