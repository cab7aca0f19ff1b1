#!/usr/bin/env python3
"""A burst of simultaneous viewers: N connections opened at once to the server on 127.0.0.1,
each sending one request; prints how long the slowest waited for its whole answer.

    bench/server/burst.py PORT [N=1000] [PATH=/]

Run it against the real program (OV_WEBCAM_HOME set to a folder whose settings start the
server on PORT) or against ov_server_host."""
import socket
import sys
import threading
import time

port = int(sys.argv[1])
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
path = sys.argv[3] if len(sys.argv) > 3 else "/"
request = f"GET {path} HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode()

times = []
failures = []
lock = threading.Lock()
go = threading.Event()


def viewer():
    go.wait()
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
            s.sendall(request)
            answer = b""
            while chunk := s.recv(65536):
                answer += chunk
        ok = answer.startswith(b"HTTP/1.0 200 OK")
    except OSError as error:
        ok = False
        answer = str(error).encode()
    with lock:
        (times if ok else failures).append(time.monotonic() - start)


threads = [threading.Thread(target=viewer) for _ in range(count)]
for t in threads:
    t.start()
go.set()
for t in threads:
    t.join()
times.sort()
if times:
    print(f"{len(times)} of {count} answered; median {times[len(times) // 2] * 1000:.0f} ms, "
          f"slowest {times[-1] * 1000:.0f} ms; {len(failures)} failed")
else:
    print(f"none of {count} answered")
