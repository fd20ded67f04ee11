#!/usr/bin/python3
"""Writes tables of the legacy engine (version-4 table files: NAME.dat and NAME.blb) for the converter's tests,
following the public reverse-engineered notes on that format (little-endian):

data file: 512-byte header (format signature at 8, live row count u32 at 41, row size u16 at 45, column count
u16 at 47), one 768-byte definition per column (number u16 at 0, name as a short string at 2, type u16 at 164,
text length u16 at 166, value size u16 at 169, offset in the row u16 at 172), then rows: u16 state (1 = deleted),
two u16 numbers, a 16-byte check field, u16 marker 1, then per column a presence byte (0 = null) and the value.
blob file: 512-byte units, unit 0 unused; a unit holds previous (i32), next (i32, 0 at the end), data length
(u16), id (u32), total length (i32, first unit) and up to 494 data bytes. A blob value in a row is its first
unit (u32) and its id (u32).

Usage: legacy_tables.py OUTDIR   writes the fixture sets described in main().
"""
import datetime
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zlb_writer  # noqa: E402

SIGNATURE = bytes([0x06, 0x8A, 0xBE, 0x8E, 0x59, 0x23, 0x64, 0xCB, 0x40, 0x3D, 0x71, 0xD2, 0xE3, 0xBC, 0x64, 0xD0])
TYPES = {'string': 1, 'date': 2, 'blob': 3, 'bool': 4, 'smallint': 5, 'int': 6, 'float': 7, 'time': 10,
         'datetime': 11, 'currency': 0x1507, 'memo': 0x1603, 'autoinc': 0x1D06}
SIZES = {'date': 4, 'blob': 8, 'memo': 8, 'bool': 1, 'smallint': 2, 'int': 4, 'autoinc': 4, 'float': 8,
         'currency': 8, 'datetime': 8, 'time': 4}
UNIT = 512
UNIT_DATA = UNIT - 18


def day_number(d):
    return d.toordinal()  # 1 January 0001 is day 1


def time_ms(t):
    """Milliseconds since midnight; an int is written as it is (values out of range included)."""
    if isinstance(t, int):
        return t
    return (t.hour * 3600 + t.minute * 60 + t.second) * 1000 + t.microsecond // 1000


