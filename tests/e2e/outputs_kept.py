#!/usr/bin/env python3
"""Finished outputs are kept, through "videoconverter <clip>" without a window.

    outputs_kept.py <videoconverter> [case ...]

Each case runs the program on clips made here with ffmpeg, in scratch homes
(own data, cache and configuration folders), and reads back what it wrote:
- two data folders: one clip converted from two data folders at once,
  repeated; and a clip.mp4 and a clip.mov of one folder from two data folders:
  every run ends "finished" with exit 0, and the folder holds one whole
  output per run (the later one under the next free name, said on the
  console and in the program's log);
- numbering: an output made after its task was queued as
  clip.converted3.mp4 sends the encode to clip.converted4.mp4;
- metadata: a chmod, a new hard link and "touch -a" of the source while it is
  converted keep the output (said), a write in place with its size and time
  kept still removes it;
- leftovers: an unlocked partial file a killed encode left is taken over, a
  folder at the partial's name is passed for the next one, an output that is
  a folder is refused before anything is encoded;
- file size limit: "ulimit -f" makes the conversion fail saying "File too
  large" of the output, never "killed by signal 25", nothing left behind.
"""
import json
import os
import resource
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_road import headless_env, room, run_in_scratch  # noqa: E402

FAILED = []


def fail(text):
    FAILED.append(text)
    print(f"outputs kept: {text}", file=sys.stderr)


def make_clip(path, seconds=2, size="160x120", seed=""):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size={size}:rate=25:duration={seconds}{seed}", "-c:v", "libx264", "-preset",
                    "ultrafast", "-pix_fmt", "yuv420p", path], check=True, timeout=room(120))


def duration(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path],
                         capture_output=True, text=True, timeout=room(60)).stdout
    try:
        return float(json.loads(out)["format"]["duration"])
    except (KeyError, ValueError):
        return -1.0


