#!/usr/bin/python3
"""Writes instrument files for the tests, independently of the program's reader.

    make_instrument_file.py OUT SPEC   (SPEC: a JSON object)

SPEC "kind" "kavt": a payload of a 4-byte big-endian header length, the header area of 1020 bytes, the
EEPROM image and the RAM image, in a container:
    container   "gzip" | "zip" | "zip-stored" | "zip-two" (a second entry follows) | "none"
    header      JSON text (written in Windows-1252)
    length      the length field (default: the header's length)
    eeprom, ram file paths of the images, or eeprom_size / ram_size for patterned images
    payload_size cut the payload to this many bytes
    truncate    cut the container to this many bytes

SPEC "kind" "vkx": L1, the info block (revision, serial number, a blank, software version), L2, the header
block, the measured data, a 2-byte gap, the results, then by revision the barcode, the tester and the menu name:
    revision, serial, version, writer ("tollex" | "qp7100")
    device_header  path of a 128-byte device header: the block is its bytes after the first, L2 = 128
    start, end, results (count)   for a made-up block of header_size bytes (default 127)
    data, result_bytes   paths (default: patterned bytes of the header's sizes; data_size overrides)
    barcode, tester, menu   texts; l1 / l2 override the length bytes; truncate cuts the file
"""
import gzip
import io
import json
import struct
import sys
import zipfile


def pattern(size, seed):
    period = bytes((i * 7 + seed) & 0xFF for i in range(256))
    return (period * (size // 256 + 1))[:size]


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def kavt(spec):
    header = spec.get('header', '').encode('cp1252')
    length = spec.get('length', len(header))
    area = header[:1020].ljust(1020, b' ')
    eeprom = read(spec['eeprom']) if 'eeprom' in spec else pattern(spec.get('eeprom_size', 65536), 1)
    ram = read(spec['ram']) if 'ram' in spec else pattern(spec.get('ram_size', 0), 2)
    payload = struct.pack('>I', length) + area + eeprom + ram
    if 'payload_size' in spec:
        payload = payload[:spec['payload_size']]
    container = spec.get('container', 'gzip')
    if container == 'gzip':
        data = gzip.compress(payload)
    elif container == 'none':
        data = payload
    else:
        out = io.BytesIO()
        method = zipfile.ZIP_STORED if container == 'zip-stored' else zipfile.ZIP_DEFLATED
        with zipfile.ZipFile(out, 'w', method) as z:
            z.writestr('instrument.bin', payload)
            if container == 'zip-two':
                z.writestr('other.bin', b'not the payload')
        data = out.getvalue()
    if 'truncate' in spec:
        data = data[:spec['truncate']]
    return data


def text(value, size):
    return value.encode('cp850').ljust(size, b' ')[:size]


def vkx(spec):
    revision = spec.get('revision', 1)
    info = bytes([revision]) + text(spec.get('serial', '22GE0001'), 8) + b' ' + text(spec.get('version', '60050101'), 8)
    if 'device_header' in spec:
        block = read(spec['device_header'])[1:]
    else:
        block = bytearray(max(spec.get('header_size', 127), 98))
        struct.pack_into('>I', block, 73, spec.get('start', 0x40000))
        struct.pack_into('>I', block, 77, spec.get('end', 0x40000))
        block[97] = spec.get('results', 0)
        block = bytes(block[:spec.get('header_size', 127)])
    if len(block) >= 98:
        start, end = struct.unpack_from('>II', block, 73)
        count = block[97]
    else:
        start = end = count = 0
    size = spec.get('data_size', max(end - start, 0))
    data = read(spec['data']) if 'data' in spec else pattern(size, 3)
    results = read(spec['result_bytes']) if 'result_bytes' in spec else pattern(4 * count, 4)
    out = bytes([spec.get('l1', len(info) + 1)]) + info + bytes([spec.get('l2', len(block) + 1)]) + block
    out += data + b'\0\0' + results
    tollex = spec.get('writer', 'tollex') == 'tollex'
    if revision >= 2:
        out += b'\0\0' + text(spec.get('barcode', ''), 40 if tollex else 20)
    if revision >= 3:
        out += b'\0\0' + text(spec.get('tester', ''), 20)
    if revision >= 4 and tollex:
        out += b'\0\0' + text(spec.get('menu', ''), 20)
    if 'truncate' in spec:
        out = out[:spec['truncate']]
    return out


def main():
    out, spec = sys.argv[1], json.loads(sys.argv[2])
    data = kavt(spec) if spec['kind'] == 'kavt' else vkx(spec)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
