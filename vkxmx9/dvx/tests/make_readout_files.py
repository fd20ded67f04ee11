#!/usr/bin/python3
"""Writes five DVX measurement files (*.kjw) as a device stores them, with python3-msgpack as an independent
writer: blocks [kind, time offset in ms, payload] back to back (0 id, 1 end, 2 time, 3 header, 5 results,
6 phase, 9 text).

    make_readout_files.py FOLDER [SERIAL FIRST COUNT [PADDING]]

Device type 100, serial 42, firmware 123, menu 7; one measurement a minute apart; results 1 (twice in the
third file), 3 and 5; documentation texts Name, Straße, PLZ, Ort and Prüfer-Name. With the further arguments:
COUNT files numbered from FIRST of device SERIAL, each made at least PADDING bytes long by a remark text."""
import os
import sys

import msgpack


def pack(value):
    return msgpack.packb(value, use_bin_type=True)


def measurement(n, serial=42, padding=0):
    start = 1700000000 + 60 * n
    blocks = [
        [0, 0, 7],
        [2, 0, start],
        [3, 0, {0: 100, 1: 123, 2: serial, 3: 7}],
        [5, 1000, {1: 1500 + n, 3: 1013.25 + n}],
        [6, 2000, [0, {1: {0: 3, 1: 2}}]],
        [5, 3500, {5: 12.5 + n}],
    ]
    if n == 2:
        blocks.append([5, 4000, {1: 1600}])
    blocks += [
        [9, 0, [1, 1, True, "Name", "Kunde %d" % n]],
        [9, 0, [2, 1, True, "Straße", "Am Markt %d" % (n + 1)]],
        [9, 0, [3, 1, True, "PLZ, Ort", "61348 Bad Homburg"]],
        [9, 0, [4, 1, True, "Prüfer-Name", "Prüfer"]],
    ]
    if padding:
        blocks.append([9, 0, [5, 1, True, "Bemerkung", "x" * padding]])
    blocks.append([1, 60000])
    return b"".join(pack(b) for b in blocks)


def main():
    folder = sys.argv[1]
    serial, first, count = (int(a) for a in sys.argv[2:5]) if len(sys.argv) > 4 else (42, 0, 5)
    padding = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    os.makedirs(folder, exist_ok=True)
    for n in range(first, first + count):
        with open(os.path.join(folder, "readout_%d.kjw" % n), "wb") as f:
            f.write(measurement(n, serial, padding))


if __name__ == "__main__":
    main()
