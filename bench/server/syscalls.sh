#!/usr/bin/env bash
# System calls per request of the built-in web server (ov_server_host, nothing broadcast), one
# request per connection, counted by strace while wrk runs against it on 127.0.0.1.
#
#   bench/server/syscalls.sh [build folder] [path...]   (default: build/ci; the picture, index.htm)
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/ci}
shift || true
paths=("$@")
((${#paths[@]})) || paths=(DedAzaZerImage1.jpg index.htm)
host=$build/bench/server/ov_server_host
for tool in wrk strace curl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

work=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

port=$((20000 + RANDOM % 10000))
# One picture written, then none: the server answers requests alone.
QT_QPA_PLATFORM=offscreen "$host" --root "$work/webroot" --port "$port" --tick-ms 0 \
    >"$work/host.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/DedAzaZerImage1.jpg" && break
    sleep 0.1
done

for path in "${paths[@]}"; do
    url="http://127.0.0.1:$port/$path"
    wrk -t 1 -c 1 -d 1s -H 'Connection: close' "$url" >/dev/null # warmed up
    strace -f -c -o "$work/strace.out" -p "$pid" 2>/dev/null &
    tracer=$!
    sleep 0.5
    wrk -t 1 -c 1 -d 2s -H 'Connection: close' "$url" >"$work/wrk.out"
    sleep 0.2
    kill -INT "$tracer"
    wait "$tracer" || true
    requests=$(awk '/requests in/ { print $1 }' "$work/wrk.out")
    echo "$path: $requests requests; system calls per request:"
    awk -v n="$requests" '
        $1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" { name = $NF; calls = $4; printf "  %-16s %6.2f\n", name, calls / n; total += calls }
        END { printf "  %-16s %6.2f\n", "total", total / n }' "$work/strace.out"
done
