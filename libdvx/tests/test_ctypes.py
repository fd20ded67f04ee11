#!/usr/bin/python3
"""A foreign caller through ctypes: interface version, log switching and a data file written by the library and
read back, cross-checked with python3-msgpack."""
import ctypes
import os
import sys
import tempfile

import msgpack


class DvxData(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint8)), ("length", ctypes.c_size_t), ("handle", ctypes.c_void_p)]


def load(path):
    lib = ctypes.CDLL(path)
    data_p = ctypes.POINTER(DvxData)
    signatures = {
        "dvx_version": (ctypes.c_int, []),
        "dvx_log_file": (None, [ctypes.c_char_p]),
        "dvx_log_level": (None, [ctypes.c_char_p]),
        "dvx_data_create": (data_p, [ctypes.c_char_p, ctypes.c_size_t]),
        "dvx_data_open": (data_p, [ctypes.c_char_p]),
        "dvx_data_save": (ctypes.c_bool, [data_p, ctypes.c_char_p]),
        "dvx_data_close": (None, [data_p]),
        "dvx_data_bin2msgpack": (ctypes.c_bool, [data_p]),
        "dvx_data_msgpack2bin": (ctypes.c_bool, [data_p]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    return lib


def content(record):
    return ctypes.string_at(record.contents.data, record.contents.length) if record.contents.length else b""


def main():
    lib = load(sys.argv[1])
    assert ctypes.sizeof(DvxData) == 24
    assert lib.dvx_version() == 16

    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "dvx.log").encode()
        lib.dvx_log_file(log)
        lib.dvx_log_level(b"Info")
        lib.dvx_log_file(None)
        with open(log, encoding="utf-8") as f:
            text = f.read()
        assert "[ WARNING ] Unknown logging level 'Info'. Using INFO level as default.\n" in text, text

        payload = bytes(range(256)) * 2 + b"tail"
        record = lib.dvx_data_create(payload, len(payload))
        assert content(record) == payload
        assert lib.dvx_data_bin2msgpack(record)
        path = os.path.join(folder, "payload.bin").encode()
        assert lib.dvx_data_save(record, path)
        lib.dvx_data_close(record)

        with open(path, "rb") as f:
            written = f.read()
        assert written[:3] == b"\xc5\x02\x04", written[:3].hex()
        assert msgpack.unpackb(written) == payload

        record = lib.dvx_data_open(path)
        assert record and lib.dvx_data_msgpack2bin(record)
        assert content(record) == payload
        lib.dvx_data_close(record)

        # What python3-msgpack packs (bin and str) the library unpacks.
        for value, expected in ((b"\x00\x01\x02", b"\x00\x01\x02"), ("grün", "grün".encode())):
            packed = msgpack.packb(value, use_bin_type=True)
            record = lib.dvx_data_create(packed, len(packed))
            assert lib.dvx_data_msgpack2bin(record)
            assert content(record) == expected
            lib.dvx_data_close(record)

        assert not lib.dvx_data_open(os.path.join(folder, "missing").encode())
        assert not lib.dvx_data_save(lib.dvx_data_create(b"x", 1), os.path.join(folder, "no/such").encode())
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
