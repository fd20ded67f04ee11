#!/usr/bin/python3
"""A foreign caller drives the com family end to end through ctypes: open a serial port served by the device
simulator, wait for the connect callback, run the six commands, watch the byte counter, close.

Arguments: path of libDVX.so (the export list and header paths that follow are not used here)."""

import ctypes
import os
import pty
import sys
import threading
import time
import tty

import msgpack

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "dvx_sim"))
import dvx_sim  # noqa: E402
from dvx_caller import Callback, DvxData, check, recording_callback  # noqa: E402


class ComId(ctypes.Structure):
    _fields_ = [("device", ctypes.c_uint32), ("version", ctypes.c_uint32), ("serialnumber", ctypes.c_uint32),
                ("cpunumber", ctypes.c_uint64)]


class ComFs(ctypes.Structure):
    _fields_ = [("isFile", ctypes.c_uint8), ("isFolder", ctypes.c_uint8), ("isVirtual", ctypes.c_uint8),
                ("canRead", ctypes.c_uint8), ("canWrite", ctypes.c_uint8), ("folderItems", ctypes.c_size_t),
                ("mtime", ctypes.c_uint64), ("fileSize", ctypes.c_size_t)]


def main():
    lib = ctypes.CDLL(sys.argv[1])
    P = ctypes.POINTER
    lib.dvx_log_level.argtypes = [ctypes.c_char_p]
    lib.dvx_com_open_serial.restype = ctypes.c_void_p
    lib.dvx_com_open_serial.argtypes = [Callback, ctypes.c_char_p]
    lib.dvx_com_close.argtypes = [ctypes.c_void_p]
    lib.dvx_com_id.restype = ctypes.c_bool
    lib.dvx_com_id.argtypes = [ctypes.c_void_p, P(ComId)]
    lib.dvx_com_fs.restype = ctypes.c_bool
    lib.dvx_com_fs.argtypes = [ctypes.c_void_p, P(ComFs), ctypes.c_char_p]
    for name in ("dvx_com_ls", "dvx_com_read"):
        getattr(lib, name).restype = P(DvxData)
        getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.dvx_com_write.restype = ctypes.c_bool
    lib.dvx_com_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, P(DvxData)]
    lib.dvx_com_remove.restype = ctypes.c_bool
    lib.dvx_com_remove.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.dvx_com_bytecount.restype = ctypes.c_bool
    lib.dvx_com_bytecount.argtypes = [ctypes.c_void_p, P(ctypes.c_uint32), P(ctypes.c_uint32)]
    lib.dvx_data_create.restype = P(DvxData)
    lib.dvx_data_create.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
    lib.dvx_data_close.argtypes = [P(DvxData)]
    lib.dvx_log_level(b"WARNING")

    master, slave = pty.openpty()
    tty.setraw(slave)
    device = dvx_sim.Device(master, cpu=0xABCDEF0123)

    callback, events, connected = recording_callback()
    handle = lib.dvx_com_open_serial(callback, os.ttyname(slave).encode())
    check(handle, "open")
    check(connected.wait(30), "connect callback")
    check(events == [("connect", 0xABCDEF0123)], "connect with the CPU number: %r" % events)

    ident = ComId()
    check(lib.dvx_com_id(handle, ctypes.byref(ident)), "id")
    check((ident.device, ident.version, ident.serialnumber, ident.cpunumber) == (100, 3, 77, 0xABCDEF0123), "id")

    def take(data):
        check(bool(data), "data returned")
        content = ctypes.string_at(data.contents.data, data.contents.length)
        lib.dvx_data_close(data)
        return content

    check("sdcard/" in msgpack.unpackb(take(lib.dvx_com_ls(handle, b"/")), raw=False), "ls /")

    content = bytes(range(256)) * 160  # 40 KiB, several 4096-byte frames
    packed = msgpack.packb(content, use_bin_type=True)
    data = lib.dvx_data_create(packed, len(packed))
    progress = []
    done = threading.Event()

    def poll_counter():
        sent, received = ctypes.c_uint32(), ctypes.c_uint32()
        while not done.is_set():
            if lib.dvx_com_bytecount(handle, ctypes.byref(sent), ctypes.byref(received)):
                progress.append(sent.value)
            time.sleep(0.05)

    # A daemon, and stopped in every case: a failed check must end the script, not leave it waiting for the poller.
    poller = threading.Thread(target=poll_counter, daemon=True)
    poller.start()
    try:
        written = lib.dvx_com_write(handle, b"/sdcard/EXT/BLOB.BIN", data)
    finally:
        done.set()
        poller.join()
    check(written, "write")
    lib.dvx_data_close(data)
    check(device.tree.entries["/sdcard/EXT/BLOB.BIN"] == packed, "device holds the written bytes")
    check(any(0 < p < len(packed) for p in progress) and max(progress) > len(packed),
          "byte counter shows progress: %r" % sorted(set(progress)))

    fs = ComFs()
    check(lib.dvx_com_fs(handle, ctypes.byref(fs), b"/sdcard/EXT/BLOB.BIN"), "fs")
    check((fs.isFile, fs.fileSize) == (1, len(packed)), "fs fields")
    check(msgpack.unpackb(take(lib.dvx_com_read(handle, b"/sdcard/EXT/BLOB.BIN"))) == content, "read back")
    check(lib.dvx_com_remove(handle, b"/sdcard/EXT/BLOB.BIN"), "remove")
    check(not lib.dvx_com_fs(handle, ctypes.byref(fs), b"/sdcard/EXT/BLOB.BIN"), "removed")

    lib.dvx_com_close(handle)
    device.stop()
    check(events == [("connect", 0xABCDEF0123)], "no further callbacks: %r" % events)
    os.close(slave)
    os.close(master)
    print("ok")


if __name__ == "__main__":
    main()
