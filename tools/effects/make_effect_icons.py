#!/usr/bin/env python3
"""Draws the effect editors' icons and writes them as byte arrays of complete
8-bit RGBA PNG files, with a table by name:

  src/toolkit/effects/EffectIconsRes.h    the declarations and the table
  src/toolkit/effects/EffectIconsRes.cpp  the PNG bytes

The icons: turning senses (clockwise, counter-clockwise), the nine hand
positions of the clock, the three shapes, the open button and the speed
button faces, gate and direction arrows, the direction sheets (8 x 3 icons:
arrows out from the centre, gates, shapes and senses) and the preset
pictures; most in four sizes for the display scales 100, 125, 150 and 200
percent. Run it from the checkout's root after changing a picture; the
output is deterministic."""

import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from picture_canvas import Canvas, polygon, write_byte_arrays  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
INK = (226, 226, 226, 255)
ACCENT = (242, 140, 40, 255)
DIM = (150, 150, 150, 255)
SCALES = ["100", "125", "150", "200"]


def png(c):
    raw = b""
    for y in range(c.h):
        raw += b"\0" + b"".join(bytes(p) for p in c.px[y])

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", c.w, c.h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def fill(c, inside, colour, x0=0, y0=0, w=None, h=None):
    """inside(u, v) in 0..1 across the box (x0, y0, w, h)."""
    w = c.w if w is None else w
    h = c.h if h is None else h
    c.shape(lambda x, y: inside((x - x0) / w, (y - y0) / h), lambda x, y: colour, x0, y0, w, h)


def seg(ax, ay, bx, by, r):
    def inside(u, v):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy or 1)))
        return math.hypot(u - ax - t * dx, v - ay - t * dy) <= r
    return inside


def arrow(angle, inward=False):
    """An arrow from the centre towards angle (radians, 0 = right, y down),
    or towards the centre."""
    ca, sa = math.cos(angle), math.sin(angle)
    tip, tail = (0.5 + 0.38 * ca, 0.5 + 0.38 * sa), (0.5 - 0.1 * ca, 0.5 - 0.1 * sa)
    if inward:
        tip, tail = (0.5 + 0.08 * ca, 0.5 + 0.08 * sa), (0.5 + 0.42 * ca, 0.5 + 0.42 * sa)
    dx, dy = tip[0] - tail[0], tip[1] - tail[1]
    ln = math.hypot(dx, dy)
    ux, uy = dx / ln, dy / ln
    head = polygon([tip, (tip[0] - 0.22 * ux - 0.15 * uy, tip[1] - 0.22 * uy + 0.15 * ux),
                    (tip[0] - 0.22 * ux + 0.15 * uy, tip[1] - 0.22 * uy - 0.15 * ux)])
    shaft = seg(tail[0], tail[1], tip[0] - 0.15 * ux, tip[1] - 0.15 * uy, 0.06)
    return lambda u, v: head(u, v) or shaft(u, v)


def ring(r0, r1, a0, a1):
    def inside(u, v):
        d = math.hypot(u - 0.5, v - 0.5)
        a = math.atan2(v - 0.5, u - 0.5) % (2 * math.pi)
        lo, hi = a0 % (2 * math.pi), a1 % (2 * math.pi)
        within = lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
        return r0 <= d <= r1 and within
    return inside


def sense(c, clockwise, x0=0, y0=0, w=None, h=None):
    fill(c, ring(0.28, 0.38, -0.2, 4.6), INK, x0, y0, w, h)
    a = 4.6 if clockwise else -0.2
    ex, ey = 0.5 + 0.33 * math.cos(a), 0.5 + 0.33 * math.sin(a)
    tx, ty = -math.sin(a), math.cos(a)  # the tangent, clockwise on the screen
    if not clockwise:
        tx, ty = -tx, -ty
    fill(c, polygon([(ex + 0.2 * tx, ey + 0.2 * ty), (ex - 0.16 * math.cos(a), ey - 0.16 * math.sin(a)),
                     (ex + 0.16 * math.cos(a), ey + 0.16 * math.sin(a))]), ACCENT, x0, y0, w, h)


HAND_POS = {"B": (0.5, 0.85), "BL": (0.15, 0.85), "BR": (0.85, 0.85), "C": (0.5, 0.5), "L": (0.15, 0.5),
            "R": (0.85, 0.5), "T": (0.5, 0.15), "TL": (0.15, 0.15), "TR": (0.85, 0.15)}


