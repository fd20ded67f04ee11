#!/usr/bin/python3
"""DVX device simulator: the device side of the framed protocol on a byte channel.

Layers, as the device sees them:
- link: each frame is COBS(CRC-16/CCITT-FALSE low, high, payload) followed by one 0x00;
- net: two header bytes (sequence/type/version, flags) and a payload; data frames are acknowledged one by
  one and reassembled, BUFFER link commands are acknowledged and answered with [0, 128] or [0, 0]; frames
  sent and not acknowledged are tried twice more (after len/10 + 150 ms, pauses of 400 and 800 ms), answers
  leave one after the other, and a host's repeat of the request taken last is acknowledged, not executed again;
- application: one MessagePack array [command], [command, path] or [command, path, data] per message,
  answered with one MessagePack value (id, fs, ls, r, w, rm) from an in-memory file tree.

Test knobs: largest accepted buffer code, answer delay, answers now and then very late (seeded), line-rate
pacing, CPU number, frame loss and corruption (seeded), lost acknowledges of one command's requests, vanishing, canned raw answers and commands
left unanswered.

Run as a program it opens a pseudo-terminal (or the tty given with --tty), prints "PTY <path>" and takes
control lines on standard input (see Controller.handle); each control line is answered with "ok" or "error".
"""

import argparse
import os
import queue
import random
import select
import sys
import threading
import time

import msgpack

# ---- link layer -------------------------------------------------------------------------------------------


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def cobs_encode(data):
    data = bytes(data) + b"\x00"
    out = bytearray()
    pos = 0
    while pos < len(data):
        run = bytearray()
        while pos < len(data) and data[pos] != 0 and len(run) < 254:
            run.append(data[pos])
            pos += 1
        out.append(len(run) + 1)
        out += run
        if len(run) < 254:
            pos += 1  # the zero that ended the run
    return bytes(out)


def cobs_decode(frame):
    """Canonical decoding; None when the frame is not valid COBS."""
    if not frame or 0 in frame:
        return None
    out = bytearray()
    pos = 0
    last_code = 0
    while pos < len(frame):
        code = frame[pos]
        if pos + code > len(frame):
            return None
        out += frame[pos + 1:pos + code]
        pos += code
        last_code = code
        if code != 0xFF:
            out.append(0)
    if last_code != 0xFF:
        out.pop()
    return bytes(out)


def link_encode(payload):
    crc = crc16(payload)
    return cobs_encode(bytes([crc & 0xFF, crc >> 8]) + bytes(payload)) + b"\x00"


def link_decode(frame):
    """The payload of one received frame (delimiter removed), or None when COBS or CRC fail."""
    data = cobs_decode(frame)
    if data is None or len(data) < 2:
        return None
    if data[0] | (data[1] << 8) != crc16(data[2:]):
        return None
    return data[2:]


# ---- net frames -------------------------------------------------------------------------------------------

DAT, ACK, CMD = 0, 1, 2
ACK_OK, ACK_SEQNUM, ACK_TYPE = 128, 4, 2
ACK_VERSION, ACK_RESERVED, ACK_ADDRESS = 5, 6, 7
BUFFER_BYTES = [128, 256, 512, 1024, 2048, 4096]


def net_frame(ftype, seq, payload, fragmented=False, interrupt=False):
    return bytes([(seq & 0x0F) | (ftype << 4), (1 if interrupt else 0) | (4 if fragmented else 0)]) + bytes(payload)


class Frame:
    def __init__(self, raw):
        self.raw = bytes(raw)
        self.seq = raw[0] & 0x0F
        self.type = (raw[0] >> 4) & 3
        self.version = raw[0] >> 6
        self.interrupt = bool(raw[1] & 1)
        self.addressed = bool(raw[1] & 2)
        self.fragmented = bool(raw[1] & 4)
        self.reserved = raw[1] >> 3
        self.payload = bytes(raw[2:])


# ---- file tree --------------------------------------------------------------------------------------------


def pack(value):
    return msgpack.packb(value, use_bin_type=True)


