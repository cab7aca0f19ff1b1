#!/usr/bin/env bash
# Requests per second and latency of the built-in web server, against nginx serving a copy of
# the same web root in the same run, one request per connection, on 127.0.0.1.
#
#   bench/server/run.sh [build folder]      (default: build/ci, else build/dev)
#
# The server runs in ov_server_host (the server alone on its event loop, with the window's
# values fixed), or with OURS=program in the real program broadcasting the test
# pattern (paused after its first pictures for the idle rate, so that the newest picture is a
# live frame like those of the ticking phase; a new picture every 50 ms for the ticking rate).
# The two servers are measured in turns, picture and viewer page, 1 and 16 clients; then our
# server again while a broadcast tick writes a new picture every 50 ms, against our own idle
# rate. DURATION (seconds per measurement, default 5) and ROUNDS (turns per case, default 2) may
# be set in the environment.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-}
if [[ -z $build ]]; then
    for b in build/ci build/dev; do [[ -x $b/bench/server/ov_server_host ]] && build=$b && break; done
fi
host=${build:?no build with bench/server/ov_server_host found}/bench/server/ov_server_host
duration=${DURATION:-5}
rounds=${ROUNDS:-2}
for tool in wrk nginx; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work" # nginx workers may run as another user
source bench/support/local_servers.sh

start_ours() { # port tick_ms
    if [[ ${OURS:-harness} == program ]]; then
        start_program "$@"
        return
    fi
    QT_QPA_PLATFORM=offscreen "$host" --root "$work/webroot" --port "$1" --tick-ms "$2" \
        >"$work/host-$1.log" 2>&1 &
    pids+=($!)
    ours_pid=$!
    wait_for "http://127.0.0.1:$1/DedAzaZerImage1.jpg" "$ours_pid" "$work/host-$1.log"
}

start_program() { # port tick_ms (0: broadcast stopped)
    local home="$work/home-$1" rate=1
    [[ $2 -gt 0 ]] && rate=0.05
    mkdir -p "$home"
    printf '%s\r\n' 'Form1.cmboSource=0' 'Form1.chkAutoStartBroadcast=1' \
        'Form1.chkAutoStartHTTPServerPrgLoad=1' "Form1.txtHTTPServerPort=$1" \
        "Form1.txtBroadcastRate=$rate" 'Form1.chkDateTimeStamp=1' >"$home/Orvanta WebCam.ini"
    OV_WEBCAM_HOME="$home" QT_QPA_PLATFORM=offscreen "$build/app/Ov-WebCam" \
        >"$work/program-$1.log" 2>&1 &
    pids+=($!)
    ours_pid=$!
    wait_for "http://127.0.0.1:$1/DedAzaZerImage1.jpg" "$ours_pid" "$work/program-$1.log"
    if [[ $2 -eq 0 ]]; then
        curl -s -o /dev/null "http://127.0.0.1:$1/index.htm?WCBC=pause"
        sleep 1.5 # the next tick stores the paused picture and stops the ticks
    fi
    [[ -d $work/webroot ]] || cp -r "$home/WebRoot" "$work/webroot"
}

start_nginx() { # port
    mkdir -p "$work/nginx"
    cp -r "$work/webroot" "$work/nginx/root"
    cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    # nginx at its best for static files: the kernel copies them, and open files are kept.
    sendfile on;
    open_file_cache max=1000 inactive=20s;
    include /etc/nginx/mime.types;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$1;
        root $work/nginx/root;
    }
}
CONF
    nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
    pids+=($!)
    wait_for "http://127.0.0.1:$1/DedAzaZerImage1.jpg" "$!" "$work/nginx/error.log"
    nginx_worker=$(pgrep -P "$!" | head -1)
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Prints "rate p50 p90 p99 cpu" for one wrk run: requests per second, latency percentiles, and
# the serving process's processor time per request in microseconds (less disturbed than the
# rate when other work shares the machine).
measure() { # url clients pid
    local threads=$(($2 < 2 ? 1 : 2))
    local before after
    before=$(cpu_ticks "$3")
    wrk -t "$threads" -c "$2" -d "${duration}s" --latency -H 'Connection: close' "$1" >"$work/wrk.out"
    after=$(cpu_ticks "$3")
    awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" '
        /requests in/ { requests = $1 }
        /Requests\/sec:/ { rate = $2 }
        /^ +50%/ { p50 = $2 } /^ +90%/ { p90 = $2 } /^ +99%/ { p99 = $2 }
        /Non-2xx|Socket errors/ { print "wrk: " $0 > "/dev/stderr" }
        END { printf "%s %s %s %s %.1f\n", rate, p50, p90, p99, ticks / hz * 1e6 / requests }' \
        "$work/wrk.out"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

best_rate() { # the line with the best rate of several measurements
    sort -k1,1 -g -r | head -1
}

ours_port=$(free_port)
start_ours "$ours_port" 0
nginx_port=$(free_port)
start_nginx "$nginx_port"

echo "One request per connection; ${duration}s per measurement, best of $rounds turns."
printf '%-20s %3s %9s %9s %8s %8s %8s  %8s %8s %8s  %7s %7s\n' file c ours/s nginx/s \
    "ours p50" p90 p99 "nginx p50" p90 p99 "ours us" "nginx us"
declare -A idle_rate
for file in DedAzaZerImage1.jpg index.htm; do
    for clients in 1 16; do
        : >"$work/ours" && : >"$work/nginx.txt"
        for _ in $(seq "$rounds"); do
            measure "http://127.0.0.1:$ours_port/$file" "$clients" "$ours_pid" >>"$work/ours"
            measure "http://127.0.0.1:$nginx_port/$file" "$clients" "$nginx_worker" \
                >>"$work/nginx.txt"
        done
        read -r orate o50 o90 o99 ocpu <<<"$(best_rate <"$work/ours")"
        read -r nrate n50 n90 n99 ncpu <<<"$(best_rate <"$work/nginx.txt")"
        idle_rate[$file-$clients]=$orate
        printf '%-20s %3s %9s %9s %8s %8s %8s  %8s %8s %8s  %7s %7s  rate ours/nginx %s\n' \
            "$file" "$clients" "$orate" "$nrate" "$o50" "$o90" "$o99" "$n50" "$n90" "$n99" \
            "$ocpu" "$ncpu" "$(ratio "$orate" "$nrate")"
    done
done

kill "$ours_pid"
tick_port=$(free_port)
start_ours "$tick_port" 50
echo
echo "While a new picture is written every 50 ms:"
for clients in 1 16; do
    : >"$work/tick"
    for _ in $(seq "$rounds"); do
        measure "http://127.0.0.1:$tick_port/DedAzaZerImage1.jpg" "$clients" "$ours_pid" \
            >>"$work/tick"
    done
    read -r trate t50 t90 t99 tcpu <<<"$(best_rate <"$work/tick")"
    idle=${idle_rate[DedAzaZerImage1.jpg-$clients]}
    printf '%-20s %3s %9s req/s  p50 %s p90 %s p99 %s  %s us/request  ticking/idle %s\n' \
        DedAzaZerImage1.jpg "$clients" "$trate" "$t50" "$t90" "$t99" "$tcpu" \
        "$(ratio "$trate" "$idle")"
done
