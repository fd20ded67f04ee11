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


def kavt(recipe):
    header = recipe.get('header', '').encode('cp1252')
    length = recipe.get('length', len(header))
    area = header[:1020].ljust(1020, b' ')
    eeprom = read(recipe['eeprom']) if 'eeprom' in recipe else pattern(recipe.get('eeprom_size', 65536), 1)
    ram = read(recipe['ram']) if 'ram' in recipe else pattern(recipe.get('ram_size', 0), 2)
    payload = struct.pack('>I', length) + area + eeprom + ram
    if 'payload_size' in recipe:
        payload = payload[:recipe['payload_size']]
    container = recipe.get('container', 'gzip')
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
    if 'truncate' in recipe:
        data = data[:recipe['truncate']]
    return data


def text(value, size):
    return value.encode('cp850').ljust(size, b' ')[:size]


def vkx(recipe):
    revision = recipe.get('revision', 1)
    info = bytes([revision]) + text(recipe.get('serial', '22GE0001'), 8) + b' ' + text(recipe.get('version', '60050101'), 8)
    if 'device_header' in recipe:
        block = read(recipe['device_header'])[1:]
    else:
        block = bytearray(max(recipe.get('header_size', 127), 98))
        struct.pack_into('>I', block, 73, recipe.get('start', 0x40000))
        struct.pack_into('>I', block, 77, recipe.get('end', 0x40000))
        block[97] = recipe.get('results', 0)
        block = bytes(block[:recipe.get('header_size', 127)])
    if len(block) >= 98:
        start, end = struct.unpack_from('>II', block, 73)
        count = block[97]
    else:
        start = end = count = 0
    size = recipe.get('data_size', max(end - start, 0))
    data = read(recipe['data']) if 'data' in recipe else pattern(size, 3)
    results = read(recipe['result_bytes']) if 'result_bytes' in recipe else pattern(4 * count, 4)
    out = bytes([recipe.get('l1', len(info) + 1)]) + info + bytes([recipe.get('l2', len(block) + 1)]) + block
    out += data + b'\0\0' + results
    tollex = recipe.get('writer', 'tollex') == 'tollex'
    if revision >= 2:
        out += b'\0\0' + text(recipe.get('barcode', ''), 40 if tollex else 20)
    if revision >= 3:
        out += b'\0\0' + text(recipe.get('tester', ''), 20)
    if revision >= 4 and tollex:
        out += b'\0\0' + text(recipe.get('menu', ''), 20)
    if 'truncate' in recipe:
        out = out[:recipe['truncate']]
    return out


def main():
    out, recipe = sys.argv[1], json.loads(sys.argv[2])
    data = kavt(recipe) if recipe['kind'] == 'kavt' else vkx(recipe)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
