#!/usr/bin/python3
"""A framed-protocol peer on a serial port, independent of the library: it splits the received bytes
at 0x00, checks each link frame with the reference codec and answers every payload with the payload
reversed. It first announces itself with the payload b"hello" and stops after the payload b"bye".
  serial_peer.py PORT"""
import os
import sys
import time

import serial

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from linkcodec_reference import decode, wire  # noqa: E402


def main():
    port = serial.Serial(sys.argv[1], 115200, timeout=0.05)
    port.write(wire(b"hello"))
    pending = bytearray()
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        pending += port.read(512)
        while b"\x00" in pending:
            frame, _, rest = pending.partition(b"\x00")
            pending = bytearray(rest)
            result = decode(bytes(frame))
            if not result.startswith("OK"):
                print("peer: bad frame", frame.hex(), result, file=sys.stderr)
                return 1
            payload = bytes.fromhex(result[3:])
            if payload == b"bye":
                return 0
            time.sleep(0.03)  # the turnaround of a device
            port.write(wire(payload[::-1]))
    print("peer: no bye", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
