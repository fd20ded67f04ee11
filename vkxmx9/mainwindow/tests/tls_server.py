#!/usr/bin/python3
"""Serves the files of a folder over HTTPS on a loopback port, for the update-check tests.

Usage: tls_server.py FOLDER CERT KEY
Prints the port on the first line of standard output, then serves until standard input closes or the
process is ended. Only 127.0.0.1 is bound.
"""
import functools
import http.server
import ssl
import sys
import threading


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    folder, cert, key = sys.argv[1:4]
    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends with its parent: the test closes standard input (or the process is killed).
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
