#!/usr/bin/python3
"""Self-checks of the device simulator: link vectors, and a scripted host exchanging frames over a socket pair."""

import os
import socket
import sys
import time
import unittest

import msgpack

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dvx_sim  # noqa: E402


class LinkCodec(unittest.TestCase):
    def test_vectors(self):
        cases = [
            (b"", "03ffff00"),
            (b"\x01", "04d1f10100"),
            (b"ABC", "0608f541424300"),
            (b"\x11\x00\x22", "04efbc11022200"),
        ]
        for payload, wire in cases:
            self.assertEqual(dvx_sim.link_encode(payload).hex(), wire)
            self.assertEqual(dvx_sim.link_decode(bytes.fromhex(wire)[:-1]), payload)
        self.assertEqual(dvx_sim.crc16(b"123456789"), 0x29B1)

    def test_254_run_and_bad_frames(self):
        # Payload + CRC of 254 non-zero bytes: FF, the bytes, 01.
        payload = bytes([0x55] * 252)
        wire = dvx_sim.link_encode(payload)
        self.assertEqual((wire[0], len(wire), wire[-2]), (0xFF, 257, 0x01))
        self.assertEqual(dvx_sim.link_decode(wire[:-1]), payload)
        self.assertIsNone(dvx_sim.link_decode(bytes.fromhex("0211")))  # too short for the CRC
        self.assertIsNone(dvx_sim.link_decode(bytes.fromhex("051122")))  # code beyond the end


class Host:
    """The host side reduced to what these checks need: single frames, acknowledges, reassembly."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = bytearray()

    def send(self, raw):
        self.sock.sendall(dvx_sim.link_encode(raw))

    def frame(self, timeout=2.0):
        self.sock.settimeout(timeout)
        while 0 not in self.pending:
            self.pending += self.sock.recv(65536)
        end = self.pending.index(0)
        wire = bytes(self.pending[:end])
        del self.pending[:end + 1]
        return dvx_sim.Frame(dvx_sim.link_decode(wire))

    def request(self, value, data=None, size=128):
        message = msgpack.packb(value) + (data or b"")
        if data is not None:
            message = bytes([0x93]) + message[1:]
        pieces = [message[i:i + size] for i in range(0, len(message), size)]
        for i, piece in enumerate(pieces):
            self.send(dvx_sim.net_frame(dvx_sim.DAT, i % 16, piece, fragmented=i < len(pieces) - 1))
            ack = self.frame()
            assert (ack.type, ack.seq, ack.payload) == (dvx_sim.ACK, i % 16, b"\x80"), ack.raw
        answer = b""
        while True:
            f = self.frame()
            assert f.type == dvx_sim.DAT
            self.send(dvx_sim.net_frame(dvx_sim.ACK, f.seq, [128]))
            answer += f.payload
            if not f.fragmented:
                return answer


class Exchanges(unittest.TestCase):
    def setUp(self):
        self.host_sock, dev_sock = socket.socketpair()
        self.dev_sock = dev_sock
        self.device = dvx_sim.Device(dev_sock.fileno(), cpu=42, frame_gap=0.0, ack_timeout=0.3)
        self.host = Host(self.host_sock)

    def tearDown(self):
        self.device.stop()
        self.host_sock.close()
        self.dev_sock.close()

    def call(self, *value, data=None):
        return msgpack.unpackb(self.host.request(list(value), data), raw=False)

    def test_commands_on_the_tree(self):
        self.assertEqual(self.call("id"), [100, 3, 77, 42])
        self.assertEqual(self.call("fs", "/nothing"), None)
        self.assertTrue(self.call("fs", "/sdcard")["is_dir"])
        self.assertIn("EXT/", self.call("ls", "/sdcard"))
        content = msgpack.packb(b"\x00\x01" * 300, use_bin_type=True)
        self.assertTrue(self.call("w", "/sdcard/NEW/F.BIN", data=content))
        self.assertEqual(self.host.request(["r", "/sdcard/NEW/F.BIN"]), content)
        self.assertEqual(self.call("fs", "/sdcard/NEW/F.BIN")["f_size"], len(content))
        self.assertFalse(self.call("w", "/sdcard/BAD", data=b"\xc1"))
        self.assertFalse(self.call("rm", "/sdcard/NEW"))  # not empty
        self.assertTrue(self.call("rm", "/sdcard/NEW/F.BIN"))
        self.assertTrue(self.call("rm", "/sdcard/NEW"))
        self.assertFalse(self.call("rm", "/time"))

    def test_buffer_command_and_large_answer(self):
        self.device.max_buffer = 3
        for code, accepted in ((5, False), (3, True)):
            self.host.send(dvx_sim.net_frame(dvx_sim.CMD, 0, [2, code]))
            self.assertEqual(self.host.frame().type, dvx_sim.ACK)
            answer = self.host.frame()
            self.assertEqual((answer.type, answer.payload), (dvx_sim.CMD, bytes([0, 128 if accepted else 0])))
            self.host.send(dvx_sim.net_frame(dvx_sim.ACK, 0, [128]))
        time.sleep(0.05)
        self.device.tree.entries["/sdcard/BIG"] = msgpack.packb(bytes(5000), use_bin_type=True)
        self.assertEqual(len(self.host.request(["r", "/sdcard/BIG"])), 5003)

    def test_repeat_and_sequence_errors(self):
        message = msgpack.packb(["id"])
        # A repeated last frame is acknowledged again; a wrong first sequence number gets SEQNUM with interrupt.
        self.host.send(dvx_sim.net_frame(dvx_sim.DAT, 0, message[:2], fragmented=True))
        self.assertEqual(self.host.frame().payload, b"\x80")
        self.host.send(dvx_sim.net_frame(dvx_sim.DAT, 0, message[:2], fragmented=True))
        self.assertEqual(self.host.frame().payload, b"\x80")
        self.host.send(dvx_sim.net_frame(dvx_sim.DAT, 5, message[2:]))
        nack = self.host.frame()
        self.assertEqual((nack.payload, nack.interrupt), (bytes([4]), True))

    def test_vanished_device_is_silent_and_unacknowledged_answers_repeat(self):
        self.device.vanish()
        self.host.send(dvx_sim.net_frame(dvx_sim.DAT, 0, msgpack.packb(["id"])))
        with self.assertRaises(socket.timeout):
            self.host.frame(timeout=0.3)
        self.device.appear()
        self.host.send(dvx_sim.net_frame(dvx_sim.DAT, 0, msgpack.packb(["id"])))
        self.assertEqual(self.host.frame().type, dvx_sim.ACK)
        first = self.host.frame()
        repeat = self.host.frame()  # not acknowledged: sent again after the time-out
        self.assertEqual(first.raw, repeat.raw)


if __name__ == "__main__":
    unittest.main()
