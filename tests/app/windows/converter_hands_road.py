#!/usr/bin/env python3
"""The converter's windows under a user's hands, by X input (xdotool), with a
window manager (openbox) on the display the test was given.

Each road starts the program itself (the sanitizer build under CTest, whose
faults end the process) and checks where a user sees it, then quits through
the menu and wants the exit code 0:

- resize: started with a clip, as a file manager's "Open with" does, the
  window is resized by the window manager several times (xdotool
  windowsize); the thumbnails glide to their places and the program stays;
  asked for 500 x 400, the window keeps its least size, in which the top
  bar's controls stand side by side.
- add-thumbnails: the Add file dialog in its Thumbnails view, a damaged clip
  clicked and a good one Ctrl+clicked, Open: the dialog closes, the good
  clip is in the window.
- paused-colour: started with a red clip and not played, the window resized:
  the preview shows red before and after each resize.
- per-file-options: "Mute the sound" ticked and unticked, the panel's and
  the top bar's Resolution changed, Convert: the box shows unticked, the
  task does not mute the file and the output has its sound.
- custom-size: the top bar's Resolution set to Custom, a size typed into its
  boxes and stepped by their spin buttons (two pixels a step), an odd height
  typed made even by Return, Convert: the boxes read whole numbers, the task
  holds the size and the output has it.
- moving-clicks: clicks whose pointer moves a pixel while the button is
  down, as a real hand's do, under the window's menu bar: "Join all files
  into one video" and "Mute the sound" turn, Add file opens its dialog; a
  press on a box's caption released on its box turns it too. Play, clicked
  right after the boxes were turned (their preview still being made), plays
  the clip to its end, and Play there plays it again.
- held-spin: the top bar's Custom width held on its up button: it steps on
  and on while held (a step at the press, again after 300 ms, then every
  50 ms) and stops at the release.

    converter_hands_road.py <videoconverter> [road ...]

Needs xdotool, xprop, xwininfo, import (ImageMagick), openbox, ffmpeg and ffprobe. Every wait is bounded
by the driver's hang guard; processes are ended by their ids.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "windows"))
from program_driver import (DriveError, centre, given_display_said, make_test_clip, run_road,  # noqa: E402
                            speak_english, start_window_manager, wait_for)

WAIT = None  # the driver's hang guard: a state that never comes fails there
# The top bar's choice the options road makes.
TOP_BAR_CHOICE = "1280x720"
ROADS = {}


def road(fn):
    ROADS[fn.__name__.replace("_", "-")] = fn
    return fn


def fail(text, driver=None):
    print(f"converter hands: {text}", file=sys.stderr)
    if driver:
        print(driver.dump_texts(), file=sys.stderr)
    raise SystemExit(1)


class Hands:
    """The converter process of one road and what the user does to it."""

    def __init__(self, driver):
        self.d = driver
        self.conv = None
        self.win = None
        self.data = speak_english(driver)

    def main_settings(self, text):
        with open(os.path.join(self.data, "MainSettings.ini"), "w") as f:
            f.write(text)

    def alive(self):
        return not self.d.reaper.ended(self.conv)

    def check_alive(self, where):
        if not self.alive():
            raise DriveError(f"the converter ended with {self.d.reaper.codes[self.conv]} {where}")

    def start(self, *args, item=None):
        self.conv = self.d.start(*args)
        ready = lambda: any(c["name"] == "MenuBarItem" for f in self.d.parsed(self.conv)  # noqa: E731
                            for c in f["controls"]) and (item is None or any(
            "SlideItem" in c["cls"] and os.path.splitext(os.path.basename(c["name"]))[0] == item
            for f in self.d.parsed(self.conv) for c in f["controls"]))
        if not wait_for(WAIT, lambda: ready() or not self.alive()):
            raise DriveError("the converter shows no menu bar")
        self.check_alive("while starting")
        self.win = self.d.forms(self.conv)[0]
        self.d.xdotool("windowactivate", "--sync", self.win)
        if not wait_for(WAIT, lambda: self.d.form_active(self.conv, self.win) or not self.alive()):
            raise DriveError("the converter window does not take the keyboard")
        self.check_alive("while taking the keyboard")

    def form_rect(self, win):
        for f in self.d.parsed(self.conv):
            if f["id"] == win:
                return f["rect"]
        return None

    def new_form(self, before):
        def found():
            if not self.alive():
                return "gone"
            for f in self.d.parsed(self.conv):
                if f["id"] not in before and not any(c["cls"].endswith("TMenuPopup") for c in f["controls"]):
                    return f["id"]
            return None
        win = wait_for(WAIT, found)
        self.check_alive("while a window was awaited")
        return win

    def items(self):
        """The names (without folder and extension) of the thumbnails in the
        converter window: each is named by its file's path."""
        return [os.path.splitext(os.path.basename(c["name"]))[0] for f in self.d.parsed(self.conv)
                if f["id"] == self.win for c in f["controls"] if "SlideItem" in c["cls"]]

    def quit(self):
        app = next(c["caption"] for f in self.d.parsed(self.conv) if f["id"] == self.win
                   for c in f["controls"] if c["name"] == "MenuBarItem")
        self.d.menu(self.conv, app, "Menu_File_Exit")
        if not wait_for(WAIT, lambda: self.d.reaper.ended(self.conv)):
            raise DriveError("Quit did not end the converter")
        if self.d.reaper.codes[self.conv] != 0:
            raise DriveError(f"Quit ended the converter with {self.d.reaper.codes[self.conv]}")