def hand(c, pos):
    frame = lambda u, v: (0.06 <= u <= 0.94 and 0.06 <= v <= 0.94) and not (0.12 <= u <= 0.88 and 0.12 <= v <= 0.88)
    fill(c, frame, DIM)
    px, py = HAND_POS[pos]
    # The hand points at the rectangle's far side.
    hx, hy = 0.5 + (0.5 - px) * 0.6, 0.5 + (0.5 - py) * 0.6 - (0.3 if pos == "C" else 0)
    fill(c, seg(px, py, hx, hy, 0.05), INK)
    fill(c, lambda u, v: math.hypot(u - px, v - py) <= 0.1, ACCENT)


def shape(c, kind, x0=0, y0=0, w=None, h=None):
    if kind == "circle":
        f = lambda u, v: math.hypot(u - 0.5, v - 0.5) <= 0.4
    elif kind == "diamond":
        f = lambda u, v: abs(u - 0.5) + abs(v - 0.5) <= 0.42
    else:
        f = lambda u, v: abs(u - 0.5) <= 0.34 and abs(v - 0.5) <= 0.34
    fill(c, f, INK, x0, y0, w, h)


GATES = {"HIN": (0, True), "HOUT": (0, False), "VIN": (1, True), "VOUT": (1, False),
         "TLIN": (2, True), "TLOUT": (2, False), "TRIN": (3, True), "TROUT": (3, False)}


def gates(c, name, x0=0, y0=0, w=None, h=None):
    axis, inward = GATES[name]
    base = [0.0, math.pi / 2, math.pi / 4, 3 * math.pi / 4][axis]
    for a in (base, base + math.pi):
        fill(c, arrow(a, inward), INK, x0, y0, w, h)
    fill(c, lambda u, v: math.hypot(u - 0.5, v - 0.5) <= 0.06, ACCENT, x0, y0, w, h)


DIRS = {"R": 0.0, "BR": math.pi / 4, "B": math.pi / 2, "BL": 3 * math.pi / 4, "L": math.pi,
        "TL": 5 * math.pi / 4, "T": 3 * math.pi / 2, "TR": 7 * math.pi / 4}


def direction(c, name, x0=0, y0=0, w=None, h=None):
    fill(c, arrow(DIRS[name]), INK, x0, y0, w, h)


def sheet(side):
    """8 x 3 icons: 0..7 arrows out from the centre (top left, top, top
    right, left, right, bottom left, bottom, bottom right), 8..15 gates,
    16..18 shapes, 19 and 20 the senses, 21..23 inward arrows (left,
    right, up)."""
    c = Canvas(8 * side, 3 * side)
    outs = ["TL", "T", "TR", "L", "R", "BL", "B", "BR"]
    for i, n in enumerate(outs):
        direction(c, n, i * side, 0, side, side)
    for i, n in enumerate(["HIN", "HOUT", "VIN", "VOUT", "TLIN", "TLOUT", "TRIN", "TROUT"]):
        gates(c, n, i * side, side, side, side)
    for i, k in enumerate(["circle", "diamond", "square"]):
        shape(c, k, i * side, 2 * side, side, side)
    sense(c, True, 3 * side, 2 * side, side, side)
    sense(c, False, 4 * side, 2 * side, side, side)
    for i, a in enumerate([math.pi, 0.0, 3 * math.pi / 2]):
        fill(c, arrow(a, True), INK, (5 + i) * side, 2 * side, side, side)
    return c


def speed_button(face, edge):
    c = Canvas(64, 64)
    fill(c, lambda u, v: 0.03 <= u <= 0.97 and 0.03 <= v <= 0.97, edge)
    fill(c, lambda u, v: 0.07 <= u <= 0.93 and 0.07 <= v <= 0.93, face)
    return c


