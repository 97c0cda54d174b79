#!/usr/bin/env python3
"""Draws the built-in pictures of the trim segment editor and of the tool
bars' publish button and writes them as byte arrays of complete PNG files:

  src/toolkit/controls/SegmentControlRes.cpp  the segment editor's parts:
      the position marker (12 x 7, RGBA), the start and end handles (8 x 8,
      RGBA), the track and the selection (9 x 9, RGB, one colour per row)
  src/toolkit/toolbars/PublishButtonRes.cpp  the publish button's skins:
      one background per state (5 x 34, RGB, a vertical gradient) and one
      frame layer per state (8 x 8 RGBA; the pressed one 15 x 12)

Run it from the checkout's root after changing a picture; the output is
deterministic. Shapes are drawn with 4 x 4 samples per pixel."""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from picture_canvas import Canvas, polygon, write_byte_arrays  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def hexrgb(h):
    return ((h >> 16) & 255, (h >> 8) & 255, h & 255)


def lerp(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def png(w, h, rows, alpha):
    """rows[y][x] is (r, g, b, a); alpha False writes colour type 2."""
    raw = b""
    for y in range(h):
        raw += b"\0" + b"".join(bytes(p[:4] if alpha else p[:3]) for p in rows[y])

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


# ---- segment editor -------------------------------------------------------

TRACK_ROWS = [0x808080, 0x8A8A8A, 0x919191, 0x999999, 0xA1A1A1, 0xAAAAAA, 0xB2B2B2, 0xB9B9B9, 0xAEAEAE]
SELECTION_ROWS = [0x758C96, 0xFFFFFF, 0xA0B0C7, 0x8A9EBB, 0x778EAF, 0x6681A6, 0x5A779F, 0x728A95, 0xAEAEAE]


def rows_picture(colours):
    return [[hexrgb(c) + (255,) for _ in range(9)] for c in colours]


def marker():
    c = Canvas(12, 7)
    light, orange = (0xFC, 0xF4, 0xEC), hexrgb(0xEE6704)
    c.shape(polygon([(0, 0), (12, 0), (6.5, 7), (5.5, 7)]),
            lambda x, y: lerp(light, orange, (x / 12 + y / 7) / 2) + (255,))
    for x in range(12):  # the top row in the dark edge colour
        c.px[0][x] = hexrgb(0xBF5203) + (255,)
    return c


def start_handle():
    c = Canvas(8, 8)
    dark, light = hexrgb(0x1D3358), hexrgb(0x778AAB)
    # Distance from the lower right corner, 0 there and 1 on the hypotenuse.
    c.shape(polygon([(0, 8), (8, 0), (8, 8)]), lambda x, y: lerp(dark, light, ((8 - x) + (8 - y)) / 8) + (255,))
    edge = hexrgb(0x616768)
    c.shape(lambda x, y: 0 <= x <= 8 and 0 <= y <= 8 and abs(x + y - 8) < 0.75 and x + y >= 8,
            lambda x, y: edge + (255,))
    return c


def mirrored(c):
    m = Canvas(c.w, c.h)
    m.px = [list(reversed(row)) for row in c.px]
    return m


# ---- publish button -------------------------------------------------------

def background(top, bottom):
    return [[lerp(top, bottom, y / 33) + (255,) for _ in range(5)] for y in range(34)]


def layer(w, h, edge, shine):
    """A one-pixel frame with a lighter inner line at the top and left: the
    nine-patch borders 3, 3, 1, 1 keep the corners."""
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            if x == 0 or y == 0 or x == w - 1 or y == h - 1:
                c.px[y][x] = edge
            elif x == 1 or y == 1:
                c.px[y][x] = shine
    return c


def write_cpp(path, header, comment, items):
    write_byte_arrays(path, "tools/toolbars/make_toolbar_pictures.py", comment, header, items)

def main():
    m = marker()
    s1 = start_handle()
    s2 = mirrored(s1)
    seg = [("SEGMENT0_PNG", png(12, 7, m.px, True)), ("SEGMENT1_PNG", png(8, 8, s1.px, True)),
           ("SEGMENT2_PNG", png(8, 8, s2.px, True)), ("SEGMENT3_PNG", png(9, 9, rows_picture(TRACK_ROWS), False)),
           ("SEGMENT4_PNG", png(9, 9, rows_picture(SELECTION_ROWS), False))]
    write_cpp(os.path.join(ROOT, "src", "toolkit", "controls", "SegmentControlRes.cpp"),
              "toolkit/controls/SegmentControlRes.h", "The trim segment editor's five parts (PNG).", seg)

    blue = (106, 161, 251)
    bk = [("NORMALBKGND_PNG", png(5, 34, background(lerp(blue, (255, 255, 255), 0.35), blue), False)),
          ("HOTBKGND_PNG", png(5, 34, background(lerp(blue, (255, 255, 255), 0.55), lerp(blue, (255, 255, 255), 0.15)),
                               False)),
          ("DOWNBKGND_PNG", png(5, 34, background(lerp(blue, (0, 0, 0), 0.35), lerp(blue, (0, 0, 0), 0.1)), False)),
          ("DISABLEDBKGND_PNG", png(5, 34, background((200, 200, 200), (160, 160, 160)), False))]
    edge, shine = (40, 70, 140, 255), (255, 255, 255, 110)
    lay = [("NORMALLAYER_PNG", png(8, 8, layer(8, 8, edge, shine).px, True)),
           ("HOTLAYER_PNG", png(8, 8, layer(8, 8, (60, 100, 190, 255), (255, 255, 255, 160)).px, True)),
           ("DOWNLAYER_PNG", png(15, 12, layer(15, 12, (20, 40, 90, 255), (0, 0, 0, 70)).px, True)),
           ("DISABLEDLAYER_PNG", png(8, 8, layer(8, 8, (120, 120, 120, 255), (255, 255, 255, 80)).px, True))]
    write_cpp(os.path.join(ROOT, "src", "toolkit", "toolbars", "PublishButtonRes.cpp"),
              "toolkit/toolbars/PublishButtonRes.h", "The publish button's skins (PNG).", bk + lay)


if __name__ == "__main__":
    main()
