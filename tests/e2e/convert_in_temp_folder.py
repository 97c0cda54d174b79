#!/usr/bin/env python3
"""Converting files that sit in the temporary folder, without a window.

Clips in a fresh TMPDIR (where downloads often sit), one of them named with
a byte that is no UTF-8 ("lat\\xe9.mp4") beside the look-alike whose name is
the UTF-8 of U+FFFD, are converted as `tools/run.sh <clips>` converts them.
Afterwards the folder holds what it held plus exactly one converted file per
clip, under the clip's own name bytes; nothing was removed or changed.

    convert_in_temp_folder.py <videoconverter>

Needs ffmpeg. The program's data and cache folders are scratch folders of
the run; every wait is bounded.
"""
import os
import shutil
import subprocess
import sys

from headless_road import headless_env, room, run_in_scratch


def fail(text):
    print(f"convert in temp folder: {text}", file=sys.stderr)
    raise SystemExit(1)


def snapshot(folder):
    """Every entry of the folder (names as bytes) with its content."""
    result = {}
    for name in os.listdir(os.fsencode(folder)):
        path = os.path.join(os.fsencode(folder), name)
        with open(path, "rb") as f:
            result[name] = f.read()
    return result


def main():
    prog = sys.argv[1]
    run_in_scratch("vc-tmpdir.", fail, lambda scratch: run(prog, scratch))


def run(prog, scratch):
    tmp = os.path.join(scratch, "tmp")
    os.makedirs(tmp)
    clip = os.path.join(tmp, "clip.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=48000:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-shortest", clip], check=True)
    odd = os.path.join(os.fsencode(tmp), b"lat\xe9.mp4")
    shutil.copyfile(clip, odd)
    with open(os.path.join(os.fsencode(tmp), b"lat\xef\xbf\xbd.mp4"), "wb") as f:
        f.write(b"the look-alike")
    before = snapshot(tmp)

    env = headless_env(os.path.join(scratch, "home"), keep_display=True, TMPDIR=tmp)
    done = subprocess.run([prog, clip, odd], env=env, capture_output=True, timeout=room(500))
    if done.returncode != 0:
        fail(f"the program ended with {done.returncode}:\n{done.stdout.decode(errors='replace')}"
             f"{done.stderr.decode(errors='replace')}")

    after = snapshot(tmp)
    added = sorted(set(after) - set(before))
    if added != [b"clip.converted.mp4", b"lat\xe9.converted.mp4"]:
        fail(f"the folder gained {added} and lost {sorted(set(before) - set(after))}")
    for name, content in before.items():
        if after.get(name) != content:
            fail(f"{name!r} was changed or removed")
    for name in added:
        if len(after[name]) < 1000:
            fail(f"{name!r} holds only {len(after[name])} bytes")
    print("convert in temp folder: passed")


if __name__ == "__main__":
    main()
