#!/usr/bin/env python3
"""Converts the program's BMP pictures to PNG, with python3 alone.

Input: an uncompressed Windows bitmap, as platform/bmp.cpp writes it and
as other tools commonly write it: "BM", a 14-byte file header whose bytes
10-13 give the pixel offset, then an info header of at least 40 bytes
(width and height as signed 4-byte integers, 1 plane, 24 or 32 bits per
pixel). A positive height stores the rows from the bottom up, a negative
one from the top down; each row holds blue, green, red (and a fourth
byte at 32 bits, which is ignored) and is padded to a multiple of 4
bytes. Compression must be none (0), or at 32 bits the bit fields (3)
with the usual masks (red 0x00FF0000, green 0x0000FF00, blue 0x000000FF).
Anything else is refused with a message that says why.

Output: an 8-bit RGB PNG (IHDR, one IDAT, IEND), rows unfiltered (filter
type 0): the large flat areas of a plot repeat every 3 bytes, which the
compression takes as well as it would take filtered rows.

Usage: bmp2png.py IN.BMP OUT.PNG
Exit status 0 when written, 1 when the input is refused or cannot be read
or the output cannot be written (nothing is left at OUT.PNG then).
"""

import os
import struct
import sys
import zlib

FILE_HEADER = 14
INFO_HEADER_MIN = 40
MAX_SIDE = 32768             # the largest side the program makes or accepts
MAX_PIXELS = 1 << 26
BI_RGB = 0
BI_BITFIELDS = 3
STANDARD_MASKS = (0x00FF0000, 0x0000FF00, 0x000000FF)  # red, green, blue


class BmpError(Exception):
    """The input is not a BMP this converter takes; the text says why."""


def read_bmp(data):
    """Returns (width, height, rows): rows top first, each width*3 bytes RGB."""
    if len(data) < FILE_HEADER + INFO_HEADER_MIN or data[:2] != b"BM":
        raise BmpError("not a BMP file (no 'BM' header)")
    (offset,) = struct.unpack_from("<I", data, 10)
    info_size, width, height, planes, bpp, compression = struct.unpack_from(
        "<IiiHHI", data, FILE_HEADER)
    if info_size < INFO_HEADER_MIN:
        raise BmpError("old-style BMP header of %d bytes is not supported" % info_size)
    if planes != 1:
        raise BmpError("%d colour planes (only 1 is supported)" % planes)
    if bpp not in (24, 32):
        raise BmpError("%d bits per pixel (only 24 and 32 are supported)" % bpp)
    if compression == BI_BITFIELDS and bpp == 32:
        mask_at = FILE_HEADER + INFO_HEADER_MIN
        if len(data) < mask_at + 12:
            raise BmpError("file too short for its colour masks")
        masks = struct.unpack_from("<III", data, mask_at)
        if masks != STANDARD_MASKS:
            raise BmpError("unusual colour masks %s are not supported"
                           % ", ".join("0x%08X" % m for m in masks))
    elif compression != BI_RGB:
        raise BmpError("compression type %d (only uncompressed files are supported)"
                       % compression)
    top_down = height < 0
    height = abs(height)
    if width <= 0 or height <= 0:
        raise BmpError("empty picture (%d x %d)" % (width, height))
    if width > MAX_SIDE or height > MAX_SIDE or width * height > MAX_PIXELS:
        raise BmpError("picture too large (%d x %d)" % (width, height))

    step = bpp // 8
    stride = (width * step + 3) & ~3
    if offset < FILE_HEADER + info_size or offset + stride * height > len(data):
        raise BmpError("file too short for a %d x %d picture" % (width, height))

    rows = []
    for r in range(height):
        # Row r of the picture from the top.
        stored = r if top_down else height - 1 - r
        start = offset + stored * stride
        px = data[start:start + width * step]
        rgb = bytearray(width * 3)
        rgb[0::3] = px[2::step]
        rgb[1::3] = px[1::step]
        rgb[2::3] = px[0::step]
        rows.append(bytes(rgb))
    return width, height, rows


def png_chunk(kind, body):
    crc = zlib.crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def encode_png(width, height, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def convert(src, dst):
    with open(src, "rb") as f:
        data = f.read()
    png = encode_png(*read_bmp(data))
    tmp = dst + ".part"
    try:
        with open(tmp, "wb") as f:
            f.write(png)
        os.replace(tmp, dst)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)


def main(argv):
    if len(argv) != 3:
        print("usage: bmp2png.py IN.BMP OUT.PNG", file=sys.stderr)
        return 1
    try:
        convert(argv[1], argv[2])
    except BmpError as e:
        print("bmp2png: %s: %s" % (argv[1], e), file=sys.stderr)
        return 1
    except OSError as e:
        print("bmp2png: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
