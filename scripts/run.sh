#!/usr/bin/env bash
# Installs what is needed, builds and starts the program.
# With a display the window opens. Without one the program runs headless from the folder
# demo/, whose settings pick the built-in test pattern and start the broadcast (and the web
# server on port 8080), so the pictures can be watched in demo/WebRoot.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset dev
# Only what running needs: the program and the imaging library it loads (no tests, no benchmarks).
cmake --build --preset dev -j "$(nproc)" --target Ov-WebCam OvAPI

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    export QT_QPA_PLATFORM=offscreen
    export OV_WEBCAM_HOME="${OV_WEBCAM_HOME:-$PWD/demo}"
    mkdir -p "$OV_WEBCAM_HOME"
    settings="$OV_WEBCAM_HOME/Orvanta WebCam.ini"
    if [[ ! -f "$settings" ]]; then
        # The test pattern comes after the cameras; on a machine without any it is the first.
        if compgen -G "/dev/video*" >/dev/null; then
            echo "Cameras found: choose the source in $settings (Form1.cmboSource=<position>)."
        else
            printf 'Form1.cmboSource=0\r\n' >"$settings"
        fi
        printf '%s\r\n' 'Form1.txtTimeLapseFrames=3' 'Form1.chkDateTimeStamp=1' \
            'Form1.chkAutoStartBroadcast=1' 'Form1.chkAutoStartHTTPServerPrgLoad=1' \
            'Form1.txtHTTPServerPort=8080' 'Form1.txtVidCaption=Ov-WebCam demo' >>"$settings"
    fi
    echo "No display found: running without a window (QT_QPA_PLATFORM=offscreen)."
    echo "Settings and pictures: $OV_WEBCAM_HOME (pictures in $OV_WEBCAM_HOME/WebRoot). Stop with Ctrl+C."
fi
exec build/dev/app/Ov-WebCam "$@"