@road
def resize(driver):
    """Started with a clip, then resized by the window manager: the source
    row's glides and the splitter's moves go on while the window changes."""
    h = Hands(driver)
    clip = os.path.join(driver.scratch, "holiday.mp4")
    make_test_clip(clip, 25, 2)
    h.start(clip, item="holiday")
    for w, ht in ((760, 560), (1100, 800), (760, 560), (900, 640)):
        before = h.form_rect(h.win)
        h.d.xdotool("windowsize", "--sync", h.win, str(w), str(ht))
        # The window takes the size the constraints allow; the dump follows
        # once the program has laid the window out again.
        if not wait_for(WAIT, lambda: h.form_rect(h.win) != before or not h.alive()):
            raise DriveError(f"the window did not follow the resize to {w} x {ht}")
        h.check_alive(f"after the resize to {w} x {ht}")
    # Smaller than its controls fit in: the window keeps its least size, and
    # the top bar's controls stand side by side.
    before = h.form_rect(h.win)
    h.d.xdotool("windowsize", "--sync", h.win, "500", "400")
    if not wait_for(WAIT, lambda: h.form_rect(h.win) != before or not h.alive()):
        raise DriveError("the window did not follow the resize to 500 x 400")
    h.check_alive("after the resize to 500 x 400")
    l, t, r, b = h.form_rect(h.win)
    if r - l < 800 or b - t < 600:
        raise DriveError(f"the window shrank to {r - l} x {b - t}, below its least size")
    bar = [h.d.find_control(h.conv, name=n, form=h.win) for n in ("CheckBoxUnit", "GlobalAspect", "BtnShowTasks")]
    if not all(bar) or not (bar[0]["rect"][2] <= bar[1]["rect"][0] and bar[1]["rect"][2] <= bar[2]["rect"][0]
                            and bar[2]["rect"][2] <= r):
        raise DriveError(f"the top bar's controls overlap at the least size: {[c and c['rect'] for c in bar]}")
    # The glides end where the row's item is shown whole.
    if not wait_for(WAIT, lambda: "holiday" in h.items() or not h.alive()):
        raise DriveError(f"the clip's thumbnail is gone after the resizes: {h.items()}")
    h.check_alive("after the resizes")
    h.quit()


def screen_pixel(driver, x, y):
    """The colour (r, g, b) the X server shows at x, y."""
    out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         env=driver.env, capture_output=True, text=True).stdout
    match = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1] if out else "")
    if not match:
        raise DriveError(f"no pixel read at {x},{y}: {out!r}")
    return tuple(int(v) for v in match.groups())


def near(colour, want, slack=24):
    return all(abs(a - b) <= slack for a, b in zip(colour, want))