def default_tree(serial):
    """Path -> stored MessagePack bytes; folders end with '/'. Virtual files are the top-level ones."""
    wrapped = lambda text: pack(text.encode())
    return {
        "/time": pack(1700000000000),
        "/dev_mode": pack(6),
        "/serial": pack(serial),
        "/battery": pack({"level": 87, "voltage": 3.9, "charging": False}),
        "/bt_mac": pack("ffffffffffff"),
        "/measdir": pack({"20260102": [["101500", 2048]]}),
        "/sense/": None,
        "/sense/ad": pack({1: 1234, 2: 2345}),
        "/sense/meas": pack({1: 20.9, 2: 0.0}),
        "/sense/state": pack({"pump": 1}),
        "/debug/": None,
        "/debug/cal_set": pack([1, 0.0, 1.0, [], []]),
        "/mkfs": pack(False),
        "/sdcard/": None,
        "/sdcard/DEVICE.CFG": wrapped("device configuration"),
        "/sdcard/OPTIONS.CFG": wrapped("option file"),
        "/sdcard/FACTORY.CAL": wrapped("factory calibration"),
        "/sdcard/MDE.CFG": wrapped("measurement texts"),
        "/sdcard/UPDATE.IDX": wrapped(""),
        "/sdcard/EXT/": None,
        "/sdcard/EXT/TOKEN.JWT": wrapped("token"),
        "/sdcard/EXT/SINFO/": None,
        "/sdcard/EXT/SINFO/ADDINFO.TMP": wrapped("additional information"),
        "/sdcard/EXT/SINFO/SEINFO.TMP": wrapped("service information"),
        "/sdcard/Meas/": None,
        "/sdcard/Meas/20260102/": None,
        "/sdcard/Meas/20260102/101500.KJW": pack(bytes(range(256)) * 8),
    }


class FileTree:
    def __init__(self, serial):
        self.entries = default_tree(serial)
        self.mtime = {}

    @staticmethod
    def _norm(path):
        return "/" + "/".join(part for part in path.split("/") if part)

    def _folder(self, path):
        norm = self._norm(path)
        key = "/" if norm == "/" else norm + "/"
        if key == "/" or key in self.entries:
            return key
        return None

    def _children(self, folder):
        names = []
        for key in self.entries:
            if key != folder and key.startswith(folder):
                rest = key[len(folder):]
                if "/" not in rest.rstrip("/"):
                    names.append(rest)
        return names

    @staticmethod
    def _virtual(path):
        return not path.startswith("/sdcard/")

    def fs(self, path):
        folder = self._folder(path)
        if folder is not None:
            return {"is_dir": True, "is_virt": self._virtual(folder), "can_r": True, "can_w": False,
                    "d_items": len(self._children(folder)), "m_time": 0}
        key = self._norm(path)
        if key not in self.entries:
            return None
        return {"is_dir": False, "is_virt": self._virtual(key), "can_r": True, "can_w": True,
                "f_size": len(self.entries[key]), "m_time": self.mtime.get(key, 1700000000)}

    def ls(self, path):
        folder = self._folder(path)
        return None if folder is None else self._children(folder)

    def read(self, path):
        return self.entries.get(self._norm(path))

    def write(self, path, data):
        key = self._norm(path)
        if self._folder(key) is not None or key == "/":
            return False
        try:
            msgpack.unpackb(data, raw=True)
        except Exception:
            return False
        # Files below /sdcard may be created, together with their folders.
        if key not in self.entries:
            if self._virtual(key):
                return False
            parts = key.split("/")[1:-1]
            for i in range(1, len(parts) + 1):
                self.entries.setdefault("/" + "/".join(parts[:i]) + "/", None)
        self.entries[key] = bytes(data)
        self.mtime[key] = int(time.time())
        return True

    def remove(self, path):
        key = self._norm(path)
        if self._virtual(key):
            return False
        folder = self._folder(key)
        if folder is not None:
            if self._children(folder):
                return False
            del self.entries[folder]
            return True
        if key in self.entries:
            del self.entries[key]
            return True
        return False


# ---- the device -------------------------------------------------------------------------------------------


