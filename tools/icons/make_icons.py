#!/usr/bin/env python3
"""Draws the program's own icons and writes them as small files:

  resources/Resources/icons.qzres   the icon container: the groups
      "dlg_error", "dlg_warning", "dlg_question", "dlg_information", "file"
      and "folder", each with PNG images of 16, 24, 32 and 64 pixels square
      (8-bit RGBA). The folder is stored with red and blue exchanged: the
      program swaps them back (and darkens it) when it reads the folder icon.
  resources/toolkit/icons/quest{,hot,pressed}{100,125,150,200}.png
      the question-mark hint icons at 16, 20, 24 and 32 pixels: black at
      about 78 % opacity, opaque bolder black, and blue #0000DE
  resources/toolkit/icons/remove.png
      a 32 x 32 red cross, the drag image's stock "remove" picture

Run it from anywhere after changing a picture; the output is deterministic
(fixed zlib level, no time stamps). Shapes are drawn with 4 x 4 samples per
pixel. The container layout: "QZRES0", blocks of a 32-bit length and the
bytes, the directory as an INI text (UTF-8 with byte-order mark) and its
32-bit length."""

import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from picture_canvas import Canvas, polygon  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def disc(cx, cy, r):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda u, v: (r - w) ** 2 <= (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def seg_dist(u, v, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0 if ll == 0 else max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / ll))
    return math.hypot(u - ax - t * dx, v - ay - t * dy)


def stroke(points, w):
    """A polyline w wide with round ends."""
    segs = list(zip(points, points[1:]))
    return lambda u, v: any(seg_dist(u, v, a, b) <= w / 2 for a, b in segs)


def union(*fs):
    return lambda u, v: any(f(u, v) for f in fs)


def question_path(cx, top, size):
    """The hook of a question mark: an arc over the top, then down to the stem."""
    r = size * 0.2
    ccy = top + r
    pts = [(cx + r * math.cos(math.radians(a)), ccy - r * math.sin(math.radians(a)))
           for a in range(170, -60, -10)]
    end = pts[-1]
    pts += [(cx + r * 0.1, end[1] + r * 0.45), (cx, ccy + r * 1.55), (cx, ccy + r * 2.0)]
    dot = (cx, ccy + r * 2.9)
    return pts, dot, r


# ---- PNG and container ------------------------------------------------------

def png(c):
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in c.px)

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", c.w, c.h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def qzres(groups):
    """groups: list of (name, [png bytes with size]) -> container bytes."""
    out = bytearray(b"QZRES0")
    icogrp, icon = [], []
    next_id = 1
    for name, images in groups:
        entries = b""
        for size, data in images:
            icon.append((next_id, len(out)))
            out += struct.pack("<i", len(data)) + data
            entries += struct.pack("<BBBBHHIH", size & 0xFF, size & 0xFF, 0, 0, 1, 32, len(data), next_id)
            next_id += 1
        grp = struct.pack("<HHH", 0, 1, len(images)) + entries
        icogrp.append((name, len(out)))
        out += struct.pack("<i", len(grp)) + grp
    lines = ["[icogrp]"] + ["%s=%d" % (n, p) for n, p in icogrp]
    lines += ["[icon]"] + ["_%d=%d" % (i, p) for i, p in icon]
    text = b"\xef\xbb\xbf" + ("\r\n".join(lines) + "\r\n").encode("utf-8")
    out += text + struct.pack("<i", len(text))
    return bytes(out)


# ---- pictures ---------------------------------------------------------------

WHITE = (255, 255, 255, 255)


def dlg_error(s):
    c = Canvas(s, s)
    c.shape_unit(disc(0.5, 0.5, 0.47), (208, 40, 40, 255))
    c.shape_unit(union(stroke([(0.32, 0.32), (0.68, 0.68)], 0.12), stroke([(0.68, 0.32), (0.32, 0.68)], 0.12)), WHITE)
    return c


