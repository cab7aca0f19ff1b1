"""A small community site on 127.0.0.1 for the tests of the embedded pages.

Usage: community_pages_site.py PAGES_FOLDER LOG_FILE

Answers GET /<name>?<query> with the file PAGES_FOLDER/<name> as an HTML page (404 when there is
none) and appends the request's path and query, one per line, to LOG_FILE. Prints the port it
listens on, then serves until it is stopped.
"""

import http.server
import os
import sys


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[2], "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        name = os.path.basename(self.path.split("?", 1)[0])
        path = os.path.join(sys.argv[1], name)
        if name and os.path.isfile(path):
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
        else:
            body = b"<html><body>no such page</body></html>"
            self.send_response(404)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
print(server.server_address[1], flush=True)
server.serve_forever()
