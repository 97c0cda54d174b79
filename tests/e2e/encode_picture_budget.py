#!/usr/bin/env python3
"""What a show holds in pictures, held by one budget, through "-encoder" without windows.

    encode_picture_budget.py [<videoconverter>] [row ...] [--goal-mb MB]

The program is the argument or $VC_PROGRAM, so the rows run by hand against
any build (a release build's peaks against a goal: --goal-mb 1000); each row
prints its project's peak resident memory and its small form's.

Each row is a one-slide project written here; "videoconverter -encoder" runs
on data folders of its own, and the row checks the finished encode, the peak
resident memory of the process against a small project of the same kind (the
sanitizer build's own cost is the same in both), and the frame read back:

  texts      forty two-line texts of 300 letters with LineSpacing=10000 and
             a keyframe scale past the text bitmap limits, and twelve one-line
             texts past the limits in bands of their own, each band showing
             its text (the budget draws them smaller, not fewer);
  missing    1,000 missing pictures and 1,000 missing clips with names of 150
             letters, the last ones in a grid, every cell showing a grey
             placeholder;
  pngs       three 16384 x 16383 1-bit white PNGs side by side, each drawn;
  rgba       three 16384 x 16383 RGBA PNGs, each half opaque white and half
             transparent, each drawn with its alpha;
  jpeg       a progressive JPEG of 1.3 KB declaring 16000 x 16000 pixels: the
             placeholder, and the reason in the log.

Needs ffmpeg. Every run is bounded by a timeout.
"""
import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "windows"))
from encode_hostile_projects import run_encoder, write  # noqa: E402
from headless_road import Checks  # noqa: E402
from program_driver import room  # noqa: E402

check = Checks("picture budget")
W, H = 640, 360
# What a row may add to the peak of its small form: the budget's 64
# megapixels held as bitmaps and textures, with room for the sanitizer's
# bookkeeping of them. Without the budget the rows add 1 to 8 GB.
EXTRA_KB = 900 * 1024
REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
JPEG = os.path.join(REPO, "fuzz", "crashes", "jpeg", "progressive-declares-16000.jpg")


def project(objects, length=1000):
    return (f"[main]\nMinorVersion=34\nopt_scr_width={W}\nopt_scr_height={H}\n"
            f"[Times]\nopt_slidescount=1\nopt_synchpos1={length}\n[Slide1]\nobject Container:Root\n"
            f"{objects}end\n")


def key(x, y, scale, time=0, n=1):
    return (f"    object KeyPoint{n}:KeyPoint\n      Time={time}\n      Position={x:.3f},{y:.3f}\n"
            f"      ScaleX={scale}\n      ScaleY={scale}\n    end\n")


def text(name, lines, x, y, scale, far_scale, spacing=0):
    # Drawn at scale; its bitmap is chosen for the far keyframe's scale.
    return (f"  object {name}:Text\n    Text=\"{lines}\"\n    TextColor=255,255,255\n    ShadowEnable=0\n"
            f"    LineSpacing={spacing}\n" + key(x, y, scale) + key(x, y, far_scale, 1000000, 2) + "  end\n")


def picture(name, file, x, y, scale):
    return f"  object {name}:Image\n    ImageName={file}\n" + key(x, y, scale) + "  end\n"


def clip(name, file, x, y, scale):
    return f"  object {name}:Video\n    FileName={file}\n    Duration=1000\n" + key(x, y, scale) + "  end\n"


def cell(c, r, cols, rows):
    """Position (percent of half the slide from its centre) of a cell's centre, and its pixel box."""
    x0, y0 = W * c // cols, H * r // rows
    x1, y1 = W * (c + 1) // cols, H * (r + 1) // rows
    return ((x0 + x1) / W - 1) * 100, ((y0 + y1) / H - 1) * 100, (x0, y0, x1, y1)


def one_bit_png(path, w, h):
    """A white 1-bit grey PNG whose rows go through zlib at level 9 (a few tens of KB)."""
    row = b"\0" + b"\xff" * ((w + 7) // 8)
    z = zlib.compressobj(9)
    data = b"".join(z.compress(row) for _ in range(h)) + z.flush()

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    write(path, b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 1, 0, 0, 0, 0)) +
          chunk(b"IDAT", data) + chunk(b"IEND", b""))


