#!/usr/bin/env python3
"""Draws the music icon that stands for audio files wherever media are shown
as pictures: a 256 x 256 straight-RGBA PNG of a rounded tile with a pair of
beamed notes, leaving the lower band (rows 185 to 235) free for the file's
extension that the program writes there. Writes it as the byte constant
MUSICO_PNG into src/slideshow/imagery/MusicIconRes.cpp. Deterministic (fixed
zlib level, no time stamps); run it from anywhere after changing the
picture."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from picture_canvas import Canvas, png_bytes, polygon, write_byte_arrays  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
N = 256


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def ellipse(cx, cy, rx, ry, angle_tan):
    # A note head: an ellipse tilted by atan(angle_tan).
    import math
    a = math.atan(angle_tan)
    ca, sa = math.cos(a), math.sin(a)

    def inside(x, y):
        u, v = x - cx, y - cy
        p, q = u * ca + v * sa, -u * sa + v * ca
        return (p / rx) ** 2 + (q / ry) ** 2 <= 1
    return inside


def icon():
    c = Canvas(N, N)
    c.shape(rounded_rect(8, 8, 248, 248, 36), lambda x, y: (210, 214, 222, 255))
    c.shape(rounded_rect(12, 12, 244, 244, 32), lambda x, y: (246, 247, 250, 255))
    ink = lambda x, y: (70, 84, 112, 255)
    # Two stems joined by a slanted beam; heads at their feet.
    c.shape(polygon([(150, 44), (158, 44), (158, 140), (150, 140)]), ink)
    c.shape(polygon([(96, 60), (104, 60), (104, 156), (96, 156)]), ink)
    c.shape(polygon([(96, 60), (158, 44), (158, 64), (96, 80)]), ink)
    c.shape(ellipse(84, 158, 22, 15, -0.35), ink)
    c.shape(ellipse(138, 142, 22, 15, -0.35), ink)
    return c


def main():
    data = png_bytes(icon())
    write_byte_arrays(os.path.join(ROOT, "src", "slideshow", "imagery", "MusicIconRes.cpp"),
                      "tools/imagery/make_music_icon.py", "The music icon of audio previews (256 x 256 RGBA PNG).",
                      "slideshow/imagery/MusicIconRes.h", [("MUSICO_PNG", data)], views=True)


if __name__ == "__main__":
    main()
