#!/usr/bin/env bash
# Installs what is needed, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: running without a window (QT_QPA_PLATFORM=offscreen). Stop with Ctrl+C."
    export QT_QPA_PLATFORM=offscreen
fi
exec build/dev/app/Ov-WebCam "$@"
