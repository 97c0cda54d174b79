#!/usr/bin/env python3
"""Hostile inputs through the program's roads without a window, one table.

    hostile_roads.py <videoconverter>

Each case runs the program in a scratch home (its own data, cache and
configuration folders) on files made here with ffmpeg, and checks its exit
code, a line of what it says, and what it wrote: the work folder afterwards
holds exactly the files it held before (each unchanged) plus the case's own
outputs. The roads: "-encoder <params>" (outputs that are the project or a
clip it plays, values out of range, strings too short, a project format past
32 bits, a codec's parameter list naming a file, a WebM output of H.264),
"videoconverter <files>"
(a sound that starts 24 days after the picture, a batch with a folder that
cannot be written, names so long that a temporary suffix would pass 255
bytes, a batch whose middle output would pass 255 bytes, a link to nothing
at an output name, names with bidirectional controls echoed escaped, a
folder holding "|", a loop of links, a cache folder holding "|", a GIF and
a PNG past the size cap, said in the program's log)
and "-TaskListMode" (an output made after the task was queued, a task whose
source is gone). Then two conversions of one clip started together, from one
data folder and from two.
"""
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import threading
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_road import headless_env, room, run_in_scratch  # noqa: E402

FAILED = []


def fail(text):
    FAILED.append(text)
    print(f"hostile roads: {text}", file=sys.stderr)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", *args], check=True, timeout=room(120))


def snapshot(folder):
    """Every file below folder with the MD5 of its bytes (links as their target text)."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                seen[rel] = "link:" + os.readlink(path)
            else:
                with open(path, "rb") as f:
                    seen[rel] = hashlib.md5(f.read()).hexdigest()
    return seen


def duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path],
                         capture_output=True, text=True, timeout=room(60)).stdout
    return float(json.loads(out)["format"]["duration"])


def params(project, output, width=160, height=120, rate=150, flags=67, codec="libx264", extra="-preset ultrafast"):
    return (f"{project}|0|{output}|||||||{width}|{height}|aac|{codec}|{rate}|25|1|128|44100|0|{flags}|-crf|"
            f"{extra}|[{width}x{height}]")


def project_text(clip):
    return ("[main]\nMinorVersion=34\nopt_scr_width=160\nopt_scr_height=120\n"
            "[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\nobject Container:Root\n"
            f"  object Clip:Video\n    FileName={clip}\n    Duration=1000\n"
            "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n"
            "    end\n  end\nend\n")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def task(env, sources, outputs):
    """A queued task in the scratch data folder naming sources and their outputs."""
    folder = os.path.join(env["XDG_DATA_HOME"], "videoconverter", "Versions", "1.0", "TaksList",
                          "{0F0F0F0F-0000-4000-8000-000000000001}")
    lines = ["PresetName=Main", "PresetMode=1",
             "Params=/t/src.kiv|0|/o/|||||||160|120|aac|libx264|241|auto|auto|128|44100|0|67|-crf|"
             "-preset ultrafast|[160x120, Normal]"]
    for n, (source, output) in enumerate(zip(sources, outputs), 1):
        lines += [f"item{n}={source}", f"output{n}={output}"]
    write(os.path.join(folder, "TaskData"), "\r\n".join(lines) + "\r\n")
    return folder


def lock_folder(folder):
    """Makes folder refuse new files, for root too (the immutable flag)."""
    if os.geteuid() == 0:
        subprocess.run(["chattr", "+i", folder], check=True)
    else:
        os.chmod(folder, 0o555)


def unlock_folder(folder):
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", folder], check=False)
    else:
        os.chmod(folder, 0o755)


class watch_fifo:
    """Notes whether anything opens the pipe for reading while the case runs:
    a writer's non-blocking open succeeds only then (and lets the reader on)."""

    def __init__(self, path):
        self.path, self.opened, self.done = path, False, threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.done.wait(0.01):
            try:
                os.close(os.open(self.path, os.O_WRONLY | os.O_NONBLOCK))
                self.opened = True
            except OSError:
                pass

    def stop(self):
        self.done.set()
        self.thread.join()
        return self.opened


