"""Drives the program's own windows by X input, the way a user does.

Shared by the end-to-end test (tests/e2e/convert_end_to_end.py) and the anchor
bench's UI road (bench/ui_road.py): the converter started with clips, Convert
clicked at the rectangle the form dump (VC_FORM_DUMP) gives, Return pressing
OK in the options dialog, the converter handing over to the task list process
it starts, and that process encoding the task in its window.

The driving process makes itself the subreaper of what it starts, so the task
list (a child of the converter, which ends first) is still reaped here, with
its exit code and resource use. Every wait is for a state the dumps or the
processes show; its ceiling is only a guard against a hang (HANG_GUARD), far
above what two busy cores under the sanitizers take. Processes are ended by
their ids.
"""
import ctypes
import glob
import os
import re
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
# How often a wait looks again: the form dumps change within a frame or two
# (VC_FORM_DUMP), so the road is not timed in steps of the driver's own.
POLL = 0.01
# The ceiling of a wait in seconds: a hang guard, never a time a step is
# expected within. VC_TEST_HANG_GUARD_S names another one.
HANG_GUARD = float(os.environ.get("VC_TEST_HANG_GUARD_S") or 300)


class DriveError(Exception):
    """A step of the road did not happen in time; the message says which."""


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise DriveError("cannot become a subreaper")


def trace(what):
    """A step of the driver beside the program's own (VC_TRACE), on the same monotonic clock."""
    if os.environ.get("VC_TRACE", "0") not in ("", "0"):
        print(f"vc-trace driver {time.monotonic():.6f} {what}", file=sys.stderr, flush=True)


def wait_for(seconds, test, period=POLL):
    """test's first true answer, looked for every period; None once seconds
    (None: the hang guard) have passed."""
    end = time.monotonic() + (HANG_GUARD if seconds is None else seconds)
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(period)
    return None


