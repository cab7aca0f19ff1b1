#!/usr/bin/env bash
# Pictures for the documentation: the window (at start, a message, broadcasting the test
# pattern, the options) under a virtual X server, and the viewer page the running program
# serves, in headless Chromium on a desktop and on a phone.
#
#   scripts/screenshots.sh [OUTDIR]      (default: docs/screenshots/)
#
# Uses the program in build/ci, building it (and the imaging library) when needed. The program
# runs with a temporary --home and talks only to 127.0.0.1. Needs Xvfb, xdotool, ImageMagick and
# Chromium (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-docs/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

if [[ ! -f build/ci/CMakeCache.txt ]]; then
    cmake --preset ci >/dev/null
fi
cmake --build --preset ci -j2 --target Ov-WebCam OvAPI >/dev/null
program="$PWD/build/ci/app/Ov-WebCam"

home="$(mktemp -d)"
xvfb_pid=""
program_pid=""
cleanup() {
    [[ -n "$program_pid" ]] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

# A display number nobody uses.
display=90
while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
# The community site on loopback (nothing answers there), three time-lapse pictures, a caption
# and the date stamp on the pictures.
printf '%s\r\n' "Form1.txtCommunityHost=127.0.0.1:1" "Form1.txtHTTPServerPort=$port" \
    "Form1.txtTimeLapseFrames=3" "Form1.chkDateTimeStamp=1" "Form1.txtVidCaption=Ov-WebCam" \
    >"$home/Orvanta WebCam.ini"

"$program" --home "$home" >"$home/program.log" 2>&1 &
program_pid=$!
# The window once it is shown and settled: a window of that name may be mapped and replaced
# while the program starts, so the search is made again after the pause.
xdotool search --sync --onlyvisible --name '^Orvanta WebCam' >/dev/null
sleep 2
window="$(xdotool search --onlyvisible --name '^Orvanta WebCam' | tail -n 1)"

shot() { # name: the main window as it is drawn now
    import -window "$window" "$out/$1.png"
}
click() { # x y, in the window
    xdotool mousemove --window "$window" "$1" "$2" click 1
    xdotool mousemove --window "$window" 599 429 # off the buttons, so that none is lit
    sleep 1
}

shot window-start
# Start without a source chosen: the message that says how to choose one.
click 54 262
shot window-message
click 435 130 # the message's close button

# The web server, the test pattern (the last source) by the remote control, and the broadcast.
click 245 75
admin="http://127.0.0.1:$port/AdminDedAzaZer.htm"
for _ in $(seq 50); do
    curl -sf -o /dev/null "$admin" && break
    sleep 0.1
done
pattern="$(curl -sf "$admin" | grep -o '<option value="[0-9]*">Test Pattern</option>' |
    grep -o '[0-9][0-9]*' | head -n 1)"
curl -sf -o /dev/null --data "WebCamChange=1&WebCam=$pattern" "$admin"
curl -sf -o /dev/null --data "" "$admin?WCBC=start"
sleep 5
shot window-broadcasting

click 530 14 # the options button
shot window-options
click 513 135 # the options' close button

# The viewer page as the running program serves it, while the pictures keep coming.
for size in 1280,900:desktop 390,844:phone; do
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$home/chromium" \
        --window-size="${size%%:*}" --virtual-time-budget=4000 \
        --screenshot="$out/viewer-${size##*:}.png" "http://127.0.0.1:$port/index.htm" \
        >/dev/null 2>&1
done

# Small files: they are documentation.
for picture in "$out"/window-*.png "$out"/viewer-*.png; do
    mogrify -strip -define png:compression-level=9 "$picture"
done
ls -l "$out"