def run(prog, scratch):
    work = os.path.join(scratch, "work")
    os.makedirs(work)
    clip = os.path.join(work, "clip.mp4")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=f=440:sample_rate=44100",
           "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip)
    os.symlink("clip.mp4", os.path.join(work, "link.mp4"))
    project = os.path.join(work, "p.kiv")
    write(project, project_text(clip))
    named_mp4 = os.path.join(work, "p.mp4")
    write(named_mp4, project_text(clip))
    future = os.path.join(work, "future.kiv")
    write(future, project_text(clip).replace("MinorVersion=34", "MinorVersion=99999999999"))
    # Sound 24 days after a 1 s picture.
    picture = os.path.join(scratch, "v.mkv")
    sound = os.path.join(scratch, "a.ogg")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
           picture)
    ffmpeg("-f", "lavfi", "-i", "sine=f=440:sample_rate=44100", "-t", "1", "-c:a", "libvorbis", sound)
    late = os.path.join(work, "late.mkv")
    ffmpeg("-i", picture, "-itsoffset", "2100000", "-i", sound, "-map", "0:v", "-map", "1:a", "-c", "copy", "-copyts",
           late)
    ro = os.path.join(work, "ro")
    ok = os.path.join(work, "ok")
    os.makedirs(ro)
    os.makedirs(ok)
    shutil.copy(clip, os.path.join(ro, "in-ro.mp4"))
    shutil.copy(clip, os.path.join(ok, "in-ok.mp4"))
    long_names = [os.path.join(work, "n" * (n - 4) + ".mp4") for n in (234, 240, 242)]
    for name in long_names:
        shutil.copy(clip, name)
    barred = os.path.join(work, "a|b")
    os.makedirs(barred)
    shutil.copy(clip, os.path.join(barred, "c.mp4"))
    os.symlink("loop2.mp4", os.path.join(work, "loop1.mp4"))
    os.symlink("loop1.mp4", os.path.join(work, "loop2.mp4"))
    # A GIF whose one picture declares 30000 x 30000 pixels, past the cap.
    huge = os.path.join(work, "huge.gif")
    with open(huge, "wb") as f:
        f.write(b"GIF89a\x30\x75\x30\x75\x80\0\0\0\0\0\xff\xff\xff\x2c\0\0\0\0\x30\x75\x30\x75\0\x02\x02\x44\x01\0\x3b")
    huge_show = os.path.join(work, "huge.kiv")
    write(huge_show, project_text(clip).replace("  object Clip:Video\n    FileName=" + clip + "\n    Duration=1000\n",
                                                 "  object Pic:Image\n    ImageName=" + huge + "\n"))
    # A batch whose middle file's output would pass 255 bytes, and a source
    # whose output name is a link to nothing.
    batch = [os.path.join(work, n) for n in ("a1.mp4", "m" * 243 + ".mp4", "c3.mp4")]
    for name in batch:
        shutil.copy(clip, name)
    shutil.copy(clip, os.path.join(work, "d.mp4"))
    os.symlink("nowhere/gone.mp4", os.path.join(work, "d.converted.mp4"))
    # Names that turn a line round or break it on a terminal.
    bidi = os.path.join(work, "r\u202eevil\u2028.mp4")
    shutil.copy(clip, bidi)
    # A PNG whose header declares 70000 x 40 pixels, past the longest side.
    huge_png = os.path.join(work, "huge.png")

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(huge_png, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 70000, 40, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))
    huge_png_show = os.path.join(work, "huge-png.kiv")
    write(huge_png_show, project_text(clip).replace(
        "  object Clip:Video\n    FileName=" + clip + "\n    Duration=1000\n",
        "  object Pic:Image\n    ImageName=" + huge_png + "\n"))
    # A project whose picture and music are not there: the encode goes on and says so.
    lost = os.path.join(work, "lost.kiv")
    write(lost, project_text(clip).replace(
        "opt_scr_height=120\n", "opt_scr_height=120\nobject Music:Music\n  object T1:TMusicTrack\n"
        "    object A:TMusicItem\n      FileName=" + os.path.join(scratch, "gone.mp3") + "\n      Duration=1000\n"
        "    end\n  end\nend\n").replace(
        "  object Clip:Video\n    FileName=" + clip + "\n    Duration=1000\n",
        "  object Pic:Image\n    ImageName=" + os.path.join(scratch, "gone.png") + "\n"))
    victim = os.path.join(work, "victim.mp4")
    shutil.copy(clip, victim)
    out = os.path.join(work, "out.mp4")
    fifo = os.path.join(scratch, "grain.tbl")
    os.mkfifo(fifo)
    # A project written on another system names its clip there; the
    # renderer finds it beside the project.
    foreign = os.path.join(work, "foreign.kiv")
    write(foreign, project_text("C:\\Users\\x\\Videos\\clip.mp4").replace(
        "MinorVersion=34\n", "MinorVersion=34\nProjectFilePath=C:\\Users\\x\\Videos\\foreign.kiv\n"))
    # A list whose first output is the clip its second project plays.
    second_clip = os.path.join(work, "c2.mp4")
    shutil.copy(clip, second_clip)
    second = os.path.join(work, "p2.kiv")
    write(second, project_text(second_clip))
    twin = os.path.join(work, "twin.kiv")
    write(twin, project_text(clip))

    field9 = "encoder parameter field 9 (frame width)"
    cases = [
        # (name, arguments, exit code, a line it says, files it writes, set-up)
        ("output is the project", ["-encoder", params(named_mp4, named_mp4)], 1,
         f"encoding failed: the output \"{named_mp4}\" is the project \"{named_mp4}\" itself", [], None),
        ("output is a clip of the project (a link)", ["-encoder", params(project, os.path.join(work, "link.mp4"))], 1,
         f"which the project \"{project}\" uses", [], None),
        ("output is a clip the project names by another system's path", ["-encoder", params(foreign, clip)], 1,
         f"encoding failed: the output \"{clip}\" is \"{clip}\", which the project \"{foreign}\" uses", [], None),
        ("the first output of a list is a clip of its second project",
         ["-encoder", params(f"{project}?{second}", f"{second_clip}?{out}")], 1,
         f"the output \"{second_clip}\" is \"{second_clip}\", which the project \"{second}\" uses", [], None),
        # The last progress line names the last file, not one past it.
        ("a list of two projects", ["-encoder", params(f"{project}?{twin}", f"{out}?{work}/out2.mp4")], 0,
         "(file 2 of 2)", ["out.mp4", "out2.mp4"], None),
        ("quality 99999", ["-encoder", params(project, out, rate=99999)], 1,
         "encoding failed: encoder parameter field 13 (video rate) is not a quality (times 10) from 0 to 510: "
         "\"99999\"", [], None),
        ("quality 32 for MPEG-4", ["-encoder", params(project, os.path.join(work, "o.avi"), rate=320, codec="mpeg4")],
         1, "encoding failed: encoder parameter field 13 (video rate) is not a quality (times 10) from 0 to 310: "
         "\"320\"", [], None),
        ("quality -150", ["-encoder", params(project, out, rate=-150)], 1,
         "field 13 (video rate) is not a quality (times 10) from 0 to 510: \"-150\"", [], None),
        ("9000x9000", ["-encoder", params(project, out, 9000, 9000)], 1,
         f"{field9} is not a size from 1 to 8192: \"9000\"", [], None),
        ("100000x100000", ["-encoder", params(project, out, 100000, 100000)], 1,
         f"{field9} is not a size from 1 to 8192: \"100000\"", [], None),
        ("-100 x 50", ["-encoder", params(project, out, -100, 50)], 1,
         f"{field9} is not a size from 1 to 8192: \"-100\"", [], None),
        ("three fields", ["-encoder", f"{project}|0|{out}"], 1,
         f"{field9} is missing: the string holds 3 fields, an encode needs 16 or more", [], None),
        ("no string", ["-encoder"], 1, f"{field9} is missing", [], None),
        ("garbage string", ["-encoder", "garbage"], 1, f"{field9} is missing", [], None),
        ("a WebM output of H.264", ["-encoder", params(project, os.path.join(work, "o.webm"))], 1,
         "encoding failed: the webm container of the output (.webm) cannot hold video made by libx264: name an "
         "output extension that holds it", [], None),
        ("format past 32 bits", ["-encoder", params(future, out)], 1,
         f"{future}: project format 99999999999 is newer than this program reads", [], None),
        # libaom opens the table it is named: the key is dropped before the
        # codec sees it (the table is a pipe that tells who opens it).
        ("a codec's parameter list naming a file",
         ["-encoder", params(project, out, rate=400, codec="libaom-av1",
                             extra=f"-cpu-used 8 -aom-params film-grain-table={fifo}")], 0,
         "encoding finished", ["out.mp4"], None),
        ("sound 24 days late", [late], 0,
         "the sound starts at 583:20:00, more than 0:01:00 after the last picture (0:00:01): it is left out",
         ["late.converted.mp4"], None),
        ("a batch with a folder that cannot be written",
         [os.path.join(ro, "in-ro.mp4"), os.path.join(ok, "in-ok.mp4")], 1,
         f"videoconverter: {ro}/in-ro.mp4: cannot write into {ro}/", ["ok/in-ok.converted.mp4"],
         lambda env: lock_folder(ro)),
        ("names of 234 to 242 bytes", long_names, 0, "finished",
         [os.path.basename(n)[:-4] + ".converted.mp4" for n in long_names], None),
        # The middle output is cut to 255 bytes (its stem shortened); the files after it are converted too.
        ("a batch with a 247-byte name", batch, 0, f"{work}/c3.converted.mp4: finished",
         ["a1.converted.mp4", "m" * 241 + ".converted.mp4", "c3.converted.mp4"], None),
        ("a link to nothing at the output name", [os.path.join(work, "d.mp4")], 0,
         f"{work}/d.converted2.mp4: finished", ["d.converted2.mp4"], None),
        ("a source name with bidi controls", [bidi], 0, f"{work}/r\\u202Eevil\\u2028.converted.mp4: finished",
         ["r\u202eevil\u2028.converted.mp4"], None),
        ("an output name with a control character", ["-TaskListMode"], 0,
         f"{work}/ctl\\x1B[2J.mp4: finished", ["ctl\x1b[2J.mp4"],
         lambda env: task(env, [clip], [os.path.join(work, "ctl\x1b[2J.mp4")])),
        # The placeholder is drawn; the program's log says why.
        ("a picture past the size cap", ["-encoder", params(huge_show, out)], 0,
         f"({huge}): the picture is 30000 x 30000 pixels, beyond the picture limits (65535 a side, 268435456 pixels "
         "in all)", ["out.mp4"], None),
        ("a PNG past the longest side", ["-encoder", params(huge_png_show, out)], 0,
         f"({huge_png}): the picture is 70000 x 40 pixels, beyond the picture limits (65535 a side, 268435456 "
         "pixels in all)", ["out.mp4"], None),
        ("a missing picture", ["-encoder", params(lost, out)], 0,
         f"videoconverter: {scratch}/gone.png: a picture of the project is missing: a grey placeholder shows in its "
         "place", ["out.mp4"], None),
        ("a missing music file", ["-encoder", params(lost, out)], 0,
         f"videoconverter: {scratch}/gone.mp3: a sound file of the project is missing: the soundtrack is silent there",
         ["out.mp4"], None),
        ("a folder holding |", [os.path.join(barred, "c.mp4")], 1,
         f"the folder \"{barred}\" of \"c.mp4\" holds \"|\", which the encoder's parameters cannot carry: rename the "
         "folder or move the file to convert it", [], None),
        ("a loop of links", [os.path.join(work, "loop1.mp4")], 1,
         f"{work}/loop1.mp4: is a link that leads back to itself (a loop of links)", [], None),
        ("a cache folder holding |", [clip], 1,
         f"{work}/clip.converted.mp4: skipped: the program's cache folder \"{scratch}/ca|che/", [],
         lambda env: env.update(XDG_CACHE_HOME=os.path.join(scratch, "ca|che"))),
        ("an output made after the task was queued", ["-TaskListMode"], 0,
         f"{victim}: made after the task was queued; this encode writes {work}/victim2.mp4 instead",
         ["victim2.mp4"], lambda env: task(env, [clip], [victim])),
        ("a task whose source is gone", ["-TaskListMode"], 1,
         f"{work}/gone.converted.mp4: skipped: ", [],
         lambda env: task(env, [os.path.join(work, "gone.mp4")], [os.path.join(work, "gone.converted.mp4")])),
    ]
    for n, (name, args, code, line, writes, setup) in enumerate(cases):
        env = headless_env(os.path.join(scratch, f"home{n}"))
        before = snapshot(work)
        opened = watch_fifo(fifo)
        try:
            if setup:
                setup(env)
            done = subprocess.run([prog, *args], env=env, capture_output=True, text=True, errors="replace",
                                  timeout=room(900))
        finally:
            unlock_folder(ro)
            if opened.stop():
                fail(f"{name}: the encoder opened {fifo}")
        log = os.path.join(env["XDG_DATA_HOME"], "videoconverter", "Versions", "1.0", "videoconverter.log")
        said = done.stdout + done.stderr
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                said += f.read()
        if done.returncode != code:
            fail(f"{name}: exit code {done.returncode}, want {code}:\n{said[-3000:]}")
        if line not in said:
            fail(f"{name}: \"{line}\" not said:\n{said[-3000:]}")
        # A reason on standard error is said once, however often the run meets it.
        if line.startswith("videoconverter: ") and done.stderr.count(line) != 1:
            fail(f"{name}: \"{line}\" said {done.stderr.count(line)} times on standard error:\n{done.stderr[-3000:]}")
        # Names reach the console escaped: nothing in them drives the terminal or turns a line round.
        raw = [c for c in "\x1b\x9b\u202e\u2028" if c in done.stdout + done.stderr]
        if raw:
            fail(f"{name}: the console got raw {raw!r}:\n{(done.stdout + done.stderr)[-3000:]}")
        for m in re.finditer(r"\(file (\d+) of (\d+)\)", said):
            if int(m.group(1)) > int(m.group(2)):
                fail(f"{name}: the progress says \"{m.group(0)}\"")
                break
        after = snapshot(work)
        changed = sorted(k for k in before if after.get(k) != before[k])
        if changed:
            fail(f"{name}: changed or removed {changed}")
        new = sorted(set(after) - set(before))
        if new != sorted(writes):
            fail(f"{name}: wrote {new}, want {sorted(writes)}")
        if name == "sound 24 days late" and "late.converted.mp4" in new:
            length = duration(os.path.join(work, "late.converted.mp4"))
            if length > 2:
                fail(f"{name}: the output lasts {length} s")
        for w in writes:
            os.remove(os.path.join(work, w))
        print(f"hostile roads: {name}: exit {done.returncode}, \"{line[:80]}\"")