def program_log(env):
    path = os.path.join(env["XDG_DATA_HOME"], "videoconverter", "Versions", "1.0", "videoconverter.log")
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def start(prog, args, env, **kw):
    return subprocess.Popen([prog, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace", **kw)


def convert(prog, args, env, **kw):
    run = start(prog, args, env, **kw)
    said = run.communicate(timeout=room(900))[0]
    return run.returncode, said


def outputs(work, sources):
    return sorted(n for n in os.listdir(work) if n not in sources)


def two_data_folders(prog, scratch):
    """One clip from two data folders at once, four times; then clip.mp4 and
    clip.mov (other pictures) of one folder, twice."""
    work = os.path.join(scratch, "two")
    os.makedirs(work)
    clip = os.path.join(work, "clip.mp4")
    make_clip(clip)
    other = os.path.join(work, "clip.mov")
    make_clip(other, seed=":alpha=1")
    for attempt, sources in enumerate([[clip, clip]] * 4 + [[clip, other]] * 2):
        for name in outputs(work, {"clip.mp4", "clip.mov"}):
            os.remove(os.path.join(work, name))
        envs = [headless_env(os.path.join(scratch, f"home{attempt}-{n}")) for n in range(2)]
        runs = [start(prog, [source], env) for source, env in zip(sources, envs)]
        said = [r.communicate(timeout=room(900))[0] for r in runs]
        codes = [r.returncode for r in runs]
        made = outputs(work, {"clip.mp4", "clip.mov"})
        label = f"two data folders, {os.path.basename(sources[1])}, try {attempt + 1}"
        if codes != [0, 0] or any("finished" not in s for s in said):
            fail(f"{label}: exit codes {codes}:\n{said}")
        if made != ["clip.converted.mp4", "clip.converted2.mp4"]:
            fail(f"{label}: wrote {made}, want one output per run:\n{said}")
        for m in made:
            if abs(duration(os.path.join(work, m)) - 2) > 0.2:
                fail(f"{label}: {m} is not a whole video")
        # A run whose output went to the next name says so, on its console
        # and in its program's log.
        moved = f"{work}/clip.converted.mp4: another file was put there while this encode ran; " \
                f"this output is written as {work}/clip.converted2.mp4 instead"
        for s, env in zip(said, envs):
            if moved in s and moved not in program_log(env):
                fail(f"{label}: \"{moved}\" is not in the program's log")
        print(f"outputs kept: {label}: exit codes {codes}, wrote {made}, "
              f"{sum(moved in s for s in said)} moved at the end")


def queued_task(env, source, output):
    folder = os.path.join(env["XDG_DATA_HOME"], "videoconverter", "Versions", "1.0", "TaksList",
                          "{0F0F0F0F-0000-4000-8000-000000000123}")
    os.makedirs(folder, exist_ok=True)
    lines = ["PresetName=Main", "PresetMode=1",
             "Params=/t/src.kiv|0|/o/|||||||160|120|aac|libx264|241|auto|auto|128|44100|0|67|-crf|"
             "-preset ultrafast|[160x120, Normal]", f"item1={source}", f"output1={output}"]
    with open(os.path.join(folder, "TaskData"), "w", encoding="utf-8") as f:
        f.write("\r\n".join(lines) + "\r\n")


def numbering(prog, scratch):
    """A task queued for clip.converted3.mp4, the file made since: the encode
    writes clip.converted4.mp4."""
    work = os.path.join(scratch, "numbering")
    os.makedirs(work)
    clip = os.path.join(work, "clip.mp4")
    make_clip(clip, seconds=1)
    env = headless_env(os.path.join(scratch, "home-numbering"))
    for n in ("", "2", "3"):
        with open(os.path.join(work, f"clip.converted{n}.mp4"), "wb") as f:
            f.write(b"made by someone else")
    queued_task(env, clip, os.path.join(work, "clip.converted3.mp4"))
    code, said = convert(prog, ["-TaskListMode"], env)
    made = outputs(work, {"clip.mp4", "clip.converted.mp4", "clip.converted2.mp4", "clip.converted3.mp4"})
    line = f"{work}/clip.converted3.mp4: made after the task was queued; this encode writes " \
           f"{work}/clip.converted4.mp4 instead"
    if code != 0 or made != ["clip.converted4.mp4"] or line not in said:
        fail(f"numbering: exit {code}, wrote {made}, want clip.converted4.mp4 and \"{line}\":\n{said}")
    print(f"outputs kept: numbering: exit {code}, wrote {made}")


def wait_for_partial(work, run):
    """Waits until the encode's partial file shows in work; False when the run
    ended first."""
    deadline = time.monotonic() + room(300)
    while time.monotonic() < deadline and run.poll() is None:
        if any(n.endswith(".partial") for n in os.listdir(work)):
            return True
        time.sleep(0.02)
    return False


def metadata(prog, scratch):
    """Metadata moved during a conversion keeps the output; bytes written in
    place (size and modification time put back) remove it."""
    work = os.path.join(scratch, "metadata")
    os.makedirs(work)
    clip = os.path.join(work, "clip.mp4")
    # Long enough that the changes land while it is converted.
    make_clip(clip, seconds=12)
    os.chmod(clip, 0o644)

    def moved(path):
        os.chmod(path, 0o600)
        os.link(path, os.path.join(work, "backup.mp4"))
        st = os.stat(path)
        os.utime(path, ns=(st.st_atime_ns + 7_000_000_000, st.st_mtime_ns))

    def written(path):
        st = os.stat(path)
        # Bytes of the first picture, read already; size and times put back.
        with open(path, "r+b") as f:
            f.seek(64)
            block = f.read(16)
            f.seek(64)
            f.write(bytes(b ^ 0xFF for b in block))
        os.utime(path, ns=(st.st_atime_ns, st.st_mtime_ns))

    cases = [("chmod, hard link, touch -a", moved, 0,
              f"the source \"{clip}\" had its permissions (0644 to 0600), its hard links (1 to 2) changed while it "
              f"was converted; its bytes are the same, so the output is kept", True),
             ("written in place", written, 1, "changed while it was converted (it was written to)", False)]
    for name, change, want_code, line, kept in cases:
        for leftover in outputs(work, {"clip.mp4"}):
            os.remove(os.path.join(work, leftover))
        os.chmod(clip, 0o644)
        env = headless_env(os.path.join(scratch, "home-metadata-" + name.split()[0].strip(",")))
        run = start(prog, [clip], env)
        if not wait_for_partial(work, run):
            fail(f"metadata, {name}: the encode ended before the change:\n{run.communicate()[0]}")
            continue
        change(clip)
        said = run.communicate(timeout=room(900))[0]
        output = os.path.join(work, "clip.converted.mp4")
        has = os.path.exists(output)
        if run.returncode != want_code or line not in said or has != kept:
            fail(f"metadata, {name}: exit {run.returncode}, output there: {has}, want {want_code}, {kept} and "
                 f"\"{line}\":\n{said}")
        if kept and abs(duration(output) - 12) > 0.2:
            fail(f"metadata, {name}: the output is not whole")
        if kept and line not in program_log(env):
            fail(f"metadata, {name}: \"{line}\" is not in the program's log")
        print(f"outputs kept: metadata, {name}: exit {run.returncode}, output there: {has}")


def leftovers(prog, scratch):
    work = os.path.join(scratch, "leftovers")
    os.makedirs(work)
    clip = os.path.join(work, "clip.mp4")
    make_clip(clip, seconds=1)
    output = os.path.join(work, "clip.converted.mp4")

    # A partial file a killed encode left, no process holding its lock.
    with open(output + ".partial", "wb") as f:
        f.write(b"half an encode")
    code, said = convert(prog, [clip], headless_env(os.path.join(scratch, "home-stale")))
    made = outputs(work, {"clip.mp4"})
    if code != 0 or made != ["clip.converted.mp4"] or duration(output) < 0.8:
        fail(f"stale partial: exit {code}, wrote {made}, want clip.converted.mp4 alone:\n{said}")
    print(f"outputs kept: stale partial: exit {code}, wrote {made}")
    os.remove(output)

    # A folder at the partial file's name: the next partial name serves.
    os.makedirs(output + ".partial")
    code, said = convert(prog, [clip], headless_env(os.path.join(scratch, "home-folder-partial")))
    made = outputs(work, {"clip.mp4", "clip.converted.mp4.partial"})
    if code != 0 or made != ["clip.converted.mp4"] or not os.path.isdir(output + ".partial"):
        fail(f"folder at the partial name: exit {code}, wrote {made}, want clip.converted.mp4:\n{said}")
    print(f"outputs kept: folder at the partial name: exit {code}, wrote {made}")
    os.rmdir(output + ".partial")
    os.remove(output)

    # An output that is a folder, through "-encoder": refused before a frame.
    os.makedirs(output)
    kiv = os.path.join(work, "show.kiv")
    with open(kiv, "w", encoding="utf-8") as f:
        f.write("[main]\nMinorVersion=34\nopt_scr_width=160\nopt_scr_height=120\n"
                "[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\nobject Container:Root\n"
                f"  object Clip:Video\n    FileName={clip}\n    Duration=1000\n"
                "    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=100\n      ScaleY=100\n"
                "    end\n  end\nend\n")
    params = f"{kiv}|0|{output}|||||||160|120|aac|libx264|150|25|1|128|44100|0|67|-crf|-preset ultrafast|[160x120]"
    code, said = convert(prog, ["-encoder", params], headless_env(os.path.join(scratch, "home-folder-output")))
    line = f"cannot create {output}: Is a directory"
    if code != 1 or line not in said or "progress" in said or os.listdir(output):
        fail(f"output a folder: exit {code}, want 1, \"{line}\" and no progress:\n{said}")
    print(f"outputs kept: output a folder: exit {code}")
    os.rmdir(output)
    os.remove(kiv)


def size_limit(prog, scratch):
    """"ulimit -f" below the output's size: the conversion fails saying the
    file is too large, of the output's own name."""
    work = os.path.join(scratch, "limit")
    os.makedirs(work)
    clip = os.path.join(work, "clip.mp4")
    make_clip(clip, seconds=4, size="320x240")
    env = headless_env(os.path.join(scratch, "home-limit"))
    # Made with the program's folders, so that only the output meets the limit.
    limit = 48 * 1024

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    code, said = convert(prog, [clip], env, preexec_fn=limited)
    output = os.path.join(work, "clip.converted.mp4")
    made = outputs(work, {"clip.mp4"})
    if code == 0 or "File too large" not in said or "signal 25" in said or made:
        fail(f"file size limit: exit {code}, wrote {made}, want a failure saying \"File too large\":\n{said}")
    if f"{output}: skipped:" not in said or ".partial" in said:
        fail(f"file size limit: the output is not the file named:\n{said}")
    print(f"outputs kept: file size limit: exit {code}, wrote {made}")


CASES = {"two-data-folders": two_data_folders, "numbering": numbering, "metadata": metadata,
         "leftovers": leftovers, "size-limit": size_limit}


def main():
    prog = sys.argv[1]
    for name in sys.argv[2:] or CASES:
        run_in_scratch("vc-kept.", fail, lambda scratch, case=CASES[name]: case(prog, scratch))
    if FAILED:
        raise SystemExit(1)
    print("outputs kept: passed")


if __name__ == "__main__":
    main()
