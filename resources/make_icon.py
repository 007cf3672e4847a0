#!/usr/bin/env python3
"""Draws the ribbon icon: a 48 x 48 PNG of a concrete column with a crack
and an inspector's magnifier, written pixel by pixel (no image library)."""
import math
import struct
import sys
import zlib

SIZE = 48


def pixel(x, y):
    cx, cy = x + 0.5, y + 0.5
    # Magnifier lens (ring) and handle, over everything.
    d = math.hypot(cx - 31, cy - 30)
    if 8.0 <= d <= 10.5:
        return (30, 60, 120, 255)
    if d < 8.0:
        lens = True
    else:
        lens = False
    along = (cx - 31 + cy - 30) / math.sqrt(2)
    across = (cx - 31 - (cy - 30)) / math.sqrt(2)
    if 10.5 < along < 19 and abs(across) < 2.2:
        return (90, 55, 25, 255)
    # Column: grey shaft with a capital and a base.
    in_shaft = 15 <= cx <= 29 and 8 <= cy <= 42
    in_capital = 11 <= cx <= 33 and 4 <= cy <= 8
    in_base = 11 <= cx <= 33 and 42 <= cy <= 46
    if in_shaft or in_capital or in_base:
        crack = abs(cx - (22 + 3 * math.sin(cy / 3.0))) < 0.9 and 12 <= cy <= 38
        if crack:
            return (200, 30, 30, 255) if lens else (110, 20, 20, 255)
        shade = 150 + int(40 * (cx - 15) / 14) if in_shaft else 175
        return (min(shade + 30, 255), min(shade + 35, 255), 255, 255) if lens else (shade, shade, shade, 255)
    if lens:
        return (210, 230, 250, 160)
    return (0, 0, 0, 0)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
