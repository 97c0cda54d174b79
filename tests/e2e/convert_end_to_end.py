#!/usr/bin/env python3
"""The whole road a user takes, under the display the tests run on.

The converter window with one clip, Convert clicked, the options dialog
confirmed with Return, the task list process the converter starts encoding
the clip in its window, and a quit request ending it with 0.

    convert_end_to_end.py <videoconverter>

Needs DISPLAY (tools/test.sh starts Xvfb and CTest names the display in
CTEST_RESOURCE_GROUP_0_DISPLAY), xdotool, ffmpeg and ffprobe. This
process makes itself the subreaper of what it starts, so the task list (a
child of the converter, which ends first) is still waited for here. Every
wait is bounded; processes are ended by their ids.
"""
import ctypes
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36


def fail(text, dump_folder=None):
    print(f"end to end: {text}", file=sys.stderr)
    if dump_folder:
        for f in sorted(glob.glob(os.path.join(dump_folder, "forms-*.txt"))):
            print(f"== {f}", file=sys.stderr)
            print(open(f).read(), file=sys.stderr)
    raise SystemExit(1)


def wait_for(seconds, test):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(0.1)
    return None


class Reaper:
    """Exit codes of every process that ends below this one."""

    def __init__(self):
        self.codes = {}

    def poll(self):
        while True:
            try:
                pid, status = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return
            self.codes[pid] = os.waitstatus_to_exitcode(status)

    def ended(self, pid):
        self.poll()
        return pid in self.codes


def use_allocated_display():
    """Under CTest with a display per job (tools/test.sh) the display this run
    was given ("id:<number>,slots:1"); run by hand, DISPLAY stays as it is."""
    match = re.match(r"id:(\d+)(,|$)", os.environ.get("CTEST_RESOURCE_GROUP_0_DISPLAY", ""))
    if match:
        os.environ["DISPLAY"] = ":" + match.group(1)


def main():
    prog = sys.argv[1]
    use_allocated_display()
    if not os.environ.get("DISPLAY"):
        fail("no DISPLAY")
    for tool in ("xdotool", "ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            fail(f"{tool} is missing (tools/setup.sh installs it)")
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        fail("cannot become a subreaper")

    scratch = tempfile.mkdtemp(prefix="vc-e2e.")
    started = []
    try:
        run(prog, scratch, started)
    finally:
        for pid in started:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(scratch, ignore_errors=True)


def run(prog, scratch, started):
    dump = os.path.join(scratch, "dump")
    clips = os.path.join(scratch, "clips")
    os.makedirs(dump)
    os.makedirs(clips)
    env = dict(os.environ)
    env.update(XDG_DATA_HOME=os.path.join(scratch, "data"), XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               XDG_CACHE_HOME=os.path.join(scratch, "cache"), VC_FORM_DUMP=dump, VC_HEADLESS="0",
               SDL_VIDEODRIVER="x11", LIBGL_ALWAYS_SOFTWARE="1")
    clip = os.path.join(clips, "clip.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip], check=True)

    def dump_of(pid):
        try:
            with open(os.path.join(dump, f"forms-{pid}.txt")) as f:
                return f.read()
        except OSError:
            return ""

    def forms(pid):
        return [line.split()[1] for line in dump_of(pid).splitlines() if line.startswith("form ")]

    def control_centre(pid, name):  # in screen pixels, as the dump gives them
        for line in dump_of(pid).splitlines():
            parts = line.split(" ")
            if parts[0] == "control" and len(parts) > 3 and parts[2] == f'"{name}"':
                l, t, r, b = (int(v) for v in parts[3].split(","))
                return (l + r) // 2, (t + b) // 2
        return None

    def xdotool(*args):
        subprocess.run(["xdotool", *args], check=True, env=env)

    reaper = Reaper()
    conv = subprocess.Popen([prog, clip], env=env).pid
    started.append(conv)

    # 1. The converter with one item, Convert enabled.
    if not wait_for(120, lambda: ' "clip" ' in dump_of(conv)):
        fail('the converter shows no item "clip"', dump)
    if not wait_for(60, lambda: re.search(r'"BtnConvert" .* enabled=1', dump_of(conv))):
        fail("Convert is not enabled", dump)
    conv_win = forms(conv)[-1]
    x, y = control_centre(conv, "BtnConvert")
    xdotool("windowfocus", "--sync", conv_win, "mousemove", "--sync", str(x), str(y), "click", "1")

    # 2. The options dialog: Return presses OK.
    if not wait_for(60, lambda: len(forms(conv)) >= 2):
        fail("Convert opened no options dialog", dump)
    dialog_win = forms(conv)[-1]
    # The dialog is described once it shows; its buttons take keys once its
    # window has the focus. A Return that came too early is given again.
    for _ in range(10):
        xdotool("windowfocus", "--sync", dialog_win)
        time.sleep(1)
        xdotool("key", "Return")
        if wait_for(10, lambda: dialog_win not in forms(conv)):
            break

    # 3. The converter hands over and ends with 0.
    if not wait_for(60, lambda: reaper.ended(conv)):
        fail("the converter did not end after Convert", dump)
    if reaper.codes[conv] != 0:
        fail(f"the converter ended with {reaper.codes[conv]}", dump)

    # 4. The task list process (the one other dump) encodes the clip.
    def task_list_pid():
        for f in glob.glob(os.path.join(dump, "forms-*.txt")):
            pid = int(re.search(r"forms-(\d+)\.txt$", f).group(1))
            if pid != conv:
                return pid
        return None

    task_list = wait_for(60, task_list_pid)
    if not task_list:
        fail("no task list window appeared", dump)
    started.append(task_list)
    tasks = os.path.join(scratch, "data", "videoconverter", "Versions", "1.0", "TaksList")

    def task_data():
        found = glob.glob(os.path.join(tasks, "*", "TaskData"))
        return found[0] if found else None

    def finished():
        t = task_data()
        if not t or not re.search(r"^State=1\s*$", open(t, errors="replace").read(), re.M):
            return False
        return '"Finished"' in dump_of(task_list)

    if not wait_for(300, finished):
        fail("the task did not finish", dump)
    text = open(task_data(), errors="replace").read()
    match = re.search(r"^output1=(.*?)\s*$", text, re.M)
    if not match or not os.path.isfile(match.group(1)):
        fail(f"the output named in TaskData is missing:\n{text}", dump)
    out = match.group(1)

    # 5. What was written.
    def probe(*args):
        return subprocess.run(["ffprobe", "-v", "error", *args, "-of", "csv=p=0", out], check=True,
                              capture_output=True, text=True).stdout.split()

    codecs = sorted(probe("-show_entries", "stream=codec_name"))
    if codecs != ["aac", "h264"]:
        fail(f"streams of the output: {codecs}")
    duration = float(probe("-show_entries", "format=duration")[0])
    if abs(duration - 2.0) > 0.1:
        fail(f"the output lasts {duration} s")
    video = probe("-select_streams", "v:0", "-show_entries", "stream=width,height,avg_frame_rate")
    print(f"output: {out} {codecs} {duration} s {video}")

    # 6. A quit request ends the task list with 0.
    task_list_win = forms(task_list)[-1]
    xdotool("windowfocus", "--sync", task_list_win, "key", "ctrl+q")
    if not wait_for(60, lambda: reaper.ended(task_list)):
        fail("the task list did not end on Ctrl+Q", dump)
    if reaper.codes[task_list] != 0:
        fail(f"the task list ended with {reaper.codes[task_list]}", dump)
    print("end to end: passed")


if __name__ == "__main__":
    main()