@road
def paused_colour(driver):
    """A red clip, started with the window and not played: its picture in the
    preview stays red through resizes (the preview's textures are made again
    for the new size and must take the held frame back)."""
    h = Hands(driver)
    clip = os.path.join(driver.scratch, "red.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=2",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "0", clip], check=True)
    h.start(clip, item="red")
    red = (255, 0, 0)

    def preview_colour():
        screen = h.d.find_control(h.conv, name="ViewerScreen", form=h.win)
        return screen_pixel(h.d, *centre(screen["rect"])) if screen else None

    if not wait_for(WAIT, lambda: near(preview_colour() or (), red) or not h.alive()):
        raise DriveError(f"the preview does not show the red clip: {preview_colour()}")
    h.check_alive("while the preview showed the clip")
    for w, ht in ((760, 560), (1100, 800)):
        before = h.form_rect(h.win)
        h.d.xdotool("windowsize", "--sync", h.win, str(w), str(ht))
        if not wait_for(WAIT, lambda: h.form_rect(h.win) != before or not h.alive()):
            raise DriveError(f"the window did not follow the resize to {w} x {ht}")
        h.check_alive(f"after the resize to {w} x {ht}")
        # The preview is drawn again for the new size: red, as before.
        if not wait_for(10, lambda: near(preview_colour() or (), red) or not h.alive()):
            raise DriveError(f"after the resize to {w} x {ht} the paused preview shows {preview_colour()}, not red")
        h.check_alive(f"while the preview showed the clip at {w} x {ht}")
    h.quit()


@road
def add_thumbnails(driver):
    """The Add file dialog in its Thumbnails view: a damaged clip clicked, a
    good one Ctrl+clicked, Open."""
    h = Hands(driver)
    folder = os.path.join(driver.scratch, "clips")
    os.makedirs(folder)
    make_test_clip(os.path.join(folder, "good.mp4"), 25, 1)
    with open(os.path.join(folder, "broken.mp4"), "w") as f:
        f.write("not a video\n")
    h.main_settings(f"[Main]\nAddFileFolder={folder}/\n")
    h.start()
    before = h.d.forms(h.conv)
    h.d.click_control(h.conv, WAIT, name="BtnAddFile", form=h.win)
    dialog = h.new_form(before)
    if not dialog:
        raise DriveError("Add file opened no dialog")
    if not wait_for(WAIT, lambda: h.d.form_active(h.conv, dialog) or not h.alive()):
        raise DriveError("the Add file dialog does not take input")
    h.check_alive("with the dialog open")
    cell = lambda name: h.d.find_control(h.conv, name=os.path.join(folder, name), form=dialog)  # noqa: E731
    # The Thumbnails view: its button until the view shows thumbnail cells
    # (the listing comes in the background).
    thumbs = lambda: (h.d.find_control(h.conv, cls="TFrameSlideItem", form=dialog)  # noqa: E731
                      and cell("good.mp4") and cell("broken.mp4"))
    for _ in range(20):
        h.d.click_control(h.conv, WAIT, name="ThumbViewButton", form=dialog)
        if wait_for(10, lambda: thumbs() or not h.alive()):
            break
    h.check_alive("after the Thumbnails view was chosen")
    if not thumbs():
        raise DriveError("the dialog shows no thumbnails of the two clips")
    # The damaged clip, then the good one with Ctrl.
    x, y = (lambda r: ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2))(cell("broken.mp4")["rect"])
    h.d.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    x, y = (lambda r: ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2))(cell("good.mp4")["rect"])
    h.d.xdotool("mousemove", "--sync", str(x), str(y), "keydown", "ctrl", "click", "1", "keyup", "ctrl")
    name_has_both = lambda: (lambda e: e and "good.mp4" in e["caption"] and "broken.mp4" in e["caption"])(  # noqa: E731
        h.d.find_control(h.conv, cls="TFrameEdit", form=dialog))
    if not wait_for(WAIT, lambda: name_has_both() or not h.alive()):
        raise DriveError("the dialog's name field does not show both clips")
    h.check_alive("after the two clicks")
    h.d.click_control(h.conv, WAIT, caption="Open", cls="Button", form=dialog)
    if not wait_for(WAIT, lambda: dialog not in h.d.forms(h.conv) or not h.alive()):
        raise DriveError("Open did not close the dialog")
    h.check_alive("after Open")
    if not wait_for(WAIT, lambda: "good" in h.items() or not h.alive()):
        raise DriveError(f"the good clip is not in the window: {h.items()}")
    h.check_alive("with the added clip")
    # The damaged clip is said in a message box: answered, then quit.
    box = h.new_form([h.win])
    if not box:
        raise DriveError("the damaged clip was not said")
    ok = h.d.find_control(h.conv, cls="Button", form=box)
    if not ok:
        raise DriveError("the message about the damaged clip has no button")
    h.d.click_control(h.conv, WAIT, name=ok["name"], caption=ok["caption"], form=box)
    if not wait_for(WAIT, lambda: box not in h.d.forms(h.conv) or not h.alive()):
        raise DriveError("the message about the damaged clip stays after its button")
    h.check_alive("after the message")
    h.quit()


