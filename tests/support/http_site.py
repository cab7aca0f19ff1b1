#!/usr/bin/python3
"""A small community site for the upload tests, on 127.0.0.1.

Usage: http_site.py FOLDER
Prints the port it listens on as one line, then one JSON line per event:
  {"event": "request", "method", "target", "headers": [[name, value], ...], "body": base64}
  {"event": "closed", "target"}   the client went away before it was answered
A GET whose path names a file FOLDER/pages/<name> is answered with that file as an HTML page
(the log-in and watchers pages). Any other request is answered by its VF query value:
  hold...    waits until the file FOLDER/release-<VF> exists, then answers 200
  silent...  never answers
  fail...    answers 500
  otherwise  answers 200 with a page of ANSWER_LENGTH characters
"""
import base64
import json
import os
import select
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

ANSWER_LENGTH = 3000
FOLDER = sys.argv[1]
PRINT_LOCK = threading.Lock()


def report(event):
    with PRINT_LOCK:
        print(json.dumps(event), flush=True)


class Site(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    def handle_request(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        report({
            "event": "request",
            "method": self.command,
            "target": self.path,
            "headers": [[name, value] for name, value in self.headers.items()],
            "body": base64.b64encode(body).decode("ascii"),
        })
        page = os.path.join(FOLDER, "pages", os.path.basename(urlsplit(self.path).path))
        if self.command == "GET" and os.path.isfile(page):
            with open(page, "rb") as f:
                self.answer(200, f.read())
            return
        folder = parse_qs(urlsplit(self.path).query).get("VF", [""])[0]
        if folder.startswith("hold"):
            release = os.path.join(FOLDER, "release-" + folder)
            if not self.wait(lambda: os.path.exists(release)):
                return
            self.answer(200, b"held answer")
        elif folder.startswith("silent"):
            self.wait(lambda: False)
        elif folder.startswith("fail"):
            self.answer(500, b"failed")
        else:
            self.answer(200, b"".join(b"%d " % (n % 10) for n in range(ANSWER_LENGTH // 2)))

    def wait(self, released):
        """Waits until released() or the client closes; False when the client has gone."""
        while not released():
            readable, _, _ = select.select([self.connection], [], [], 0.02)
            if readable and not self.connection.recv(1, socket.MSG_PEEK):
                report({"event": "closed", "target": self.path})
                self.close_connection = True
                return False
        return True

    def answer(self, status, page):
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Site)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
