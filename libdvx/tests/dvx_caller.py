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


def load_with_emulated_adapters(lib_path, emulation_path):
    """libDVX with the link adapter emulation loaded first with global symbol scope, so that the emulation's
    link functions serve libDVX; the adapter functions both sides need are declared. Returns (lib, emu)."""
    emu = ctypes.CDLL(emulation_path, mode=ctypes.RTLD_GLOBAL)
    lib = ctypes.CDLL(lib_path)
    emu.linkemu_add.restype = ctypes.c_int
    emu.linkemu_add.argtypes = [ctypes.c_uint64, ctypes.c_uint32, ctypes.c_uint32]
    emu.linkemu_carry.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_uint32]
    lib.dvx_log_level.argtypes = [ctypes.c_char_p]
    lib.dvx_link_open.restype = ctypes.c_void_p
    lib.dvx_link_open.argtypes = [ctypes.c_uint64]
    lib.dvx_link_close.argtypes = [ctypes.c_void_p]
    return lib, emu


def check(condition, message):
    if not condition:
        print("FAILED: " + message)
        sys.exit(1)
