#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
    qt6-webengine-dev libqt6webenginecore6-bin
    libjpeg62-turbo-dev libv4l-dev libxi-dev libx11-dev
    libxtst-dev libxss-dev
    libgtest-dev libgmock-dev
    fonts-dejavu-core
    # running without a display, screenshots
    xvfb xauth
    # tests: real clients and peers, picture readers, fuzzing
    curl libjpeg-turbo-progs imagemagick clang libclang-rt-14-dev python3-pyftpdlib
    # tests: a session bus with stand-in idle-time services, input played into Xvfb
    dbus python3-dbus python3-gi xdotool
    # an FTP server the tests start themselves; Debian's FTP servers exclude one another
    vsftpd openssl
    # a PostgreSQL server the tests start themselves in a temporary folder, and Qt's driver for it
    postgresql libqt6sql6-psql
    chromium
    # packaging: icons drawn from the SVG, the package and its files checked
    librsvg2-bin lintian desktop-file-utils appstream systemd
    # benchmarks: reference encoder and overlay pipeline; load generator and reference web server
    # (nginx with TLS and the proxy cache: also the proxy in front of the program in the tests);
    # system calls counted per request
    ffmpeg wrk nginx strace
    # the community site: HTTP server, SQLite driver, password hashing (PostgreSQL: above)
    qt6-httpserver-dev libqt6sql6-sqlite libsodium-dev
    # its end-to-end test drives the program's embedded browser over a web socket
    qt6-websockets-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
