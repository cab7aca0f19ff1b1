#!/usr/bin/env bash
# Writes deploy/nginx/ov-webcam.conf with its @NAME@ values filled, ready for the http block.
#
#   deploy/nginx/configure.sh --certificate FILE --key FILE [options] > ov-webcam.conf
#
#   --program HOST:PORT   the program's server (default 127.0.0.1:8080; run the program with
#                         --listen 127.0.0.1 and that port)
#   --listen ADDRESS      where nginx listens (default *, every address)
#   --https-port N        (default 443)     --http-port N   (default 80)
#   --server-name NAME    (default _, any)
#   --cache-dir DIR       (default /var/cache/nginx/ov-webcam)
#   --access-log FILE     (default /var/log/nginx/ov-webcam.access.log)
#   --cdn ADDRESS/BITS    a CDN's addresses, trusted to name the client; repeat for each range
set -euo pipefail

program=127.0.0.1:8080 listen='*' https_port=443 http_port=80 server_name=_
cache_dir=/var/cache/nginx/ov-webcam access_log=/var/log/nginx/ov-webcam.access.log
certificate='' key='' cdn=()

usage() { sed -n '2,14s/^# \{0,1\}//p' "$0" >&2; exit 2; }
while (($#)); do
    (($# >= 2)) || usage
    case $1 in
    --program) program=$2 ;;
    --listen) listen=$2 ;;
    --https-port) https_port=$2 ;;
    --http-port) http_port=$2 ;;
    --server-name) server_name=$2 ;;
    --cache-dir) cache_dir=$2 ;;
    --access-log) access_log=$2 ;;
    --certificate) certificate=$2 ;;
    --key) key=$2 ;;
    --cdn) cdn+=("$2") ;;
    *) usage ;;
    esac
    shift 2
done
[[ -n $certificate && -n $key ]] || usage
# Values go into the configuration as they are: refuse any that could end a directive.
for value in "$program" "$listen" "$https_port" "$http_port" "$server_name" "$cache_dir" \
    "$access_log" "$certificate" "$key" "${cdn[@]}"; do
    [[ $value =~ ^[][A-Za-z0-9_.:/*@+-]+$ ]] || { echo "not usable here: '$value'" >&2; exit 2; }
done
[[ $https_port =~ ^[0-9]+$ && $http_port =~ ^[0-9]+$ ]] || usage
suffix=":$https_port"
[[ $https_port == 443 ]] && suffix=''

template="$(dirname "$0")/ov-webcam.conf"
awk -v program="$program" -v listen="$listen" -v https="$https_port" -v http="$http_port" \
    -v suffix="$suffix" -v name="$server_name" -v cache="$cache_dir" -v accesslog="$access_log" \
    -v cert="$certificate" -v key="$key" -v cdn="${cdn[*]}" '
    function fill(line) {
        gsub(/@PROGRAM@/, program, line); gsub(/@LISTEN@/, listen, line)
        gsub(/@HTTPS_PORT_SUFFIX@/, suffix, line)
        gsub(/@HTTPS_PORT@/, https, line); gsub(/@HTTP_PORT@/, http, line)
        gsub(/@SERVER_NAME@/, name, line); gsub(/@CACHE_DIR@/, cache, line)
        gsub(/@ACCESS_LOG@/, accesslog, line); gsub(/@CERTIFICATE_KEY@/, key, line)
        gsub(/@CERTIFICATE@/, cert, line)
        return line
    }
    !body && /^(#|$)/ { next } # the notes on the template at its top
    { body = 1 }
    /@CDN@/ {
        n = split(cdn, ranges, " ")
        for (i = 1; i <= n; i++) { line = $0; gsub(/@CDN@/, ranges[i], line); print fill(line) }
        next
    }
    { print fill($0) }' "$template"