class Reaper:
    """Exit codes and resource use of every process that ends below this one."""

    def __init__(self):
        self.codes = {}
        self.usage = {}

    def poll(self):
        while True:
            try:
                pid, status, usage = os.wait4(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return
            self.codes[pid] = os.waitstatus_to_exitcode(status)
            self.usage[pid] = usage

    def ended(self, pid):
        self.poll()
        return pid in self.codes


def process_cpu_seconds(pid):
    """User and system CPU seconds of a live process (all its threads), from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    # utime and stime are the 14th and 15th fields; the split starts at the 3rd.
    return int(fields[11]) / ticks, int(fields[12]) / ticks


def process_peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def free_display(first=90, last=250):
    for n in range(first, last + 1):
        if not os.path.exists(f"/tmp/.X{n}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            return n
    raise DriveError(f"no free display between :{first} and :{last}")


def start_display():
    """An Xvfb of its own on a free display: (process, ":N"), ready for clients."""
    n = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=f":{n}")
    ready = lambda: xvfb.poll() is not None or subprocess.run(  # noqa: E731
        ["xdotool", "getmouselocation"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if not wait_for(None, ready, period=0.05) or xvfb.poll() is not None:
        xvfb.kill()
        xvfb.wait()
        raise DriveError(f"Xvfb did not take clients on :{n}")
    return xvfb, f":{n}"


def program_env(scratch, dump, display=None):
    """The environment of the program's windowed processes: scratch XDG folders, the form dump."""
    env = dict(os.environ)
    env.update(XDG_DATA_HOME=os.path.join(scratch, "data"), XDG_CONFIG_HOME=os.path.join(scratch, "config"),
               XDG_CACHE_HOME=os.path.join(scratch, "cache"), VC_FORM_DUMP=dump, VC_HEADLESS="0",
               SDL_VIDEODRIVER="x11", LIBGL_ALWAYS_SOFTWARE="1")
    if display:
        env["DISPLAY"] = display
    return env


class ProgramDriver:
    """One road through the program's windows in a scratch folder of its own."""

    def __init__(self, prog, scratch, display=None):
        self.prog = prog
        self.scratch = scratch
        self.dump = os.path.join(scratch, "dump")
        os.makedirs(self.dump, exist_ok=True)
        self.env = program_env(scratch, self.dump, display)
        self.tasks = os.path.join(scratch, "data", "videoconverter", "Versions", "1.0", "TaksList")
        self.reaper = Reaper()
        self.started = []
        self.converter = None
        self.task_list = None

    # The form dump of a process.
    def dump_of(self, pid):
        try:
            with open(os.path.join(self.dump, f"forms-{pid}.txt")) as f:
                return f.read()
        except OSError:
            return ""

    def dump_texts(self):
        """Every dump there is, for a failure report."""
        return "".join(f"== {f}\n{open(f).read()}\n" for f in sorted(glob.glob(os.path.join(self.dump, "forms-*.txt"))))

    def forms(self, pid):
        return [line.split()[1] for line in self.dump_of(pid).splitlines() if line.startswith("form ")]

    def form_active(self, pid, win):
        """True when the dump says the window has the keyboard focus (its keys reach it)."""
        return any(line.startswith(f"form {win} ") and line.endswith(" active=1")
                   for line in self.dump_of(pid).splitlines())

    def control_centre(self, pid, name):
        """(x, y) of the named control in screen pixels, as the dump gives them."""
        for line in self.dump_of(pid).splitlines():
            parts = line.split(" ")
            if parts[0] == "control" and len(parts) > 3 and parts[2] == f'"{name}"':
                l, t, r, b = (int(v) for v in parts[3].split(","))
                return (l + r) // 2, (t + b) // 2
        return None

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, env=self.env)

    def start(self, *args):
        pid = subprocess.Popen([self.prog, *args], env=self.env).pid
        self.started.append(pid)
        return pid

    def convert(self, clip):
        """Starts the converter with the clip, clicks Convert, confirms the options with
        Return and waits until the converter has ended with 0 and the task list shows
        its window. Returns the monotonic time the converter was started at."""
        started_at = time.monotonic()
        trace("converter exec")
        conv = self.converter = self.start(clip)
        name = os.path.splitext(os.path.basename(clip))[0]

        # 1. The converter with the clip's item, Convert enabled.
        if not wait_for(None, lambda: f' "{name}" ' in self.dump_of(conv)):
            raise DriveError(f'the converter shows no item "{name}"')
        if not wait_for(None, lambda: re.search(r'"BtnConvert" .* enabled=1', self.dump_of(conv))):
            raise DriveError("Convert is not enabled")
        trace("the dump shows the item, Convert enabled")
        conv_win = self.forms(conv)[-1]
        x, y = self.control_centre(conv, "BtnConvert")
        self.xdotool("windowfocus", "--sync", conv_win, "mousemove", "--sync", str(x), str(y), "click", "1")
        trace("Convert clicked")

        # 2. The options dialog: Return presses OK.
        # The dialog is the form that is not the converter window (the dump
        # lists forms in no set order).
        dialog_win = wait_for(None, lambda: next((f for f in self.forms(conv) if f != conv_win), None))
        if not dialog_win:
            raise DriveError("Convert opened no options dialog")
        trace("the dump shows the dialog")
        # The dialog is described once it shows; its buttons take keys once its
        # window has the focus, which the dump tells (active=1). A Return that
        # went astray all the same is given again.
        for _ in range(10):
            if not self.form_active(conv, dialog_win):
                self.xdotool("windowfocus", "--sync", dialog_win)
                if not wait_for(None, lambda: self.form_active(conv, dialog_win)):
                    continue
            trace("the dump shows the dialog focused")
            self.xdotool("key", "Return")
            trace("Return given")
            # A Return that reached the dialog closes it, however slowly; one
            # that went astray is given again.
            if wait_for(30, lambda: dialog_win not in self.forms(conv)):
                break

        # 3. The converter hands over and ends with 0.
        if not wait_for(None, lambda: self.reaper.ended(conv)):
            raise DriveError("the converter did not end after Convert")
        trace("the converter ended")
        if self.reaper.codes[conv] != 0:
            raise DriveError(f"the converter ended with {self.reaper.codes[conv]}")

        # 4. The task list process: the one other dump.
        def task_list_pid():
            for f in glob.glob(os.path.join(self.dump, "forms-*.txt")):
                pid = int(re.search(r"forms-(\d+)\.txt$", f).group(1))
                if pid != conv:
                    return pid
            return None

        self.task_list = wait_for(None, task_list_pid)
        if not self.task_list:
            raise DriveError("no task list window appeared")
        trace("the task list's dump seen")
        self.started.append(self.task_list)
        return started_at

    def task_data(self):
        """The TaskData file of the (first) task, or None."""
        found = glob.glob(os.path.join(self.tasks, "*", "TaskData"))
        return found[0] if found else None

    def task_done(self):
        """True once the task's TaskData says State 1 (its output is complete)."""
        t = self.task_data()
        if not t:
            return False
        with open(t, errors="replace") as f:
            return re.search(r"^State=1\s*$", f.read(), re.M) is not None

    def task_output(self):
        with open(self.task_data(), errors="replace") as f:
            match = re.search(r"^output1=(.*?)\s*$", f.read(), re.M)
        return match.group(1) if match else None

    def quit_task_list(self, seconds=None):
        """A quit request (Ctrl+Q) to the task list; its exit code, None when it did not end."""
        win = self.forms(self.task_list)[-1]
        self.xdotool("windowfocus", "--sync", win, "key", "ctrl+q")
        if not wait_for(seconds, lambda: self.reaper.ended(self.task_list)):
            return None
        return self.reaper.codes[self.task_list]

    def end_all(self):
        """Ends by id whatever was started here and is still running, and reaps it."""
        for pid in self.started:
            if pid in self.reaper.codes:
                continue
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_for(None, lambda: all(self.reaper.ended(p) for p in self.started))

