#!/usr/bin/env python3
"""Draws the built-in picture of the encoding window and writes it as a byte
array:

  src/app/encoding/EncoderRes.cpp  the ready check shown over the preview
      when a job has finished: a green disc with a white tick, a BMP file of
      64 x 64 pixels, 32 bits with alpha

Run it from anywhere after changing the picture; the output is
deterministic. Shapes are drawn in unit coordinates with 4 x 4 samples per
pixel."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "controls"))
sys.path.insert(0, os.path.join(HERE, "..", "icons"))
from picture_canvas import Canvas, write_byte_arrays  # noqa: E402
from make_pictures import bmp32  # noqa: E402
from make_icons import disc, stroke  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GENERATOR = "tools/encoding/make_encoder_pictures.py"


def ready_check():
    c = Canvas(64, 64)
    inside_disc = disc(0.5, 0.5, 0.46)
    c.shape(lambda x, y: inside_disc(x / 64, y / 64), lambda x, y: (46, 160, 67, 255))
    tick = stroke([(0.27, 0.52), (0.43, 0.68), (0.74, 0.34)], 0.11)
    c.shape(lambda x, y: tick(x / 64, y / 64), lambda x, y: (255, 255, 255, 255))
    return c


def main():
    check = bmp32(ready_check())
    assert len(check) == 54 + 64 * 64 * 4
    write_byte_arrays(os.path.join(ROOT, "src/app/encoding/EncoderRes.cpp"), GENERATOR,
                      "The encoding window's ready check: a 64 x 64 BMP file, 32 bits with alpha.",
                      "app/encoding/EncoderRes.h", [("CHECK_64X64_BMP", check)], views=True)


if __name__ == "__main__":
    main()
