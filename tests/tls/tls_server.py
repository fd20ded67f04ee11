#!/usr/bin/python3
"""An HTTPS server on a loopback port for the tests of the program's web clients.

Usage: tls_server.py FOLDER CERT KEY [ANSWERS LOG]
Serves the files of FOLDER to GET requests. With ANSWERS and LOG it also plays a web service: ANSWERS is a
JSON file, read at every request, that maps "METHOD /path?query" to an answer
  {"status": 200, "headers": {"ETag": "\"v1\""}, "body": "text" | "body_b64": "...", "gzip": true}
(a request without an entry gets a file of FOLDER for GET, else 404), and every request is appended to LOG as
one JSON line {"method", "path", "headers", "body_b64"}, header names in lower case; an Authorization value is
recorded only as its SHA-256 digest, so that no log holds a token.
An answer can also misbehave as servers and networks do:
  "zeros": N          the body is N zero bytes (made in chunks, compressed as they go with "gzip")
  "noise": N          the body is N bytes that do not compress (the same bytes every time)
  "length": N         the Content-Length announced, whatever the body holds
  "no_length": true   no Content-Length: the body ends when the connection closes
  "cut": N            the connection is closed after N bytes of the body
  "cut_end": N        the connection is closed N bytes before the end of the body (as sent, compressed or not)
  "trickle": S        one byte of the body every S seconds
Prints the port on the first line of standard output, then serves until standard input closes or the process
is ended. Only 127.0.0.1 is bound.
"""
import base64
import functools
import hashlib
import http.server
import json
import ssl
import sys
import threading
import time
import zlib

LOCK = threading.Lock()


class Handler(http.server.SimpleHTTPRequestHandler):
    answers = None
    log = None

    def log_message(self, *args):
        pass

    def _record(self, body):
        headers = {}
        for name, value in self.headers.items():
            name = name.lower()
            if name == "authorization":
                value = "sha256:" + hashlib.sha256(value.encode("utf-8")).hexdigest()
            headers[name] = value
        line = json.dumps({"method": self.command, "path": self.path, "headers": headers,
                           "body_b64": base64.b64encode(body).decode("ascii")})
        with LOCK, open(self.log, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def _scripted(self):
        if not self.answers:
            return False
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self._record(body)
        with LOCK, open(self.answers, encoding="utf-8") as f:
            table = json.load(f)
        answer = table.get(self.command + " " + self.path)
        if answer is None:
            return False
        data = base64.b64decode(answer["body_b64"]) if "body_b64" in answer else \
            answer.get("body", "").encode("utf-8")
        self.send_response(answer.get("status", 200))
        for name, value in answer.get("headers", {}).items():
            self.send_header(name, value)
        chunks = self._chunks(answer, data)
        if answer.get("gzip"):
            self.send_header("Content-Encoding", "gzip")
        if "cut_end" in answer:
            whole = b"".join(chunks)
            chunks = [whole[:max(0, len(whole) - answer["cut_end"])]]
        if "length" in answer:
            self.send_header("Content-Length", str(answer["length"]))
        elif answer.get("no_length"):
            self.close_connection = True
        else:
            chunks = [b"".join(chunks)]
            self.send_header("Content-Length", str(len(chunks[0])))
        self.end_headers()
        if self.command != "HEAD":
            self._send_body(answer, chunks)
        return True

    @staticmethod
    def _chunks(answer, data):
        """The body as a sequence of byte strings, compressed when asked."""
        def raw():
            if "zeros" in answer:
                left = answer["zeros"]
                block = bytes(1 << 20)
                while left > 0:
                    yield block[:min(left, len(block))]
                    left -= len(block)
            elif "noise" in answer:
                out = bytearray()
                counter = 0
                while len(out) < answer["noise"]:
                    out += hashlib.sha256(counter.to_bytes(8, "little")).digest()
                    counter += 1
                yield bytes(out[:answer["noise"]])
            else:
                yield data
        if not answer.get("gzip"):
            return raw()

        def packed():
            z = zlib.compressobj(9, zlib.DEFLATED, 31)
            for chunk in raw():
                out = z.compress(chunk)
                if out:
                    yield out
            yield z.flush()
        return packed()

    def _send_body(self, answer, chunks):
        cut = answer.get("cut")
        trickle = answer.get("trickle")
        sent = 0
        try:
            for chunk in chunks:
                if cut is not None:
                    chunk = chunk[:max(0, cut - sent)]
                if trickle:
                    for i in range(len(chunk)):
                        self.wfile.write(chunk[i:i + 1])
                        self.wfile.flush()
                        time.sleep(trickle)
                else:
                    self.wfile.write(chunk)
                sent += len(chunk)
                if cut is not None and sent >= cut:
                    break
            self.wfile.flush()
        except OSError:
            pass  # the client gave up
        if cut is not None:
            self.close_connection = True
        return True

    def do_GET(self):
        if not self._scripted():
            super().do_GET()

    def _other(self):
        if not self._scripted():
            self.send_error(404)

    do_POST = do_PUT = do_DELETE = _other


def main():
    folder, cert, key = sys.argv[1:4]
    if len(sys.argv) > 5:
        Handler.answers, Handler.log = sys.argv[4:6]
    handler = functools.partial(Handler, directory=folder)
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
