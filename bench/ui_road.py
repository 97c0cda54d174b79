#!/usr/bin/env python3
"""The anchor bench's UI road: one conversion the way a user makes it.

    ui_road.py <videoconverter> <source> <work folder> <time file>

On an Xvfb of its own (a free display), in a scratch folder under the work
folder (XDG data, config and cache, the form dump, the source linked in, so
the output lands there): the converter started with the source, Convert
clicked by xdotool, Return in the options dialog, and the task list window
the converter starts encoding the task, driven by the end-to-end test's
driving (tools/windows/program_driver.py). The clock runs from the
converter's start until the task's TaskData says State 1 (the output is
complete). Written to the time file in /usr/bin/time's '%e %M %U %S' form:
wall seconds, peak RSS in KiB of the larger process, user and system CPU
seconds of the converter (ended by then) and the task list (read from /proc
at that moment); a line on standard output tells the two apart. The task
list is then asked to quit (Ctrl+Q) and everything started is ended by id;
the output is kept as <work folder>/out-ui.mp4.
With VC_TRACE=1 the programs and the driver write their timelines to standard
error on one monotonic clock (see README.md).
Exit code 1 when the road failed.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "windows"))
from program_driver import (DriveError, ProgramDriver, become_subreaper, process_cpu_seconds,  # noqa: E402
                            process_peak_rss_kib, start_display, trace, wait_for)


def main():
    prog, source, work, time_file = sys.argv[1:5]
    become_subreaper()
    scratch = os.path.join(work, "ui")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "clips"))
    clip = os.path.join(scratch, "clips", "source.mp4")
    os.symlink(source, clip)
    xvfb = start_display()
    driver = ProgramDriver(prog, scratch, xvfb.name)
    try:
        started_at = driver.convert(clip)
        handed_over = time.monotonic() - started_at
        # Every 20 ms over the encode: the driver's reads stay light beside it.
        if not wait_for(3600, driver.task_done, period=0.02):
            raise DriveError("the task did not finish")
        trace("TaskData says State 1")
        wall = time.monotonic() - started_at
        conv = driver.reaper.usage[driver.converter]
        user, system = process_cpu_seconds(driver.task_list)
        print(f"ui road: {wall:.2f} s; converter {conv.ru_utime + conv.ru_stime:.2f} CPU-s, ended and the task list "
              f"window shown {handed_over:.2f} s after the start; task list {user + system:.2f} CPU-s")
        user += conv.ru_utime
        system += conv.ru_stime
        rss = max(conv.ru_maxrss, process_peak_rss_kib(driver.task_list))
        out = driver.task_output()
        if not out or not os.path.isfile(out) or os.path.getsize(out) == 0:
            raise DriveError(f"the output {out} is missing")
        with open(time_file, "w") as f:
            f.write(f"{wall:.2f} {rss} {user:.2f} {system:.2f}\n")
        # Kept for the bench's comparison of the x264 settings with the whole road's.
        shutil.move(out, os.path.join(work, "out-ui.mp4"))
        if driver.quit_task_list() != 0:
            raise DriveError("the task list did not end with 0 on Ctrl+Q")
    except DriveError as e:
        print(f"ui road: {e}", file=sys.stderr)
        print(driver.dump_texts(), file=sys.stderr)
        raise SystemExit(1)
    finally:
        driver.end_all()
        xvfb.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
