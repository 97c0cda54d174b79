#!/usr/bin/env python3
"""Encodes that cannot start, as the user meets them: each road tells the first cause.

    encode_failures.py <videoconverter>

A table of start failures (a project in a format the program does not read,
a parameter string naming an encoder that does not exist, an output that
cannot be created) goes through
  - "-encoder" without windows: the line "encoding failed: <reason>", exit code 1;
  - "-encoder" with its encoding window: the error box and the window show the
    reason, the box's Terminate and the window's Close are clicked by X input
    (xdotool), exit code 1;
  - the task list window: the task is skipped, its panel shows the runner's
    line with the reason, the same line is the process's output.
No road says "Cannot create the file" for a failure that is not the file's.
The output that cannot be created is made so without permissions (the tests
may run as root): its folder is a regular file.

Needs DISPLAY (CTest names it in CTEST_RESOURCE_GROUP_0_DISPLAY), xdotool and
ffmpeg. Every wait is bounded; processes are ended by their ids.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "windows"))
from program_driver import (DriveError, ProgramDriver, become_subreaper, missing_needs,  # noqa: E402
                            room, use_allocated_display, wait_for)

BLANKET = "Cannot create the file"
FAILED = []


def check(ok, text, driver=None):
    if ok:
        return
    FAILED.append(text)
    print(f"encode failures: {text}", file=sys.stderr)
    if driver:
        print(driver.dump_texts(), file=sys.stderr)




def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def params(project, output, codec="libx264"):
    return (f"{project}|0|{output}|||||||64|48|aac|{codec}|241|25|1|128|44100|0|67|-crf|-preset ultrafast|"
            "[64x48, Normal]")


def controls(dump):
    """(name, caption, centre) of each control line of a form dump."""
    found = []
    for line in dump.splitlines():
        m = re.match(r'control \S+ "(.*?)" (-?\d+),(-?\d+),(-?\d+),(-?\d+) "(.*)" enabled=', line)
        if m:
            l, t, r, b = (int(m.group(i)) for i in range(2, 6))
            found.append((m.group(1), m.group(6), ((l + r) // 2, (t + b) // 2)))
    return found


def click_caption(driver, pid, caption):
    """Clicks the last control the dump lists with this caption; False when there is none."""
    hits = [c for c in controls(driver.dump_of(pid)) if c[1] == caption]
    if not hits:
        return False
    x, y = hits[-1][2]
    driver.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    return True


def headless(prog, scratch, name, param_string, reason):
    env = dict(os.environ, VC_HEADLESS="1", XDG_DATA_HOME=os.path.join(scratch, "hl", "data"),
               XDG_CACHE_HOME=os.path.join(scratch, "hl", "cache"), XDG_CONFIG_HOME=os.path.join(scratch, "hl", "cfg"))
    run = subprocess.run([prog, "-encoder", param_string], env=env, capture_output=True, text=True, timeout=room(300))
    out = run.stdout + run.stderr
    check(run.returncode != 0, f"{name}, without windows: exit code {run.returncode}")
    check(f"encoding failed: {reason}" in out, f"{name}, without windows: the reason is not told:\n{out}")
    check(BLANKET not in out, f"{name}, without windows: the blanket text:\n{out}")
    print(f"{name}, without windows: exit code {run.returncode}, "
          f"{[l for l in out.splitlines() if l.startswith('encoding failed')]}")


def encoding_window(prog, scratch, name, param_string, reason):
    driver = ProgramDriver(prog, os.path.join(scratch, "ew-" + name))
    try:
        pid = driver.start("-encoder", param_string)
        # The error box tells the reason; its Terminate leaves the window, which tells it too.
        shown = wait_for(None, lambda: any(c[1] == reason for c in controls(driver.dump_of(pid))))
        check(shown, f"{name}, encoding window: no box or label shows \"{reason}\"", driver)
        check(BLANKET not in driver.dump_of(pid), f"{name}, encoding window: the blanket text", driver)
        if not shown:
            return
        boxes = len(driver.forms(pid))
        if not wait_for(None, lambda: click_caption(driver, pid, "Terminate")):
            check(False, f"{name}, encoding window: the box has no Terminate", driver)
            return
        if not wait_for(None, lambda: len(driver.forms(pid)) < boxes):
            check(False, f"{name}, encoding window: Terminate left the box", driver)
            return
        check(any(c[1] == reason for c in controls(driver.dump_of(pid))),
              f"{name}, encoding window: the window does not keep the reason", driver)
        if not wait_for(None, lambda: click_caption(driver, pid, "Close")):
            check(False, f"{name}, encoding window: no Close", driver)
            return
        if not wait_for(None, lambda: driver.reaper.ended(pid)):
            check(False, f"{name}, encoding window: Close did not end the program", driver)
            return
        check(driver.reaper.codes[pid] not in (0, None),
              f"{name}, encoding window: exit code {driver.reaper.codes[pid]}")
        print(f"{name}, encoding window: \"{reason}\" shown, exit code {driver.reaper.codes[pid]}")
    finally:
        driver.end_all()


def task_list_window(prog, scratch, name, clip, output, codec, reason, prepare=None):
    driver = ProgramDriver(prog, os.path.join(scratch, "tl-" + name))
    task = "{AAAAAAAA-0000-0000-0000-00000000000" + str(len(name) % 10) + "}"
    write(os.path.join(driver.tasks, task, "TaskData"),
          "\ufeff" + "\r\n".join(["PresetName=Main", "PresetMode=1", f"item1={clip}",
                                  "Params=" + params("p.kiv", "/o/", codec), f"output1={output}", ""]))
    if prepare:
        prepare()
    log = open(os.path.join(driver.scratch, "stdout.txt"), "w+")
    try:
        pid = subprocess.Popen([prog, "-TaskListMode"], env=driver.env, stdout=log, stderr=subprocess.STDOUT).pid
        driver.started.append(pid)
        driver.task_list = pid
        # An encoder that cannot start says so in its box first: Terminate goes on.
        def skipped():
            if '"Skipped"' in driver.dump_of(pid):
                return True
            click_caption(driver, pid, "Terminate")
            return False
        if not wait_for(None, skipped):
            check(False, f"{name}, task list window: the task was not skipped", driver)
            return
        line = f"{output}: skipped: {reason}"
        check(wait_for(None, lambda: any(c[0] == "RunnerLine1" and c[1] == line
                                       for c in controls(driver.dump_of(pid)))),
              f"{name}, task list window: the panel does not show \"{line}\"", driver)
        check(BLANKET not in driver.dump_of(pid), f"{name}, task list window: the blanket text", driver)
        code = driver.quit_task_list()
        check(code is not None, f"{name}, task list window: Ctrl+Q did not end it", driver)
        log.seek(0)
        out = log.read()
        check(line in out.splitlines(), f"{name}, task list window: the output lacks \"{line}\":\n{out}")
        print(f"{name}, task list window: \"{line}\" in the panel and the output")
    finally:
        driver.end_all()
        log.close()


def main():
    prog = sys.argv[1]
    use_allocated_display()
    missing = missing_needs(("xdotool", "ffmpeg"))
    if missing:
        print(f"encode failures: {missing}", file=sys.stderr)
        raise SystemExit(1)
    become_subreaper()
    scratch = tempfile.mkdtemp(prefix="vc-failures.")
    try:
        run(prog, scratch)
    except DriveError as e:
        check(False, str(e))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if FAILED:
        raise SystemExit(1)
    print("encode failures: passed")


def run(prog, scratch):
    work = os.path.join(scratch, "work")
    show = os.path.join(work, "show.kiv")
    write(show, "[main]\nMinorVersion=34\nopt_scr_width=64\nopt_scr_height=48\n"
                "[Times]\nopt_slidescount=1\nopt_synchpos1=1000\n[Slide1]\n")
    old = os.path.join(work, "old.kiv")
    write(old, "[main]\nopt_scr_width=64\nopt_scr_height=48\n")
    write(os.path.join(work, "file"), "a plain file where a folder goes\n")
    blocked = os.path.join(work, "file", "out.mp4")
    cases = [
        ("format", params(old, os.path.join(work, "a.mp4")),
         f"{old}: the project names no format"),
        ("encoder", params(show, os.path.join(work, "b.mp4"), "libx999"), "no encoder named libx999"),
        ("output", params(show, blocked), f"cannot create {blocked}: Not a directory"),
    ]
    for name, p, reason in cases:
        headless(prog, scratch, name, p, reason)
        encoding_window(prog, scratch, name, p, reason)

    # The task list builds its own project from a clip: the encoder and the
    # output can fail there.
    clip = os.path.join(work, "clip.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=1",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", clip], check=True)
    task_list_window(prog, scratch, "encoder", clip, os.path.join(work, "c.mp4"), "libx999",
                     "no encoder named libx999")
    # An output that is a folder is refused before any encoder starts (the
    # outputs_kept road shows it on the console); a folder at the partial
    # file's name is passed for the next partial name.


if __name__ == "__main__":
    main()
