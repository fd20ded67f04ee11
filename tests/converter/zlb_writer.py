#!/usr/bin/python3
"""Writes legacy exchange archives (*.VJK) for the converter's tests, from the format description alone:
entry data back to back, the registry (raw or zlib), a 36-byte trailer; offsets count from the first data byte.

Usage: zlb_writer.py OUTDIR   writes one archive per case below into OUTDIR.
"""
import os
import struct
import sys
import zlib


def short_string(text):
    raw = text if isinstance(text, bytes) else text.encode('cp1252')
    return (bytes([len(raw)]) + raw).ljust(256, b'\0')


def archive(entries, version=2, prefix=b'', compressed_registry=True, level=6, trailer_version=None):
    """entries: dicts with name, data and optional status (0 compressed, 1 stored, 2/3 enciphered) and overrides
    of osize, start, csize, esize, crc."""
    body = b''
    registry = b''
    for e in entries:
        data = e['data']
        status = e.get('status', 0 if len(zlib.compress(data, level)) < len(data) else 1)
        stored = zlib.compress(data, level) if status in (0, 2) else data
        start = e.get('start', len(body))
        body += stored
        osize = e.get('osize', len(data))
        csize = e.get('csize', len(stored) if status in (0, 2) else 0)
        esize = e.get('esize', len(stored) if status in (2, 3) else 0)
        crc = e.get('crc', zlib.crc32(data))
        if version == 2:
            registry += short_string(e['name']) + short_string(e.get('path', b''))
            registry += struct.pack('<qqqqIBB', osize, csize, esize, start, crc, status, 2 if status == 0 else 0)
        else:
            registry += short_string(e['name']) + short_string(e.get('path', b''))
            registry += struct.pack('<iiiIBB2x', osize, csize, start, crc, status, 2 if status == 0 else 0)
    stored_registry = zlib.compress(registry, level) if compressed_registry else registry
    crc = zlib.crc32(body + stored_registry)
    v = trailer_version if trailer_version is not None else version
    if version == 2:
        trailer = struct.pack('<IIiIqBB10x', crc, len(entries), v, len(stored_registry), len(body),
                              int(compressed_registry), 0)
    else:
        trailer = struct.pack('<IIiIiB15x', crc, len(entries), v, len(stored_registry), len(body),
                              int(compressed_registry))
    assert len(trailer) == 36
    return prefix + body + stored_registry + trailer


def flip(data, pos):
    return data[:pos] + bytes([data[pos] ^ 0x01]) + data[pos + 1:]


TEXT = b'Messwerte ' * 300
BINARY = bytes(range(256)) * 3

CASES = {
    # Compressible and incompressible entries, compressed registry.
    'two_entries': lambda: archive([{'name': 'ImpExp.dat', 'data': TEXT}, {'name': 'ImpExp.blb', 'data': BINARY}]),
    'prefixed': lambda: archive([{'name': 'a.txt', 'data': TEXT}], prefix=b'MZ' + b'\x90' * 1000),
    'version1': lambda: archive([{'name': 'a.txt', 'data': TEXT}, {'name': 'b.bin', 'data': BINARY}], version=1),
    'raw_registry': lambda: archive([{'name': 'a.txt', 'data': TEXT}], compressed_registry=False),
    'version3': lambda: archive([{'name': 'a.txt', 'data': TEXT}], trailer_version=3),
    'flipped_data': lambda: flip(archive([{'name': 'a.txt', 'data': TEXT}]), 5),
    'flipped_registry': lambda: flip(archive([{'name': 'a.txt', 'data': TEXT}]), -40),
    'empty_entry': lambda: archive([{'name': 'empty.dat', 'data': b''}]),
    'duplicate_names': lambda: archive([{'name': 'same.txt', 'data': b'first'}, {'name': 'same.txt', 'data': b'second'}]),
    'no_entries': lambda: archive([]),
    'encrypted': lambda: archive([{'name': 'secret.dat', 'data': TEXT, 'status': 2}]),
    'ansi_name': lambda: archive([{'name': 'Gr\xf6\xdfe.txt', 'data': b'x'}]),
    # Hostile names and sizes.
    'dotdot': lambda: archive([{'name': 'ok.txt', 'data': b'ok'}, {'name': '..', 'data': b'x'}]),
    'traversal_slash': lambda: archive([{'name': 'ok.txt', 'data': b'ok'}, {'name': '../escaped.txt', 'data': b'x'}]),
    'traversal_backslash': lambda: archive([{'name': '..\\escaped.txt', 'data': b'x'}]),
    'absolute': lambda: archive([{'name': '/tmp/escaped.txt', 'data': b'x'}]),
    'drive': lambda: archive([{'name': 'C:escaped.txt', 'data': b'x'}]),
    'oversized': lambda: archive([{'name': 'big.dat', 'data': TEXT, 'osize': 1 << 40}]),
    # Sizes that no legacy table reaches (256 MiB a file, two files): refused before anything is written.
    'entry_above_cap': lambda: archive([{'name': 'ok.dat', 'data': TEXT},
                                        {'name': 'big.blb', 'data': TEXT, 'osize': (256 << 20) + 1}]),
    'total_above_cap': lambda: archive([{'name': 'a.dat', 'data': TEXT, 'osize': 200 << 20},
                                        {'name': 'a.blb', 'data': TEXT, 'osize': 200 << 20},
                                        {'name': 'b.dat', 'data': TEXT, 'osize': 200 << 20}]),
    'bomb_claim': lambda: archive([{'name': 'big.dat', 'data': TEXT, 'osize': len(TEXT) + 1}]),
    'truncated_entry': lambda: archive([{'name': 'a.bin', 'data': BINARY, 'status': 1, 'osize': len(BINARY) + 10}]),
    'start_outside': lambda: archive([{'name': 'a.txt', 'data': TEXT, 'start': 1 << 20}]),
    'too_many_entries': lambda: huge_count(),
}


def huge_count():
    data = archive([{'name': 'a.txt', 'data': b'x'}], compressed_registry=True)
    # The trailer claims a million entries; the CRC still matches the bytes.
    return data[:-32] + struct.pack('<I', 1000000) + data[-28:]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in CASES.items():
        with open(os.path.join(out, name + '.VJK'), 'wb') as f:
            f.write(make())


if __name__ == '__main__':
    main()
