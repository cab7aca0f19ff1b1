#!/usr/bin/env bash
# Installs what is needed, builds the community site alone and starts it on port 8090 with its
# data (SQLite database and pictures) in $XDG_DATA_HOME/ov-community (by default
# ~/.local/share/ov-community). Extra arguments go to ov-community, e.g.
#   scripts/community.sh --database postgresql://site:secret@127.0.0.1:5432/site
#   scripts/community.sh --listen 0.0.0.0:8090
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)" --target ov-community

data="${XDG_DATA_HOME:-$HOME/.local/share}/ov-community"
mkdir -p "$data"
echo "Data folder: $data"
echo "Sign up at http://127.0.0.1:8090/signup, then set \"Community site host\" in the program's"
echo "Options to 127.0.0.1:8090 (or this machine's name and port)."
exec build/dev/community/ov-community --listen 127.0.0.1:8090 --data "$data" "$@"
