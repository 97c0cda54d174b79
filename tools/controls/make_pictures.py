#!/usr/bin/env python3
"""Draws the built-in pictures of the controls library and writes them as
byte arrays of complete BMP files:

  src/toolkit/controls/SmallProgressRes.cpp  the progress bar's track and bar
      (16 x 16, 24 bits, 822 bytes each, nine-patch borders 1, 2, 1, 2)
  src/toolkit/controls/MediaControlsRes.cpp  the media buttons' strips
      (114 x 17 in 6 cells, 308 x 20 in 14 cells), the slider thumbs
      (10 x 16, 12 x 20, 14 x 24) and the track bar pointers (11 x 19),
      32 bits with alpha

Run it from the checkout's root after changing a picture; the output is
deterministic. Shapes are drawn with 4 x 4 samples per pixel."""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from picture_canvas import Canvas, polygon, write_byte_arrays  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "src", "toolkit", "controls")


def round_rect(x0, y0, x1, y1, rad):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + rad), x1 - rad)
        cy = min(max(y, y0 + rad), y1 - rad)
        return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def lerp(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def bmp24(c):
    rows = []
    for y in range(c.h - 1, -1, -1):
        row = b"".join(struct.pack("BBB", p[2], p[1], p[0]) for p in c.px[y])
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(row)
    data = b"".join(rows)
    head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    return head + info + data


def bmp32(c):
    data = b"".join(struct.pack("BBBB", p[2], p[1], p[0], p[3])
                    for y in range(c.h - 1, -1, -1) for p in c.px[y])
    head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 32, 0, len(data), 3780, 3780, 0, 0)
    return head + info + data


# ---- progress bar -----------------------------------------------------------

def progress(border, top, bottom):
    c = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            if x in (0, 15) or y in (0, 15):
                col = border
            else:
                t = (y - 1) / 13.0
                # glossy: the upper half lighter, a step at the middle
                col = lerp(top, lerp(top, bottom, 0.45), t * 2) if t < 0.5 else lerp(bottom, lerp(bottom, top, 0.25), (t - 0.5) * 2)
            c.px[y][x] = col + (255,)
    return c


# ---- media buttons ----------------------------------------------------------

def face(c, x0, cw, h, pressed):
    top, bottom = ((236, 238, 242), (196, 201, 210)) if not pressed else ((176, 182, 194), (214, 218, 226))
    c.shape(round_rect(x0 + 0.5, 0.5, x0 + cw - 0.5, h - 0.5, 3),
            lambda x, y: (96, 104, 118, 255), x0, 0, cw, h)
    c.shape(round_rect(x0 + 1.5, 1.5, x0 + cw - 1.5, h - 1.5, 2),
            lambda x, y: lerp(top, bottom, y / h) + (255,), x0, 0, cw, h)


GLYPH = (40, 48, 60, 255)


def glyph(c, k, x0, cw, h):
    cx, cy = x0 + cw / 2.0, h / 2.0
    s = min(cw, h) / 20.0  # 1 at the 22 x 20 cell
    ink = lambda x, y: GLYPH
    def box(a, b, cc, d):
        c.shape(rect(cx + a * s, cy + b * s, cx + cc * s, cy + d * s), ink, x0, 0, cw, h)
    def poly(pts):
        c.shape(polygon([(cx + px * s, cy + py * s) for px, py in pts]), ink, x0, 0, cw, h)
    if k == 0:    # stop
        box(-4, -4, 4, 4)
    elif k == 1:  # play
        poly([(-3.5, -5), (5, 0), (-3.5, 5)])
    elif k == 2:  # pause
        box(-4, -5, -1, 5); box(1, -5, 4, 5)
    elif k == 3:  # full screen: four corner arrows
        for sx in (-1, 1):
            for sy in (-1, 1):
                poly([(sx * 6, sy * 6), (sx * 1.5, sy * 6), (sx * 6, sy * 1.5)])
    elif k == 4:  # plus
        box(-5, -1, 5, 1); box(-1, -5, 1, 5)
    elif k == 5:  # minus
        box(-5, -1, 5, 1)
    elif k == 6:  # go to start
        box(-5, -5, -3, 5); poly([(5, -5), (-2.5, 0), (5, 5)])
    elif k == 7:  # go to end
        box(3, -5, 5, 5); poly([(-5, -5), (2.5, 0), (-5, 5)])
    elif k == 8:  # arrow left
        poly([(3, -5), (-3, 0), (3, 5)])
    elif k == 9:  # arrow right
        poly([(-3, -5), (3, 0), (-3, 5)])
    elif k == 10:  # list
        for y in (-4, 0, 4):
            box(-5, y - 1, 5, y + 1)
    elif k == 11:  # waveform
        for i, a in enumerate((2, 4, 6, 3, 5, 2, 4)):
            box(-6.5 + i * 2, -a, -5.5 + i * 2, a)


