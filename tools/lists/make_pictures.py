#!/usr/bin/env python3
"""Draws the built-in pictures of the lists library's resource units and
writes them as byte arrays of complete files:

  src/toolkit/lists/GroupCheckListBoxRes.cpp  the delete button of list
      items: normal and hot 11 x 11, pressed 13 x 13 (BMP, 32 bits)
  src/toolkit/lists/ColorDlgPicturesRes.cpp  the colour dialog's bar arrow
      (8 x 9, 10 x 11, 12 x 14, 16 x 18), caret circle (9, 11, 14, 18
      square) and pipette (20, 25, 30, 40 square) at 100, 125, 150 and
      200 % (PNG, 8-bit RGBA)
  src/toolkit/lists/TrackListThemeRes.cpp  the track list's pictures: a
      blank slide 64 x 64, the crop mark 8 x 15 (BMP, 32 bits), mute 16 x 16,
      lock 12 x 14, link 14 x 11, the event dot 7 x 7 and the margin tracker
      9 x 8 (PNG); the "remove" picture is the toolkit services' one

Run it from the checkout's root after changing a picture; the output is
deterministic. Shapes are drawn with 4 x 4 samples per pixel."""

import math
import os
import sys

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, TOOLS)
sys.path.insert(0, os.path.join(TOOLS, "icons"))
sys.path.insert(0, os.path.join(TOOLS, "controls"))
from picture_canvas import Canvas, polygon, write_byte_arrays  # noqa: E402
from make_icons import png  # noqa: E402  (8-bit RGBA PNG files)
from make_pictures import bmp32  # noqa: E402  (BMP files of 32 bits with alpha)

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "src", "toolkit", "lists")


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def seg(a, b, w):
    (ax, ay), (bx, by) = a, b

    def inside(x, y):
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy
        t = 0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / ll))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= w / 2
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def solid(c):
    return lambda x, y: c


# ---- delete button ----------------------------------------------------------

def delete_button(s, back, cross):
    c = Canvas(s, s)
    r = s / 2.0
    if back:
        c.shape(disc(r, r, r - 0.2), solid(back))
    k = s * 0.3
    c.shape(seg((k, k), (s - k, s - k), s * 0.14), solid(cross))
    c.shape(seg((s - k, k), (k, s - k), s * 0.14), solid(cross))
    return c


# ---- colour dialog ----------------------------------------------------------

def bar_arrow(w, h):
    c = Canvas(w, h)
    c.shape(polygon([(0.3, 0.3), (w - 0.3, h / 2.0), (0.3, h - 0.3)]), solid((60, 60, 60, 255)))
    c.shape(polygon([(1.6, 1.9), (w - 2.4, h / 2.0), (1.6, h - 1.9)]), solid((250, 250, 250, 255)))
    return c


def caret_circle(s):
    c = Canvas(s, s)
    r = s / 2.0
    c.shape(ring(r, r, r - 0.2, max(1.0, s * 0.12)), solid((0, 0, 0, 255)))
    c.shape(ring(r, r, r - max(1.0, s * 0.12), max(1.0, s * 0.12)), solid((255, 255, 255, 255)))
    return c


def pipette(s):
    c = Canvas(s, s)
    w = s * 0.16
    c.shape(seg((s * 0.18, s * 0.82), (s * 0.62, s * 0.38), w), solid((70, 70, 70, 255)))
    c.shape(seg((s * 0.22, s * 0.78), (s * 0.58, s * 0.42), w * 0.45), solid((235, 235, 235, 255)))
    c.shape(seg((s * 0.5, s * 0.3), (s * 0.7, s * 0.5), w * 1.3), solid((40, 40, 40, 255)))
    c.shape(disc(s * 0.74, s * 0.26, s * 0.17), solid((40, 40, 40, 255)))
    c.shape(seg((s * 0.08, s * 0.92), (s * 0.16, s * 0.84), w * 0.7), solid((40, 40, 40, 255)))
    return c


# ---- track list -------------------------------------------------------------

def slide_blank():
    c = Canvas(64, 64)
    c.shape(rect(0, 0, 64, 64), solid((120, 120, 120, 255)))
    c.shape(rect(1, 1, 63, 63), lambda x, y: (236 - int(y / 4), 236 - int(y / 4), 236 - int(y / 4), 255))
    return c