def run_twice_at_once(prog, scratch):
    """Two conversions of one clip started together in one data folder: each
    writes its own output (the second numbered), neither replaces the other."""
    work = os.path.join(scratch, "twice")
    os.makedirs(work)
    clip = os.path.join(work, "clip.mp4")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
           clip)
    env = headless_env(os.path.join(scratch, "home-twice"))
    runs = [subprocess.Popen([prog, clip], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             errors="replace") for _ in range(2)]
    said = [r.communicate(timeout=room(900))[0] for r in runs]
    codes = [r.returncode for r in runs]
    if codes != [0, 0]:
        fail(f"two at once: exit codes {codes}:\n{said}")
    made = sorted(set(os.listdir(work)) - {"clip.mp4"})
    if made != ["clip.converted.mp4", "clip.converted2.mp4"]:
        fail(f"two at once: wrote {made}:\n{said}")
    print(f"hostile roads: two at once: exit codes {codes}, wrote {made}")


def run_twice_from_two_data_folders(prog, scratch):
    """Two conversions of one clip started together from two data folders (two
    users): neither sees the other's task, and neither removes or shares the
    other's partial file; each ends "finished" and every file made is a whole
    video, with no partial file left."""
    work = os.path.join(scratch, "two-users")
    os.makedirs(work)
    clip = os.path.join(work, "clip.mp4")
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
           clip)
    for attempt in range(3):
        for name in os.listdir(work):
            if name != "clip.mp4":
                os.remove(os.path.join(work, name))
        envs = [headless_env(os.path.join(scratch, f"home-user{attempt}-{n}")) for n in range(2)]
        runs = [subprocess.Popen([prog, clip], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                 errors="replace") for env in envs]
        said = [r.communicate(timeout=900)[0] for r in runs]
        codes = [r.returncode for r in runs]
        made = sorted(set(os.listdir(work)) - {"clip.mp4"})
        if codes != [0, 0] or any("finished" not in s for s in said):
            fail(f"two users: exit codes {codes}:\n{said}")
        if not made or any(m.endswith(".partial") for m in made):
            fail(f"two users: wrote {made}:\n{said}")
        for m in made:
            if not m.endswith(".partial") and abs(duration(os.path.join(work, m)) - 2) > 0.2:
                fail(f"two users: {m} is not a whole video")
        print(f"hostile roads: two users, try {attempt + 1}: exit codes {codes}, wrote {made}")


def main():
    prog = sys.argv[1]
    run_in_scratch("vc-hostile.", fail, lambda scratch: run(prog, scratch))
    run_in_scratch("vc-hostile.", fail, lambda scratch: run_twice_at_once(prog, scratch))
    run_in_scratch("vc-hostile.", fail, lambda scratch: run_twice_from_two_data_folders(prog, scratch))
    if FAILED:
        raise SystemExit(1)
    print("hostile roads: passed")


if __name__ == "__main__":
    main()
