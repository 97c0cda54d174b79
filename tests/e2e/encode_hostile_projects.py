#!/usr/bin/env python3
"""Hostile and damaged projects through "-encoder" without windows, as they come from the internet.

    encode_hostile_projects.py <videoconverter>

One table of projects written from the format text. Each row runs
"videoconverter -encoder" on its own data folders and checks the exit code,
the "encoding failed: <reason>" line (or "encoding finished"), the peak memory
of the process, and what was written: a refused project leaves neither the
output nor its partial file; a bounded one writes a video whose frame is read
back where it decides the case. The program log of every row is one line per
entry, with control characters escaped and no line of megabytes.

Needs ffmpeg and ffprobe. Every run is bounded by a timeout.
"""
import glob
import os
import struct
import subprocess
import sys
import threading
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "windows"))
from program_driver import room  # noqa: E402 (the bounds, stretched by the machine's load)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_road import Checks  # noqa: E402

# Peak resident memory of one encode (the sanitizer build at 64x48 needs
# about 650 MB); a nesting, a size or a text that is not bounded goes far past.
PEAK_KB = 1200 * 1024


check = Checks("hostile projects")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def params(project, output, w, h, rate=(25, 1)):
    return (f"{project}|0|{output}|||||||{w}|{h}|aac|libx264|241|{rate[0]}|{rate[1]}|128|44100|0|67|-crf|"
            f"-preset ultrafast|[{w}x{h}, Normal]")


