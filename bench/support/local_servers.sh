# Sourced by the benchmark scripts once they made their folder $work: free ports of 127.0.0.1
# for the servers they start, waiting for a server to answer, and at exit the end of the
# servers whose process ids they add to $pids, and of $work.

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Ports to listen on lie outside the kernel's ephemeral range: every connection that wrk closes
# leaves its client port in TIME_WAIT for a minute, and no listener can bind a port held so
# (wrk's sockets lack SO_REUSEADDR), so after the first measurements most of that range is
# unusable for a server that starts later.
read -r ephemeral_low ephemeral_high </proc/sys/net/ipv4/ip_local_port_range
if ((ephemeral_low - 10000 >= 65535 - ephemeral_high)); then
    port_base=10000 port_span=$((ephemeral_low - 10000))
else
    port_base=$((ephemeral_high + 1)) port_span=$((65535 - ephemeral_high))
fi

free_port() { # a port of 127.0.0.1 that nothing answers on
    local port
    while :; do
        port=$((port_base + RANDOM % port_span))
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
    done
    echo "$port"
}

wait_for() { # url pid log: until the URL answers (any certificate), else the log's end and exit
    for _ in $(seq 150); do
        curl -sfk -o /dev/null "$1" && return 0
        kill -0 "$2" 2>/dev/null || break
        sleep 0.1
    done
    echo "no answer from $1; the end of the server's output:" >&2
    tail -n 20 "$3" >&2
    exit 1
}
