#!/usr/bin/python3
"""Writes DVX measurement files (*.kjw) and measurement-text files (*.cfg) for the tests of the DVX binding, with
python3-msgpack as an independent writer, from the file layouts.

    make_meas_files.py FOLDER          the test files
    make_meas_files.py --bench FILE MB a measurement of about MB megabytes with long sample series

A measurement file is a sequence of blocks [kind, time offset in ms, payload], written back to back. Kinds: 0 id,
1 end, 2 time (seconds since 1970), 3 header, 4 event, 5 results, 6 phase, 7 samples, 8 extension, 9 text.
A measurement-text file is one map: menu ordinal -> [[id, type, keep, print, label, drop-down values or nil]]."""
import os
import random
import sys

import msgpack


def pack(value):
    return msgpack.packb(value, use_bin_type=True)


def blocks(*items):
    return b"".join(pack(b) for b in items)


# Device 100, serial 42, firmware 123, menu 7; results before and in the phase, one channel with a pair of values.
MEASUREMENT = [
    [0, 0, 7],
    [2, 0, 1700000000],
    [3, 0, {0: 100, 1: 123, 2: 42, 3: 7}],
    [5, 1000, {1: 1500, 3: 1013.25, 13: 3, 48: False}],
    [6, 2000, [0, {1: {0: 3, 1: 2}}]],
    [7, 2500, {1: [1.0, 2.0]}],
    [4, 3000, 2],
    [5, 3500, {5: 12.5}],
    [9, 0, [1, 1, True, "Label", "Text"]],
    [1, 60000],
]

# A signature: format 1, a 20 x 10 area, two strokes (x 255 lifts the pen).
SIGNATURE = bytes([1, 20, 10, 2, 2, 8, 6, 15, 3, 255, 0, 4, 8, 6, 9])


