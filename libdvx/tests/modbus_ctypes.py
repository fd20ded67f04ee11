#!/usr/bin/python3
"""A foreign caller through ctypes: sets up the RS485 bus of an emulated link adapter, opens a connection to one
Modbus device, lists its root folder and reads a file. The emulation library is loaded with global symbol scope
before libDVX, so its link functions serve libDVX; the adapter's RS485 channel is carried to the simulated bus
on a pseudo-terminal.

Arguments: path of libDVX.so, path of the emulation library, path of the bus simulator program."""

import ctypes
import os
import subprocess
import sys
import tty

import msgpack

from dvx_caller import Callback, DvxData, check, load_with_emulated_adapters, recording_callback

ADAPTER = (0x485, 2, 12)  # CPU number, hardware type, firmware version
RS485 = 2


class ModbusDevice(ctypes.Structure):
    _fields_ = [("device", ctypes.c_uint32), ("serialnumber", ctypes.c_uint32), ("address", ctypes.c_uint8),
                ("cpunumber", ctypes.c_uint64)]


def take(lib, data):
    check(bool(data), "data returned")
    content = ctypes.string_at(data.contents.data, data.contents.length)
    lib.dvx_data_close(data)
    return content


def main():
    lib, emu = load_with_emulated_adapters(sys.argv[1], sys.argv[2])
    lib.dvx_link_modbus_init.restype = ctypes.c_uint32
    lib.dvx_link_modbus_init.argtypes = [ctypes.c_void_p, ctypes.POINTER(ModbusDevice), ctypes.c_uint32]
    lib.dvx_com_open_link_modbus.restype = ctypes.c_void_p
    lib.dvx_com_open_link_modbus.argtypes = [Callback, ctypes.c_void_p, ctypes.c_uint8]
    lib.dvx_com_close.argtypes = [ctypes.c_void_p]
    for name in ("dvx_com_ls", "dvx_com_read"):
        getattr(lib, name).restype = ctypes.POINTER(DvxData)
        getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.dvx_data_close.argtypes = [ctypes.POINTER(DvxData)]
    lib.dvx_log_level(b"WARNING")

    simulator = subprocess.Popen([sys.argv[3], "--devices", "3", "--baud", "38400"], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, text=True)
    port = os.open(simulator.stdout.readline().strip(), os.O_RDWR | os.O_NOCTTY)
    tty.setraw(port)
    emu.linkemu_start()
    index = emu.linkemu_add(*ADAPTER)
    check(emu.linkemu_carry(index, RS485, port, 5), "carry the RS485 channel")

    link = lib.dvx_link_open(ADAPTER[0])
    check(link, "open the adapter")
    found = (ModbusDevice * 4)()
    count = lib.dvx_link_modbus_init(link, found, 4)
    check(count == 3, "three devices found: %d" % count)
    check([d.address for d in found[:count]] == [10, 11, 12], "addresses from 10")

    callback, events, connected = recording_callback()
    com = lib.dvx_com_open_link_modbus(callback, link, 11)
    check(com, "open the connection")
    check(connected.wait(15), "connect callback")
    check(events == [("connect", found[1].cpunumber)], "connect with the CPU number: %r" % events)

    listing = msgpack.unpackb(take(lib, lib.dvx_com_ls(com, b"/")))
    check(listing == ["sdcard/", "sense/", "modbus/", "meas/", "serial", "dev_mode", "actuator", "mkfs"],
          "root listing: %r" % listing)
    check(msgpack.unpackb(take(lib, lib.dvx_com_read(com, b"/sdcard/DEVICE.CFG"))) == b"cfg", "file read")

    lib.dvx_com_close(com)
    lib.dvx_link_close(link)
    emu.linkemu_carry(index, RS485, -1, 0)
    emu.linkemu_stop()
    os.close(port)
    simulator.stdin.close()
    simulator.wait(10)
    check(events == [("connect", found[1].cpunumber)], "no further callbacks: %r" % events)
    print("ok")


if __name__ == "__main__":
    main()
