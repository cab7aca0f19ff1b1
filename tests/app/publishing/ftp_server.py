#!/usr/bin/python3
"""A real FTP server for the upload tests: serves one folder on 127.0.0.1 to one user.

Usage: ftp_server.py FOLDER USER PASSWORD
USER may write; "reader", with the same password, may only read.
Prints the port it listens on as one line, then serves until terminated.
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    folder, user, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, folder, perm="elradfmw")
    authorizer.add_user("reader", password, folder, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0  # a refused login answers at once
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
