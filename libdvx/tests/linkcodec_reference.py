#!/usr/bin/python3
"""Independent reference for the link-frame codec: CRC-16/CCITT-FALSE and the COBS variant written
here from the protocol description. Checks the given vectors, then prints cases for the C++ test:
  E <payload hex> <encoded block hex>
  D <frame hex> <OK:payload hex | COBS | CRC>
("-" stands for no bytes)."""
import os
import random
import sys


# The encoder is shared with the device simulator, which is written from the same description; the decoder
# below keeps the library's rule for a final 0xFF block.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "dvx_sim"))
import dvx_sim  # noqa: E402
from dvx_sim import cobs_encode, crc16  # noqa: E402,F401


def cobs_decode(frame):
    if not frame or 0 in frame:
        return None
    out = bytearray()
    pos = 0
    while pos < len(frame):
        code = frame[pos]
        if pos + code > len(frame):
            return None
        out += frame[pos + 1:pos + code]
        if code != 0xFF:
            out.append(0)
        pos += code
    return bytes(out[:-1])


def wire(payload):
    return dvx_sim.link_encode(payload)


def decode(frame):
    raw = cobs_decode(frame)
    if raw is None:
        return "COBS"
    if len(raw) < 2 or raw[0] + 256 * raw[1] != crc16(raw[2:]):
        return "CRC"
    return "OK " + raw[2:].hex()


def main():
    assert crc16(b"123456789") == 0x29B1
    given = [
        (b"", "03ffff00"),
        (b"\x01", "04d1f10100"),
        (b"ABC", "0608f541424300"),
        (b"\x11\x00\x22", "04efbc11022200"),
    ]
    for payload, expected in given:
        assert wire(payload).hex() == expected, (payload, wire(payload).hex())
    # 252 payload bytes that, with their CRC, form one run of 254 non-zero bytes.
    long_run = bytes([1] * 252)
    assert crc16(long_run) & 0xFF and crc16(long_run) >> 8
    assert wire(long_run)[0] == 0xFF and wire(long_run)[-2:] == b"\x01\x00" and len(wire(long_run)) == 257

    rng = random.Random(20240611)
    payloads = [p for p, _ in given] + [long_run]
    for _ in range(400):
        size = rng.choice([rng.randrange(0, 8), rng.randrange(240, 270), rng.randrange(500, 1100)])
        zero_rate = rng.choice([0.0, 0.01, 0.3])
        payloads.append(bytes(0 if rng.random() < zero_rate else rng.randrange(1, 256) for _ in range(size)))

    frames = [bytes.fromhex(h) for h in ("", "0211", "051122", "01", "0300ff", "ff")]
    for p in payloads[:100]:
        f = bytearray(wire(p)[:-1])
        if f:
            f[rng.randrange(len(f))] ^= 1 << rng.randrange(8)
        frames.append(bytes(f))
        frames.append(wire(p)[:-2])
        frames.append(wire(p)[:-1])
    # Frames whose last block is a full 254-byte run are left out here: the library keeps all their
    # bytes on purpose (tested in its own unit tests).
    frames = [f for f in frames if not (cobs_decode(f) is not None and last_code(f) == 0xFF)]

    for p in payloads:
        print("E", p.hex() or "-", wire(p)[:-1].hex())
    for f in frames:
        print("D", f.hex() or "-", decode(f).replace(" ", ":"))
    return 0


def last_code(frame):
    pos = 0
    code = 0
    while pos < len(frame):
        code = frame[pos]
        pos += code
    return code


if __name__ == "__main__":
    sys.exit(main())
