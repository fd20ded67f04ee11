"""What a foreign caller of libDVX declares through ctypes, shared by the ctypes tests: the data record, the
connection callback record with its function types, a callback that records its events, and the check that
ends a test with a message."""

import ctypes
import sys
import threading


class DvxData(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint8)), ("length", ctypes.c_size_t), ("handle", ctypes.c_void_p)]


CONNECT = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_uint64)
DISCONNECT = ctypes.CFUNCTYPE(None, ctypes.c_void_p)
ERROR = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int)


class Callback(ctypes.Structure):
    _fields_ = [("context", ctypes.c_void_p), ("connect", CONNECT), ("disconnect", DISCONNECT), ("error", ERROR)]


def recording_callback():
    """A callback record that appends ("connect", cpu), ("disconnect",) and ("error", code) to a list; returns
    the record, the list and an Event set at the connect."""
    events = []
    connected = threading.Event()

    def on_connect(_, cpu):
        events.append(("connect", cpu))
        connected.set()

    callback = Callback(None, CONNECT(on_connect), DISCONNECT(lambda _: events.append(("disconnect",))),
                        ERROR(lambda _, code: events.append(("error", code))))
    return callback, events, connected


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)
