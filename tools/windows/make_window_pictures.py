#!/usr/bin/env python3
"""Draws the built-in pictures of the application windows and writes them as
byte arrays:

  src/app/windows/JXIconRes.cpp  PNG files, 8-bit RGBA: the delete and edit
      buttons of a task list item (16, 20, 24 and 32 pixels square), the
      show/hide arrow of the task list (24, 30, 36 and 48) and the program's
      icon of the about box (256)
  src/app/convert/JXButtonRes.cpp  the open-file button of the property
      panel, the save button (a disk) and the size lock (a padlock) of the
      encoder options dialog: BMP files of 16 x 16 pixels, 32 bits with
      alpha (1078 bytes each)

Run it from anywhere after changing a picture; the output is deterministic.
Shapes are drawn in unit coordinates scaled to each size, with 4 x 4 samples
per pixel."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "controls"))
sys.path.insert(0, os.path.join(HERE, "..", "icons"))
from picture_canvas import Canvas, polygon, write_byte_arrays  # noqa: E402
from make_pictures import bmp32, rect, round_rect  # noqa: E402
from make_icons import disc, png, ring, stroke  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GENERATOR = "tools/windows/make_window_pictures.py"


def unit(c, inside, colour):
    """Fills inside(u, v), u and v running 0..1 across the canvas."""
    c.shape(lambda x, y: inside(x / c.w, y / c.h), lambda x, y: colour)


def delete_icon(s):
    c = Canvas(s, s)
    unit(c, disc(0.5, 0.5, 0.46), (208, 64, 56, 255))
    w = max(0.14, 2.2 / s)
    unit(c, stroke([(0.32, 0.32), (0.68, 0.68)], w), (255, 255, 255, 255))
    unit(c, stroke([(0.68, 0.32), (0.32, 0.68)], w), (255, 255, 255, 255))
    return c


def edit_icon(s):
    c = Canvas(s, s)
    w = max(0.2, 3.0 / s)
    unit(c, stroke([(0.26, 0.74), (0.78, 0.22)], w), (72, 116, 196, 255))
    unit(c, polygon([(0.1, 0.9), (0.16, 0.66), (0.34, 0.84)]), (60, 60, 66, 255))
    unit(c, stroke([(0.12, 0.94), (0.9, 0.94)], max(0.06, 1.0 / s)), (120, 120, 128, 255))
    return c


def arrow_icon(s):
    c = Canvas(s, s)
    unit(c, stroke([(0.24, 0.38), (0.5, 0.64), (0.76, 0.38)], max(0.12, 2.5 / s)), (96, 96, 104, 255))
    return c


def app_icon():
    c = Canvas(256, 256)
    c.shape(round_rect(16, 40, 240, 216, 28), lambda x, y: (36, 40, 52, 255))
    for k in range(7):
        x0 = 30 + k * 30
        for y0 in (50, 190):
            c.shape(round_rect(x0, y0, x0 + 16, y0 + 16, 3), lambda x, y: (226, 228, 232, 255))
    c.shape(round_rect(28, 74, 228, 182, 6),
            lambda x, y: (round(40 + 60 * x / 256), round(120 + 60 * y / 256), 220, 255))
    c.shape(polygon([(104, 94), (104, 162), (164, 128)]), lambda x, y: (255, 255, 255, 255))
    return c


def open_button():
    c = Canvas(16, 16)
    c.shape(round_rect(1, 3, 7, 6, 1), lambda x, y: (214, 160, 64, 255))
    c.shape(round_rect(1, 5, 15, 14, 1), lambda x, y: (214, 160, 64, 255))
    c.shape(polygon([(3, 8), (16, 8), (14, 14), (1, 14)]), lambda x, y: (244, 196, 96, 255))
    return c


def save_button():
    """A disk: a blue body with a grey shutter at the top and a white label
    below it."""
    c = Canvas(16, 16)
    c.shape(polygon([(1, 1), (12.5, 1), (15, 3.5), (15, 15), (1, 15)]), lambda x, y: (44, 98, 170, 255))
    c.shape(rect(4, 1, 11, 5.5), lambda x, y: (198, 204, 214, 255))
    c.shape(rect(8.5, 2, 10, 4.5), lambda x, y: (44, 98, 170, 255))
    c.shape(round_rect(3, 8, 13, 15, 1), lambda x, y: (250, 250, 250, 255))
    c.shape(rect(5, 10, 11, 10.75), lambda x, y: (160, 170, 186, 255))
    c.shape(rect(5, 12, 11, 12.75), lambda x, y: (160, 170, 186, 255))
    return c


def lock_icon():
    """A padlock: a grey shackle over a solid golden body. The body is kept
    plain (no keyhole) so that it stays one colour at the 10-pixel size the
    dialog draws it."""
    c = Canvas(16, 16)
    c.shape(lambda x, y: y <= 8 and ring(8, 6.5, 4.6, 1.8)(x, y), lambda x, y: (112, 118, 128, 255))
    c.shape(rect(3.4, 6.5, 5.2, 8.5), lambda x, y: (112, 118, 128, 255))
    c.shape(rect(10.8, 6.5, 12.6, 8.5), lambda x, y: (112, 118, 128, 255))
    c.shape(round_rect(1.5, 7.5, 14.5, 15.5, 1.5), lambda x, y: (214, 158, 46, 255))
    return c


def main():
    scales = ((100, 1.0), (125, 1.25), (150, 1.5), (200, 2.0))
    items = []
    for name, base, draw in (("DELICON", 16, delete_icon), ("EDITICON", 16, edit_icon), ("ARROW", 24, arrow_icon)):
        for pct, f in scales:
            items.append(("%s_%d_PNG" % (name, pct), png(draw(round(base * f)))))
    items.append(("ICON_256X256_PNG", png(app_icon())))
    write_byte_arrays(os.path.join(ROOT, "src/app/windows/JXIconRes.cpp"), GENERATOR,
                      "The icons of the task list and the about box: PNG files, 8-bit RGBA.",
                      "app/windows/JXIconRes.h", items, views=True)
    buttons = [("BTNOPEN_BMP", bmp32(open_button())), ("BTNSAVE_BMP", bmp32(save_button())),
               ("LOCK_BMP", bmp32(lock_icon()))]
    for _, data in buttons:
        assert len(data) == 1078
    write_byte_arrays(os.path.join(ROOT, "src/app/convert/JXButtonRes.cpp"), GENERATOR,
                      "The buttons' pictures: 16 x 16 BMP files, 32 bits.",
                      "app/convert/JXButtonRes.h", buttons, views=True)


if __name__ == "__main__":
    main()
