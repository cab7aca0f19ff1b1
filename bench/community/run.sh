#!/usr/bin/env bash
# What the community site takes, on 127.0.0.1: uploads a second (one member posting at 20 a
# second, 200 members at 1 a second, and one member posting back to back) and live pictures
# served a second (wrk, 1 and 16 connections), with the database on SQLite and on PostgreSQL:
# the empty database PG_URL names (postgresql://user:password@host:port/name), else a server of
# the benchmark's own in a temporary folder (as the postgres account when run as root).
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
chmod 755 "$work"
pid=""
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
as_pg=()
[[ $(id -u) -eq 0 ]] && as_pg=(setpriv --reuid=postgres --regid=postgres --clear-groups)
stop_postgres() {
    [[ -f $work/pg/data/postmaster.pid ]] && "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$work/pg/data" -m fast stop >/dev/null
    return 0
}
trap 'kill "$pid" 2>/dev/null || true; stop_postgres; rm -rf "$work"' EXIT

# A PostgreSQL server on a free port of 127.0.0.1 with a database "site" owned by "site".
start_postgres() {
    [[ -n $pg_bin ]] || return 1
    mkdir -p "$work/pg"
    [[ $(id -u) -eq 0 ]] && chown postgres "$work/pg"
    local port
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    (cd "$work/pg" &&
        "${as_pg[@]}" "$pg_bin/initdb" -D "$work/pg/data" -A trust -U postgres >/dev/null &&
        "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
            -o "-p $port -k $work/pg -c listen_addresses=127.0.0.1" start >/dev/null &&
        "${as_pg[@]}" "$pg_bin/psql" -q -h "$work/pg" -p "$port" -U postgres \
            -c "CREATE USER site" -c "CREATE DATABASE site OWNER site") || return 1
    PG_URL="postgresql://site@127.0.0.1:$port/site"
}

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
if [[ -n ${PG_URL:-} ]] || start_postgres; then
    measure postgresql --database "$PG_URL"
else
    echo "== postgresql: no server (install postgresql, or set PG_URL)"
fi