class Device:
    """One simulated device on a file descriptor (or a pair) that carries the byte stream."""

    def __init__(self, read_fd, write_fd=None, *, cpu=0x0102030405060708, device_type=100, version=3,
                 serial=77, max_buffer=5, answer_delay=0.0, baud=0, drop=0.0, corrupt=0.0, seed=1,
                 frame_gap=0.005, ack_timeout=0.0, retries=2, late=0.0, late_max=0.0):
        # Sending follows the net layer's rule: a frame without acknowledge is tried `retries` more times,
        # waiting len/10 + 150 ms for each acknowledge (or `ack_timeout` seconds when set) and pausing 400 ms,
        # 800 ms, ... in between. An answer under way is finished (or given up) before the next one leaves,
        # also when a new request arrives meanwhile.
        self.read_fd = read_fd
        self.write_fd = read_fd if write_fd is None else write_fd
        self.cpu = cpu
        self.device_type = device_type
        self.version = version
        self.serial = serial
        self.max_buffer = max_buffer
        self.answer_delay = answer_delay
        self.baud = baud
        self.drop = drop
        self.corrupt = corrupt
        self.frame_gap = frame_gap
        self.ack_timeout = ack_timeout
        self.retries = retries
        # A share `late` of the answers leaves only after an extra wait of up to `late_max` seconds (a device
        # busy with something else), long after the host gave up waiting for it.
        self.late = late
        self.late_max = late_max
        self.random = random.Random(seed)
        self.tree = FileTree(serial)
        self.buffer_code = 0
        self.vanished = False
        self.raw_answers = {}  # command -> bytes answered instead of the tree's answer
        self.unanswered = set()  # commands received and acknowledged but never answered
        self.ack_lost = set()  # commands whose one-frame requests are acknowledged, each acknowledge lost
        self.stats = {"rx_frames": 0, "tx_frames": 0, "bad_frames": 0, "messages": 0, "commands": []}

        self.lock = threading.RLock()
        self.write_lock = threading.Lock()
        self.ack_cond = threading.Condition(self.lock)
        self.last_ack = None
        self.fragments = []
        # (last frame of the request taken last, copies seen, arrival of the latest copy, its acknowledge lost)
        self.delivered = None
        self.last_fragment_time = 0.0
        self.work = queue.Queue()
        self.running = True
        self.threads = [threading.Thread(target=self._reader, daemon=True),
                        threading.Thread(target=self._worker, daemon=True)]
        for t in self.threads:
            t.start()

    # -- control ----------------------------------------------------------------------------------------

    def stop(self):
        self.running = False
        self.work.put(None)
        for t in self.threads:
            t.join(timeout=2)

    def vanish(self):
        with self.lock:
            self.vanished = True
            self.fragments = []
            self.buffer_code = 0
            self.ack_cond.notify_all()

    def appear(self):
        with self.lock:
            self.vanished = False

    # -- byte channel -----------------------------------------------------------------------------------

    def _write(self, data):
        with self.write_lock:
            if self.baud <= 0:
                os.write(self.write_fd, data)
                return
            # Pace the bytes at the line rate (10 bit times per byte).
            per_byte = 10.0 / self.baud
            start = time.monotonic()
            sent = 0
            while sent < len(data):
                chunk = data[sent:sent + 64]
                due = start + sent * per_byte
                now = time.monotonic()
                if due > now:
                    time.sleep(due - now)
                os.write(self.write_fd, chunk)
                sent += len(chunk)
            end = start + len(data) * per_byte
            now = time.monotonic()
            if end > now:
                time.sleep(end - now)

    def _send_frame(self, raw):
        """True when the frame left undamaged."""
        wire = link_encode(raw)
        with self.lock:
            if self.vanished:
                return False
            self.stats["tx_frames"] += 1
            roll = self.random.random()
        if roll < self.drop:
            return False
        intact = roll >= self.drop + self.corrupt
        if not intact:
            buf = bytearray(wire)
            i = self.random.randrange(0, len(buf) - 1)
            buf[i] = (buf[i] ^ (1 << self.random.randrange(8))) or 0x55
            wire = bytes(buf)
        self._write(wire)
        return intact

    def _reader(self):
        pending = bytearray()
        while self.running:
            ready, _, _ = select.select([self.read_fd], [], [], 0.1)
            if not ready:
                continue
            try:
                chunk = os.read(self.read_fd, 65536)
            except OSError:
                time.sleep(0.05)  # the other side of a pseudo-terminal is not open (yet)
                continue
            if not chunk:
                time.sleep(0.05)
                continue
            pending += chunk
            while True:
                end = pending.find(0)
                if end < 0:
                    break
                frame = bytes(pending[:end])
                del pending[:end + 1]
                if frame:
                    self._on_frame(frame)

    def _on_frame(self, wire):
        with self.lock:
            if self.vanished:
                return
            roll = self.random.random()
        if roll < self.drop:
            return
        if roll < self.drop + self.corrupt:
            buf = bytearray(wire)
            i = self.random.randrange(len(buf))
            buf[i] ^= 1 << self.random.randrange(8)
            wire = bytes(buf)
        raw = link_decode(wire)
        if raw is None or len(raw) < 3:
            with self.lock:
                self.stats["bad_frames"] += 1
            return  # no acknowledge: the sender repeats the frame
        frame = Frame(raw)
        with self.lock:
            self.stats["rx_frames"] += 1
        if frame.type == ACK:
            with self.lock:
                self.last_ack = frame
                self.ack_cond.notify_all()
        elif frame.type == DAT:
            self._on_data(frame)
        elif frame.type == CMD:
            self._on_command(frame)
        else:
            self._ack(ACK_TYPE, frame.seq)

    def _ack(self, code, seq, lost=False):
        interrupt = code in (1, 3, 4, 5, 6, 7)
        time.sleep(self.frame_gap)
        if lost:
            with self.lock:
                self.stats["tx_frames"] += 1
            return False
        return self._send_frame(net_frame(ACK, seq, [code], interrupt=interrupt))

    def _one_frame_command(self, frame):
        """The command of a one-frame request, or None."""
        if frame.fragmented or frame.seq != 0:
            return None
        unpacker = msgpack.Unpacker(raw=False)
        unpacker.feed(frame.payload)
        try:
            unpacker.read_array_header()
            command = unpacker.unpack()
        except Exception:
            return None
        return command if isinstance(command, str) else None

    def _repeats_delivered(self, frame, now):
        """A copy of the last frame of the request taken last, sent again by a host whose acknowledge of it was
        lost: it arrives in one of the slots of the host's further attempts (its acknowledge wait, then pauses
        of 400 and 800 ms). Such a request is not executed a second time."""
        if self.delivered is None or frame.raw != self.delivered[0].raw or not self.delivered[3]:
            return False
        _, copies, seen_at, _ = self.delivered
        wait = (len(frame.raw) // 10 + 150) / 1000.0
        earliest = latest = 0.0
        pause = 0.4 * 2 ** (copies - 1)
        while copies < 3:
            copies += 1
            earliest += wait + pause
            latest += wait + pause + 0.5 + len(frame.raw) / 10000.0
            pause *= 2
            if seen_at + earliest - 0.1 <= now <= seen_at + latest:
                self.delivered = (frame, copies, now, True)
                return True
        return False

    def _on_data(self, frame):
        message = None
        with self.lock:
            now = time.monotonic()
            if self.fragments and now - self.last_fragment_time > 3.0:
                self.fragments = []
            k = len(self.fragments)
            repeat = not k and self._repeats_delivered(frame, now)
            if repeat:
                code = ACK_OK
            elif k and frame.seq == (k - 1) % 16:
                duplicate = frame.raw == self.fragments[-1].raw
                if not duplicate:
                    self.fragments = []
                code = ACK_OK if duplicate else ACK_SEQNUM
            elif frame.seq != k % 16:
                self.fragments = []
                code = ACK_SEQNUM
            elif frame.addressed:
                code = ACK_ADDRESS
            elif frame.version:
                code = ACK_VERSION
            elif frame.reserved:
                code = ACK_RESERVED
            else:
                code = ACK_OK
                self.fragments.append(frame)
                self.last_fragment_time = time.monotonic()
                if not frame.fragmented:
                    message = b"".join(f.payload for f in self.fragments)
                    self.fragments = []
                    self.delivered = (frame, 1, now, False)
        with self.lock:
            lost = code == ACK_OK and bool(self.ack_lost) and self._one_frame_command(frame) in self.ack_lost
        acked = self._ack(code, frame.seq, lost)
        with self.lock:
            if (repeat or message is not None) and self.delivered is not None:
                # Whether the host now repeats this frame depends on whether it got the acknowledge.
                self.delivered = self.delivered[:3] + (not acked,)
        if message is not None:
            self.work.put(("message", message))

    def _on_command(self, frame):
        if frame.seq != 0:
            self._ack(ACK_SEQNUM, frame.seq)
            return
        self._ack(ACK_OK, 0)
        if len(frame.payload) == 2 and frame.payload[0] == 2:
            self.work.put(("buffer", frame.payload[1]))

    # -- sending with acknowledges ----------------------------------------------------------------------

    def _send_acknowledged(self, raw, seq):
        """Stop and wait: True when the peer acknowledged the frame within its attempts."""
        pause = 0.4
        for attempt in range(self.retries + 1):
            with self.lock:
                if self.vanished or not self.running:
                    return False
                self.last_ack = None
            self._send_frame(raw)
            deadline = time.monotonic() + (self.ack_timeout or (len(raw) // 10 + 150) / 1000.0)
            with self.lock:
                while self.last_ack is None and not self.vanished:
                    left = deadline - time.monotonic()
                    if left <= 0:
                        break
                    self.ack_cond.wait(left)
                ack = self.last_ack
            if ack is not None and ack.payload == bytes([ACK_OK]) and ack.seq == seq:
                return True
            if ack is not None and ack.interrupt:
                return False  # the peer abandons this message
            if attempt < self.retries:
                time.sleep(pause)
                pause *= 2
        return False

    def _send_message(self, message):
        with self.lock:
            size = BUFFER_BYTES[self.buffer_code]
        pieces = [message[i:i + size] for i in range(0, len(message), size)] or [b""]
        for i, piece in enumerate(pieces):
            time.sleep(self.frame_gap)
            raw = net_frame(DAT, i % 16, piece, fragmented=i < len(pieces) - 1)
            if not self._send_acknowledged(raw, i % 16):
                return False
        return True

    def _worker(self):
        while self.running:
            item = self.work.get()
            if item is None:
                return
            kind, value = item
            if kind == "buffer":
                accepted = 0 <= value <= min(self.max_buffer, 5)
                if accepted:
                    # Larger frames are accepted from the moment the answer leaves.
                    with self.lock:
                        self.buffer_code = value
                time.sleep(self.frame_gap)
                self._send_acknowledged(net_frame(CMD, 0, [0, 128 if accepted else 0]), 0)
                continue
            answer = self._answer(value)
            if answer is None:
                continue
            if self.answer_delay:
                time.sleep(self.answer_delay)
            with self.lock:
                lateness = self.random.uniform(0.0, self.late_max) if self.random.random() < self.late else 0.0
            if lateness:
                time.sleep(lateness)
            self._send_message(answer)

    # -- application layer ------------------------------------------------------------------------------

    def _answer(self, message):
        unpacker = msgpack.Unpacker(raw=False)
        unpacker.feed(message)
        try:
            count = unpacker.read_array_header()
            command = unpacker.unpack()
            path = unpacker.unpack() if count >= 2 else ""
            data = message[unpacker.tell():] if count >= 3 else b""
        except Exception:
            return pack(None)
        with self.lock:
            self.stats["messages"] += 1
            self.stats["commands"].append((command, path))
            if command in self.unanswered:
                return None
            if command in self.raw_answers:
                return self.raw_answers[command]
            if command == "id":
                return pack([self.device_type, self.version, self.serial, self.cpu])
            if command == "fs":
                return pack(self.tree.fs(path))
            if command == "ls":
                return pack(self.tree.ls(path))
            if command == "r":
                content = self.tree.read(path)
                return content if content is not None else pack(None)
            if command == "w":
                return pack(self.tree.write(path, data))
            if command == "rm":
                return pack(self.tree.remove(path))
        return pack(None)


# ---- program: pseudo-terminal and control lines -----------------------------------------------------------


class Controller:
    """Control lines: set KEY VALUE (cpu, max_buffer, answer_delay, baud, drop, corrupt, frame_gap, late,
    late_max),
    vanish, appear, raw COMMAND HEX (empty HEX for no bytes), clear COMMAND, mute COMMAND, unmute COMMAND,
    lose_ack COMMAND, keep_ack COMMAND (the acknowledges of one-frame requests for COMMAND are lost or not),
    file PATH HEX, get PATH (answers the stored bytes in hex), count COMMAND PATH (how often the host sent that
    command for that path), stats, quit."""

    FLOATS = ("answer_delay", "drop", "corrupt", "frame_gap", "ack_timeout", "late", "late_max")

    def __init__(self, device):
        self.device = device

    def handle(self, line):
        words = line.split()
        if not words:
            return "ok"
        d = self.device
        cmd = words[0]
        with d.lock:
            if cmd == "set" and len(words) == 3:
                value = float(words[2]) if words[1] in self.FLOATS else int(words[2], 0)
                setattr(d, words[1], value)
            elif cmd == "vanish":
                d.vanish()
            elif cmd == "appear":
                d.appear()
            elif cmd == "raw" and len(words) in (2, 3):
                d.raw_answers[words[1]] = bytes.fromhex(words[2]) if len(words) == 3 else b""
            elif cmd == "clear" and len(words) == 2:
                d.raw_answers.pop(words[1], None)
            elif cmd == "mute" and len(words) == 2:
                d.unanswered.add(words[1])
            elif cmd == "unmute" and len(words) == 2:
                d.unanswered.discard(words[1])
            elif cmd == "lose_ack" and len(words) == 2:
                d.ack_lost.add(words[1])
            elif cmd == "keep_ack" and len(words) == 2:
                d.ack_lost.discard(words[1])
            elif cmd == "file" and len(words) == 3:
                d.tree.entries[words[1]] = bytes.fromhex(words[2])
            elif cmd == "get" and len(words) == 2:
                content = d.tree.entries.get(words[1])
                return "ok " + (content.hex() if content is not None else "none")
            elif cmd == "count" and len(words) == 3:
                return "ok %d" % d.stats["commands"].count((words[1], words[2]))
            elif cmd == "stats":
                s = d.stats
                return "ok rx=%d tx=%d bad=%d messages=%d buffer=%d" % (
                    s["rx_frames"], s["tx_frames"], s["bad_frames"], s["messages"], d.buffer_code)
            else:
                return "error"
        return "ok"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tty", help="serve on this tty instead of a new pseudo-terminal")
    parser.add_argument("--cpu", type=lambda s: int(s, 0), default=0x0102030405060708)
    parser.add_argument("--max-buffer", type=int, default=5)
    parser.add_argument("--baud", type=int, default=0, help="pace sent bytes at this line rate (0: no pacing)")
    parser.add_argument("--answer-delay", type=float, default=0.0)
    parser.add_argument("--drop", type=float, default=0.0)
    parser.add_argument("--corrupt", type=float, default=0.0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--late", type=float, default=0.0, help="share of answers sent very late")
    parser.add_argument("--late-max", type=float, default=0.0, help="longest extra wait of a late answer (s)")
    args = parser.parse_args()

    if args.tty:
        fd = os.open(args.tty, os.O_RDWR | os.O_NOCTTY)
        path = args.tty
    else:
        import pty
        import tty
        fd, slave = pty.openpty()
        tty.setraw(slave)
        path = os.ttyname(slave)
        # The slave stays open here too, so the master never sees a hang-up between the library's opens.
    device = Device(fd, cpu=args.cpu, max_buffer=args.max_buffer, baud=args.baud,
                    answer_delay=args.answer_delay, drop=args.drop, corrupt=args.corrupt, seed=args.seed,
                    late=args.late, late_max=args.late_max)
    controller = Controller(device)
    print("PTY " + path, flush=True)
    for line in sys.stdin:
        if line.strip() == "quit":
            break
        print(controller.handle(line), flush=True)
    device.stop()


if __name__ == "__main__":
    main()
