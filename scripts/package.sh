#!/usr/bin/env bash
# Builds the Debian package ov-webcam_<version>_amd64.deb (in build/package) from the program and
# its library alone, then checks it: lintian (no errors), the desktop entry, the AppStream
# metainfo and the systemd user unit validated, and the package unpacked into a temporary root
# run with a temporary HOME: it must serve its picture and save its settings under
# $HOME/.local/share/Ov-WebCam on SIGTERM.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset package
cmake --build --preset package -j "$(nproc)" --target Ov-WebCam OvAPI ov_install_files
(cd build/package && cpack)
deb=$(ls build/package/ov-webcam_*_amd64.deb)
echo "Package: $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb -c "$deb"

lintian --fail-on error "$deb"

work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/ov-webcam.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/example.orvanta.ov_webcam.metainfo.xml"
# The unit names /usr/bin/ov-webcam: verified where the package put it.
sed "s|/usr/bin/ov-webcam|$work/root/usr/bin/ov-webcam|" \
    "$work/root/usr/lib/systemd/user/ov-webcam.service" >"$work/ov-webcam.service"
XDG_RUNTIME_DIR="$work" systemd-analyze verify --user "$work/ov-webcam.service"

# Run as a new user would run it, in a network namespace of its own when that can be made, so
# that nothing it does leaves the machine.
isolate=()
if [[ $(id -u) -eq 0 ]] && unshare -n true 2>/dev/null; then isolate=(unshare -n); fi
"${isolate[@]}" bash scripts/check-unpacked.sh "$work/root"