def png(path, w, h, colour_of):
    rows = b"".join(b"\0" + b"".join(bytes(colour_of(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    write(path, b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
          chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def run_encoder(prog, scratch, name, project, output, w, h, settings=None, rate=(25, 1)):
    """(exit code, output text, peak KB) of one encode on data folders of its own, holding the settings files
    given (name to text) in the program's data folder."""
    home = os.path.join(scratch, "home-" + name)
    for file, text in (settings or {}).items():
        folder = os.path.join(home, "data", "videoconverter", "Versions", "1.0")
        os.makedirs(folder, exist_ok=True)
        write(os.path.join(folder, file), text)
    env = dict(os.environ, VC_HEADLESS="1", XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "cfg"))
    # The sanitizer build keeps up to 256 MB of freed memory to catch late
    # uses, counted in the peak though the program holds none of it: a
    # smaller hold leaves the peak to what the program keeps.
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] += ":quarantine_size_mb=32"
    out = open(os.path.join(scratch, name + ".out"), "w+")
    proc = subprocess.Popen([prog, "-encoder", params(project, output, w, h, rate)], env=env, stdout=out,
                            stderr=subprocess.STDOUT)
    # Reaped here, for this process's own peak; a run past the bound is ended.
    timer = threading.Timer(room(600), proc.kill)
    timer.start()
    _, status, usage = os.wait4(proc.pid, 0)
    timer.cancel()
    proc.returncode = os.waitstatus_to_exitcode(status)
    peak = usage.ru_maxrss
    out.seek(0)
    text = out.read()
    out.close()
    return proc.returncode, text, peak, home


def read_pixel(video, x, y, w, h):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], capture_output=True, timeout=room(120)).stdout
    if len(raw) < w * h * 3:
        return None
    i = (y * w + x) * 3
    return tuple(raw[i:i + 3])


def check_log(name, home):
    logs = glob.glob(os.path.join(home, "data", "**", "videoconverter.log"), recursive=True)
    for path in logs:
        with open(path, "rb") as f:
            lines = f.read().split(b"\n")
        for line in lines[:-1]:
            check(line[:2] == b"20" and b"] " in line[:40], f"{name}: a log line without its stamp: {line[:120]!r}")
            check(len(line) < 8000, f"{name}: a log line of {len(line)} bytes")
            check(b"\xc2\x9b" not in line and b"\x1b" not in line, f"{name}: a raw control in the log: {line[:120]!r}")


def project34(body, times="[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n", size=(64, 48)):
    return (f"[main]\nMinorVersion=34\nopt_scr_width={size[0]}\nopt_scr_height={size[1]}\n[Slide1]\n" + body +
            times)


def old9(slide, font_size=20):
    return ("[main]\nMinorVersion=9\nopt_scr_width=64\nopt_scr_height=48\nopt_slidescount=1\nopt_timerint=1\n"
            f"opt_usetimer=1\nopt_font.name=Arial\nopt_font.size={font_size}\n[Slide1]\n" + slide)


def nested(depth):
    return "object o:Text\nShadowEnable=1\n" * depth + "end\n" * depth


def main():
    prog = sys.argv[1]
    check.run("vc-hostile.", lambda scratch: run(prog, scratch), tools=("ffmpeg", "ffprobe"))


def run(prog, scratch):
    work = os.path.join(scratch, "work")
    os.makedirs(work)
    png(os.path.join(work, "bands.png"), 400, 200, lambda x, y: (255, 0, 0) if x < 10 or x >= 390 or y < 20 or
        y >= 180 else (0, 0, 255) if x < 20 or x >= 380 or y < 40 or y >= 160 else (0, 255, 0))
    damaged = "the file is damaged: its objects nest deeper than 256 levels"
    no_length = "the project has no length"
    # (name, project text, expected reason or None for a finished encode, output size, pixel check)
    refused = [
        ("nested34", project34(nested(40000)), damaged),
        ("nested10", "[main]\nMinorVersion=10\nopt_scr_width=64\nopt_scr_height=48\n[Slide1]\n" + nested(40000) +
         "[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n", damaged),
        ("size", project34("object Container:Root\n  object Pic:Image\n    ImageName=/nowhere/" + "n" * (17 << 20) +
                           ".png\n  end\nend\n"), "the project is damaged: its 17825983 bytes (17 MB) are more "
                                                  "than a project holds (at most 16777216 bytes, 16 MB)"),
        # Just past the bound: the sizes tell the file from the bound.
        ("size-16.1", project34("object Container:Root\n  object Pic:Image\n    ImageName=/nowhere/" +
                                "n" * 16882000 + ".png\n  end\nend\n"),
         "the project is damaged: its 16882191 bytes (16.1 MB) are more than a project holds (at most 16777216 "
         "bytes, 16 MB)"),
        ("utf16", project34("").encode("utf-16"), "the project is UTF-16 text (little-endian), which this program "
                                                    "does not read: save it as UTF-8"),
        ("count0", project34("", "[Times]\nopt_slidescount=0\nopt_synchpos1=1000\n"), no_length),
        ("count-1", project34("", "[Times]\nopt_slidescount=-1\nopt_synchpos1=1000\n"), no_length),
        ("count-2^31", project34("", "[Times]\nopt_slidescount=-2147483648\nopt_synchpos1=1000\n"), no_length),
        ("no-times", project34("", ""), no_length),
        ("format1-alone", "[main]\nMinorVersion=1\n", no_length),
        ("junk", "[main]\nMinorVersion=34\n\x00\x01\xff\xfe junk \x7f\n" * 3, no_length),
        ("synchpos-2^31", project34("", "[Times]\nopt_slidescount=1\nopt_synchpos1=-2147483648\n"), no_length),
        # The value that leaves the show without length is named.
        ("count0-named", project34("", "[Times]\nopt_slidescount=0\nopt_synchpos1=1000\n"),
         no_length + ": it has no slide ([Times] opt_slidescount is \"0\", and it holds 1 slide section)"),
        ("synchpos-named", project34("", "[Times]\nopt_slidescount=1\nopt_synchpos1=-2147483648\n"),
         no_length + ": slide 1 ends before it starts ([Times] opt_synchpos1 is \"-2147483648\", its start 0 ms)"),
        ("rate-1-3600", project34(""), no_length + ": its 1000 ms are less than one frame at 1/3600 frames per second",
         (1, 3600)),
        # A show of extreme shape filling a 1920 x 1080 frame: its sizes and the renderer's bound are said.
        ("shape-6400x48", project34("", size=(6400, 48)),
         "the show's picture of 6400 x 48 filling the 1920 x 1080 frame would be drawn at 144000 x 1080 pixels, "
         "beyond what the renderer draws (1 to 16384 a side)", (25, 1), (1920, 1080)),
        ("shape-100x20000", project34("", size=(100, 20000)),
         "the show's picture of 100 x 20000 filling the 1920 x 1080 frame would be drawn at 1920 x 384000 pixels, "
         "beyond what the renderer draws (1 to 16384 a side)", (25, 1), (1920, 1080)),
        ("effect-time", old9("").replace("opt_usetimer=1\n", "opt_usetimer=1\nopt_fx_time=1500\nopt_fx_effectscount=2"
                                                           "\nopt_fx_eff1=1\nopt_fx_eff2=12\n") +
         "UsePersonal=1\nPers_Effect=1\nEffect_Class=3\nEffectTime=2147483647\n", no_length),
    ]
    for name, text, reason, *extra in refused:
        # Optional: the frame rate and the frame size of the encode.
        rate, (w, h) = (list(extra) + [(25, 1), (64, 48)][len(extra):])[:2]
        project = os.path.join(work, name + ".kiv")
        output = os.path.join(work, name + ".mp4")
        write(project, text)
        code, out, peak, home = run_encoder(prog, scratch, name, project, output, w, h, rate=rate)
        check(code == 1, f"{name}: exit code {code}:\n{out[-2000:]}")
        check(f"encoding failed: {project}: {reason}" in out, f"{name}: the reason is not told:\n{out[-2000:]}")
        check(peak < PEAK_KB, f"{name}: peak memory {peak} KB")
        check(not os.path.exists(output) and not os.path.exists(output + ".partial"), f"{name}: an output is left")
        check_log(name, home)
        os.remove(project)
        print(f"{name}: exit code {code}, \"{reason}\", peak {peak // 1024} MB, nothing written")

    # A chain of 60 folders below the project's, and a project naming 5,000 files down it in other letters
    # (the lookup without letter case walks every folder of each name) and 1,000 names of 2,000 folders (past the
    # components the lookup takes): the show still shows its picture, found in other letters beside the project,
    # within the memory bound.
    deep = os.path.join(work, *(["d"] * 60))
    os.makedirs(deep)
    write(os.path.join(deep, "x.png"), b"")
    down = "\\".join(["D"] * 60)
    many_names = "".join(f"junk{i}=C:\\Shows\\Trip\\{down}\\X{i}.PNG\n" for i in range(5000))
    many_names += "".join(f"long{i}=C:\\Shows\\Trip\\" + "A\\" * 2000 + f"x{i}.png\n" for i in range(1000))
    case_blind = ("[main]\nMinorVersion=34\nopt_scr_width=400\nopt_scr_height=200\n"
                  "ProjectFilePath=C:\\Shows\\Trip\\show.kiv\n" + many_names +
                  "[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\nobject Container:Root\n"
                  "  object Pic:Image\n    ImageName=C:\\Shows\\Trip\\BANDS.PNG\n    ImageIndex=1\n  end\nend\n")
    words = " ".join(f"word{i}" for i in range(200000))
    letters9000 = ("Budget text " * 750)[:9000]
    bounded = [
        # An old font size of 999999999 converts (sizes cut where they are read) and draws.
        ("font-size", old9("CommentsCount=1\nComment1=Hello\n", 999999999), (64, 48), None),
        # Texts beyond the layout limits are cut to their first lines and characters: the show still encodes.
        ("comment-2MB", old9(f"CommentsCount=1\nComment1={words}\n"), (64, 48), None),
        ("breaks-300000", old9("CommentsCount=1\nComment1=" + "x^&" * 300000 + "\n"), (64, 48), None),
        # A hundred texts of 9,000 letters: a text holds each letter's outline once, not once a letter
        # (900,000 outlines went past 1.8 GB).
        ("texts-900k-letters", project34("object Container:Root\n" + "".join(
            f"  object T{i}:Text\n    Text=\"{letters9000}\"\n    TextColor=255,255,255\n"
            "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n"
            "    end\n  end\n" for i in range(100)) + "end\n"), (64, 48), None),
        # A name of a megabyte holding a C1 control (8-bit CSI): logged escaped and cut.
        ("long-name", project34("object Container:Root\n  object Pic:Image\n    ImageName=/nowhere/" +
                                "n" * (1 << 20) + "\u009b2J.png\n  end\nend\n"), (64, 48), None),
        # A format-14 picture cropped to 10,20,390,180 of its 400 x 200 pixels shows them: the blue band
        # just inside the cut red edge is on screen (without the crop the red edge shows; margins taken
        # from the height would cut the blue band away too).
        ("crop14", "[main]\nMinorVersion=14\nopt_scr_width=400\nopt_scr_height=200\nopt_slidescount=1\n"
                   "opt_synchpos1=1000\n\n[Slide1]\nobject Pic:MainImage\n  ImageName=bands.png\n"
                   "  CropRect=10,20,390,180\nend\n", (400, 200), ((5, 100), (0, 0, 255))),
        ("case-blind-names", case_blind, (400, 200), ((200, 100), (0, 255, 0))),
        # Settings files nesting 40,000 objects (they overflowed the stack of every start) load as damaged.
        ("settings", project34("", size=(64, 48)), (64, 48), None),
    ]
    deep = "object o:T\n" * 40000 + "end\n" * 40000
    settings = {"settings": {"apr.ini": "[Options]\n" + deep, "EncoderSettings.ini": "[main]\n" + deep}}
    for name, text, (w, h), pixel in bounded:
        project = os.path.join(work, name + ".kiv")
        output = os.path.join(work, name + ".mp4")
        write(project, text)
        code, out, peak, home = run_encoder(prog, scratch, name, project, output, w, h, settings.get(name))
        check(code == 0 and "encoding finished" in out, f"{name}: exit code {code}:\n{out[-2000:]}")
        check(peak < PEAK_KB, f"{name}: peak memory {peak} KB")
        check(os.path.exists(output) and not os.path.exists(output + ".partial"), f"{name}: no finished output")
        check_log(name, home)
        # The damaged apr.ini is said in the program log, though it is read before the log is open.
        if "apr.ini" in settings.get(name, {}):
            folder = os.path.join(home, "data", "videoconverter", "Versions", "1.0")
            with open(os.path.join(folder, "videoconverter.log"), "rb") as f:
                log = f.read().decode("utf-8", "replace")
            said = f"] {os.path.join(folder, 'apr.ini')}: {damaged}\n"
            check(said in log, f"{name}: the log does not say that apr.ini is damaged:\n{log[:2000]}")
            print(f"{name}: the log says \"{said[2:-1]}\"")
        if pixel and os.path.exists(output):
            (x, y), want = pixel
            got = read_pixel(output, x, y, w, h)
            check(got is not None and all(abs(a - b) <= 40 for a, b in zip(got, want)),
                  f"{name}: pixel {x},{y} is {got}, not {want}")
            print(f"{name}: pixel {x},{y} {got}")
        print(f"{name}: exit code {code}, peak {peak // 1024} MB")


if __name__ == "__main__":
    main()
