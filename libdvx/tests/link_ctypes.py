#!/usr/bin/python3
"""A foreign caller through ctypes: lists the link adapters and reads a file from a DVX device over an adapter's
infrared channel with dvx_com_open_link. The adapters are emulated: the emulation library is loaded with global
symbol scope before libDVX, so its link functions serve libDVX; one adapter's infrared channel is carried to the
python3 device simulator on a pseudo-terminal.

Arguments: path of libDVX.so, path of the emulation library."""

import ctypes
import os
import pty
import sys
import tty

import msgpack

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "dvx_sim"))
import dvx_sim  # noqa: E402
from dvx_caller import Callback, DvxData, check, load_with_emulated_adapters, recording_callback  # noqa: E402

DEVICE_CPU = 0x00C0FFEE12345678
ADAPTERS = [(0x11, 1, 10), (0x22, 2, 12)]  # CPU number, hardware type, firmware version
IR = 0


class LinkInfo(ctypes.Structure):
    _fields_ = [("cpunumber", ctypes.c_uint64), ("hardwareType", ctypes.c_uint32),
                ("firmwareVersion", ctypes.c_uint32), ("name", ctypes.c_char * 64)]


def main():
    lib, emu = load_with_emulated_adapters(sys.argv[1], sys.argv[2])
    lib.dvx_link_list.restype = ctypes.c_uint32
    lib.dvx_link_list.argtypes = [ctypes.POINTER(LinkInfo), ctypes.c_uint32]
    lib.dvx_com_open_link.restype = ctypes.c_void_p
    lib.dvx_com_open_link.argtypes = [Callback, ctypes.c_void_p, ctypes.c_int]
    lib.dvx_com_close.argtypes = [ctypes.c_void_p]
    lib.dvx_com_read.restype = ctypes.POINTER(DvxData)
    lib.dvx_com_read.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.dvx_data_close.argtypes = [ctypes.POINTER(DvxData)]
    lib.dvx_log_level(b"WARNING")

    emu.linkemu_start()
    indexes = [emu.linkemu_add(*adapter) for adapter in ADAPTERS]
    master, slave = pty.openpty()
    tty.setraw(slave)
    device = dvx_sim.Device(master, cpu=DEVICE_CPU)
    content = bytes(range(256)) * 64  # 16 KiB
    device.tree.entries["/sdcard/EXT/DATA.BIN"] = msgpack.packb(content, use_bin_type=True)
    check(emu.linkemu_carry(indexes[1], IR, slave, 8), "carry the infrared channel")

    infos = (LinkInfo * 4)()
    count = lib.dvx_link_list(infos, 4)
    listed = [(i.cpunumber, i.hardwareType, i.firmwareVersion, i.name) for i in infos[:count]]
    check(listed == [(cpu, hw, fw, b"Link") for cpu, hw, fw in ADAPTERS], "adapter list: %r" % listed)

    link = lib.dvx_link_open(ADAPTERS[1][0])
    check(link, "open the adapter")
    callback, events, connected = recording_callback()
    com = lib.dvx_com_open_link(callback, link, IR)
    check(com, "open the connection")
    check(connected.wait(10), "connect callback")
    check(events == [("connect", DEVICE_CPU)], "connect with the CPU number: %r" % events)

    data = lib.dvx_com_read(com, b"/sdcard/EXT/DATA.BIN")
    check(bool(data), "read")
    read = ctypes.string_at(data.contents.data, data.contents.length)
    lib.dvx_data_close(data)
    check(msgpack.unpackb(read) == content, "file read byte for byte")

    lib.dvx_com_close(com)
    lib.dvx_link_close(link)
    emu.linkemu_carry(indexes[1], IR, -1, 0)
    emu.linkemu_stop()
    device.stop()
    os.close(slave)
    os.close(master)
    check(events == [("connect", DEVICE_CPU)], "no further callbacks: %r" % events)
    print("ok")


if __name__ == "__main__":
    main()
