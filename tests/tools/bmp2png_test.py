#!/usr/bin/env python3
"""Checks tools/bmp2png.py: the pixels of each BMP layout it takes come out
of the PNG unchanged, and every file it must refuse is refused with a
message and no output left behind.

The PNG is read back here independently (chunk CRCs, inflate, the five
row filters), not with the converter's own code.

Run by tests/tools/bmp2png_test.cpp; with ZLV_WRITER_BMP and ZLV_WRITER_RGB
set it also converts a file of the program's own BMP writer and compares
it with the raw top-down RGB bytes of the same window rectangle.
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "bmp2png.py")

# A 5 x 3 picture, rows from the top: odd width, so 24-bit rows are padded.
PICTURE = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255), (1, 2, 3), (250, 251, 252)],
    [(10, 20, 30), (40, 50, 60), (70, 80, 90), (100, 110, 120), (0, 0, 0)],
    [(255, 255, 255), (128, 64, 32), (7, 7, 7), (200, 100, 0), (9, 99, 199)],
]


def make_bmp(rows, bpp=24, top_down=False, compression=0, masks=None, info_size=40,
             planes=1, cut=0):
    """A BMP of the pixel rows (top first); cut drops bytes from the end."""
    h, w = len(rows), len(rows[0]) if rows else 0
    step = bpp // 8 if bpp >= 8 else 1
    stride = (w * step + 3) & ~3
    extra = struct.pack("<III", *masks) if masks else b""
    offset = 14 + info_size + len(extra)
    info = struct.pack("<IiiHHIIiiII", info_size, w, -h if top_down else h, planes, bpp,
                       compression, stride * h, 2835, 2835, 0, 0)
    info += b"\0" * (info_size - len(info))
    order = rows if top_down else list(reversed(rows))
    data = b""
    for row in order:
        line = b"".join(bytes((b, g, r)) + (b"\x80" if step == 4 else b"") for r, g, b in row)
        data += line + b"\0" * (stride - len(line))
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    whole = head + info[:info_size] + extra + data
    return whole[:len(whole) - cut] if cut else whole


def read_png(data):
    """(width, height, rows of RGB tuples) of an 8-bit RGB PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature"
    at, idat, ihdr, kinds = 8, b"", None, []
    while at < len(data):
        (n,) = struct.unpack_from(">I", data, at)
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + n]
        (crc,) = struct.unpack_from(">I", data, at + 8 + n)
        assert crc == zlib.crc32(kind + body) & 0xFFFFFFFF, "CRC of %r" % kind
        kinds.append(kind)
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    assert kinds[0] == b"IHDR" and kinds[-1] == b"IEND", kinds
    w, h, depth, colour, comp, filt, interlace = ihdr
    assert (depth, colour, comp, filt, interlace) == (8, 2, 0, 0, 0), ihdr
    raw = zlib.decompress(idat)
    stride = 3 * w
    assert len(raw) == h * (stride + 1), "image data size"
    rows, prev = [], bytearray(stride)
    for r in range(h):
        kind = raw[r * (stride + 1)]
        line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
            else:
                assert kind == 0, "filter type %d" % kind
        rows.append([tuple(line[3 * c:3 * c + 3]) for c in range(w)])
        prev = line
    return w, h, rows


def run_tool(*args):
    p = subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)
    return p.returncode, p.stderr