def crop_left():
    c = Canvas(8, 15)
    col = (40, 90, 170, 255)
    c.shape(rect(0, 0, 3, 15), solid(col))
    c.shape(rect(0, 0, 8, 2), solid(col))
    c.shape(rect(0, 13, 8, 15), solid(col))
    return c


def mute():
    c = Canvas(16, 16)
    col = (50, 50, 50, 255)
    c.shape(polygon([(1.5, 5.5), (4.5, 5.5), (8.5, 2), (8.5, 14), (4.5, 10.5), (1.5, 10.5)]), solid(col))
    c.shape(seg((10, 5.5), (15, 10.5), 1.6), solid((200, 40, 40, 255)))
    c.shape(seg((15, 5.5), (10, 10.5), 1.6), solid((200, 40, 40, 255)))
    return c


def lock():
    c = Canvas(12, 14)
    c.shape(ring(6, 5.5, 4.2, 1.5), solid((80, 80, 80, 255)), 0, 0, 12, 6)
    c.shape(rect(1.5, 5.5, 10.5, 13.5), solid((200, 160, 40, 255)))
    c.shape(rect(5.3, 8, 6.7, 11.5), solid((90, 60, 10, 255)))
    return c


def link():
    c = Canvas(14, 11)
    col = (60, 60, 60, 255)

    def capsule_ring(a, b):
        outer, inner = seg(a, b, 5.0), seg(a, b, 2.2)
        return lambda x, y: outer(x, y) and not inner(x, y)
    c.shape(capsule_ring((3, 4), (6.5, 4)), solid(col))
    c.shape(capsule_ring((7.5, 7), (11, 7)), solid(col))
    return c


def evn_dot():
    c = Canvas(7, 7)
    c.shape(disc(3.5, 3.5, 3.3), solid((230, 120, 20, 255)))
    return c


def marg_tracker():
    c = Canvas(9, 8)
    c.shape(polygon([(0.2, 0.2), (8.8, 0.2), (4.5, 7.8)]), solid((40, 90, 170, 255)))
    return c


# ---- output -----------------------------------------------------------------

def write_cpp(path, header, comment, items):
    write_byte_arrays(path, "tools/lists/make_pictures.py", comment, "toolkit/lists/" + header, items, views=True)

def main():
    write_cpp(os.path.join(OUT, "GroupCheckListBoxRes.cpp"), "GroupCheckListBoxRes.h",
              "The list items' delete button: BMP files, 32 bits with alpha.",
              [("DEL_NORMAL", bmp32(delete_button(11, None, (110, 110, 110, 255)))),
               ("DEL_HOT", bmp32(delete_button(11, (210, 60, 50, 255), (255, 255, 255, 255)))),
               ("DEL_PRESSED", bmp32(delete_button(13, (150, 30, 25, 255), (255, 255, 255, 255))))])
    items = []
    for scale, (aw, ah), cs, ps in ((100, (8, 9), 9, 20), (125, (10, 11), 11, 25), (150, (12, 14), 14, 30),
                                     (200, (16, 18), 18, 40)):
        items.append(("COLORBAR_ARROW%d_PNG" % scale, png(bar_arrow(aw, ah))))
        items.append(("COLORDLG_CIRCLE%d_PNG" % scale, png(caret_circle(cs))))
        items.append(("PIPETTE%d_PNG" % scale, png(pipette(ps))))
    write_cpp(os.path.join(OUT, "ColorDlgPicturesRes.cpp"), "ColorDlgPicturesRes.h",
              "The colour dialog's bar arrow, caret circle and pipette at four scales: PNG files.", items)
    write_cpp(os.path.join(OUT, "TrackListThemeRes.cpp"), "TrackListThemeRes.h",
              "The track list's pictures: PNG files and one BMP file of 32 bits.",
              [("SLIDE_BLANK_PNG", png(slide_blank())), ("CROP_LEFT_BMP", bmp32(crop_left())),
               ("MUTE_PNG", png(mute())), ("LOCK_PNG", png(lock())), ("LINK_PNG", png(link())),
               ("EVN_DOT_PNG", png(evn_dot())), ("MARG_TRACKER_PNG", png(marg_tracker()))])


if __name__ == "__main__":
    main()
