#!/usr/bin/env bash
# What the community site takes, on 127.0.0.1: uploads a second (one member posting at 20 a
# second, 200 members at 1 a second, and one member posting back to back) and live pictures
# served a second (wrk, 1 and 16 connections), with the database on SQLite and, when PG_URL
# names an empty PostgreSQL database (postgresql://user:password@host:port/name), on PostgreSQL.
#
#   bench/community/run.sh [build folder]      (default: build/ci, else build/dev)
#
# DURATION (seconds per measurement, default 10) may be set in the environment.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-}
if [[ -z $build ]]; then
    for b in build/ci build/dev; do [[ -x $b/community/ov-community ]] && build=$b && break; done
fi
site=${build:?no build with community/ov-community found}/community/ov-community
duration=${DURATION:-10}
command -v wrk >/dev/null || { echo "wrk is missing: run scripts/setup.sh" >&2; exit 1; }

work=$(mktemp -d)
pid=""
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

measure() { # name, then ov-community's database option if any
    local name=$1
    shift
    mkdir -p "$work/$name"
    "$site" --listen 127.0.0.1:0 --data "$work/$name" "$@" >"$work/$name/out" 2>"$work/$name/log" &
    pid=$!
    for _ in $(seq 100); do grep -qs Listening "$work/$name/out" && break; sleep 0.1; done
    local url
    url=$(sed -n 's/^Listening on //p' "$work/$name/out")
    echo "== $name ($url)"
    bench/community/load.py "$url" 1 20 "$duration" | head -1
    bench/community/load.py "$url" 200 1 "$duration" | head -1
    bench/community/load.py "$url" 1 0 "$duration"
    for connections in 1 16; do
        echo -n "pictures, $connections connections: "
        wrk -t "$((connections < 2 ? 1 : 2))" -c "$connections" -d "${duration}s" \
            "${url}cam/bench000/picture.jpg" | awk '/Requests\/sec/ {print $2 " pictures/s"}'
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

echo "$(nproc) processors; $duration s per measurement"
measure sqlite
if [[ -n ${PG_URL:-} ]]; then
    measure postgresql --database "$PG_URL"
fi
