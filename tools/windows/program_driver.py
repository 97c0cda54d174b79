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
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PR_SET_CHILD_SUBREAPER = 36
# How often a wait looks again: the form dumps change within a frame or two
# (VC_FORM_DUMP), so the road is not timed in steps of the driver's own.
POLL = 0.01
# The ceiling of a wait in seconds on a quiet machine: a hang guard, never a
# time a step is expected within. VC_TEST_HANG_GUARD_S names another one.
# Every wait gets more on a busy machine (room).
HANG_GUARD = float(os.environ.get("VC_TEST_HANG_GUARD_S") or 300)
# How often a window manager that ends at once is started again.
WM_STARTS = 5


def usable_cores():
    """The cores this process may run on (taskset, cpusets) and its cgroup's
    CPU quota allows, as tools/test.sh counts them."""
    cores = len(os.sched_getaffinity(0))
    try:
        with open("/proc/self/cgroup") as f:
            group = next((line.split("::", 1)[1].strip() for line in f if line.startswith("0::")), None)
        if group is not None:
            with open(f"/sys/fs/cgroup{group}/cpu.max") as f:
                quota, period = f.read().split()
            if quota.isdigit() and int(period) > 0:
                cores = min(cores, -(-int(quota) // int(period)))
    except (OSError, ValueError):
        pass
    return max(cores, 1)


def load_factor():
    """How many times longer a step takes now than on a quiet machine, at
    least: the runnable processes per usable core over the last minute (a
    machine of 2 cores at a load of 60 gives each process a 30th of a core)."""
    return max(1.0, os.getloadavg()[0] / usable_cores())


def room(seconds):
    """seconds of a quiet machine as the machine's load now stretches them."""
    return seconds * load_factor()


class DriveError(Exception):
    """A step of the road did not happen in time; the message says which."""


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise DriveError("cannot become a subreaper")


def use_allocated_display():
    """Under CTest with a display per job (tools/test.sh) the display this run
    was given ("id:<number>,slots:1"); run by hand, DISPLAY stays as it is."""
    match = re.match(r"id:(\d+)(,|$)", os.environ.get("CTEST_RESOURCE_GROUP_0_DISPLAY", ""))
    if match:
        os.environ["DISPLAY"] = ":" + match.group(1)


def given_display_said():
    """What the X server of the display this run was given said on its
    standard error (tools/test.sh keeps it in VC_XVFB_ERRORS), as a failure
    quotes it."""
    name = os.environ.get("DISPLAY", "")
    folder = os.environ.get("VC_XVFB_ERRORS")
    if not folder or not name.startswith(":"):
        return f"Xvfb {name}: its standard error is not kept"
    return said(os.path.join(folder, f"display-{name[1:]}.err"), f"Xvfb {name}")


def missing_tool(tools):
    """The first of the tools not on the PATH, said as a road reports it; None when all are there."""
    for tool in tools:
        if not shutil.which(tool):
            return f"{tool} is missing (tools/setup.sh installs it)"
    return None


def missing_needs(tools):
    """What a road lacks: no DISPLAY, or one of the tools not on the PATH; None when all is there."""
    if not os.environ.get("DISPLAY"):
        return "no DISPLAY"
    return missing_tool(tools)


def trace(what):
    """A step of the driver beside the program's own (VC_TRACE), on the same monotonic clock."""
    if os.environ.get("VC_TRACE", "0") not in ("", "0"):
        print(f"vc-trace driver {time.monotonic():.6f} {what}", file=sys.stderr, flush=True)


def wait_for(seconds, test, period=POLL):
    """test's first true answer, looked for every period; None once seconds
    (None: the hang guard) have passed, stretched by the machine's load."""
    end = time.monotonic() + room(HANG_GUARD if seconds is None else seconds)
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


def said(path, what):
    """The last lines a process wrote to the file at path, as a failure quotes them."""
    try:
        with open(path, errors="replace") as f:
            text = f.read()[-4000:].strip()
    except OSError:
        text = ""
    return f"{what} said: {text}" if text else f"{what} said nothing"


def remove_file(path):
    try:
        os.unlink(path)
    except OSError:
        pass


class Display:
    """An Xvfb of its own (start_display): the server's process, its name
    (":N") and the file that keeps its standard error."""

    def __init__(self, process, name, errors):
        self.process = process
        self.name = name
        self.errors = errors

    def said(self):
        return said(self.errors, f"Xvfb {self.name}")

    def stop(self):
        self.process.kill()
        self.process.wait()
        remove_file(self.errors)


def start_display():
    """An Xvfb of its own (a Display), ready for clients. The server picks a
    free number itself and writes it to a pipe once it listens (-displayfd),
    so a display another process owns is never taken for ours. Its standard
    error is kept for what a failure says."""
    read_end, write_end = os.pipe()
    errors_fd, errors = tempfile.mkstemp(prefix="vc-xvfb.", suffix=".err")
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=errors_fd)
    os.close(write_end)
    os.close(errors_fd)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    display = Display(xvfb, f":{number}", errors)
    if not number.isdigit() or xvfb.poll() is not None:
        text = display.said()
        display.stop()
        raise DriveError(f"Xvfb did not start; {text}")
    return display


class WindowManager:
    """openbox on a display (start_window_manager), with the file that keeps
    its standard error."""

    def __init__(self, process, errors, config_folder):
        self.process = process
        self.errors = errors
        self.config_folder = config_folder

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        remove_file(self.errors)
        shutil.rmtree(self.config_folder, ignore_errors=True)


def start_window_manager(display, display_said=None):
    """A window manager (openbox) on the display (its name, ":N"), for what
    only a window manager does (minimising, activating a window from
    outside): a WindowManager once it manages the screen (the root names its
    supporting window). One that ends before it manages is started again, up
    to WM_STARTS times; when none manages, the failure quotes what each said
    on its standard error, and display_said() (what the X server said)."""
    env = dict(os.environ, DISPLAY=display)
    # The system's configuration without the iconify animation: a window is
    # where it will stay once the window manager says it is restored.
    folder = tempfile.mkdtemp(prefix="vc-openbox.")
    config = os.path.join(folder, "rc.xml")
    with open("/etc/xdg/openbox/rc.xml") as f:
        rc = f.read()
    with open(config, "w") as f:
        f.write(rc.replace("<animateIconify>yes</animateIconify>", "<animateIconify>no</animateIconify>"))
    failures = []
    for start in range(1, WM_STARTS + 1):
        errors = os.path.join(folder, f"openbox-{start}.err")
        with open(errors, "w") as err:
            process = subprocess.Popen(["openbox", "--replace", "--sm-disable", "--config-file", config], env=env,
                                       stdout=subprocess.DEVNULL, stderr=err)
        wm = WindowManager(process, errors, folder)
        managing = lambda: process.poll() is not None or "window id" in subprocess.run(  # noqa: E731
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True).stdout
        if wait_for(None, managing, period=0.05) and process.poll() is None:
            return wm
        if process.poll() is None:
            # Never managed within the guard, yet still running: no start again.
            failures.append(f"start {start}: still not managing; " + said(errors, "openbox"))
            break
        failures.append(f"start {start}: ended with {process.returncode}; " + said(errors, "openbox"))
        if start < WM_STARTS:
            trace(f"openbox ended at once ({process.returncode}), started again")
            # What made it end (a busy server slow to answer) may pass.
            time.sleep(min(room(0.5), 10))
    process.kill()
    process.wait()
    text = "\n".join(failures) + ("\n" + display_said() if display_said else "")
    shutil.rmtree(folder, ignore_errors=True)
    raise DriveError(f"openbox did not manage {display}:\n{text}")


# The marks a drawn menu puts before a checked or chosen item's caption.
MENU_MARKS = "\u2713\u25cf "

# A control line of a form dump (see src/app/windows/FormDump.h).
CONTROL_LINE = re.compile(r'^control (.+?) "((?:[^"\\]|\\.)*)" (-?\d+),(-?\d+),(-?\d+),(-?\d+) '
                          r'"((?:[^"\\]|\\.)*)" enabled=(\d) checked=(\d) focused=(\d)(.*)$')
FORM_LINE = re.compile(r'^form (\d+) "((?:[^"\\]|\\.)*)" (-?\d+),(-?\d+),(-?\d+),(-?\d+) active=(\d)$')


def unquote(text):
    return re.sub(r"\\(.)", r"\1", text)


def parse_dump(text):
    """The forms of a dump: [{id, caption, rect, active, controls: [{cls, name, rect,
    caption, enabled, checked, focused, shortened, moving}]}], in the dump's order."""
    forms = []
    for line in text.splitlines():
        m = FORM_LINE.match(line)
        if m:
            forms.append(dict(id=m.group(1), caption=unquote(m.group(2)),
                              rect=tuple(int(m.group(i)) for i in range(3, 7)), active=m.group(7) == "1",
                              controls=[]))
            continue
        m = CONTROL_LINE.match(line)
        if m and forms:
            forms[-1]["controls"].append(dict(
                cls=m.group(1), name=unquote(m.group(2)), rect=tuple(int(m.group(i)) for i in range(3, 7)),
                caption=unquote(m.group(7)), enabled=m.group(8) == "1", checked=m.group(9) == "1",
                focused=m.group(10) == "1", shortened="shortened=1" in m.group(11),
                moving="moving=1" in m.group(11)))
    return forms


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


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
        # Where the processes started here write their standard error (None: ours).
        self.stderr = None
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

    def parsed(self, pid):
        return parse_dump(self.dump_of(pid))

    def find_control(self, pid, name=None, caption=None, cls=None, form=None):
        """The first control of the process's dump with the given name, caption and
        class part (each optional), in the form with that window id when given."""
        for f in self.parsed(pid):
            if form and f["id"] != form:
                continue
            for c in f["controls"]:
                # A menu row's caption may start with its check or radio mark
                # (or the room for one).
                if ((name is None or c["name"] == name)
                        and (caption is None or c["caption"] == caption
                             or c["caption"].lstrip(MENU_MARKS) == caption)
                        and (cls is None or cls in c["cls"])):
                    return dict(c, form=f["id"])
        return None

    def viewable(self, win):
        """Whether the X window is mapped and shows (a click there reaches it)."""
        out = subprocess.run(["xwininfo", "-id", str(win)], env=self.env, capture_output=True, text=True).stdout
        return "IsViewable" in out

    def placed(self, pid, win):
        """Whether the dump places the window where the X server shows it: a window
        manager moves a new window under its frame after mapping it, and the
        program's dump follows a moment later."""
        out = subprocess.run(["xwininfo", "-id", str(win)], env=self.env, capture_output=True, text=True).stdout
        geo = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            m = re.search(rf"^\s*{key}:\s*(-?\d+)", out, re.M)
            if not m:
                return False
            geo[key] = int(m.group(1))
        x, y = geo["Absolute upper-left X"], geo["Absolute upper-left Y"]
        want = (x, y, x + geo["Width"], y + geo["Height"])
        return any(f["id"] == str(win) and f["rect"] == want for f in self.parsed(pid))

    def cut_buttons(self, pid):
        """The captions of the process's shown buttons that show their caption cut
        short (an ellipsis in place of its end)."""
        cut = []
        for f in self.parsed(pid):
            controls = f["controls"]
            for i, c in enumerate(controls):
                if "Button" not in c["cls"] or not c["caption"]:
                    continue
                # The button's caption is the first caption control inside its rectangle.
                l, t, r, b = c["rect"]
                for cap in controls[i + 1:]:
                    cl, ct, cr, cb = cap["rect"]
                    if cap["cls"].endswith("TFrameCaption") and cl >= l and cr <= r and ct >= t and cb <= b:
                        if cap["shortened"]:
                            cut.append(c["caption"])
                        break
        return cut

    def pointer(self):
        """Where the pointer is, (x, y) on the screen."""
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env, capture_output=True,
                             text=True, check=True).stdout
        place = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(place["X"]), int(place["Y"])

    def click_at(self, x, y):
        """A left click at (x, y) on the screen, the pointer moved there first.
        xdotool's --sync waits until the pointer has left where it was, which a
        move to where it is already never does (xdotool gives up after 15 s):
        that move is left out."""
        if self.pointer() == (x, y):
            self.xdotool("click", "1")
        else:
            self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def click_found(self, pid, find, seconds=60, what=None):
        """Waits until find() gives a control of the process's dump (with its form's
        window id, as find_control gives it) that is enabled, its window mapped by
        the X server and placed where the dump says, then clicks its centre. A
        window's dump is written as soon as its controls are made: a click at the
        rectangles of a window not yet shown, or of one the window manager has not
        yet placed, misses."""
        def ready():
            c = find()
            if not (c and c["enabled"] and self.viewable(c["form"]) and self.placed(pid, c["form"])):
                return None
            # The same rectangle in the dump that placed the window.
            return c if find() == c else None
        c = wait_for(seconds, ready)
        if not c:
            raise DriveError(f"no enabled control {what or ''} to click")
        self.click_at(*centre(c["rect"]))
        return c

    def click_control(self, pid, seconds=60, **what):
        """Waits until the control shows and is enabled, then clicks its centre."""
        return self.click_found(pid, lambda: self.find_control(pid, **what), seconds, what)

    def menu(self, pid, *path, seconds=60):
        """Chooses a menu item through the window's menu bar by mouse: the bar's
        cell captioned path[0], then each item of path[1:] (an action's name, or
        ("caption", text) for an item named by its caption) in the popups."""
        self.click_control(pid, seconds, name="MenuBarItem", caption=path[0])
        for item in path[1:]:
            if isinstance(item, tuple):
                self.click_control(pid, seconds, cls="TFrameCaption", caption=item[1])
            else:
                self.click_control(pid, seconds, name=item)

    def wait_gone(self, pid, seconds=60, **what):
        if not wait_for(seconds, lambda: self.find_control(pid, **what) is None):
            raise DriveError(f"{what} did not go")

    def start(self, *args, cwd=None):
        pid = subprocess.Popen([self.prog, *args], env=self.env, cwd=cwd, stderr=self.stderr).pid
        self.started.append(pid)
        return pid

    def bar_captions(self, pid):
        return [c["caption"] for f in self.parsed(pid) for c in f["controls"] if c["name"] == "MenuBarItem"]

    def switch_language(self, pid, settings, language, want_settings):
        """Settings > Language > language through the menu bar by mouse; waits until
        the bar's Settings menu reads want_settings."""
        self.menu(pid, settings, "Menu_Language", ("caption", language))
        if not wait_for(None, lambda: want_settings in self.bar_captions(pid)):
            raise DriveError(f"after {language} the bar shows {self.bar_captions(pid)}")

    def convert(self, clip, in_dialog=None, through_menus=False, before_convert=None):
        """Starts the converter with the clip (or a list of clips), clicks Convert,
        confirms the options with Return and waits until the converter has ended with 0
        and the task list shows its window. Returns the monotonic time the converter was
        started at.
        in_dialog(converter pid, dialog window) works the options dialog before its
        Return (or closes it itself).
        through_menus: before Convert, the language is switched to German and back
        through the window's menu bar, as a user does.
        before_convert(converter pid, converter window) works the window before
        Convert is clicked."""
        started_at = time.monotonic()
        trace("converter exec")
        clips = [clip] if isinstance(clip, str) else list(clip)
        conv = self.converter = self.start(*clips)
        name = os.path.basename(clips[0])

        # 1. The converter with the clip's item, Convert enabled.
        if not wait_for(None, lambda: f' "{name}" ' in self.dump_of(conv)):
            raise DriveError(f'the converter shows no item "{name}"')
        if not wait_for(None, lambda: re.search(r'"BtnConvert" .* enabled=1', self.dump_of(conv))):
            raise DriveError("Convert is not enabled")
        trace("the dump shows the item, Convert enabled")
        conv_win = self.forms(conv)[-1]
        if through_menus:
            self.xdotool("windowfocus", "--sync", conv_win)
            if not wait_for(None, lambda: self.form_active(conv, conv_win)):
                raise DriveError("the converter window does not take input")
            self.switch_language(conv, "Settings", "Deutsch", "Einstellungen")
            self.switch_language(conv, "Einstellungen", "English", "Settings")
            if not wait_for(None, lambda: self.forms(conv) == [conv_win]):
                raise DriveError("a menu stayed open after the language switch")
        if before_convert:
            before_convert(conv, conv_win)
        x, y = self.control_centre(conv, "BtnConvert")
        self.xdotool("windowfocus", "--sync", conv_win)
        self.click_at(x, y)
        trace("Convert clicked")

        # 2. The options dialog: Return presses OK.
        # The dialog is the form that is not the converter window (the dump
        # lists forms in no set order).
        dialog_win = wait_for(None, lambda: next((f for f in self.forms(conv) if f != conv_win), None))
        if not dialog_win:
            raise DriveError("Convert opened no options dialog")
        trace("the dump shows the dialog")
        if in_dialog:
            in_dialog(conv, dialog_win)
        # The dialog is described once it shows; its buttons take keys once its
        # window has the focus, which the dump tells (active=1). A Return that
        # went astray all the same is given again.
        for _ in range(10):
            if dialog_win not in self.forms(conv):
                break  # in_dialog closed it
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