def strip(cw, h, cells):
    c = Canvas(cw * cells, h)
    face(c, 0, cw, h, False)
    face(c, cw, cw, h, True)
    for k in range(cells - 2):
        glyph(c, k, (k + 2) * cw, cw, h)
    return c


def thumb(w, h):
    c = Canvas(w, h)
    rad = w * 0.3
    c.shape(round_rect(0.5, 0.5, w - 0.5, h - 0.5, rad), lambda x, y: (52, 60, 76, 255))
    c.shape(round_rect(1.5, 1.5, w - 1.5, h - 1.5, rad - 1),
            lambda x, y: lerp((246, 248, 252), (88, 140, 214), y / h) + (255,))
    return c


def pointer(fill, edge):
    c = Canvas(11, 19)
    outline = [(0.5, 0.5), (10.5, 0.5), (10.5, 12.5), (5.5, 18.5), (0.5, 12.5)]
    inner = [(1.5, 1.5), (9.5, 1.5), (9.5, 12.2), (5.5, 17.0), (1.5, 12.2)]
    c.shape(polygon(outline), lambda x, y: edge + (255,))
    c.shape(polygon(inner), lambda x, y: lerp((250, 250, 250), fill, y / 19.0) + (255,))
    return c


def write_cpp(path, header, comment, items):
    write_byte_arrays(path, "tools/controls/make_pictures.py", comment, "toolkit/controls/" + header, items)

def main():
    track = bmp24(progress((70, 130, 200), (228, 240, 252), (188, 214, 242)))
    bar = bmp24(progress((20, 50, 120), (110, 170, 240), (30, 100, 200)))
    assert len(track) == 822 and len(bar) == 822
    write_cpp(os.path.join(OUT, "SmallProgressRes.cpp"), "SmallProgressRes.h",
              "The progress bar's track and bar: 16 x 16 BMP files, 24 bits.",
              [("KIVPROGRESS1_BMP", track), ("KIVPROGRESS2_BMP", bar)])
    items = [("MEDIABUTTONS_BMP", bmp32(strip(19, 17, 6))),
             ("MEDIABUTTONS3_BMP", bmp32(strip(22, 20, 14))),
             ("MEDIATRACK_BMP", bmp32(thumb(10, 16))),
             ("MEDIATRACK125_BMP", bmp32(thumb(12, 20))),
             ("MEDIATRACK150_BMP", bmp32(thumb(14, 24))),
             ("TRACKBAR_NORM_BMP", bmp32(pointer((150, 150, 150), (90, 90, 90)))),
             ("TRACKBAR_HOT_BMP", bmp32(pointer((60, 130, 220), (20, 60, 140))))]
    write_cpp(os.path.join(OUT, "MediaControlsRes.cpp"), "MediaControlsRes.h",
              "The media controls' strips, slider thumbs and track bar pointers: BMP files, 32 bits with alpha.",
              items)
    for name, data in items:
        print(name, len(data))


if __name__ == "__main__":
    main()