def preset(w, h, cols, rows):
    c = Canvas(w, h)
    for i in range(cols):
        for j in range(rows):
            fill(c, lambda u, v: 0.1 <= u <= 0.9 and 0.1 <= v <= 0.9, ACCENT if (i + j) % 2 else INK,
                 i * w // cols, j * h // rows, w // cols, h // rows)
    return c


def items():
    out = []
    sizes = {"sense": [(19, 22), (24, 28), (29, 33), (38, 44)], "hand": [27, 34, 41, 54],
             "shape": [21, 26, 32, 42], "arrow": [20, 25, 30, 40], "sheet": [20, 25, 30, 40]}
    for k, sc in enumerate(SCALES):
        for name, cw in (("CCLOCKWISE", True), ("CCOUNTERCLOCKWISE", False)):
            c = Canvas(*sizes["sense"][k])
            sense(c, cw)
            out.append(("%s%s_PNG" % (name, sc), c))
    for pos in sorted(HAND_POS):
        for k, sc in enumerate(SCALES):
            s = sizes["hand"][k]
            if (pos, sc) == ("BR", "125"):
                s = 42
            if (pos, sc) == ("L", "150"):
                s = 51
            c = Canvas(s, s)
            hand(c, pos)
            out.append(("CHOURHAND%s_%s_PNG" % (pos, sc), c))
    for kind in ("CIRCLE", "DIAMOND", "SQUARE"):
        for k, sc in enumerate(SCALES):
            s = sizes["shape"][k]
            c = Canvas(s, s)
            shape(c, kind.lower())
            out.append(("C%s_%s_PNG" % (kind, sc), c))
    c = Canvas(16, 16)
    fill(c, polygon([(0.1, 0.3), (0.45, 0.3), (0.55, 0.4), (0.9, 0.4), (0.9, 0.85), (0.1, 0.85)]), INK)
    out.append(("CBTNOPEN_PNG", c))
    out.append(("CSPEEDBTN_HOT_PNG", speed_button((90, 90, 90, 255), (140, 140, 140, 255))))
    out.append(("CSPEEDBTN_PRESSED_PNG", speed_button((50, 50, 50, 255), (120, 120, 120, 255))))
    out.append(("CSPEEDBTN_REG_PNG", speed_button((70, 70, 70, 255), (100, 100, 100, 255))))
    for g in sorted(GATES):
        for k, sc in enumerate(SCALES):
            s = sizes["arrow"][k]
            c = Canvas(s, s)
            gates(c, g)
            out.append(("CGATES%s_%s_PNG" % (g, sc), c))
    for d in sorted(DIRS):
        for k, sc in enumerate(SCALES):
            s = sizes["arrow"][k]
            c = Canvas(s, s)
            direction(c, d)
            out.append(("CDIRECTION%s_%s_PNG" % (d, sc), c))
    for k, sc in enumerate(SCALES):
        out.append(("BTNRES%s_PNG" % sc, sheet(sizes["sheet"][k])))
    out.append(("PRESET4V1_100_PNG", preset(40, 40, 2, 2)))
    out.append(("PRESET4V2_100_PNG", preset(40, 40, 4, 1)))
    out.append(("PRESET8V1_100_PNG", preset(40, 40, 4, 2)))
    out.append(("PRESET8V2_100_PNG", preset(60, 30, 4, 2)))
    out.append(("PRESET8V3_100_PNG", preset(60, 30, 8, 1)))
    out.append(("PRESETBTNCUSTOM_100_PNG", preset(60, 60, 1, 1)))
    return out


def main():
    pics = [(n, png(c), c.w, c.h) for n, c in items()]
    header = ["#pragma once",
              "// Generated by tools/effects/make_effect_icons.py; do not edit.",
              "// The effect editors' icons as complete 8-bit RGBA PNG files, and a",
              "// table of them by name (the constant's name).",
              "",
              "#include <cstdint>",
              ""]
    for n, data, _, _ in pics:
        header.append("extern const uint8_t %s[%d];" % (n, len(data)))
    header += ["",
               "struct TEffectIconRes {",
               "  const char* Name;",
               "  const uint8_t* Data;",
               "  uint32_t Size;",
               "  int32_t Width, Height;",
               "};",
               "",
               "inline constexpr int32_t EffectIconResCount = %d;" % len(pics),
               "extern const TEffectIconRes EffectIconResTable[EffectIconResCount];",
               ""]
    with open(os.path.join(ROOT, "src", "toolkit", "effects", "EffectIconsRes.h"), "w", newline="\n") as f:
        f.write("\n".join(header))
    path = os.path.join(ROOT, "src", "toolkit", "effects", "EffectIconsRes.cpp")
    write_byte_arrays(path, "tools/effects/make_effect_icons.py", "The effect editors' icons (PNG).",
                      "toolkit/effects/EffectIconsRes.h", [(n, d) for n, d, _, _ in pics])
    with open(path, "a", newline="\n") as f:
        f.write("const TEffectIconRes EffectIconResTable[EffectIconResCount] = {\n")
        for n, data, w, h in pics:
            f.write('    {"%s", %s, %d, %d, %d},\n' % (n, n, len(data), w, h))
        f.write("};\n")


if __name__ == "__main__":
    main()