def pick_from_drop_down(h, button, caption):
    """Clicks the drop-down button (a control of the dump), then the item
    captioned caption in the list it opens; waits until the list is gone."""
    before = h.d.forms(h.conv)
    x, y = centre(button["rect"])
    h.d.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    popup = h.new_form(before)
    if not popup:
        raise DriveError(f"the drop-down {button['name']!r} opened no list")
    h.d.click_control(h.conv, WAIT, cls="TFrameCaption", caption=caption, form=popup)
    if not wait_for(WAIT, lambda: popup not in h.d.forms(h.conv) or not h.alive()):
        raise DriveError(f"the list of {button['name']!r} stayed open")
    h.check_alive(f"after {caption!r} was chosen")


def mute_box(h, win):
    return h.d.find_control(h.conv, cls="CheckBox", caption="Mute the sound", form=win)


def task_mute_value(text):
    """The "value" of the first file's "Mute" block in a TaskData text, or None."""
    section = re.search(r"^\[file1\]\s*$(.*?)(?=^\[|\Z)", text, re.M | re.S)
    if not section:
        return None
    block = re.search(r"^\s*object Mute:checkbox\s*$(.*?)^\s*end\s*$", section.group(1), re.M | re.S)
    if not block:
        return None
    value = re.search(r"^\s*value=(.*?)\s*$", block.group(1), re.M)
    return value.group(1) if value else None


@road
def per_file_options(driver):
    """The per-file options changed as a user does, then Convert: "Mute the
    sound" ticked and unticked, the panel's Resolution and the top bar's
    changed; the box stays unticked, the task says so and the output keeps
    its sound."""
    h = Hands(driver)
    clip = os.path.join(driver.scratch, "holiday.mp4")
    make_test_clip(clip, 25, 2)

    def work(conv, win):
        h.conv, h.win = conv, win
        h.d.xdotool("windowactivate", "--sync", win)
        if not wait_for(WAIT, lambda: mute_box(h, win) and mute_box(h, win)["enabled"]):
            raise DriveError("the panel shows no enabled \"Mute the sound\" box")
        if mute_box(h, win)["checked"]:
            raise DriveError("\"Mute the sound\" is ticked from the start")
        for want in (True, False):
            # On the box's mark, at the left of its line. A click the window
            # did not take (the first after it was activated) is given again.
            turned = lambda: (lambda b: b and b["checked"] == want)(mute_box(h, win)) or not h.alive()  # noqa: E731
            for _ in range(5):
                r = mute_box(h, win)["rect"]
                x, y = r[0] + (r[3] - r[1]) // 2, (r[1] + r[3]) // 2
                h.d.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
                if wait_for(15, turned):
                    break
            h.check_alive("after a click on the box")
            if not turned():
                raise DriveError(f"the box did not turn {'ticked' if want else 'unticked'}")
        # The panel's Resolution.
        panel = h.d.find_control(h.conv, cls="Button", caption="Same as the source", form=win)
        if not panel:
            raise DriveError("the panel shows no Resolution choice \"Same as the source\"")
        pick_from_drop_down(h, panel, "1280 x 720")
        if not wait_for(WAIT, lambda: h.d.find_control(h.conv, cls="Button", caption="1280 x 720", form=win)):
            raise DriveError("the panel's Resolution does not show the chosen size")
        # The top bar's Resolution.
        bar = h.d.find_control(h.conv, name="GlobalAspect", form=win)
        if not bar:
            raise DriveError("the top bar shows no Resolution")
        pick_from_drop_down(h, bar, TOP_BAR_CHOICE)
        if not wait_for(WAIT, lambda: (lambda b: b and b["caption"] == TOP_BAR_CHOICE)(
                h.d.find_control(h.conv, name="GlobalAspect", form=win))):
            raise DriveError(f"the top bar's Resolution does not show {TOP_BAR_CHOICE!r}")
        # Nothing of this ticked the box.
        if not wait_for(WAIT, lambda: mute_box(h, win) is not None):
            raise DriveError("the box is gone from the panel")
        if mute_box(h, win)["checked"]:
            raise DriveError("\"Mute the sound\" shows ticked after the resolution changes")

    driver.convert(clip, before_convert=work)
    with open(driver.task_data(), errors="replace") as f:
        task = f.read()
    if task_mute_value(task) == "1":
        raise DriveError(f"the task mutes the file the window showed unticked:\n{task}")
    if not wait_for(WAIT, lambda: driver.task_done() and '"Finished"' in driver.dump_of(driver.task_list)):
        raise DriveError("the task did not finish")
    out = driver.task_output()
    streams = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", out],
                             capture_output=True, text=True).stdout.split()
    if sorted(streams) != ["audio", "video"]:
        raise DriveError(f"the output's streams: {streams}\n{task}")
    code = driver.quit_task_list()
    if code != 0:
        raise DriveError(f"the task list ended with {code}")


