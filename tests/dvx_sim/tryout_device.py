"""The try-out device: what the DVX device simulator holds so that the program can be tried on it without
hardware, as a device fresh from service would hold it.

- Parametrisation version 1 of device type 100, the version that the test parametrisation file
  (tests/param_files/params_settings.msgpack) describes;
- its option file (every option of that version enabled, German texts) and a configuration file with a few
  entries set away from their defaults, among them the service date;
- measurement texts for two measuring menus;
- four measurements as the device writes them: identity, start time, header, results before and in the
  phases, phases with sampled channels (single values and pairs), events, documentation texts (text, check
  boxes, a signature) and the end.

control_lines(serial) gives the simulator's control lines that load all of it (written with python3-msgpack,
independently of the program's readers)."""
import math
import zlib

import msgpack

DEVICE_TYPE = 100
PARAM_VERSION = 1
# The options of version 1 of device 100 in the test parametrisation file.
HARDWARE_OPTIONS = ("Pump", "Radio")
SOFTWARE_OPTIONS = ("Display", "Alarm", "Hidden", "Internal")
LANGUAGES = (1,)
# The configuration the device keeps: entry name -> value (only entries away from their default are kept).
SERVICE_DATE_MS = 1735689600000  # 2025-01-01 00:00 UTC
CONFIGURATION = {"brightness": 7, "owner": "Werkstatt", "limit": 25, "service_date": SERVICE_DATE_MS}
# Start of the first measurement (2025-03-04 08:15:00 UTC) and the spacing of the others.
FIRST_START = 1741076100
SPACING = 3 * 3600 + 17 * 60
# A signature: format 1, a 20 x 10 area, two strokes (x 255 lifts the pen).
SIGNATURE = bytes([1, 20, 10, 2, 2, 8, 6, 15, 3, 255, 0, 4, 8, 6, 9])


def key(name):
    return zlib.crc32(name.encode())


def pack(value):
    return msgpack.packb(value, use_bin_type=True)


def uint32(value):
    return b"\xce" + value.to_bytes(4, "big")


def option_file(cpu):
    """[nil, [hardware keys, software keys, languages, CPU number as 16 hex digits, device type, version]]."""
    return pack([None, [[key(n) for n in HARDWARE_OPTIONS], [key(n) for n in SOFTWARE_OPTIONS], list(LANGUAGES),
                        "%016X" % cpu, DEVICE_TYPE, PARAM_VERSION]])


def configuration_file():
    """A map of entry keys (32-bit) to values in the entries' own types."""
    out = bytearray([0x80 | len(CONFIGURATION)])
    for name, value in CONFIGURATION.items():
        out += uint32(key(name))
        if name == "service_date":
            out += b"\xcf" + value.to_bytes(8, "big")
        elif isinstance(value, int):
            out += uint32(value)
        else:
            out += pack(value)
    return bytes(out)


def text(entry_id, type_, keep, print_, label, values=None):
    return [entry_id, type_, keep, print_, label, values]


def measurement_texts():
    """Menu ordinal -> its texts [id, type, keep, print, label, drop-down values]."""
    return pack({
        7: [text(1, 1, True, True, "Name"), text(2, 1, True, True, "Straße"), text(3, 1, True, True, "PLZ, Ort"),
            text(4, 2, False, True, "Absperrung geprüft"), text(5, 4, True, True, "Leitung", ["Gas", "Wasser"])],
        8: [text(1, 1, True, True, "Kunde")],
    })


def measurement(n, serial):
    """Measurement n: menu 7, two phases; pressures that fall a little over the phase."""
    start = FIRST_START + n * SPACING
    pressure = 1013.25 - 2.5 * n
    blocks = [
        [0, 0, 7],
        [2, 0, start],
        [3, 0, {0: DEVICE_TYPE, 1: 123, 2: serial, 3: 7}],
        # The evaluation is one the device knows (OK, not OK, none yet), never the unused ordinal 0.
        [5, 1000, {1: 1500 + 250 * n, 3: pressure, 13: (3, 4, 1)[n % 3], 48: False}],
        [6, 2000, [0, {1: {0: 3, 1: 2}, 2: {0: 4}}]],
    ]
    for i in range(12):
        t = 2500 + 500 * i
        blocks.append([7, t, {1: [round(pressure - 0.1 * i, 2), round(pressure - 0.05 * i, 2)],
                              2: round(20.5 + math.sin(i / 3.0), 2)}])
    blocks += [
        [4, 8500, 2],
        [5, 9000, {5: 12.5 + n}],
        [6, 10000, [1, {1: {0: 3, 1: 2}}]],
        [7, 10500, {1: [round(pressure - 1.5, 2), round(pressure - 1.4, 2)]}],
        [7, 11000, {1: [round(pressure - 1.6, 2), round(pressure - 1.5, 2)]}],
        # The time of the maximum as the device writes times: milliseconds since 1970, on the clock of the
        # measurement's start.
        [5, 11500, {28: 4, 30: start * 1000 + 10500 + 100 * n, 31: "SN-%05d" % (770 + n)}],
        [9, 0, [1, 1, True, "Name", ("Stadtwerke Musterstadt", "Bäckerei Klein", "Familie Özdemir",
                                     "Schule am Park")[n % 4]]],
        [9, 0, [2, 1, True, "Straße", "Hauptstraße %d" % (10 + n)]],
        [9, 0, [3, 1, True, "PLZ, Ort", "61348 Bad Homburg"]],
        [9, 0, [4, 2, True, "Absperrung geprüft", n % 2 == 0]],
        [9, 0, [5, 3, True, "Prüfer", SIGNATURE]],
        [1, 12000],
    ]
    return b"".join(pack(b) for b in blocks)


def measurements(serial, count=4):
    """(folder, name, bytes) of each measurement, named by its start (UTC) as the device names them."""
    import datetime
    out = []
    for n in range(count):
        start = datetime.datetime.fromtimestamp(FIRST_START + n * SPACING, datetime.timezone.utc)
        out.append((start.strftime("%Y%m%d"), start.strftime("%H%M%S"), measurement(n, serial)))
    return out


def control_lines(serial, cpu):
    """The simulator's control lines that make it the try-out device."""
    lines = ["set device_type %d" % DEVICE_TYPE, "set version %d" % PARAM_VERSION, "set serial %d" % serial]

    def file(path, content):
        # Files below /sdcard/ are kept as a MessagePack bin of their bytes.
        lines.append("file %s %s" % (path, pack(content).hex()))

    file("/sdcard/OPTIONS.CFG", option_file(cpu))
    file("/sdcard/DEVICE.CFG", configuration_file())
    file("/sdcard/MDE.CFG", measurement_texts())
    directory = {}
    for folder, name, content in measurements(serial):
        file("/sdcard/Meas/%s/%s.KJW" % (folder, name), content)
        directory.setdefault(folder, []).append([name, len(content)])
    # The directory lists only these; the simulator's own placeholder measurement is gone from it.
    lines.append("file /measdir " + pack(directory).hex())
    return lines
