#!/usr/bin/env python3
"""Draws the program's own button style "Aqua", the style every button object
falls back to: a glossy blue pill per state (normal.png, hover.png,
click.png, each W x H straight-RGBA PNG) and the "btn.ini" that cuts each
into nine pieces, written to resources/All/Buttons/Aqua/. The pill's round
ends lie inside the left and right pieces; everything between them varies
by row only, since the button producer widens a state by repeating one
column of the middle. Deterministic (fixed zlib level, no time stamps); run
it from anywhere after changing the pictures."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from picture_canvas import Canvas, png_bytes  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "resources", "All", "Buttons", "Aqua")

W, H = 216, 72
EDGE = 40          # width of the left and right pieces (the round ends)
TOP, BOTTOM = 20, 52  # rows of the top and bottom cuts

# Per state: the outline, the body's top and bottom colours, the gloss's
# alpha at its top and bottom.
STATES = [
    ("normal", (22, 62, 140), (44, 112, 214), (112, 196, 255), 210, 40),
    ("hover", (30, 78, 160), (70, 142, 236), (150, 220, 255), 225, 50),
    ("click", (14, 44, 108), (24, 76, 168), (72, 150, 228), 150, 25),
]


def pill(x0, y0, x1, y1):
    """Inside-test of a rectangle with fully rounded left and right ends."""
    r = (y1 - y0) / 2.0
    cy = (y0 + y1) / 2.0

    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def mix(a, b, t):
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


def state_picture(outline, top, bottom, gloss_top, gloss_bottom):
    c = Canvas(W, H)
    c.shape(pill(1, 1, W - 1, H - 1), lambda x, y: outline + (255,))
    body = (2.5, 2.5, W - 2.5, H - 2.5)
    c.shape(pill(*body), lambda x, y: mix(top, bottom, (y - body[1]) / (body[3] - body[1])) + (255,))
    g0, g1 = 4.0, H * 0.47
    c.shape(pill(9, g0, W - 9, g1),
            lambda x, y: (255, 255, 255, round(gloss_top + (gloss_bottom - gloss_top) * (y - g0) / (g1 - g0))))
    return c


def btn_ini():
    cuts = {
        "LeftTop": (0, 0, EDGE, TOP), "Top": (EDGE, 0, W - EDGE, TOP), "RightTop": (W - EDGE, 0, W, TOP),
        "Right": (W - EDGE, TOP, W, BOTTOM), "RightBottom": (W - EDGE, BOTTOM, W, H),
        "Bottom": (EDGE, BOTTOM, W - EDGE, H), "LeftBottom": (0, BOTTOM, EDGE, H), "Left": (0, TOP, EDGE, BOTTOM),
        "Center": (EDGE, TOP, W - EDGE, BOTTOM),
    }
    lines = []
    for section, name in (("NormalState", "normal"), ("HoverState", "hover"), ("ClickState", "click")):
        lines.append("[%s]" % section)
        for key, r in cuts.items():
            lines.append("%s=%s.png,%d,%d,%d,%d" % ((key, name) + r))
        lines.append("")
    # White captions, 60 % of the button's height, at least twice as wide as high.
    lines += ["[TextParams]", "Color=255,255,255", "BtnOffset=40", "BtnMinWidth=200", "Filtering=Bilinear", ""]
    return "\n".join(lines)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, outline, top, bottom, gloss_top, gloss_bottom in STATES:
        with open(os.path.join(OUT, name + ".png"), "wb") as f:
            f.write(png_bytes(state_picture(outline, top, bottom, gloss_top, gloss_bottom)))
    with open(os.path.join(OUT, "btn.ini"), "w", newline="\n") as f:
        f.write(btn_ini())


if __name__ == "__main__":
    main()