def edit_text(h, win, name):
    box = h.d.find_control(h.conv, name=name, form=win)
    return box["caption"] if box else None


def type_into(h, win, name, text):
    """A click on the box's text, all of it selected by keys and the text typed over it."""
    box = h.d.find_control(h.conv, name=name, form=win)
    x, y = box["rect"][0] + 12, (box["rect"][1] + box["rect"][3]) // 2
    h.d.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    if not wait_for(WAIT, lambda: (h.d.find_control(h.conv, name=name, form=win) or {}).get("focused")):
        raise DriveError(f"a click on {name} did not give it the focus")
    h.d.xdotool("key", "ctrl+a", "type", "--delay", "40", text)
    if not wait_for(WAIT, lambda: edit_text(h, win, name) == text):
        raise DriveError(f"typing {text!r} into {name} gave {edit_text(h, win, name)!r}")


def spin_click(h, win, name, up):
    """A click on the box's upper (up) or lower (down) spin button, at its right end."""
    l, t, r, b = h.d.find_control(h.conv, name=name, form=win)["rect"]
    x = r - (b - t) // 2
    y = t + (b - t) * 3 // 10 if up else t + (b - t) * 7 // 10
    h.d.click_at(x, y)


def choose_custom(h, win):
    """The top bar's Resolution set to Custom through its drop-down; waits until
    the width and height boxes show. The drop-down is clicked where the placed
    window shows it; a click the window did not take (the first after its
    activation) is given again."""
    for _ in range(5):
        before = h.d.forms(h.conv)
        h.d.click_control(h.conv, WAIT, name="GlobalAspect", form=win)
        popup = wait_for(15, lambda: next((f for f in h.d.forms(h.conv) if f not in before), None))
        if popup:
            break
    else:
        raise DriveError("the top bar's Resolution opened no list")
    h.d.click_control(h.conv, WAIT, cls="TFrameCaption", caption="Custom", form=popup)
    if not wait_for(WAIT, lambda: popup not in h.d.forms(h.conv)):
        raise DriveError("the Resolution list stayed open")
    if not wait_for(WAIT, lambda: edit_text(h, win, "GlobalWidth") and edit_text(h, win, "GlobalHeight")):
        raise DriveError("Custom shows no width and height boxes")


# The top bar's Custom size: each step a user takes, with what the boxes then read.
CUSTOM_STEPS = (
    ("type", "GlobalWidth", "640", "640"),
    ("type", "GlobalHeight", "360", "360"),
    # Two pixels a step: the encoder makes even sizes only.
    ("up", "GlobalWidth", None, "642"),
    ("down", "GlobalWidth", None, "640"),
    ("down", "GlobalHeight", None, "358"),
    ("up", "GlobalHeight", None, "360"),
    # An odd size typed becomes the even one above it when the box is left
    # by Return (the size the output will have, not a silent change).
    ("type", "GlobalHeight", "361", "361"),
    ("return", "GlobalHeight", None, "362"),
    ("type", "GlobalHeight", "360", "360"),
)