def dlg_warning(s):
    c = Canvas(s, s)
    c.shape_unit(polygon([(0.5, 0.04), (0.97, 0.92), (0.03, 0.92)]), (240, 176, 32, 255))
    c.shape_unit(union(stroke([(0.5, 0.33), (0.5, 0.62)], 0.1), disc(0.5, 0.77, 0.06)), (32, 32, 32, 255))
    return c


def dlg_round_glyph(s, glyph):
    c = Canvas(s, s)
    c.shape_unit(disc(0.5, 0.5, 0.47), (40, 110, 210, 255))
    c.shape_unit(glyph, WHITE)
    return c


def dlg_question(s):
    pts, dot, r = question_path(0.5, 0.2, 0.6)
    return dlg_round_glyph(s, union(stroke(pts, 0.11), disc(dot[0], dot[1], 0.065)))


def dlg_information(s):
    return dlg_round_glyph(s, union(stroke([(0.5, 0.44), (0.5, 0.76)], 0.12), disc(0.5, 0.28, 0.07)))


def file_icon(s):
    c = Canvas(s, s)
    page = [(0.18, 0.04), (0.62, 0.04), (0.84, 0.26), (0.84, 0.96), (0.18, 0.96)]
    c.shape_unit(polygon(page), (120, 124, 132, 255))
    inner = [(0.22, 0.08), (0.6, 0.08), (0.8, 0.28), (0.8, 0.92), (0.22, 0.92)]
    c.shape_unit(polygon(inner), (250, 250, 250, 255))
    c.shape_unit(polygon([(0.6, 0.08), (0.8, 0.28), (0.6, 0.28)]), (200, 204, 212, 255))
    return c


def folder_icon(s):
    # Stored with red and blue exchanged: shown blue after the program's swap.
    c = Canvas(s, s)
    c.shape_unit(polygon([(0.04, 0.16), (0.4, 0.16), (0.48, 0.26), (0.96, 0.26), (0.96, 0.88), (0.04, 0.88)]),
            (214, 150, 70, 255))
    c.shape_unit(polygon([(0.04, 0.34), (0.96, 0.34), (0.96, 0.88), (0.04, 0.88)]), (250, 190, 110, 255))
    return c


def quest(s, look):
    c = Canvas(s, s)
    colour = {"normal": (0, 0, 0, 199), "hot": (0, 0, 0, 255), "pressed": (0, 0, 0xDE, 255)}[look]
    bold = 1.35 if look == "hot" else 1.0
    line = max(1.2 / s, 0.075) * bold
    pts, dot, r = question_path(0.5, 0.24, 0.5)
    c.shape_unit(union(ring(0.5, 0.5, 0.48, line * 1.1),
                  stroke(pts, line * 1.25),
                  disc(dot[0], dot[1] - 0.02, line * 0.9)), colour)
    return c


def remove_icon():
    c = Canvas(32, 32)
    c.shape_unit(union(stroke([(0.2, 0.2), (0.8, 0.8)], 0.2), stroke([(0.8, 0.2), (0.2, 0.8)], 0.2)), (214, 30, 30, 255))
    return c


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    sizes = (16, 24, 32, 64)
    groups = [(name, [(s, png(draw(s))) for s in sizes]) for name, draw in (
        ("dlg_error", dlg_error), ("dlg_warning", dlg_warning), ("dlg_question", dlg_question),
        ("dlg_information", dlg_information), ("file", file_icon), ("folder", folder_icon))]
    write(os.path.join(ROOT, "resources", "Resources", "icons.qzres"), qzres(groups))
    icons = os.path.join(ROOT, "resources", "toolkit", "icons")
    for look, suffix in (("normal", ""), ("hot", "hot"), ("pressed", "pressed")):
        for pct, s in ((100, 16), (125, 20), (150, 24), (200, 32)):
            write(os.path.join(icons, "quest%s%d.png" % (suffix, pct)), png(quest(s, look)))
    write(os.path.join(icons, "remove.png"), png(remove_icon()))


if __name__ == "__main__":
    main()
