#!/usr/bin/python3
"""Load for the community site: members posting the program's upload body at a fixed rate.

Usage: load.py URL MEMBERS RATE SECONDS
  URL      the site, e.g. http://127.0.0.1:8090/
  MEMBERS  members to sign up (or log in, when they exist), each posting on its own connection
  RATE     uploads a second per member; 0 posts back to back (as fast as the site answers)
Prints one line: offered and taken uploads a second, latency percentiles, refused and failed
counts. The members are named bench000, bench001...
"""
import http.client
import http.cookiejar
import re
import sys
import threading
import time
import urllib.parse
import urllib.request

PASSWORD = "benchmark password"


def picture(size=45000):
    # Starts and ends as a JPEG does; the site checks no more than that.
    return b"\xff\xd8\xff\xe0" + bytes(i % 251 for i in range(size - 6)) + b"\xff\xd9"


def program_body(path, jpeg):
    path = path.encode()
    field = b"FILE1=" + path
    return (b"--BOUNDARY\r\nContent-type: application/x-www-form-urlencoded\r\n"
            b"Content-length: %d\r\n\r\n%s\r\n--BOUNDARY\r\n"
            b"Content-type: application/upload; filename=%s\r\nContent-length: %d\r\n\r\n"
            b"%s\r\n--BOUNDARY--" % (len(field), field, path, len(jpeg), jpeg))


def folder_of(base, name):
    """Signs the member up (or in) and returns the upload folder from the log-in page."""
    jar = http.cookiejar.CookieJar()
    opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(jar))
    opener.open(base + "signup").read()
    token = next(c.value for c in jar if c.name == "ov_csrf")
    form = urllib.parse.urlencode({"csrf": token, "name": name, "password": PASSWORD}).encode()
    try:
        opener.open(base + "signup", form).read()
    except urllib.error.HTTPError:  # taken: log in instead
        opener.open(base + "WebCamLoginForm.asp", form).read()
    page = opener.open(base + "WebCamLoginForm.asp?verrev=.53&ver=1.2").read().decode()
    return re.search(r'name="VendorFolder" value="([^"]+)"', page).group(1)


def main():
    url, members, rate, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    base = url if url.endswith("/") else url + "/"
    parts = urllib.parse.urlsplit(base)
    names = ["bench%03d" % i for i in range(members)]
    folders = [folder_of(base, n) for n in names]
    body = program_body("/home/bench/www/dedazazerimage1.jpg", picture())
    headers = {"Content-type": "multipart/mixed; boundary=BOUNDARY"}
    latencies, refused, failed = [], [0], [0]
    lock = threading.Lock()
    start = time.monotonic() + 0.5
    end = start + seconds

    def member(i, folder):
        connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=30)
        target = "/WebCamUpload.asp?VF=%s&WCR=1" % folder
        # Members start spread over the first second, then keep their own rate.
        due = start + (i / members if rate > 0 else 0)
        while due < end:
            now = time.monotonic()
            if due > now:
                time.sleep(due - now)
            sent = time.monotonic()
            try:
                connection.request("POST", target, body, headers)
                response = connection.getresponse()
                response.read()
                ok = response.status == 200
            except (OSError, http.client.HTTPException):
                connection.close()
                connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=30)
                ok = None
            took = time.monotonic() - sent
            with lock:
                if ok:
                    latencies.append(took)
                elif ok is None:
                    failed[0] += 1
                else:
                    refused[0] += 1
            due = due + 1 / rate if rate > 0 else time.monotonic()
            # A member that falls behind does not post a burst to catch up.
            due = max(due, time.monotonic()) if rate <= 0 else due

    threads = [threading.Thread(target=member, args=(i, f)) for i, f in enumerate(folders)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = max(time.monotonic(), end) - start
    latencies.sort()

    def pct(p):
        return latencies[min(len(latencies) - 1, int(p * len(latencies)))] * 1000 if latencies else 0

    offered = "max" if rate <= 0 else "%.0f/s" % (members * rate)
    print("members %d, offered %s: taken %.1f uploads/s, latency p50 %.1f ms p99 %.1f ms "
          "max %.1f ms, refused %d, failed %d"
          % (members, offered, len(latencies) / elapsed, pct(0.5), pct(0.99), pct(1.0) if latencies else 0,
             refused[0], failed[0]))


if __name__ == "__main__":
    main()