@road
def custom_size(driver):
    """The top bar's Resolution set to Custom, 640 and 360 typed into its boxes and
    each box stepped by its spin buttons, Convert: the boxes read whole numbers,
    the task holds 640x360 and the output is 640 x 360."""
    h = Hands(driver)
    clip = os.path.join(driver.scratch, "holiday.mp4")
    make_test_clip(clip, 25, 2)

    def work(conv, win):
        h.conv, h.win = conv, win
        h.d.xdotool("windowactivate", "--sync", win)
        choose_custom(h, win)
        if not wait_for(WAIT, lambda: edit_text(h, win, "GlobalWidth") == "1920"
                        and edit_text(h, win, "GlobalHeight") == "1080"):
            raise DriveError(f"Custom shows {edit_text(h, win, 'GlobalWidth')!r} x "
                             f"{edit_text(h, win, 'GlobalHeight')!r}, not 1920 x 1080")
        for step, name, text, want in CUSTOM_STEPS:
            if step == "type":
                type_into(h, win, name, text)
            elif step == "return":
                h.d.xdotool("key", "Return")
            else:
                spin_click(h, win, name, step == "up")
            if not wait_for(WAIT, lambda: edit_text(h, win, name) == want):
                raise DriveError(f"{step} on {name}: it reads {edit_text(h, win, name)!r}, not {want!r}")
        if os.environ.get("VC_ROAD_SHOTS"):
            subprocess.run(["import", "-window", "root", os.path.join(os.environ["VC_ROAD_SHOTS"], "custom_size.png")],
                           env=driver.env, check=False)
        # Leaving the boxes keeps whole numbers (they once turned into "640.00").
        h.d.xdotool("key", "Tab")
        if not wait_for(WAIT, lambda: not (h.d.find_control(h.conv, name="GlobalHeight", form=win) or {}).get(
                "focused")):
            raise DriveError("Tab left the focus in the height box")
        sizes = (edit_text(h, win, "GlobalWidth"), edit_text(h, win, "GlobalHeight"))
        if sizes != ("640", "360"):
            raise DriveError(f"after leaving the boxes they read {sizes}")

    driver.convert(clip, before_convert=work)
    with open(driver.task_data(), errors="replace") as f:
        task = f.read()
    if not re.search(r"^GlobalAspect=640x360\s*$", task, re.M):
        raise DriveError(f"the task does not hold the typed size:\n{task}")
    if not wait_for(WAIT, lambda: driver.task_done() and '"Finished"' in driver.dump_of(driver.task_list)):
        raise DriveError("the task did not finish")
    out = driver.task_output()
    size = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
                           "-of", "csv=p=0", out], capture_output=True, text=True).stdout.strip()
    if size != "640,360":
        raise DriveError(f"the output is {size}, not 640,360")
    code = driver.quit_task_list()
    if code != 0:
        raise DriveError(f"the task list ended with {code}")


