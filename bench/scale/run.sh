#!/usr/bin/env bash
# More viewers than one machine: the real program (headless, broadcasting the test pattern once
# a second, listening on 127.0.0.1 only) behind real nginx with the shipped configuration
# (deploy/nginx, a self-signed certificate), against the same load sent straight to the program.
# 1, 100 and 1000 viewers, each reloading the newest picture about once a second (wrk with
# viewer.lua), all on 127.0.0.1.
#
#   bench/scale/run.sh [build folder]      (default: build/ci, else build/dev)
#
# Per run it prints the viewers' pictures served per second (wrk's average over the run, and
# through nginx the median second of its access log), the requests per second that reached the
# program (through nginx: the access log's lines that went to the program; straight: all of
# them), and the processor time of the program and of nginx as a share of one core
# (/proc/PID/stat). DURATION (seconds per run, default 30) and VIEWERS (default "1 100 1000")
# may be set in the environment.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=bench/scale

build=${1:-}
if [[ -z $build ]]; then
    for b in build/ci build/dev; do [[ -x $b/app/Ov-WebCam ]] && build=$b && break; done
fi
program=${build:?no build with app/Ov-WebCam found}/app/Ov-WebCam
duration=${DURATION:-30}
viewer_counts=${VIEWERS:-1 100 1000}
for tool in wrk nginx curl openssl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done
# A thousand viewers need a thousand sockets in wrk, and two thousand in nginx.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
(($(ulimit -n) > 2500)) || echo "warning: only $(ulimit -n) open files allowed" >&2

work=$(mktemp -d)
source bench/support/local_servers.sh

program_port=$(free_port)
home=$work/home
mkdir -p "$home"
printf '%s\r\n' 'Form1.cmboSource=0' 'Form1.chkAutoStartBroadcast=1' \
    'Form1.chkAutoStartHTTPServerPrgLoad=1' "Form1.txtHTTPServerPort=$program_port" \
    'Form1.txtBroadcastRate=1' 'Form1.chkDateTimeStamp=1' >"$home/Orvanta WebCam.ini"
OV_WEBCAM_HOME="$home" "$program" --headless --listen 127.0.0.1 >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
wait_for "http://127.0.0.1:$program_port/DedAzaZerImage1.jpg" "$program_pid" "$work/program.log"

https_port=$(free_port)
http_port=$(free_port)
mkdir -p "$work/nginx"
deploy/nginx/self-signed.sh "$work/nginx/certs" 127.0.0.1 >/dev/null
deploy/nginx/configure.sh --certificate "$work/nginx/certs/ov-webcam.crt" \
    --key "$work/nginx/certs/ov-webcam.key" --program "127.0.0.1:$program_port" \
    --listen 127.0.0.1 --https-port "$https_port" --http-port "$http_port" \
    --cache-dir "$work/nginx/cache" --access-log "$work/nginx/access.log" \
    >"$work/nginx/ov-webcam.conf"
{
    [[ $(id -u) -eq 0 ]] && echo 'user root;' # workers as nobody could not enter $work
    cat <<CONF
daemon off;
worker_processes 1;
worker_rlimit_nofile 8192;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    include $work/nginx/ov-webcam.conf;
}
CONF
} >"$work/nginx/nginx.conf"
nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
pids+=("$nginx_pid")
wait_for "https://127.0.0.1:$https_port/DedAzaZerImage1.jpg" "$nginx_pid" "$work/nginx/error.log"

cpu_ticks() { # pid... : user and system ticks of the processes
    local total=0 pid
    for pid in "$@"; do
        total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
    done
    echo "$total"
}
nginx_pids() { echo "$nginx_pid" $(pgrep -P "$nginx_pid"); }
hz=$(getconf CLK_TCK)
percent() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN { printf "%.1f%%", t / hz / s * 100 }'; }
per_second() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", n / s }'; }

# One run: "served/s program-requests/s program-cpu nginx-cpu p50 p99 errors".
measure() { # url viewers
    local threads=$(($2 < 2 ? 1 : 2)) lines_before lines_after ticks_before ticks_after \
        nginx_before nginx_after start end
    lines_before=$(wc -l <"$work/nginx/access.log")
    ticks_before=$(cpu_ticks "$program_pid")
    nginx_before=$(cpu_ticks $(nginx_pids))
    start=$(date +%s.%N)
    wrk -t "$threads" -c "$2" -d "${duration}s" --timeout 10s --latency -s "$here/viewer.lua" \
        "$1" >"$work/wrk.out"
    end=$(date +%s.%N)
    ticks_after=$(cpu_ticks "$program_pid")
    nginx_after=$(cpu_ticks $(nginx_pids))
    lines_after=$(wc -l <"$work/nginx/access.log")
    local seconds reached steady=-
    seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [[ $1 == https://* ]]; then
        tail -n +"$((lines_before + 1))" "$work/nginx/access.log" |
            head -n "$((lines_after - lines_before))" >"$work/run.log"
        # The lines of this run that nginx sent on to the program (not answered from the cache).
        reached=$(grep -c 'program=127' "$work/run.log" || true)
        # The median of the run's seconds: wrk's rate counts the first seconds, in which a
        # thousand TLS handshakes keep a busy machine from serving.
        steady=$(awk '{ print substr($2, 2) }' "$work/run.log" | uniq -c | awk '{ print $1 }' |
            sort -n | awk '{ count[NR] = $1 } END { print (NR ? count[int((NR + 1) / 2)] : 0) }')
    else
        reached=$(awk '/requests in/ { print $1 }' "$work/wrk.out")
    fi
    awk -v reached="$(per_second "$reached" "$seconds")" -v steady="$steady" \
        -v cpu="$(percent $((ticks_after - ticks_before)) "$seconds")" \
        -v ncpu="$(percent $((nginx_after - nginx_before)) "$seconds")" '
        /Requests\/sec:/ { rate = $2 }
        /^ +50%/ { p50 = $2 } /^ +99%/ { p99 = $2 }
        /Socket errors|Non-2xx/ { errors = errors $0 }
        END { printf "%s %s %s %s %s %s %s %s\n", rate, steady, reached, cpu, ncpu, p50, p99,
              (errors == "" ? "-" : errors) }' "$work/wrk.out"
}

idle_before=$(cpu_ticks "$program_pid")
sleep 10
idle=$(percent $(($(cpu_ticks "$program_pid") - idle_before)) 10)

echo "$(nproc) cores; load before: $(cut -d' ' -f1-3 /proc/loadavg); ${duration}s per run."
echo "The program alone, broadcasting a picture a second with nobody watching: CPU $idle."
echo
printf '%-8s %-8s %10s %10s %14s %12s %10s %9s %9s  %s\n' viewers route "served/s" "steady/s" \
    "program req/s" "program CPU" "nginx CPU" p50 p99 errors
for viewers in $viewer_counts; do
    for route in nginx direct; do
        if [[ $route == nginx ]]; then
            url="https://127.0.0.1:$https_port/DedAzaZerImage1.jpg"
        else
            url="http://127.0.0.1:$program_port/DedAzaZerImage1.jpg"
        fi
        read -r rate steady reached cpu ncpu p50 p99 errors <<<"$(measure "$url" "$viewers")"
        [[ $route == direct ]] && ncpu=-
        printf '%-8s %-8s %10s %10s %14s %12s %10s %9s %9s  %s\n' "$viewers" "$route" "$rate" \
            "$steady" "$reached" "$cpu" "$ncpu" "$p50" "$p99" "$errors"
    done
done
