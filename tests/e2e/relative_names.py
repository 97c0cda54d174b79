#!/usr/bin/env python3
"""Relative names in an "-encoder" parameter string, without a window.

The program works in its own folder once it has started; names typed
relative to the folder the command was given in must still name the files
there. Each row runs `videoconverter -encoder` from a work folder with the
project and output named as the row says, and wants exit code 0, the output
where the name points from the work folder, and nothing written beside the
program.

    relative_names.py <videoconverter>

Needs ffprobe. The program's data and cache folders are scratch folders of the
run; every wait is bounded.
"""
import os
import subprocess
import sys

from headless_road import headless_env, room, run_in_scratch

# (row, project as named, output as named, where the output must be from the work folder)
ROWS = [
    ("both relative", "show.kiv", "out.mp4", "out.mp4"),
    ("relative output in a sub-folder", "{work}/show.kiv", "sub/out.mp4", "sub/out.mp4"),
    ("relative project with dots", "./sub/../show.kiv", "../up.mp4", "../up.mp4"),
]


def fail(text):
    print(f"relative names: {text}", file=sys.stderr)
    raise SystemExit(1)


def main():
    prog = os.path.abspath(sys.argv[1])
    run_in_scratch("vc-relative.", fail, lambda scratch: run(prog, scratch))


def run(prog, scratch):
    work = os.path.join(scratch, "work")
    os.makedirs(os.path.join(work, "sub"))
    with open(os.path.join(work, "show.kiv"), "w") as f:
        f.write("[main]\nMinorVersion=34\nopt_scr_width=64\nopt_scr_height=48\n"
                "[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\n")
    beside_program = set(os.listdir(os.path.dirname(prog)))
    env = headless_env(os.path.join(scratch, "home"))
    for row, project, output, where in ROWS:
        project = project.format(work=work)
        params = (f"{project}|0|{output}|||||||64|48|aac|libx264|241|25|1|128|44100|0|67|-crf|-preset ultrafast|"
                  "[64x48, Normal]")
        done = subprocess.run([prog, "-encoder", params], env=env, cwd=work, capture_output=True, text=True,
                              timeout=room(300))
        out = os.path.normpath(os.path.join(work, where))
        if done.returncode != 0 or not os.path.isfile(out):
            fail(f"{row}: exit code {done.returncode}, {out} {'is there' if os.path.isfile(out) else 'is missing'}:\n"
                 f"{done.stdout}{done.stderr}")
        frames = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                 "stream=nb_read_frames", "-of", "csv=p=0", out], capture_output=True, text=True,
                                check=True).stdout.strip()
        if frames != "25":
            fail(f"{row}: {out} holds {frames} frames, want 25")
        gained = set(os.listdir(os.path.dirname(prog))) - beside_program
        if gained:
            fail(f"{row}: written beside the program: {sorted(gained)}")
        os.unlink(out)
        print(f"relative names: {row}: {out}")
    print("relative names: passed")


if __name__ == "__main__":
    main()
