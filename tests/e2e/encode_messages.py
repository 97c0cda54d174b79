#!/usr/bin/env python3
"""What "videoconverter -encoder" says about the project it is given, without windows.

    encode_messages.py <videoconverter>

One table of small projects and parameter strings. Each row runs the encoder
on data folders of its own and checks its exit code and the lines it prints:
a show without length names the key and the value that make it so (a time
that does not parse or leaves 32 bits included), an old project whose slide
time leaves 32 bits is refused with its keys named rather than wrapped into
a short video, parameter strings whose lists do not pair up or whose project
is empty are refused by their fields, a missing or unreadable clip and an
unreadable picture are said on standard error by their names (with the
reason), and a name that is not UTF-8 is shown with its bytes escaped, also
inside a project written in a code page (whose picture of that name on disk
is drawn). The task list (-TaskListMode) says the first few of many skipped
files and counts the rest, and refuses a TaskData file past its bound
unread.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import encode_hostile_projects as H  # noqa: E402 (its runner and project texts)
from headless_road import Checks  # noqa: E402

check = Checks("encode messages")


def slide(obj):
    return ("object Container:Root\n" + obj +
            "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n"
            "    end\n  end\nend\n")


def clip(name):
    return slide(f"  object Clip:Video\n    FileName={name}\n    Duration=1000\n")


def picture(name):
    return slide(f"  object Pic:Image\n    ImageName={name}\n")


def main():
    prog = sys.argv[1]
    check.run("vc-messages.", lambda scratch: run(prog, scratch), tools=())


def run(prog, scratch):
    work = os.path.join(scratch, "work")
    os.makedirs(work)
    junk = os.path.join(work, "junk.mp4")
    H.write(junk, b"not a video at all\n" * 64)
    bad_png = os.path.join(work, "bad.png")
    H.write(bad_png, b"\x89PNG\r\n\x1a\n" + b"\0" * 40)
    no_length = "the project has no length: "
    times = "[Times]\nopt_slidescount=1\nopt_synchpos1="
    notice = "videoconverter: "
    # (name, project text, exit code, lines that must be printed); "{p}" stands for the project's path.
    cases = [
        ("synchpos-text", H.project34("", times + "soon\n"), 1,
         [f"encoding failed: {{p}}: {no_length}slide 1 has no end time ([Times] opt_synchpos1 is \"soon\", not a "
          "32-bit number of milliseconds)"]),
        ("synchpos-past-32-bits", H.project34("", times + "99999999999\n"), 1,
         [f"encoding failed: {{p}}: {no_length}slide 1 has no end time ([Times] opt_synchpos1 is \"99999999999\", "
          "not a 32-bit number of milliseconds)"]),
        ("synchpos-zero", H.project34("", times + "0\n"), 1,
         [f"encoding failed: {{p}}: {no_length}its last slide ends at 0 ms ([Times] opt_synchpos1 is \"0\")"]),
        # An old project's default slide time past 32 bits of milliseconds: refused, never wrapped to 0.7 s.
        ("old-timerint-wraps", H.old9("").replace("opt_timerint=1\n", "opt_timerint=4294968\n"), 1,
         [notice + "the slide times of the project sum past 32 bits of milliseconds (24 days): [main] opt_timerint "
          "is \"4294968\" and opt_TimerMs \"\", a default slide time of 4294968000 ms: its slides are given no time",
          f"encoding failed: {{p}}: {no_length}its last slide ends at 0 ms ([Times] opt_synchpos1 is \"0\")"]),
        ("clip-missing", H.project34(clip("/nowhere/gone.mp4")), 0,
         [notice + "/nowhere/gone.mp4: a video clip of the project is missing: a grey placeholder shows in its "
          "place", "encoding finished"]),
        ("clip-unreadable", H.project34(clip(junk)), 0,
         [notice + junk + ": a video clip of the project cannot be read (no video decoder reads its contents; the "
          "program log holds the decoder's words): a grey placeholder shows in its place", "encoding finished"]),
        ("clip-folder", H.project34(clip(work)), 0,
         [notice + work + ": a video clip of the project cannot be read (it is a folder): a grey placeholder shows "
          "in its place"]),
        ("picture-unreadable", H.project34(picture(bad_png)), 0,
         [notice + bad_png + ": a picture of the project cannot be read (", "encoding finished"]),
        ("picture-missing", H.project34(picture("/nowhere/gone.png")), 0,
         [notice + "/nowhere/gone.png: a picture of the project is missing: a grey placeholder shows in its place"]),
    ]
    for name, text, want_code, lines in cases:
        project = os.path.join(work, name + ".kiv")
        output = os.path.join(work, name + ".mp4")
        H.write(project, text)
        code, out, _, _ = H.run_encoder(prog, scratch, name, project, output, 64, 48)
        check(code == want_code, f"{name}: exit code {code}:\n{out[-2000:]}")
        for line in lines:
            check(line.replace("{p}", project) in out, f"{name}: not said: {line!r}:\n{out[-2000:]}")
        print(f"{name}: exit code {code}")

    # The parameter string: lists that do not pair up and an empty project are refused by their fields.
    project = os.path.join(work, "one.kiv")
    H.write(project, H.project34(""))
    a, b = os.path.join(work, "a.mp4"), os.path.join(work, "b.mp4")
    strings = [
        ("lists-2-1", project + "?" + project, a,
         "encoding failed: encoder parameter fields 0 and 2 (project files and output files) do not pair up: field 0 "
         "lists 2 projects and field 2 1 output (cut at \"?\"): each project needs its own output"),
        ("lists-1-2", project, a + "?" + b,
         "encoding failed: encoder parameter fields 0 and 2 (project files and output files) do not pair up: field 0 "
         "lists 1 project and field 2 2 outputs (cut at \"?\"): each project needs its own output"),
        ("project-empty", "", a, "encoding failed: encoder parameter field 0 (project file) is empty"),
        ("list-entry-empty", project + "?", a + "?" + b,
         "encoding failed: encoder parameter field 0 (project file) holds an empty name: entry 2 of the 2 it lists "
         "(cut at \"?\")"),
    ]
    for name, projects, outputs, line in strings:
        code, out, _, _ = H.run_encoder(prog, scratch, name, projects, outputs, 64, 48)
        check(code == 1, f"{name}: exit code {code}:\n{out[-2000:]}")
        check(line in out, f"{name}: not said: {line!r}:\n{out[-2000:]}")
        check(not os.path.exists(a) and not os.path.exists(b), f"{name}: an output is written")
        print(f"{name}: exit code {code}")

    # A name that is not UTF-8 (Latin-1 "caf\xe9"): its byte is shown escaped, never sent raw.
    latin = os.path.join(work, "caf\udce9.kiv")
    with open(os.fsencode(latin), "wb") as f:
        f.write(H.project34("", times + "0\n").encode())
    env_name = "latin1"
    code, out, _, _ = run_bytes(prog, scratch, env_name, os.fsencode(latin), os.fsencode(os.path.join(work, "l.mp4")))
    check(code == 1, f"{env_name}: exit code {code}")
    check(b"\xe9" not in out, f"{env_name}: a raw byte on the console: {out[-400:]!r}")
    check((work + "/caf\\xE9.kiv: the project has no length").encode() in out,
          f"{env_name}: the name is not shown escaped: {out[-400:]!r}")
    print(f"{env_name}: exit code {code}")

    code_page_names(prog, scratch, work)
    task_list(prog, scratch, work)


def code_page_names(prog, scratch, work):
    """A project written in a code page (UTF-8 mark, then names in Latin-1 bytes): a missing picture and a
    missing clip are named with the byte escaped on standard error, in the program log and on the placeholder
    (never an empty name, never the raw byte); a picture whose name on disk holds that byte is found and drawn."""
    mark = b"\xef\xbb\xbf"
    folder = os.fsencode(work)

    def project(body, name):
        return mark + H.project34(body).replace("@NAME@", "{}").encode().replace(b"{}", folder + b"/" + name)

    red = os.path.join(work, os.fsdecode(b"caf\xe9.png"))
    H.png(red, 64, 48, lambda x, y: (255, 0, 0))
    notice = work + "/"
    placeholder = " not found  "
    # (name, project, what standard error and the log say, the placeholder's line, the output's colour)
    cases = [
        ("latin1-picture-missing", project(picture("@NAME@"), b"gone\xe9.png"),
         notice + "gone\\xE9.png: a picture of the project is missing", " Image" + placeholder + "gone\\xE9.png ",
         None),
        ("latin1-clip-missing", project(clip("@NAME@"), b"clip\xe9\xff.mp4"),
         notice + "clip\\xE9\\xFF.mp4: a video clip of the project is missing",
         " Video" + placeholder + "clip\\xE9\\xFF.mp4 ", None),
        ("latin1-picture-present", project(picture("@NAME@"), b"caf\xe9.png"), None, None, (255, 0, 0)),
    ]
    for name, text, said, drawn, colour in cases:
        path = os.path.join(folder, name.encode() + b".kiv")
        output = os.path.join(folder, name.encode() + b".mp4")
        H.write(path, text)
        code, out, _, home = run_bytes(prog, scratch, name, path, output)
        log = os.path.join(home, "data", "videoconverter", "Versions", "1.0", "videoconverter.log")
        with open(log, "rb") as f:
            logged = f.read()
        check(code == 0 and b"encoding finished" in out, f"{name}: exit code {code}:\n{out[-2000:]!r}")
        for where, bytes_, head in (("standard error", out, "videoconverter: "), ("the program log", logged, "] ")):
            check(b"\xe9" not in bytes_, f"{name}: a raw byte in {where}: {bytes_[-600:]!r}")
            if said:
                check((head + said).encode() in bytes_, f"{name}: {where} does not say {said!r}: {bytes_[-600:]!r}")
            else:
                check(b"of the project is missing" not in bytes_, f"{name}: {where} says a file is missing: "
                      f"{bytes_[-600:]!r}")
        if drawn:
            check(drawn.encode() in logged, f"{name}: the placeholder does not read {drawn!r}: {logged[-600:]!r}")
        if colour:
            pixel = H.read_pixel(output, 32, 24, 64, 48)
            check(pixel is not None and all(abs(a - b) <= 8 for a, b in zip(pixel, colour)),
                  f"{name}: the picture is not drawn: {pixel}")
        print(f"{name}: exit code {code}")


def task_data(home, lines):
    folder = os.path.join(home, "data", "videoconverter", "Versions", "1.0", "TaksList",
                          "{0F0F0F0F-0000-4000-8000-000000000001}")
    os.makedirs(folder, exist_ok=True)
    head = ["PresetName=Main", "PresetMode=1",
            "Params=/t/src.kiv|0|/o/|||||||160|120|aac|libx264|241|auto|auto|128|44100|0|67|-crf|"
            "-preset ultrafast|[160x120, Normal]"]
    H.write(os.path.join(folder, "TaskData"), "\r\n".join(head + lines) + "\r\n")
    return folder


def run_task_list(prog, home, files=(), mode=("-TaskListMode",)):
    """The program without windows in the mode given (none: the converter road) on files, on data folders in home."""
    import subprocess
    env = dict(os.environ, VC_HEADLESS="1", HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "cfg"))
    env.pop("DISPLAY", None)
    r = subprocess.run([prog, *mode, *files], env=env, capture_output=True, timeout=H.room(900))
    return r.returncode, r.stdout, r.stderr


def task_list(prog, scratch, work):
    """The task list's console: a task of many missing sources says the first few and counts the rest; a
    TaskData file past the bound is refused unread, and no console line is longer than the log's."""
    home = os.path.join(scratch, "home-missing")
    count = 400
    lines = []
    for n in range(1, count + 1):
        lines += [f"item{n}={work}/gone{n}.mp4", f"output{n}={work}/gone{n}.converted.mp4"]
    folder = task_data(home, lines)
    code, out, err = run_task_list(prog, home)
    text = out.decode("utf-8", "replace")
    skipped = text.count(".converted.mp4: skipped: ")
    check(skipped == 5, f"missing sources: {skipped} skip lines said:\n{text[-3000:]}")
    check(f"... and {count - 5} more files skipped; the log names each: {folder}/Encoder.log" in text,
          f"missing sources: the rest is not counted:\n{text[-3000:]}")
    check(len(text.splitlines()) < 40, f"missing sources: {len(text.splitlines())} console lines")
    with open(os.path.join(folder, "Encoder.log"), encoding="utf-8", errors="replace") as f:
        logged = f.read()
    check(f"{work}/gone{count}.converted.mp4: skipped: " in logged, "missing sources: the log lacks the last one")
    print(f"missing sources: exit code {code}, {len(text.splitlines())} console lines")

    # Many missing files named on the command line of the converter road: the first 10 are said, the rest
    # counted, and the program log names each.
    gone = [f"{work}/named-gone{n}.mp4" for n in range(1, 31)]
    home = os.path.join(scratch, "home-named")
    code, out, err = run_task_list(prog, home, gone, [])
    text = err.decode("utf-8", "replace")
    said = sum(1 for g in gone if g + ":" in text)
    check(said == 10, f"named files: {said} missing files said:\n{text[-3000:]}")
    log = os.path.join(home, "data", "videoconverter", "Versions", "1.0", "videoconverter.log")
    check(f"videoconverter: ... and 20 more files left out; the program log names each: {log}\n" in text,
          f"named files: the rest is not counted:\n{text[-3000:]}")
    with open(log, encoding="utf-8", errors="replace") as f:
        logged = f.read()
    check(all(g + ": does not exist" in logged for g in gone), "named files: the log does not name each")
    check(code != 0, f"named files: exit code {code}")
    print(f"named missing files: exit code {code}, {said} said")

    # A TaskData file past 16 MB (one name of 17 MB): refused unread, its size said.
    home = os.path.join(scratch, "home-huge")
    folder = task_data(home, [f"item1={work}/" + "n" * (17 << 20) + ".mp4", f"output1={work}/n.mp4"])
    size = os.path.getsize(os.path.join(folder, "TaskData"))
    code, out, err = run_task_list(prog, home)
    text = (out + err).decode("utf-8", "replace")
    check(f"{folder}/: skipped: its TaskData file of {size} bytes is more than a task holds (at most 16777216 "
          "bytes)" in text, f"huge task: not refused by its size:\n{text[-3000:]}")
    longest = max((len(line) for line in (out + err).split(b"\n")), default=0)
    check(longest < 8000, f"huge task: a console line of {longest} bytes")
    print(f"huge task: exit code {code}, {len(out + err)} bytes said")


def run_bytes(prog, scratch, name, project, output):
    """As H.run_encoder, with the names as bytes and the output read as bytes."""
    import subprocess
    home = os.path.join(scratch, "home-" + name)
    env = dict(os.environ, VC_HEADLESS="1", XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "cfg"))
    p = os.fsencode(H.params("{P}", "{O}", 64, 48)).replace(b"{P}", project).replace(b"{O}", output)
    r = subprocess.run([os.fsencode(prog), b"-encoder", p], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=H.room(600))
    return r.returncode, r.stdout, 0, home


if __name__ == "__main__":
    main()
