#!/usr/bin/python3
"""A loopback TCP relay in front of a database server that can take the server away and bring it back.

    outage_proxy.py TARGET_HOST TARGET_PORT

Prints its port on the first line. Commands on standard input, one per line, each answered with one line once
done:
    down  -> every relayed connection is cut and new ones are refused, as a stopped server does ("down")
    up    -> connections are accepted and relayed again ("up")
Ends when standard input closes.
"""
import socket
import sys
import threading

target = (sys.argv[1], int(sys.argv[2]))
lock = threading.Lock()
pairs = []  # open (client, server) sockets
listener = None
port = 0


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
            return  # listener closed: the server is "down"
        try:
            server = socket.create_connection(target)
        except OSError:
            client.close()
            continue
        with lock:
            pairs.append((client, server))
        threading.Thread(target=pump, args=(client, server), daemon=True).start()
        threading.Thread(target=pump, args=(server, client), daemon=True).start()


def listen():
    global listener, port
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", port))
    sock.listen(16)
    port = sock.getsockname()[1]
    listener = sock
    threading.Thread(target=serve, args=(sock,), daemon=True).start()


def cut():
    global listener
    if listener is not None:
        listener.shutdown(socket.SHUT_RDWR)
        listener.close()
        listener = None
    with lock:
        for pair in pairs:
            for s in pair:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()
        pairs.clear()


listen()
print(port, flush=True)
for line in sys.stdin:
    command = line.strip()
    if command == "down":
        cut()
    elif command == "up" and listener is None:
        listen()
    print(command, flush=True)
cut()