def speak_english(driver):
    """The program of the driver's scratch folder speaks English to start with,
    whatever the machine's locale (its settings say so before it starts)."""
    data = os.path.join(driver.scratch, "data", "videoconverter", "Versions", "1.0")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "apr.ini"), "w") as f:
        f.write("[Options]\nCurrentLanguage=English\n")
    return data


# What a road on a display of its own needs (start_display, start_window_manager).
OWN_DISPLAY_TOOLS = ("xdotool", "xprop", "xwininfo", "import", "openbox", "ffmpeg", "Xvfb")


def own_display_road_main(tag, road_once):
    """The command of a road on a display of its own: road_once(program, shots
    folder or None) with the program named by the first argument, once the tools
    are there; exit code 1 when a tool is missing or the road failed."""
    prog = os.path.abspath(sys.argv[1])
    missing = missing_tool(OWN_DISPLAY_TOOLS)
    if missing:
        print(f"{tag}: {missing}", file=sys.stderr)
        raise SystemExit(1)
    become_subreaper()
    shots = os.environ.get("VC_ROAD_SHOTS")
    if shots:
        os.makedirs(shots, exist_ok=True)
    if road_once(prog, shots) is not None:
        raise SystemExit(1)
    print(f"{tag}: passed")


def road_on_own_display(prog, prefix, tag, road, display=None):
    """One whole road in a scratch folder of its own (prefix), the program
    speaking English: on display, which runs a window manager already, or else
    on an Xvfb of its own with openbox. road(driver, scratch) works it (the
    driver's scratch folder is scratch/run). None when it passed, else what
    went wrong, printed as "tag: ..." with the program's form dumps. What was
    started is ended by id and the scratch folder removed afterwards."""
    scratch = tempfile.mkdtemp(prefix=prefix)
    own = None if display else start_display()
    display = own.name if own else display
    wm = None
    driver = ProgramDriver(prog, os.path.join(scratch, "run"), display)
    try:
        if own:
            wm = start_window_manager(display, own.said)
        speak_english(driver)
        road(driver, scratch)
        return None
    except DriveError as e:
        print(f"{tag}: {e}", file=sys.stderr)
        if own:
            print(own.said(), file=sys.stderr)
        print(driver.dump_texts(), file=sys.stderr)
        return str(e)
    finally:
        driver.end_all()
        if wm:
            wm.stop()
        if own:
            own.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def hour_show_encode(folder):
    """An encoder parameter string (64 x 48, x264) of an hour-long show written
    in folder, one slide held for the hour: an encode that runs until it is
    stopped; and the output it writes."""
    show = os.path.join(folder, "long.kiv")
    with open(show, "w") as f:
        f.write("[main]\nMinorVersion=34\nopt_scr_width=64\nopt_scr_height=48\n"
                "[Times]\nopt_slidescount=1\nopt_synchpos1=3600000\n[Slide1]\n")
    out = os.path.join(folder, "long.mp4")
    return (f"{show}|0|{out}|||||||64|48|aac|libx264|241|25|1|128|44100|0|67|-crf|-preset ultrafast|"
            "[64x48, Normal]"), out


def make_test_clip(path, rate, seconds, size="320x240"):
    """An H.264 clip with an AAC tone of the given frame rate and length."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=size={size}:rate={rate}:duration={seconds}",
                    "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={seconds}", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path], check=True)


def run_road(prog, prefix, tools, road, fail):
    """One road in a scratch folder of its own: the display CTest gave, the tools checked,
    road(driver) run; a step that did not happen goes to fail(text, driver). What was
    started is ended by id and the scratch folder removed afterwards."""
    use_allocated_display()
    missing = missing_needs(tools)
    if missing:
        fail(missing)
    become_subreaper()
    scratch = tempfile.mkdtemp(prefix=prefix)
    driver = ProgramDriver(prog, scratch)
    try:
        road(driver)
    except DriveError as e:
        fail(str(e), driver)
    finally:
        driver.end_all()
        shutil.rmtree(scratch, ignore_errors=True)
