#!/usr/bin/env python3
"""Draws the selection frames' and the thumbnails' built-in pictures and
writes them as byte arrays of complete image files to
src/toolkit/lists/KivSelectionRes.cpp:

  FOCUSED_GRAY_BMP  7 x 256, 8-bit palette BMP (3126 bytes): a rounded
                    outline in light gray on white (the focus ring)
  SELECT_GRAY_BMP   7 x 256, 8-bit palette BMP (3126 bytes): the outline
                    with a light vertical gradient inside
  SHADOW32_PNG      139 x 125 RGBA PNG: a soft black shadow, nine-patch
                    borders 30

The frames are masks: white is transparent and darker grays more opaque
(alpha = 765 - (r + g + b)), so only grays of 173 and lighter are used.
Run it from anywhere after changing a picture; the output is deterministic."""

import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "src", "toolkit", "lists", "KivSelectionRes.cpp")

W, H = 7, 256


def outline_gray(x, y):
    """The rounded ring: 1 pixel wide, corners cut by one pixel."""
    edge_x = x in (0, W - 1)
    edge_y = y in (0, H - 1)
    corner = edge_x and (y in (0, H - 1))
    if corner:
        return 255
    if edge_x or edge_y:
        return 180
    if (x in (1, W - 2)) and (y in (1, H - 2)):
        return 200  # the inner corner pixel softens the rounding
    return None


def focused(x, y):
    g = outline_gray(x, y)
    return 255 if g is None else g


def selected(x, y):
    g = outline_gray(x, y)
    if g is not None:
        return g
    t = y / (H - 1)
    return int(round(242 - 14 * t))  # alpha 39 at the top to 81 at the bottom


def bmp8(pixel):
    grays = sorted({pixel(x, y) for y in range(H) for x in range(W)})
    index = {g: i for i, g in enumerate(grays)}
    palette = b"".join(bytes((g, g, g, 0)) for g in grays) + b"\0" * 4 * (256 - len(grays))
    stride = (W + 3) & ~3
    rows = b""
    for y in range(H - 1, -1, -1):  # bottom-up
        row = bytes(index[pixel(x, y)] for x in range(W))
        rows += row + b"\0" * (stride - W)
    off = 14 + 40 + len(palette)
    head = struct.pack("<2sIHHI", b"BM", off + len(rows), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    data = head + info + palette + rows
    assert len(data) == 3126, len(data)
    return data


def png_rgba(w, h, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def shadow(x, y):
    """A black rectangle (30 pixels in from each side) blurred outward."""
    sw, sh = 139, 125
    dx = max(30 - x, 0, x - (sw - 1 - 30))
    dy = max(30 - y, 0, y - (sh - 1 - 30))
    d = math.hypot(dx, dy)
    a = 0.0 if d >= 30 else 0.45 * (1 - d / 30) ** 2
    return (0, 0, 0, int(round(a * 255)))


def carray(name, data):
    lines = []
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join(str(b) for b in data[i:i + 20]) + ",")
    return "const uint8_t %s[%d] = {\n%s\n};\n" % (name, len(data), "\n".join(lines))


def main():
    focus = bmp8(focused)
    select = bmp8(selected)
    shade = png_rgba(139, 125, shadow)
    with open(OUT, "w", newline="\n") as f:
        f.write("// Written by tools/lists/make_selection_art.py; do not edit.\n")
        f.write('#include "toolkit/lists/KivSelectionRes.h"\n\n')
        f.write(carray("FOCUSED_GRAY_BMP", focus) + "\n")
        f.write(carray("SELECT_GRAY_BMP", select) + "\n")
        f.write(carray("SHADOW32_PNG", shade))
    print("SHADOW32_PNG", len(shade))


if __name__ == "__main__":
    main()
