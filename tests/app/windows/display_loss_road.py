#!/usr/bin/env python3
"""The X server gone under the program's windows.

On a display of its own (an Xvfb started here), each row starts the program
with a window, waits until it is at work, then kills the X server. The program
must end through its own answer to the lost connection: exit code 1, "the
connection to the display :N was lost" on standard error and in its log, and
no sanitizer report (Xlib's own answer, exit() on the thread that met the
loss while other threads still run, freed memory twice):
  - the converter window with a clip in its list and preview;
  - the encoding window ("-encoder") while its render and encoder threads run.

    display_loss_road.py <videoconverter>

Needs Xvfb and ffmpeg. Every wait is bounded by the driver's hang guard;
processes are ended by their ids.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "windows"))
from program_driver import (DriveError, ProgramDriver, become_subreaper, hour_show_encode,  # noqa: E402
                            make_test_clip, missing_tool, speak_english, start_display, wait_for)

WAIT = None  # the driver's hang guard
# What a sanitizer build says when it finds a fault.
REPORTS = ("AddressSanitizer", "LeakSanitizer", "runtime error:", "double free")


def converter_window(d, scratch):
    clip = os.path.join(scratch, "clip.mp4")
    make_test_clip(clip, 25, 4)
    pid = d.start(clip)
    if not wait_for(WAIT, lambda: ' "clip.mp4" ' in d.dump_of(pid)):
        raise DriveError("the converter shows no clip")
    return pid


def encoding_window(d, scratch):
    params, out = hour_show_encode(scratch)
    pid = d.start("-encoder", params)
    if not wait_for(WAIT, lambda: os.path.exists(out + ".partial") and d.find_control(pid, caption="Cancel")):
        raise DriveError("the encode does not run in its window")
    return pid


ROWS = {"converter window": converter_window, "encoding window": encoding_window}


def row(prog, name, start):
    scratch = tempfile.mkdtemp(prefix="vc-display-loss.")
    display = start_display()
    d = ProgramDriver(prog, os.path.join(scratch, "run"), display.name)
    errors = os.path.join(scratch, "stderr.txt")
    try:
        speak_english(d)
        with open(errors, "w") as err:
            d.stderr = err
            pid = start(d, scratch)
        display.stop()
        if not wait_for(WAIT, lambda: d.reaper.ended(pid)):
            raise DriveError("the program did not end when its display went")
        code = d.reaper.codes[pid]
        with open(errors, errors="replace") as f:
            said = f.read()
        want = f"videoconverter: the connection to the display {display.name} was lost\n"
        if code != 1 or want not in said or any(r in said for r in REPORTS):
            raise DriveError(f"ended with {code}, said:\n{said[-6000:]}")
        log = os.path.join(d.scratch, "data", "videoconverter", "Versions", "1.0", "videoconverter.log")
        with open(log, errors="replace") as f:
            logged = f.read()
        if want.split(": ", 1)[1] not in logged or "end: exit code 1\n" not in logged:
            raise DriveError(f"the log does not say it:\n{logged[-3000:]}")
        return None
    except DriveError as e:
        return f"{name}: {e}"
    finally:
        d.end_all()
        display.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    prog = os.path.abspath(sys.argv[1])
    missing = missing_tool(("Xvfb", "ffmpeg"))
    if missing:
        print(f"display loss road: {missing}", file=sys.stderr)
        raise SystemExit(1)
    become_subreaper()
    failed = [f for f in (row(prog, name, start) for name, start in ROWS.items()) if f]
    for f in failed:
        print(f"display loss road: {f}", file=sys.stderr)
    if failed:
        raise SystemExit(1)
    print("display loss road: passed")


if __name__ == "__main__":
    main()
