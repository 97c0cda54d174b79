#!/usr/bin/env python3
"""Draws the program's own button styles "Silver" and "Transparent", the
styles that buttons of old projects are converted to: a bevelled silver
rectangle with slightly rounded corners, and a clear button whose only
trace is a faint frame (stronger while hovered and pressed). Each state is a
W x H straight-RGBA PNG (normal.png, hover.png, click.png) cut into nine
pieces by "btn.ini", written to resources/All/Buttons/<style>/. Everything
between the corner pieces varies along one direction only, since the button
producer widens a state by repeating one column of the middle.
Deterministic (fixed zlib level, no time stamps); run it from anywhere after
changing the pictures."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from picture_canvas import Canvas, png_bytes  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

W, H = 120, 40
EDGE = 12           # width of the left and right pieces (the corners)
TOP, BOTTOM = 12, 28  # rows of the top and bottom cuts
RADIUS = 6.0


def rounded(x0, y0, x1, y1, r):
    """Inside-test of a rectangle with round corners of radius r."""
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


# Per state: the outline, the body's top and bottom colours.
SILVER = [
    ("normal", (96, 100, 108), (242, 244, 247), (178, 183, 190)),
    ("hover", (84, 96, 120), (252, 253, 255), (196, 202, 212)),
    ("click", (72, 76, 84), (164, 168, 176), (222, 225, 230)),
]

# Per state: the frame's colour and alpha, the body's alpha.
TRANSPARENT = [
    ("normal", (255, 255, 255), 48, 0),
    ("hover", (255, 255, 255), 112, 24),
    ("click", (255, 255, 255), 160, 48),
]


def silver_picture(outline, top, bottom):
    c = Canvas(W, H)
    c.shape(rounded(0, 0, W, H, RADIUS), lambda x, y: outline + (255,))
    body = (1.5, 1.5, W - 1.5, H - 1.5)
    c.shape(rounded(*body, RADIUS - 1.5),
            lambda x, y: mix(top, bottom, (y - body[1]) / (body[3] - body[1])) + (255,))
    return c


def transparent_picture(frame, frame_alpha, body_alpha):
    c = Canvas(W, H)
    outer = rounded(0, 0, W, H, RADIUS)
    inner = rounded(1.5, 1.5, W - 1.5, H - 1.5, RADIUS - 1.5)
    c.shape(lambda x, y: outer(x, y) and not inner(x, y), lambda x, y: frame + (frame_alpha,))
    if body_alpha:
        c.shape(inner, lambda x, y: frame + (body_alpha,))
    return c


def btn_ini(text_colour):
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
    # Captions 70 % of the button's height; the converted button sets its own width.
    lines += ["[TextParams]", "Color=%d,%d,%d" % text_colour, "BtnOffset=30", "BtnMinWidth=100",
              "Filtering=Bilinear", ""]
    return "\n".join(lines)


def write_style(name, pictures, text_colour):
    out = os.path.join(ROOT, "resources", "All", "Buttons", name)
    os.makedirs(out, exist_ok=True)
    for state, picture in pictures:
        with open(os.path.join(out, state + ".png"), "wb") as f:
            f.write(png_bytes(picture))
    with open(os.path.join(out, "btn.ini"), "w", newline="\n") as f:
        f.write(btn_ini(text_colour))


def main():
    write_style("Silver", [(s, silver_picture(*rest)) for s, *rest in SILVER], (0, 0, 0))
    write_style("Transparent", [(s, transparent_picture(*rest)) for s, *rest in TRANSPARENT], (0, 0, 0))


if __name__ == "__main__":
    main()