def datetime_ms(t):
    return float(t.toordinal() * 86400000 + (t.hour * 3600 + t.minute * 60 + t.second) * 1000
                 + t.microsecond // 1000)


class BlobFile:
    def __init__(self):
        self.units = [bytes(UNIT)]
        self.next_id = 1

    def add(self, data):
        first = len(self.units)
        pieces = [data[i:i + UNIT_DATA] for i in range(0, len(data), UNIT_DATA)] or [b'']
        blob_id = self.next_id
        self.next_id += 1
        for n, piece in enumerate(pieces):
            index = first + n
            prev = index - 1 if n else 0
            nxt = index + 1 if n + 1 < len(pieces) else 0
            head = struct.pack('<iiHIi', prev, nxt, len(piece), blob_id if n == 0 else 0, len(data) if n == 0 else 0)
            self.units.append((head + piece).ljust(UNIT, b'\0'))
        return struct.pack('<II', first, blob_id)

    def bytes(self):
        return b''.join(self.units)


def write_table(folder, name, columns, rows, **options):
    """columns: (name, kind[, length]); rows: lists of values (None = null); options as table_image()."""
    data, blobs = table_image(columns, rows, **options)
    with open(os.path.join(folder, name + '.dat'), 'wb') as f:
        f.write(data)
    with open(os.path.join(folder, name + '.blb'), 'wb') as f:
        f.write(blobs)


def table_image(columns, rows, deleted=(), type_override=None, signature=SIGNATURE, row_count=None, cut=0):
    """The data file's and the blob file's bytes. deleted: row indexes written as deleted slots (left out of
    the live count)."""
    blobs = BlobFile()
    defs = b''
    offset = 24
    layout = []
    for i, col in enumerate(columns):
        cname, kind = col[0], col[1]
        length = col[2] if kind == 'string' else 0
        size = length if kind == 'string' else SIZES[kind]
        code = TYPES[kind] if not (type_override and cname in type_override) else type_override[cname]
        raw = cname.encode('cp1252')
        d = struct.pack('<HB', i + 1, len(raw)) + raw
        d = d.ljust(164, b'\0') + struct.pack('<HHBHBH', code, length, 0, size, 0, offset)
        defs += d.ljust(768, b'\0')
        layout.append((kind, length, offset))
        offset += 1 + size
    row_size = offset
    body = b''
    live = 0
    for r, values in enumerate(rows):
        rec = bytearray(row_size)
        struct.pack_into('<HHH', rec, 0, 1 if r in deleted else 0, r + 1, r + 1)
        struct.pack_into('<H', rec, 22, 1)
        live += 0 if r in deleted else 1
        for (kind, length, off), v in zip(layout, values):
            if v is None:
                continue
            rec[off] = 1
            if kind == 'string':
                raw = v.encode('cp1252')[:length]
                rec[off + 1:off + 1 + len(raw)] = raw
            elif kind == 'date':
                struct.pack_into('<i', rec, off + 1, day_number(v))
            elif kind in ('blob', 'memo'):
                data = v if isinstance(v, bytes) else v.encode('cp1252')
                rec[off + 1:off + 9] = blobs.add(data)
            elif kind == 'bool':
                rec[off + 1] = 1 if v else 0
            elif kind == 'smallint':
                struct.pack_into('<h', rec, off + 1, v)
            elif kind in ('int', 'autoinc'):
                struct.pack_into('<i', rec, off + 1, v)
            elif kind in ('float', 'currency'):
                struct.pack_into('<d', rec, off + 1, v)
            elif kind == 'datetime':
                struct.pack_into('<d', rec, off + 1, datetime_ms(v))
            elif kind == 'time':
                struct.pack_into('<I', rec, off + 1, time_ms(v))
        body += bytes(rec)
    header = bytearray(512)
    header[8:24] = signature
    header[24] = 1
    struct.pack_into('<IHH', header, 41, live if row_count is None else row_count, row_size, len(columns))
    data = bytes(header) + defs + body
    if cut:
        data = data[:-cut]
    return data, blobs.bytes()


# The sample table of a measured-data blob: a table stream of the legacy engine is the image of a table file.
SAMPLE_COLUMNS = [('DatumZeit', 'datetime')] + [('AD%d' % i, 'float') for i in range(16)] + \
                 [('MARKER%d' % i, 'float') for i in range(16)]
SAMPLE_START = datetime.datetime(2019, 6, 15, 12, 0, 0)


def sample_rows(count, base):
    """Row r: DatumZeit = SAMPLE_START + r s, column c (1 ... 32) = base + r + (c - 1) / 4, column 8 null."""
    rows = []
    for r in range(count):
        values = [base + r + i / 4.0 for i in range(32)]
        values[7] = None
        rows.append([SAMPLE_START + datetime.timedelta(seconds=r)] + values)
    return rows


def sample_stream(count, base, columns=SAMPLE_COLUMNS, pack='zlib'):
    """pack: 'zlib' one zlib stream, 'prefixed' the inflated length (u32) and one zlib stream, 'stored'."""
    image, _ = table_image(columns, sample_rows(count, base))
    if pack == 'zlib':
        return zlib.compress(image, 6)
    if pack == 'prefixed':
        return struct.pack('<I', len(image)) + zlib.compress(image, 6)
    return image


# The measurement table with its time-of-day columns and five sample blobs, as the legacy program writes it.
TIMED_COLUMNS = [('IntLfdNr', 'autoinc'), ('Name', 'string', 50), ('Typ', 'string', 20),
                 ('StartzeitMessung', 'time'), ('StartdatumMessung', 'date'), ('StopzeitMessung', 'time'),
                 ('StopdatumMessung', 'date'), ('Messdaten', 'blob'), ('Messdaten1', 'blob'),
                 ('Messdaten2', 'blob'), ('Messdaten3', 'blob'), ('Messdaten4', 'blob')]


def timed_rows():
    return [
        [1, 'Erste', 'Vortan', datetime.time(8, 30, 15), datetime.date(2021, 3, 4), datetime.time(23, 59, 59),
         datetime.date(2021, 3, 4), sample_stream(3, 100), None, sample_stream(2, 200, pack='prefixed'), None,
         sample_stream(0, 0)],
        [2, 'Zweite', 'KLV', datetime.time(0, 0, 0), datetime.date(2021, 3, 5), None, None,
         sample_stream(40, 300, pack='stored'), None, None, None, None],
    ]


def write_archive(path, folder, table):
    entries = [{'name': table + ext, 'data': open(os.path.join(folder, table + ext), 'rb').read()}
               for ext in ('.dat', '.blb')]
    with open(path, 'wb') as f:
        f.write(zlb_writer.archive(entries))


# The measurement table as the exchange archive and the backup hold it (columns of most types the reader knows).
DATEN_COLUMNS = [('IntLfdNr', 'autoinc'), ('AdressNr', 'string', 20), ('Name', 'string', 50),
                 ('Vorname', 'string', 50), ('HausNr', 'smallint'), ('Memo', 'memo'), ('Typ', 'string', 20),
                 ('LfdMessNr', 'int'), ('StartdatumMessung', 'date'), ('Messdaten', 'blob'),
                 ('Messdaten1', 'blob'), ('BezErg1', 'string', 50), ('Erg1', 'float'), ('BezErg80', 'string', 50),
                 ('Erg80', 'float'), ('CB1', 'bool'), ('CB2', 'bool'), ('_all_Kunde', 'string', 50),
                 ('_KLV_Zaehler', 'int'), ('Servicedatum', 'date')]


def daten_rows():
    return [
        [17, 'A-1', 'M\xfcller', 'J\xfcrgen', 12, 'Erste Zeile\r\nZweite Zeile', 'KLV', 3,
         datetime.date(2019, 6, 15), None, None, 'CO', 12.5, 'O2', 20.9, True, False, 'Stadtwerke', 7,
         datetime.date(2020, 1, 31)],
        [18, None, 'Schmidt', None, None, None, 'Sorik', 4, None, None, None, None, None, None, None, False, None,
         None, None, None],
        [25, 'A-3', 'Gr\xf6\xdfe' * 10, '', -3, 'x' * 1200, 'QV', 5, datetime.date(2001, 2, 28), None, None,
         'NO', -0.25, None, None, None, True, 'kunde3', -1, None],
    ]


def main():
    out = sys.argv[1]
    # Exchange archive: ImpExp with three measurements (one deleted slot between them).
    exchange = os.path.join(out, 'exchange')
    os.makedirs(exchange, exist_ok=True)
    rows = daten_rows()
    rows.insert(1, list(rows[0]))
    write_table(exchange, 'ImpExp', DATEN_COLUMNS, rows, deleted={1})
    entries = [{'name': n, 'data': open(os.path.join(exchange, n), 'rb').read()} for n in ('ImpExp.dat', 'ImpExp.blb')]
    with open(os.path.join(out, 'Export.VJK'), 'wb') as f:
        f.write(zlb_writer.archive(entries))

    # An exchange archive whose measurement carries a legacy sample blob.
    with_blob = os.path.join(out, 'with_blob')
    os.makedirs(with_blob, exist_ok=True)
    rows = daten_rows()
    rows[0][9] = b'\x01\x02legacy table stream'
    write_table(with_blob, 'ImpExp', DATEN_COLUMNS, rows)
    entries = [{'name': n, 'data': open(os.path.join(with_blob, n), 'rb').read()} for n in ('ImpExp.dat', 'ImpExp.blb')]
    with open(os.path.join(out, 'WithBlob.VJK'), 'wb') as f:
        f.write(zlb_writer.archive(entries))

    # The tables of a legacy backup, as restoring it gives them.
    backup = os.path.join(out, 'backup')
    os.makedirs(backup, exist_ok=True)
    write_table(backup, 'Daten', DATEN_COLUMNS, daten_rows())
    write_table(backup, 'ADRESSEN', [('AdressNr', 'string', 20), ('Name', 'string', 50), ('Vorname', 'string', 50),
                                     ('HausNr', 'smallint'), ('Ort', 'string', 50)],
                [['K1', 'Meier', 'Anna', 3, 'K\xf6ln'], ['K2', 'Bauer', None, None, None]])
    write_table(backup, 'Firma', [('FIRMA', 'string', 50), ('TELEFON', 'string', 30), ('LOGO', 'blob')],
                [['Valmor Service', '0221 123', bytes(range(256)) * 5]])
    write_table(backup, 'Design', [('NAME', 'string', 50), ('DATEN', 'blob')], [['Bericht', b'<design/>']])
    write_table(backup, 'Dokumente', [('LfdNr', 'int'), ('Beschreibung', 'string', 100), ('Info', 'memo'),
                                      ('OLE', 'blob')],
                [[2, 'Foto', 'Hinweis', b'\x00\x01\x02'], [3, 'Plan', None, None]])
    write_table(backup, 'DropList', [('DROPLIST', 'string', 50), ('TEXT', 'string', 100)], [])
    write_table(backup, 'Testgase', [('NAME', 'string', 50), ('GAS_SENSOR1', 'string', 20), ('KONZ1', 'float'),
                                     ('Toleranz_Messwert_min1', 'float'), ('Toleranz_Messwert_max1', 'float'),
                                     ('GAS_SENSOR9', 'string', 20), ('GAS_SENSOR10', 'string', 20)],
                [['Pr\xfcfgas 1', 'CO', 100.0, 95.0, 105.0, 'O2', 'H2']])

    # Files the reader must refuse.
    bad = os.path.join(out, 'bad')
    os.makedirs(bad, exist_ok=True)
    cols = [('Name', 'string', 10), ('Notiz', 'memo')]
    good = [['a', 'text']]
    write_table(bad, 'Signature', cols, good, signature=bytes(16))
    write_table(bad, 'TimeColumn', [('Name', 'string', 10), ('StartzeitMessung', 'time')],
                [['a', datetime.time(23, 59, 59, 999000)], ['b', 86400000]])
    write_table(bad, 'UnknownType', [('Dauer', 'int')], [[1]], type_override={'Dauer': 12})
    write_table(bad, 'Truncated', cols, [['a', None], ['b', None]], cut=10)
    write_table(bad, 'MoreRowsClaimed', cols, good, row_count=5)
    write_table(bad, 'BrokenChain', cols, good)
    with open(os.path.join(bad, 'BrokenChain.blb'), 'r+b') as f:
        f.seek(UNIT + 4)
        f.write(struct.pack('<i', 1))  # next unit points back to itself
    write_table(bad, 'NoBlobFile', cols, good)
    os.remove(os.path.join(bad, 'NoBlobFile.blb'))
    # Every row names the first row's long memo: together more than the blob file holds.
    write_table(bad, 'SharedBlob', cols, [['a', 'x' * 1000]] + [['b', 'y']] * 4)
    with open(os.path.join(bad, 'SharedBlob.dat'), 'r+b') as f:
        for r in range(1, 5):
            f.seek(512 + 2 * 768 + r * 44 + 35 + 1)  # rows of 44 bytes, the memo's value at 35 + 1
            f.write(struct.pack('<II', 1, 1))

    write_timed(out)


def write_timed(out):
    """The measurement table with time-of-day columns and compressed sample blobs, as the tables of a backup
    (Daten) and as an exchange archive (ImpExp), and the archives the converter must refuse."""
    timed = os.path.join(out, 'timed')
    os.makedirs(timed, exist_ok=True)
    write_table(timed, 'Daten', TIMED_COLUMNS, timed_rows())
    write_table(timed, 'ImpExp', TIMED_COLUMNS, timed_rows())
    write_archive(os.path.join(out, 'Timed.VJK'), timed, 'ImpExp')

    cases = {
        # A stop time one millisecond past the day.
        'TimeOutOfRange': lambda rows: rows[1].__setitem__(5, 86400000),
        # One sample column renamed.
        'RenamedColumn': lambda rows: rows[1].__setitem__(
            7, sample_stream(2, 0, [c if c[0] != 'AD3' else ('AD3x', 'float') for c in SAMPLE_COLUMNS])),
        # A zlib header and a stream that ends early: taken as stored, and then no table image.
        'FakeZlib': lambda rows: rows[1].__setitem__(8, sample_stream(5, 0)[:-9]),
    }
    for name, damage in cases.items():
        folder = os.path.join(out, name)
        os.makedirs(folder, exist_ok=True)
        rows = timed_rows()
        damage(rows)
        write_table(folder, 'ImpExp', TIMED_COLUMNS, rows)
        write_archive(os.path.join(out, name + '.VJK'), folder, 'ImpExp')


if __name__ == '__main__':
    main()