def rgba_png(path, w, h):
    """An RGBA PNG whose left half is opaque white and right half transparent,
    every row after the first the first again (filter Up: zero bytes), through
    zlib at level 9 (about 1 MB at 16384 x 16383)."""
    z = zlib.compressobj(9)
    first = b"\0" + b"\xff" * (4 * (w // 2)) + bytes(4 * (w - w // 2))
    up = b"\2" + bytes(4 * w)
    data = z.compress(first) + b"".join(z.compress(up) for _ in range(h - 1)) + z.flush()

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    write(path, b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
          chunk(b"IDAT", data) + chunk(b"IEND", b""))


def frame(video, at=0.5):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-ss", str(at), "-i", video, "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, timeout=room(120)).stdout
    return raw if len(raw) >= W * H * 3 else None


def count(raw, box, test):
    x0, y0, x1, y1 = box
    n = 0
    for y in range(y0, y1):
        row = raw[(y * W + x0) * 3:(y * W + x1) * 3]
        n += sum(1 for i in range(0, len(row), 3) if test(row[i], row[i + 1], row[i + 2]))
    return n


def bright(r, g, b):
    return min(r, g, b) > 150


def dark(r, g, b):
    return max(r, g, b) < 40


def grey(r, g, b):
    return max(abs(r - 100), abs(g - 100), abs(b - 100)) < 30 or min(r, g, b) > 200


def log_text(home):
    text = ""
    for path in glob.glob(os.path.join(home, "data", "**", "videoconverter.log"), recursive=True):
        with open(path, "rb") as f:
            text += f.read().decode("utf-8", "replace")
    return text


def rows(work):
    letters = "abcdefghijklmnopqrstuvwxyz"
    line300 = (letters * 12)[:300]
    # Forty texts as in the field, past the bitmap limits each, stacked at
    # the centre (their drawing is checked in the next row).
    spaced = "".join(text(f"S{i}", line300 + "\\n" + line300.upper(), 0, 0, 50, 20000, 10000) for i in range(40))
    # Twelve one-line texts past the limits, each in its band.
    bands = []
    banded = ""
    for i in range(12):
        x, y, box = cell(0, i, 1, 12)
        bands.append(box)
        banded += text(f"B{i}", "Budget Budget Budget Budget", 0, y, 6, 240)
    # Missing files: names of 150 letters; the last 20 pictures and clips in
    # a grid of their own, the others stacked behind at the centre.
    long = "n" * 140
    stacked = "".join(picture(f"P{i}", f"/nowhere/{long}{i:05d}.png", 0, 0, 10) for i in range(980))
    stacked += "".join(clip(f"C{i}", f"/nowhere/{long}{i:05d}.mp4", 0, 0, 10) for i in range(980))
    grid, cells = "", []
    for i in range(40):
        x, y, box = cell(i % 8, i // 8, 8, 5)
        cells.append(box)
        obj = picture if i % 2 == 0 else clip
        grid += obj(f"G{i}", f"/nowhere/{long}grid{i:05d}." + ("png" if i % 2 == 0 else "mp4"), x, y, 8)
    for i in range(3):
        one_bit_png(os.path.join(work, f"white{i}.png"), 16384, 16383)
    pngs = "".join(picture(f"W{i}", os.path.join(work, f"white{i}.png"), cell(i, 0, 3, 1)[0], 0, 30) for i in range(3))
    png_boxes = [cell(i, 0, 3, 1)[2] for i in range(3)]
    small_png = os.path.join(work, "small.png")
    one_bit_png(small_png, 64, 64)
    # The same three pictures with alpha: made once (a few seconds of zlib),
    # copied twice.
    rgba_png(os.path.join(work, "half0.png"), 16384, 16383)
    for i in (1, 2):
        shutil.copy(os.path.join(work, "half0.png"), os.path.join(work, f"half{i}.png"))
    halves = "".join(picture(f"H{i}", os.path.join(work, f"half{i}.png"), cell(i, 0, 3, 1)[0], 0, 30) for i in range(3))
    small_rgba = os.path.join(work, "small-rgba.png")
    rgba_png(small_rgba, 64, 64)
    # Each picture's centre column on the frame: its opaque half left of it,
    # its transparent half right of it.
    half_checks = []
    for i, b in enumerate(png_boxes):
        c = (b[0] + b[2]) // 2
        half_checks += [((c - 45, 150, c - 10, 210), bright, 1000, f"the opaque half of picture {i}"),
                        ((c + 10, 150, c + 45, 210), dark, 1000, f"the transparent half of picture {i}")]
    shutil.copy(JPEG, os.path.join(work, "progressive.jpg"))
    centre = (W // 2 - 20, H // 2 - 10, W // 2 + 20, H // 2 + 10)
    # (name, objects, small form's objects, frame checks: (box, test, least pixels, what))
    return [
        ("texts", spaced + banded, text("S0", "Budget", 0, 0, 50, 50),
         [(b, bright, 20, f"text band {i}") for i, b in enumerate(bands)]),
        ("missing", stacked + grid, picture("G0", "/nowhere/x.png", 0, 0, 50),
         [(b, grey, 10, f"placeholder cell {i}") for i, b in enumerate(cells)]),
        ("pngs", pngs, picture("W0", small_png, 0, 0, 30),
         [((b[0] + 40, 150, b[2] - 40, 210), bright, 1000, f"picture {i}") for i, b in enumerate(png_boxes)]),
        ("rgba", halves, picture("H0", small_rgba, 0, 0, 30), half_checks),
        ("jpeg", picture("J", os.path.join(work, "progressive.jpg"), 0, 0, 50), picture("G0", small_png, 0, 0, 50),
         [(centre, grey, 200, "the placeholder")]),
    ]


def run(prog, scratch, only=(), goal_kb=None):
    work = os.path.join(scratch, "work")
    os.makedirs(work)
    for name, objects, small, checks in rows(work):
        if only and name not in only:
            continue
        peaks = {}
        for form, body in (("small", small), ("whole", objects)):
            path = os.path.join(work, f"{name}-{form}.kivx")
            output = os.path.join(work, f"{name}-{form}.mp4")
            write(path, project(body))
            code, out, peak, home = run_encoder(prog, scratch, f"{name}-{form}", path, output, W, H)
            check(code == 0 and "encoding finished" in out, f"{name} ({form}): exit code {code}:\n{out[-2000:]}")
            peaks[form] = peak
            if form == "small":
                continue
            raw = frame(output)
            check(raw is not None, f"{name}: no frame read back")
            for box, test, least, what in checks if raw else []:
                n = count(raw, box, test)
                check(n >= least, f"{name}: {what} is not drawn ({n} pixels in {box})")
            if name == "jpeg":
                check("progressive JPEG of 16000 x 16000 pixels" in log_text(home),
                      f"{name}: the log does not say why the picture is refused:\n{log_text(home)[-2000:]}")
        extra = peaks["whole"] - peaks["small"]
        check(extra < EXTRA_KB, f"{name}: the project holds {extra // 1024} MB more than its small form "
                                f"(peaks {peaks['whole'] // 1024} and {peaks['small'] // 1024} MB)")
        if goal_kb is not None:
            check(peaks["whole"] < goal_kb, f"{name}: peak {peaks['whole'] // 1024} MB, past the goal of "
                                            f"{goal_kb // 1024} MB")
        print(f"{name}: peak {peaks['whole'] // 1024} MB, small form {peaks['small'] // 1024} MB", flush=True)


def main():
    parser = argparse.ArgumentParser(description="Peak memory of -encoder on projects of many or large pictures.")
    parser.add_argument("program", nargs="?", default=os.environ.get("VC_PROGRAM"),
                        help="the videoconverter to run (default: $VC_PROGRAM), e.g. a release build's")
    parser.add_argument("rows", nargs="*", help="rows to run (texts, missing, pngs, rgba, jpeg); all by default")
    parser.add_argument("--goal-mb", type=int, help="also hold each project's peak below this many MB")
    args = parser.parse_args()
    if not args.program:
        parser.error("name the program (argument or VC_PROGRAM)")
    prog = os.path.abspath(args.program)
    check.run("vc-budget.", lambda scratch: run(prog, scratch, set(args.rows),
                                                 args.goal_mb * 1024 if args.goal_mb else None))

if __name__ == "__main__":
    main()
