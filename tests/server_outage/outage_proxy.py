#!/usr/bin/python3
"""A loopback TCP relay in front of a database server that can take the server away and bring it back.

    outage_proxy.py TARGET_HOST TARGET_PORT

Prints its port on the first line. Commands on standard input, one per line, each answered with one line once
done:
    down  -> every relayed connection is cut and new ones are reset at once, as a stopped server's host does
    up    -> connections are relayed again
Ends when standard input closes. The port stays bound throughout, so that nothing else can take it meanwhile.
"""
import socket
import struct
import sys
import threading

target = (sys.argv[1], int(sys.argv[2]))
lock = threading.Lock()
pairs = []  # open (client, server) sockets
serving = True


def reset(sock):
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    sock.close()


def pump(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(sock):
    while True:
        try:
            client, _ = sock.accept()
        except OSError:
            return
        with lock:
            up = serving
        if not up:
            reset(client)
            continue
        try:
            server = socket.create_connection(target)
        except OSError:
            reset(client)
            continue
        with lock:
            pairs.append((client, server))
        threading.Thread(target=pump, args=(client, server), daemon=True).start()
        threading.Thread(target=pump, args=(server, client), daemon=True).start()


def cut():
    global serving
    with lock:
        serving = False
        for pair in pairs:
            for s in pair:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                reset(s)
        pairs.clear()


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
threading.Thread(target=serve, args=(listener,), daemon=True).start()
print(listener.getsockname()[1], flush=True)
for line in sys.stdin:
    command = line.strip()
    if command == "down":
        cut()
    elif command == "up":
        with lock:
            serving = True
    print(command, flush=True)
cut()
