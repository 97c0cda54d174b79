#!/usr/bin/env python3
"""Draws the tab list's built-in pictures and writes them as byte arrays of
complete PNG files into src/toolkit/tabs/TabPanelRes.cpp:

  TABBKGND1_PNG     a plain tab's background, 40 x 23, RGB: a light face
                    with a one-pixel top and bottom line and a separator at
                    the right (fixed borders 16, 1, 8, 1)
  TABBKGND2_PNG     the same under the mouse, 40 x 23, RGB
  SELECTEDTAB1_PNG  the selected tab's frame, 14 x 30, RGBA: an accent bar
                    at the left, a top line, a right line and a shadow that
                    fades out below the tab (fixed borders 4, 2, 1, 4); the
                    middle is transparent so the tab's colour shows
  SELECTEDTAB2_PNG  the hot look laid under it, 14 x 30, RGBA

Run it from the checkout's root after changing a picture; the output is
deterministic."""

import os
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "src", "toolkit", "tabs")
sys.path.insert(0, os.path.join(ROOT, "tools"))
from picture_canvas import write_byte_arrays  # noqa: E402


def png(rows, alpha):
    """rows: lists of (r, g, b, a) tuples; alpha False writes an RGB file."""
    h, w = len(rows), len(rows[0])
    fmt = "BBBB" if alpha else "BBB"
    raw = b"".join(b"\0" + b"".join(struct.pack(fmt, *(p if alpha else p[:3])) for p in row) for row in rows)

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6 if alpha else 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def tab_background(face_top, face_bottom, line, sep):
    w, h = 40, 23
    rows = []
    for y in range(h):
        t = y / (h - 1)
        face = tuple(round(a + (b - a) * t) for a, b in zip(face_top, face_bottom)) + (255,)
        row = [face] * w
        if y == 0 or y == h - 1:
            row = [line + (255,)] * w
        elif 3 <= y <= h - 4:
            row[w - 1] = sep + (255,)
        rows.append(row)
    return rows


def selected_tab(accent, edge, hot):
    w, h = 14, 30
    clear = (0, 0, 0, 0)
    rows = [[clear] * w for _ in range(h)]
    body = h - 3  # the image hangs three pixels below the tab
    for y in range(h):
        for x in range(w):
            if y < body:
                if hot:
                    if y == 0 or x == w - 1:
                        rows[y][x] = edge + (160,)
                    elif x < 3:
                        rows[y][x] = accent + (110,)
                    else:
                        rows[y][x] = (255, 255, 255, 70)
                else:
                    if x < 3:
                        rows[y][x] = accent + (255,)
                    elif x == 3:
                        rows[y][x] = accent + (90,)
                    elif y <= 1:
                        rows[y][x] = edge + (255 if y == 0 else 120,)
                    elif x == w - 1:
                        rows[y][x] = edge + (255,)
            elif not hot:
                # The shadow below the tab: darkest at the tab's edge.
                rows[y][x] = (0, 0, 0, (70, 40, 15)[y - body])
    return rows


def write_cpp(path, items):
    write_byte_arrays(path, "tools/tabs/make_pictures.py", "The tab list's pictures: PNG files.",
                      "toolkit/tabs/TabPanelRes.h", items, views=True)

def main():
    accent, edge = (40, 110, 200), (160, 170, 180)
    write_cpp(os.path.join(OUT, "TabPanelRes.cpp"), [
        ("TABBKGND1_PNG", png(tab_background((246, 247, 249), (234, 236, 240), (214, 218, 224), (206, 210, 216)),
                              False)),
        ("TABBKGND2_PNG", png(tab_background((238, 245, 253), (222, 234, 248), (190, 206, 226), (180, 198, 222)),
                              False)),
        ("SELECTEDTAB1_PNG", png(selected_tab(accent, edge, False), True)),
        ("SELECTEDTAB2_PNG", png(selected_tab(accent, edge, True), True)),
    ])


if __name__ == "__main__":
    sys.exit(main())
