#!/usr/bin/env bash
# Runs the program from an unpacked package (the folder given, holding usr/) with a temporary
# HOME and no OV_WEBCAM_HOME: the first start makes $HOME/.local/share/Ov-WebCam (mode 0700) and
# saves the settings there on SIGTERM; a second start with the test pattern broadcasting serves
# its picture. Called by scripts/package.sh.
set -euo pipefail
root=$1
ip link set lo up 2>/dev/null || true
home=$(mktemp -d)
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
folder="$home/.local/share/Ov-WebCam"
port=18765

# As a user, for whom the package's folders are read-only as /usr is: as root, nobody.
as_user=()
if [[ $(id -u) -eq 0 ]]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chmod 755 "$home" "$(dirname "$root")"
    chown nobody:nogroup "$home"
else
    chmod a-w "$root/usr/bin"
fi

start() {
    env -u OV_WEBCAM_HOME -u XDG_DATA_HOME HOME="$home" QTWEBENGINE_DISABLE_SANDBOX=1 \
        "${as_user[@]}" "$root/usr/bin/ov-webcam" --headless 2>>"$home/stderr" &
    pid=$!
}
stop() {
    kill -TERM "$pid"
    wait "$pid"
    pid=""
}
fail() {
    echo "$1" >&2
    cat "$home/stderr" >&2
    exit 1
}

start
for _ in $(seq 100); do [[ -d "$folder/WebRoot" ]] && break; sleep 0.1; done
stop
[[ $(stat -c %a "$folder") == 700 ]] || fail "$folder is not private"
[[ -s "$folder/Orvanta WebCam.ini" ]] || fail "no settings saved in $folder"

# The test pattern, broadcasting and served from the start.
printf '%s\r\n' 'Form1.cmboSource=0' 'Form1.chkAutoStartBroadcast=1' 'Form1.txtBroadcastRate=1' \
    'Form1.chkAutoStartHTTPServerPrgLoad=1' "Form1.txtHTTPServerPort=$port" \
    'Form1.txtCommunityHost=127.0.0.1:1' >>"$folder/Orvanta WebCam.ini"
start
served=""
for _ in $(seq 100); do
    if curl -sf -o "$home/picture.jpg" "http://127.0.0.1:$port/DedAzaZerImage1.jpg" &&
        [[ $(head -c 2 "$home/picture.jpg" | od -An -tx1 | tr -d ' ') == ffd8 ]]; then
        served=yes
        break
    fi
    sleep 0.2
done
stop
[[ -n $served ]] || fail "the picture was not served"
grep -q "^http://127.0.0.1:$port/$" "$home/stderr" || fail "no address line"
echo "The unpacked package runs: settings in $folder (mode 700), picture served on port $port."
