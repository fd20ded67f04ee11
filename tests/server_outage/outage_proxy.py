#!/usr/bin/python3
"""A loopback TCP relay in front of a database server that can take the server away and bring it back.

    outage_proxy.py TARGET_HOST TARGET_PORT

Prints its port on the first line. Commands on standard input, one per line, each answered with one line once
done:
    down  -> every relayed connection is cut and new ones are reset at once, as a stopped server's host does
    up    -> connections are relayed again
    cutafter TEXT -> the next statement whose text holds TEXT goes to the server, and once the server's
             answer to it reaches the relay, that connection is cut without passing the answer on (a statement
             the server prepared first is cut after its execution's answer); one statement only
    downafter TEXT -> as cutafter, and the relay is down from that moment (as "down"), so that the program
             cannot connect again before it ends
    downbefore TEXT -> the next statement whose text holds TEXT never reaches the server: the relay goes down
             (as "down") when it sees it, as a server that stops just before it; one statement only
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
armed = None  # the text of the statement to cut after its answer, as bytes
down_after_cut = False  # whether the relay goes down when that cut is made
armed_before = None  # the text of the statement that never reaches the server, as bytes
COM_QUERY, COM_STMT_PREPARE, COM_STMT_EXECUTE = 0x03, 0x16, 0x17


def reset(sock):
    try:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    sock.close()


class Watch:
    """The state of one relayed connection for cutafter: the statement was seen (prepared), it went out, and
    the answer to cut is awaited."""

    def __init__(self):
        self.prepared = False
        self.sent = False


def from_client(data, watch):
    """Whether the data may go on to the server."""
    global armed, armed_before
    with lock:
        if armed_before is not None and len(data) >= 5 and data[4] in (COM_QUERY, COM_STMT_PREPARE) \
                and armed_before in data[5:]:
            armed_before = None
            return False
        if armed is None or len(data) < 5:
            return True
        command = data[4]
        if watch.prepared and command == COM_STMT_EXECUTE:
            watch.sent = True
            armed = None
        elif armed in data[5:] and command in (COM_QUERY, COM_STMT_PREPARE):
            if command == COM_QUERY:
                watch.sent = True
                armed = None
            else:
                watch.prepared = True
    return True


def pump(src, dst, watch=None, to_client=False):
    global serving, down_after_cut
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            if to_client and watch.sent:
                with lock:
                    if down_after_cut:
                        serving = False
                        down_after_cut = False
                for s in (src, dst):
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                    reset(s)
                return
            if not to_client and watch is not None and not from_client(data, watch):
                cut()
                return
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
        watch = Watch()
        threading.Thread(target=pump, args=(client, server, watch), daemon=True).start()
        threading.Thread(target=pump, args=(server, client, watch, True), daemon=True).start()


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
    elif command.startswith("cutafter "):
        with lock:
            armed = command[len("cutafter "):].encode()
    elif command.startswith("downbefore "):
        with lock:
            armed_before = command[len("downbefore "):].encode()
    elif command.startswith("downafter "):
        with lock:
            armed = command[len("downafter "):].encode()
            down_after_cut = True
    print(command, flush=True)
cut()