class Bmp2Png(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def convert(self, bmp_bytes):
        src, dst = os.path.join(self.dir, "IN.BMP"), os.path.join(self.dir, "OUT.PNG")
        with open(src, "wb") as f:
            f.write(bmp_bytes)
        status, err = run_tool(src, dst)
        return status, err, dst

    def test_layouts_keep_every_pixel(self):
        std = (0x00FF0000, 0x0000FF00, 0x000000FF)
        cases = [
            ("24-bit bottom-up (the program's own kind)", dict()),
            ("24-bit top-down", dict(top_down=True)),
            ("32-bit bottom-up", dict(bpp=32)),
            ("32-bit top-down", dict(bpp=32, top_down=True)),
            ("32-bit bit fields, usual masks", dict(bpp=32, compression=3, masks=std)),
            ("24-bit with a larger (V5) info header", dict(info_size=124)),
        ]
        for what, opts in cases:
            with self.subTest(what):
                status, err, dst = self.convert(make_bmp(PICTURE, **opts))
                self.assertEqual(status, 0, err)
                with open(dst, "rb") as f:
                    w, h, rows = read_png(f.read())
                self.assertEqual((w, h), (5, 3))
                self.assertEqual(rows, PICTURE)

    def test_one_pixel(self):
        status, err, dst = self.convert(make_bmp([[(3, 2, 1)]]))
        self.assertEqual(status, 0, err)
        with open(dst, "rb") as f:
            self.assertEqual(read_png(f.read()), (1, 1, [[(3, 2, 1)]]))

    def test_refused_files_say_why_and_leave_nothing(self):
        good = make_bmp(PICTURE)
        cases = [
            ("not a BMP", b"GIF89a" + b"\0" * 100, "not a BMP"),
            ("empty file", b"", "not a BMP"),
            ("8-bit palette", make_bmp(PICTURE, bpp=8), "8 bits per pixel"),
            ("16-bit", make_bmp(PICTURE, bpp=16), "16 bits per pixel"),
            ("run-length compressed", make_bmp(PICTURE, compression=1), "compression type 1"),
            ("bit fields at 24 bits", make_bmp(PICTURE, compression=3), "compression type 3"),
            ("unusual masks", make_bmp(PICTURE, bpp=32, compression=3,
                                       masks=(0xFF, 0xFF00, 0xFF0000)), "colour masks"),
            ("two planes", make_bmp(PICTURE, planes=2), "2 colour planes"),
            ("old 12-byte header", good[:14] + struct.pack("<I", 12) + good[18:], "old-style"),
            ("pixel data cut short", make_bmp(PICTURE, cut=1), "too short"),
            ("no rows", make_bmp([]), "empty picture"),
            ("huge", good[:18] + struct.pack("<ii", 40000, 40000) + good[26:], "too large"),
        ]
        for what, data, phrase in cases:
            with self.subTest(what):
                status, err, dst = self.convert(data)
                self.assertEqual(status, 1)
                self.assertIn(phrase, err)
                self.assertTrue(err.startswith("bmp2png: "), err)
                self.assertFalse(os.path.exists(dst))
                self.assertFalse(os.path.exists(dst + ".part"))

    def test_bad_command_lines(self):
        status, err = run_tool()
        self.assertEqual(status, 1)
        self.assertIn("usage", err)
        status, err = run_tool(os.path.join(self.dir, "NONE.BMP"), os.path.join(self.dir, "X.PNG"))
        self.assertEqual(status, 1)
        self.assertIn("NONE.BMP", err)
        src = os.path.join(self.dir, "IN.BMP")
        with open(src, "wb") as f:
            f.write(make_bmp(PICTURE))
        status, err = run_tool(src, os.path.join(self.dir, "NO_FOLDER", "X.PNG"))
        self.assertEqual(status, 1)
        self.assertIn("NO_FOLDER", err)

    @unittest.skipUnless(os.environ.get("ZLV_WRITER_BMP"), "no file of the program's writer given")
    def test_file_of_the_programs_writer(self):
        with open(os.environ["ZLV_WRITER_RGB"], "rb") as f:
            want = f.read()
        dst = os.path.join(self.dir, "WRITER.PNG")
        status, err = run_tool(os.environ["ZLV_WRITER_BMP"], dst)
        self.assertEqual(status, 0, err)
        with open(dst, "rb") as f:
            w, h, rows = read_png(f.read())
        got = b"".join(bytes(px) for row in rows for px in row)
        self.assertEqual(len(got), len(want))
        self.assertEqual(got, want)


if __name__ == "__main__":
    unittest.main()
