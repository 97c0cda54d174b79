"""The drawing surface of the scripts that make the program's own pictures
(tools/icons/make_icons.py, tools/controls/make_pictures.py): straight RGBA
pixels, shapes given as inside-tests and covered with SS x SS samples per
pixel, so the output is deterministic."""

SS = 4  # samples per pixel and axis


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0) for _ in range(w)] for _ in range(h)]  # r, g, b, a straight

    def blend(self, x, y, r, g, b, a):
        if not (0 <= x < self.w and 0 <= y < self.h) or a <= 0:
            return
        dr, dg, db, da = self.px[y][x]
        fa = a / 255.0
        oa = fa + da / 255.0 * (1 - fa)
        if oa <= 0:
            return
        mix = lambda s, d: (s * fa + d * (da / 255.0) * (1 - fa)) / oa
        self.px[y][x] = (round(mix(r, dr)), round(mix(g, dg)), round(mix(b, db)), round(oa * 255))

    def shape(self, inside, colour, x0=0, y0=0, w=None, h=None):
        """Fills the samples (in pixels) for which inside(x, y) holds, within
        the w x h pixels at (x0, y0) (default: all); colour(x, y) gives r, g,
        b, a at the pixel's centre."""
        w = self.w if w is None else w
        h = self.h if h is None else h
        for py in range(y0, y0 + h):
            for px in range(x0, x0 + w):
                n = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS):
                            n += 1
                if n:
                    r, g, b, a = colour(px + 0.5, py + 0.5)
                    self.blend(px, py, r, g, b, a * n / (SS * SS))

    def shape_unit(self, inside, colour):
        """Fills the samples for which inside(u, v) holds, u and v running
        0..1 across the canvas, with one colour (r, g, b, a)."""
        self.shape(lambda x, y: inside(x / self.w, y / self.h), lambda x, y: colour)


def polygon(points):
    """Inside-test of a polygon (even-odd rule)."""
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                c = not c
        return c
    return inside
