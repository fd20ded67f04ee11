"""Independent check of the simulated device: talks to it over its pseudo-terminal with pyserial and frames
built here from the protocol description (0x21, L, address low, address high, command, payload, sum)."""
import subprocess
import sys
import time

import serial


def frame(command, payload=b"", address=0):
    body = bytes([address & 0xFF, address >> 8, command]) + payload
    length = len(body) + 2
    return bytes([0x21, length]) + body + bytes([(length + sum(body)) % 256])


def read_exactly(port, count, seconds=2.0):
    data = b""
    end = time.monotonic() + seconds
    while len(data) < count and time.monotonic() < end:
        data += port.read(count - len(data))
    return data


def request(port, command, payload=b""):
    """Sends one request and returns the reply's payload (the reply must carry the command)."""
    port.write(frame(command, payload))
    head = read_exactly(port, 5)
    assert head[0] == 0x21 and head[4] == command, head
    return read_exactly(port, head[1] - 4)[:-1]


def check_family(simulator):
    """With --family the device identifies as that family: a Sorik's type text at EEPROM bank 0, 680 begins "20"."""
    proc = subprocess.Popen([simulator, "--family", "sorik", "115200"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    try:
        port = serial.Serial(proc.stdout.readline().strip(), 115200, timeout=0.1)
        length = request(port, 2, bytes([0, 680 & 0xFF, 680 >> 8]))[0]
        text = bytes(request(port, 2, bytes([0, a & 0xFF, a >> 8]))[0] for a in range(681, 681 + length))
        assert text.startswith(b"20"), text
        assert request(port, 28) == b"S2.01"
        port.close()
    finally:
        proc.stdin.close()
        proc.wait(timeout=5)
    # An unknown family is refused with the list of names.
    refused = subprocess.run([simulator, "--family", "nosuch"], capture_output=True, text=True, timeout=10)
    assert refused.returncode == 2 and "Sorik" in refused.stderr, refused


def eeprom_byte(port, bank, address):
    return request(port, 2, bytes([bank, address & 0xFF, address >> 8]))[0]


def check_vortan_pair(simulator):
    """--vortan-pair: a methane and a propane Vortan on two lines at once; EEPROM bank 129 is their RAM bank 1,
    and each keeps what was written into it, also after its line was closed and opened again."""
    proc = subprocess.Popen([simulator, "--vortan-pair", "115200"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    try:
        paths = [proc.stdout.readline().strip(), proc.stdout.readline().strip()]
        assert paths[0] != paths[1], paths
        ports = [serial.Serial(path, 115200, timeout=0.1) for path in paths]
        serials = [bytes(eeprom_byte(p, 255, a) for a in range(4078, 4086)) for p in ports]
        assert serials == [b"23000101", b"23000202"], serials
        assert [eeprom_byte(p, 255, 53282) for p in ports] == [1, 3]
        assert request(ports[0], 1, bytes([129, 1, 0, 0x5A])) == b""
        ram = [request(p, 20, bytes([1, 0, 1, 1])) for p in ports]
        assert ram[0] == b"\x5a" and ram[1] != b"\x5a", ram
        ports[0].close()
        again = serial.Serial(paths[0], 115200, timeout=0.1)
        assert eeprom_byte(again, 129, 1) == 0x5A
        again.close()
        ports[1].close()
    finally:
        proc.stdin.close()
        proc.wait(timeout=5)


def main(simulator):
    check_family(simulator)
    check_vortan_pair(simulator)
    proc = subprocess.Popen([simulator, "115200", "PY 2.0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        path = proc.stdout.readline().strip()
        port = serial.Serial(path, 115200, timeout=0.1)
        port.write(frame(28))
        head = read_exactly(port, 5)
        assert head[0] == 0x21 and head[4] == 28, head
        rest = read_exactly(port, head[1] - 4)
        payload, checksum = rest[:-1], rest[-1]
        assert payload == b"PY 2.0", payload
        assert checksum == (head[1] + head[2] + head[3] + head[4] + sum(payload)) % 256
        # An unknown command gives an error frame: fifth byte not the command, "unknown command" bit set.
        port.write(frame(0x77))
        reply = read_exactly(port, 9)
        assert reply[4] != 0x77 and reply[6] & 0x02, reply
        # A frame with a wrong checksum is refused with the checksum bit.
        bad = bytearray(frame(28))
        bad[-1] ^= 0xFF
        port.write(bytes(bad))
        reply = read_exactly(port, 9)
        assert reply[4] != 28 and reply[5] & 0x08, reply
        port.close()
    finally:
        proc.stdin.close()
        proc.wait(timeout=5)
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