def measurement_files():
    files = {}
    files["measurement.kjw"] = blocks(*MEASUREMENT)
    # Without start and end: every time counts from the date zero.
    files["no_time_no_end.kjw"] = blocks(*[b for b in MEASUREMENT if b[0] not in (1, 2)])
    # Values that are no blocks end the file; the block behind them is not read.
    files["trailing_values.kjw"] = blocks(*MEASUREMENT) + pack(42) + pack("end") + pack([5, 0, {5: 99.5}])
    # Kinds that are not read, an event and samples before the first phase, then results that are.
    files["skipped_blocks.kjw"] = blocks(
        [2, 0, 1700000000],
        [8, 100, b"\x01\x02"],
        [12, 200, {1: 2}],
        ["5", 300, {5: 1.5}],
        [-1, 400, {5: 2.5}],
        [4, 500, 1],
        [7, 600, {1: 3.0}],
        [5, 700, {5: 4.5}],
    )
    # Texts of 4, 5 and 6 items, and a signature.
    files["texts.kjw"] = blocks(
        [9, 0, [1, 1, True, "Four"]],
        [9, 0, [2, 2, False, "Checked", True]],
        [9, 0, [3, 1, True, "Six", "x", "y"]],
        [9, 0, [4, 3, True, "Signature", SIGNATURE]],
        [9, 0, [5, 259, False, "Not drawable", b"\x02\x01"]],
    )
    # A header without the menu.
    files["no_menu.kjw"] = blocks([2, 0, 1700000000], [3, 0, {0: 100, 1: 5, 2: 123456}], [1, 1000])
    # One block alone.
    files["single_block.kjw"] = blocks([5, 250, {5: 3.25, 1: 2.5}])
    # Rated by the Austrian rules: menu 8, evaluation 5.
    files["austrian.kjw"] = blocks(
        [2, 0, 1700000000],
        [3, 0, {0: 100, 1: 1, 2: 7, 3: 8}],
        [5, 0, {13: 5}],
        [5, 10, {48: True}],
        [5, 20, {48: False}],
    )
    # A result of a kind its id does not take (3 takes floats only) between two good ones.
    files["unexpected_result.kjw"] = blocks([2, 0, 1700000000], [5, 0, {5: 1.5, 3: 1013, 4: 2.5}], [1, 500])
    # Two phases, channels with different configuration keys, single values and pairs mixed.
    files["samples.kjw"] = blocks(
        [2, 0, 1700000000],
        [6, 0, [1, {1: {0: 4}, 2: {0: 0, 1: 1}}]],
        [7, 100, {1: 5.5, 2: [1.0, 2.0]}],
        [7, 200, {1: 6, 2: [3.0, None]}],
        [6, 1000, [0, {3: {1: 3, 7: 2}}]],
        [5, 1100, {5: 0.5}],
        [7, 1200, {3: -1.25}],
        [4, 1300, 3],
    )
    # Samples of a channel that the phase does not describe.
    files["undescribed_channel.kjw"] = blocks(
        [2, 0, 1700000000], [5, 0, {5: 1.5}], [6, 0, [0, {1: {0: 3}}]], [7, 10, {2: 1.0}]
    )
    # For the reports and the details page: results of many kinds (runtime in ms, pressures, the rating, an
    # integer, a time, a serial number), a phase with two samples of channel 1, a text, two check boxes and two
    # signatures.
    files["report.kjw"] = blocks(
        [0, 0, 7],
        [2, 0, 1700000000],
        [3, 0, {0: 100, 1: 123, 2: 42, 3: 7}],
        [5, 1000, {1: 1500, 3: 1013.25, 13: 3, 28: 4, 30: 1500, 31: "SN-77"}],
        [6, 2000, [0, {1: {0: 3, 1: 2}}]],
        [7, 2500, {1: [1.0, 2.0]}],
        [7, 3500, {1: [1.5, 2.5]}],
        [5, 4000, {5: 12.5}],
        [9, 0, [1, 1, True, "Kunde", "Muster"]],
        [9, 0, [2, 2, True, "Absperrung geprüft", True]],
        [9, 0, [3, 2, True, "Leitung frei", False]],
        [9, 0, [4, 3, True, "Prüfer", SIGNATURE]],
        [9, 0, [5, 3, True, "Kunde", SIGNATURE]],
        [1, 60000],
    )
    # The measurement cut inside its last block.
    whole = blocks(*MEASUREMENT)
    files["truncated.kjw"] = whole[:-2]
    return files


def text(entry_id, type_, keep, print_, label, values=None):
    return [entry_id, type_, keep, print_, label, values]


def text_files():
    files = {}
    files["mde_one_text.cfg"] = pack({3: [text(1, 1, True, False, "Label")]})
    # Menu 33 before menu 5, as the device's map orders them.
    files["mde_two_menus.cfg"] = pack(
        {33: [text(1, 1, False, False, "Name")], 5: [text(2, 4, True, True, "Typ", ["A", "B"])]}
    )
    # Menu 20 is no menu of the device; menu 7 has no texts.
    files["mde_unassigned_and_empty.cfg"] = pack(
        {20: [text(1, 2, True, True, "Nowhere")], 3: [text(1, 1, True, False, "Label")], 7: []}
    )
    return files


def bench_file(path, megabytes):
    """A long measurement: one phase, two channels sampled every 100 ms, one of them as pairs."""
    rng = random.Random(7)
    out = bytearray(blocks(*MEASUREMENT[:4], [6, 0, [0, {1: {0: 3, 1: 2}, 2: {0: 4}}]]))
    t = 0
    while len(out) < megabytes * 1024 * 1024:
        t += 100
        out += pack([7, t, {1: [rng.uniform(0, 1000), rng.uniform(0, 1000)], 2: rng.uniform(0, 50)}])
    out += blocks([5, t, {5: 12.5}], [1, t])
    with open(path, "wb") as f:
        f.write(out)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--bench":
        bench_file(sys.argv[2], float(sys.argv[3]))
        return
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in {**measurement_files(), **text_files()}.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


main()
