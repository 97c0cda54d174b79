#!/usr/bin/env python3
"""Writes the expected plasma masks of the mask generator's tests.

The plasma is two-dimensional simplex noise over a permutation shuffled by
the linear congruential generator seed = (seed * 9301 + 49297) mod 233280.
This script computes it independently of the program, with the published
simplex-noise construction, and writes the grey levels (one byte a pixel,
rows from the top) to tests/data/imagery/plasma_<name>.gray.

Run from the repository root: tools/imagery/make_mask_fixtures.py
"""

import math
import os
import struct


def f32(v):
    """The value as the program's single-precision parameter holds it."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


GRAD3 = [(1, 1), (-1, 1), (1, -1), (-1, -1), (1, 0), (-1, 0),
         (1, 0), (-1, 0), (0, 1), (0, -1), (0, 1), (0, -1)]


def permutation(seed):
    state = [seed]

    def rnd():
        state[0] = (state[0] * 9301 + 49297) % 233280
        return state[0] / 233280.0

    p = list(range(256))
    for i in range(255, 0, -1):
        j = min(i, int(math.floor(rnd() * (i + 1))))
        p[i], p[j] = p[j], p[i]
    return [p[i & 255] for i in range(768)]


F2 = f32(0.5 * (math.sqrt(3.0) - 1.0))
G2 = f32((3.0 - math.sqrt(3.0)) / 6.0)


def noise(perm, xin, yin):
    s = (xin + yin) * F2
    i = math.floor(xin + s)
    j = math.floor(yin + s)
    t = (i + j) * G2
    x0 = xin - (i - t)
    y0 = yin - (j - t)
    i1, j1 = (1, 0) if x0 > y0 else (0, 1)
    x1 = x0 - i1 + G2
    y1 = y0 - j1 + G2
    x2 = x0 - 1.0 + 2.0 * G2
    y2 = y0 - 1.0 + 2.0 * G2
    ii = int(i) & 255
    jj = int(j) & 255
    g0 = perm[ii + perm[jj]] % 12
    g1 = perm[ii + i1 + perm[jj + j1]] % 12
    g2 = perm[ii + 1 + perm[jj + 1]] % 12

    def corner(g, x, y):
        c = 0.5 - x * x - y * y
        if c < 0:
            return 0.0
        c *= c
        return c * c * (GRAD3[g][0] * x + GRAD3[g][1] * y)

    return 70.0 * (corner(g0, x0, y0) + corner(g1, x1, y1) + corner(g2, x2, y2))


def plasma(width, height, value1, value2, value3):
    value1, value2, value3 = f32(value1), f32(value2), f32(value3)
    seed = int(round(value3 * 100))  # round half to even, as the program does
    seed %= 233280  # taken into the generator's range
    scale = max(1.0, value2 * 4)
    g = min(3.0, max(0.5, value1 / 40 + 0.5))
    perm = permutation(seed)
    out = bytearray()
    for y in range(height):
        for x in range(width):
            v = ((noise(perm, x / scale, y / scale) + 1) * 0.5) ** g
            v = min(1.0, max(0.0, v))
            out.append(int(round(255 * v)))
    return bytes(out)


CASES = {
    # name: (width, height, Value1, Value2, Value3)
    "seed37": (96, 64, 20.0, 2.5, 0.37),
    "negative_seed": (80, 48, 0.0, 10.0, -12.5),
}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    folder = os.path.join(root, "tests", "data", "imagery")
    os.makedirs(folder, exist_ok=True)
    for name, (w, h, v1, v2, v3) in CASES.items():
        with open(os.path.join(folder, "plasma_%s.gray" % name), "wb") as f:
            f.write(plasma(w, h, v1, v2, v3))


if __name__ == "__main__":
    main()
