#!/usr/bin/env python3
"""The converter's windows under a user's hands, by X input (xdotool), with a
window manager (openbox) on the display the test was given.

Each road starts the program itself (the sanitizer build under CTest, whose
faults end the process) and checks where a user sees it, then quits through
the menu and wants the exit code 0:

- resize: started with a clip, as a file manager's "Open with" does, the
  window is resized by the window manager several times (xdotool
  windowsize); the thumbnails glide to their places and the program stays.

    converter_hands_road.py <videoconverter> [road ...]

Needs xdotool, xprop, xwininfo, openbox and ffmpeg. Every wait is bounded
by the driver's hang guard; processes are ended by their ids.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "windows"))
from program_driver import (DriveError, make_test_clip, run_road, start_window_manager,  # noqa: E402
                            wait_for)

WAIT = None  # the driver's hang guard: a state that never comes fails there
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
        self.data = os.path.join(driver.scratch, "data", "videoconverter", "Versions", "1.0")
        os.makedirs(self.data, exist_ok=True)
        # The program speaks English, whatever the machine's locale.
        with open(os.path.join(self.data, "apr.ini"), "w") as f:
            f.write("[Options]\nCurrentLanguage=English\n")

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
                            for c in f["controls"]) and (item is None or f' "{item}" ' in self.d.dump_of(self.conv))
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
    # The glides end where the row's item is shown whole.
    if not wait_for(WAIT, lambda: "holiday" in h.items() or not h.alive()):
        raise DriveError(f"the clip's thumbnail is gone after the resizes: {h.items()}")
    h.check_alive("after the resizes")
    h.quit()


def main():
    prog = sys.argv[1]
    names = sys.argv[2:] or list(ROADS)
    for name in names:
        if name not in ROADS:
            fail(f"no road {name}; roads: {', '.join(ROADS)}")

        def one(driver, name=name):
            wm = start_window_manager(os.environ["DISPLAY"])
            try:
                ROADS[name](driver)
            finally:
                wm.kill()
                wm.wait()

        run_road(prog, f"vc-hands-{name}.", ("xdotool", "xprop", "xwininfo", "openbox", "ffmpeg"), one,
                 lambda text, driver=None, name=name: fail(f"{name}: {text}", driver))
        print(f"converter hands: {name} passed")


if __name__ == "__main__":
    main()
