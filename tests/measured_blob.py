#!/usr/bin/python3
"""Independent reader and writer of the measured-data blob (zlib of the memory-table stream of a sample
table). Usage: measured_blob.py decode BLOB (prints fields and rows as JSON) | encode BLOB."""
import datetime, json, struct, sys, zlib

NAMES = ['DatumZeit'] + ['AD%d' % i for i in range(16)] + ['MARKER%d' % i for i in range(16)]

def decode(blob):
    s = zlib.decompress(blob)
    pos = 0
    def take(fmt):
        nonlocal pos
        v = struct.unpack_from('<' + fmt, s, pos)
        pos += struct.calcsize('<' + fmt)
        return v
    version, n = take('HH')
    assert version == 4
    fields = []
    for _ in range(n):
        (length,) = take('H')
        name = s[pos:pos + length].decode('cp1252')
        pos += length
        ftype, size, precision = take('HHi')
        fields.append([name, ftype, size, precision])
    (persistent,) = take('H')
    assert persistent == 0
    (count,) = take('I')
    rows = []
    for _ in range(count):
        row = []
        for name, ftype, _, _ in fields:
            (length,) = take('I')
            if length == 0:
                row.append(None)
                continue
            assert length == 8
            (d,) = take('d')
            if ftype == 11:
                day, ms = divmod(round(d), 86400000)
                t = datetime.datetime.fromordinal(day) + datetime.timedelta(milliseconds=ms)
                row.append(t.isoformat(timespec='milliseconds'))
            else:
                row.append(d)
        rows.append(row)
    assert pos == len(s)
    return {'fields': fields, 'rows': rows}

def encode():
    out = struct.pack('<HH', 4, len(NAMES))
    for name in NAMES:
        out += struct.pack('<H', len(name)) + name.encode('cp1252')
        out += struct.pack('<HHi', 11 if name == 'DatumZeit' else 6, 0, 0)
    out += struct.pack('<HI', 0, 3)
    start = datetime.datetime(2023, 1, 2, 3, 4, 5, 678000)
    for r in range(3):
        t = start + datetime.timedelta(seconds=r)
        ms = t.toordinal() * 86400000 + (t.hour * 3600 + t.minute * 60 + t.second) * 1000 + t.microsecond // 1000
        out += struct.pack('<Id', 8, float(ms))
        for i in range(32):
            if i == 3:
                out += struct.pack('<I', 0)
            else:
                out += struct.pack('<Id', 8, r * 0.25 - i)
    return zlib.compress(out, 9)

if sys.argv[1] == 'decode':
    print(json.dumps(decode(open(sys.argv[2], 'rb').read())))
else:
    open(sys.argv[2], 'wb').write(encode())