def press_move_release(h, start, end, moves=1):
    """A press at start, the pointer moved a pixel at a time (moves times
    towards end, then onto end) and the release there, as a hand does it."""
    x, y = start
    if h.d.pointer() != (x, y):
        h.d.xdotool("mousemove", "--sync", str(x), str(y))
    h.d.xdotool("mousedown", "1")
    for i in range(1, moves):
        h.d.xdotool("mousemove", str(x + (end[0] - x) * i // moves), str(y + (end[1] - y) * i // moves))
    h.d.xdotool("mousemove", str(end[0]), str(end[1]), "mouseup", "1")


def box_place(box):
    """The centre of a check box's mark (its square at the left of its line)."""
    l, t, r, b = box["rect"]
    return l + (b - t) // 2, (t + b) // 2


def caption_place(h, box):
    """The centre of a check box's caption (the caption control inside the
    box's rectangle that reads its text)."""
    l, t, r, b = box["rect"]
    for f in h.d.parsed(h.conv):
        if f["id"] != box["form"]:
            continue
        for c in f["controls"]:
            cl, ct, cr, cb = c["rect"]
            if (c["cls"].endswith("TFrameCaption") and c["caption"] == box["caption"] and cl >= l and cr <= r
                    and ct >= t - 2 and cb <= b + 2 and cl > l):
                return centre(c["rect"])
    raise DriveError(f"the box {box['caption']!r} shows no caption")


def turn_by_moving_click(h, find, start_end, what):
    """The check box find() gives turned by a click whose pointer moves
    (start_end(box) gives where it is pressed and released); the first click
    after the window was activated may be the window manager's and is given
    again, at most 5 times."""
    was = find()["checked"]
    turned = lambda: (lambda b: b and b["checked"] != was)(find()) or not h.alive()  # noqa: E731
    for _ in range(5):
        press_move_release(h, *start_end(find()))
        if wait_for(15, turned):
            break
    h.check_alive(f"after the click on {what}")
    if not turned():
        raise DriveError(f"a click whose pointer moved a pixel did not turn {what}")
    # The window reads the box's new state: another such click turns it back.
    press_move_release(h, *start_end(find()))
    if not wait_for(WAIT, lambda: (lambda b: b and b["checked"] == was)(find()) or not h.alive()):
        raise DriveError(f"a second click whose pointer moved did not turn {what} back")
    h.check_alive(f"after the second click on {what}")


def preview_shot(h, name):
    """The preview's picture as the X server shows it: (raw RGB bytes, the PNG's
    path), the PNG kept among the road's shots when VC_ROAD_SHOTS names a folder."""
    l, t, r, b = h.d.find_control(h.conv, name="ViewerScreen", form=h.win)["rect"]
    folder = os.environ.get("VC_ROAD_SHOTS") or h.d.scratch
    png = os.path.join(folder, name + ".png")
    subprocess.run(["import", "-window", "root", "-crop", f"{r - l}x{b - t}+{l}+{t}", "+repage", png],
                   env=h.d.env, check=True)
    rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return rgb, png


@road
def moving_clicks(driver):
    """Clicks whose pointer moves one pixel while the button is down, on the
    controls under the converter window's menu bar, and a press on a check
    box's caption released on its mark. "Join all files into one video" is
    turned six times and "Mute the sound" four, and Play is clicked at once,
    while the preview of the last change is still being made: the clip plays
    to its end (the new preview takes the Play over); Play there plays it
    again from its start."""
    h = Hands(driver)
    clip = os.path.join(driver.scratch, "holiday.mp4")
    make_test_clip(clip, 25, 2)
    h.start(clip, item="holiday")
    play = lambda: h.d.find_control(h.conv, name="BtnPlay", form=h.win)  # noqa: E731
    if not wait_for(WAIT, lambda: ((play() or {}).get("enabled") and h.d.placed(h.conv, h.win)) or not h.alive()):
        raise DriveError("the preview's Play is not enabled")
    join = lambda: h.d.find_control(h.conv, name="CheckBoxUnit", form=h.win)  # noqa: E731
    if not wait_for(WAIT, lambda: join() and join()["enabled"] and h.d.placed(h.conv, h.win)):
        raise DriveError("the top bar shows no \"Join all files into one video\" box")
    one_pixel = lambda b: (box_place(b), (box_place(b)[0] + 1, box_place(b)[1]))  # noqa: E731
    turn_by_moving_click(h, join, one_pixel, "\"Join all files into one video\"")
    # Down a pixel and back: a wobble.
    wobble = lambda b: (box_place(b), (box_place(b)[0], box_place(b)[1] + 1))  # noqa: E731
    turn_by_moving_click(h, join, wobble, "\"Join all files into one video\" (moved down)")
    # Pressed on the caption, released on the mark: the whole line is the box.
    caption_to_mark = lambda b: (caption_place(h, b), box_place(b))  # noqa: E731
    turn_by_moving_click(h, join, caption_to_mark, "\"Join all files into one video\" (caption to mark)")
    mute = lambda: mute_box(h, h.win)  # noqa: E731
    if not wait_for(WAIT, lambda: mute() and mute()["enabled"]):
        raise DriveError("the panel shows no enabled \"Mute the sound\" box")
    turn_by_moving_click(h, mute, one_pixel, "\"Mute the sound\"")
    turn_by_moving_click(h, mute, caption_to_mark, "\"Mute the sound\" (caption to mark)")
    # The preview's Play, clicked once at once: the window has taken clicks
    # already, so a click it drops or a Play the rebuilt preview undoes is a
    # failure, not given again.
    length = h.d.find_control(h.conv, name="LengthText", form=h.win)["caption"]
    pos = lambda: (h.d.find_control(h.conv, name="PosText", form=h.win) or {}).get("caption", "")  # noqa: E731
    at_end = lambda: pos().startswith(length)  # noqa: E731
    before, _ = preview_shot(h, "moving_clicks_before_play")
    x, y = centre(play()["rect"])
    press_move_release(h, (x, y), (x + 1, y))
    if not wait_for(WAIT, lambda: at_end() or not h.alive()):
        raise DriveError(f"after the boxes were turned a click on Play whose pointer moved a pixel did not play the "
                         f"clip to its end {length}: the position stands at {pos()}")
    h.check_alive("after Play")
    after, png = preview_shot(h, "moving_clicks_played")
    if after == before:
        raise DriveError(f"the preview shows the same picture after playing to its end ({png})")
    # At the end, Play (a still click) plays the clip again from its start.
    x, y = centre(play()["rect"])
    h.d.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
    if not wait_for(WAIT, lambda: not at_end() or not h.alive()):
        raise DriveError(f"Play at the clip's end did not play it again: the position stands at {pos()}")
    if not wait_for(WAIT, lambda: at_end() or not h.alive()):
        raise DriveError(f"Play at the clip's end did not play it to its end again: the position stands at {pos()}")
    h.check_alive("after Play at the end")
    # Add file: its dialog opens, and Escape closes it.
    add = h.d.find_control(h.conv, name="BtnAddFile", form=h.win)
    if not add:
        raise DriveError("the window shows no Add file button")
    before = h.d.forms(h.conv)
    x, y = centre(add["rect"])
    press_move_release(h, (x, y), (x + 1, y + 1))
    dialog = h.new_form(before)
    if not dialog:
        raise DriveError("a click on Add file whose pointer moved a pixel opened no dialog")
    if not wait_for(WAIT, lambda: h.d.form_active(h.conv, dialog) or not h.alive()):
        raise DriveError("the Add file dialog does not take input")
    h.d.xdotool("key", "Escape")
    if not wait_for(WAIT, lambda: dialog not in h.d.forms(h.conv) or not h.alive()):
        raise DriveError("Escape did not close the Add file dialog")
    h.check_alive("after the Add file dialog")
    if os.environ.get("VC_ROAD_SHOTS"):
        subprocess.run(["import", "-window", "root", os.path.join(os.environ["VC_ROAD_SHOTS"], "moving_clicks.png")],
                       env=driver.env, check=False)
    h.quit()


# Steps a held spin button must make before it is let go: the press, the
# first repeat after 300 ms and then one every 50 ms make about 15 in a
# second; the road waits for them however slow the machine is.
HELD_STEPS = 12


@road
def held_spin(driver):
    """The top bar's Custom width held on its up button: it steps again and
    again while held (each step sets the whole window's resolution, which lays
    the bar out again) and stops when let go."""
    h = Hands(driver)
    clip = os.path.join(driver.scratch, "holiday.mp4")
    make_test_clip(clip, 25, 2)
    h.start(clip, item="holiday")
    choose_custom(h, h.win)
    start = int(edit_text(h, h.win, "GlobalWidth"))
    l, t, r, b = h.d.find_control(h.conv, name="GlobalWidth", form=h.win)["rect"]
    x, y = r - (b - t) // 2, t + (b - t) * 3 // 10
    if h.d.pointer() != (x, y):
        h.d.xdotool("mousemove", "--sync", str(x), str(y))
    h.d.xdotool("mousedown", "1")
    width = lambda: int(edit_text(h, h.win, "GlobalWidth") or 0)  # noqa: E731
    try:
        # Held about a second on a quiet machine, longer on a busy one: until
        # the steps are there (at most 20 s, more on a loaded machine).
        time.sleep(1)
        stepped = wait_for(20, lambda: (width() - start) // 2 >= HELD_STEPS or not h.alive())
    finally:
        h.d.xdotool("mouseup", "1")
    h.check_alive("while the spin button was held")
    if not stepped:
        raise DriveError(f"held on its up button the width went from {start} to {width()} (two pixels a step) "
                         "and stopped")
    # Let go: the steps stop. The release may reach a busy program late, so
    # the width is awaited still for a second, then watched for another.
    seen = {"width": width(), "since": time.monotonic()}

    def still():
        now = width()
        if now != seen["width"]:
            seen.update(width=now, since=time.monotonic())
        return time.monotonic() - seen["since"] >= 1

    if not wait_for(20, still):
        raise DriveError(f"the width steps on after the release: {width()}")
    held = width()
    time.sleep(1)
    if width() != held:
        raise DriveError(f"the width stepped on after the release: {held}, then {width()}")
    if os.environ.get("VC_ROAD_SHOTS"):
        subprocess.run(["import", "-window", "root", os.path.join(os.environ["VC_ROAD_SHOTS"], "held_spin.png")],
                       env=driver.env, check=False)
    h.quit()


def main():
    prog = sys.argv[1]
    names = sys.argv[2:] or list(ROADS)
    for name in names:
        if name not in ROADS:
            fail(f"no road {name}; roads: {', '.join(ROADS)}")

        def one(driver, name=name):
            wm = start_window_manager(os.environ["DISPLAY"], given_display_said)
            try:
                ROADS[name](driver)
            finally:
                wm.stop()

        run_road(prog, f"vc-hands-{name}.", ("xdotool", "xprop", "xwininfo", "import", "openbox", "ffmpeg", "ffprobe"), one,
                 lambda text, driver=None, name=name: fail(f"{name}: {text}", driver))
        print(f"converter hands: {name} passed")


if __name__ == "__main__":
    main()
