#!/usr/bin/env python3
"""What the converter window refuses, said in the window, by X input (xdotool).

On a display of its own with a window manager (openbox):
  - "Open with" a text file, a folder and a missing video: one box names each
    with its reason, nothing is listed and Convert stays disabled;
  - a name typed into the Open dialog that names nothing: a box says so and
    the dialog stays;
  - Extract Audio (File menu) on a video without sound: a box says that the
    file has no sound to save, and no sound file is written;
  - 300 files that cannot be read, named at start: the box lists the first
    names and "and N more", and its OK is on the screen.

    converter_refusals_road.py <videoconverter>

Needs xdotool, xprop, xwininfo, ImageMagick's import, openbox, ffmpeg and
Xvfb. VC_ROAD_SHOTS=<folder> keeps a screenshot of each step's result there;
VC_ROAD_DISPLAY=:<n> runs on that display (with its window manager running).
Every wait is bounded by the driver's hang guard; processes are ended by their
ids.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "windows"))
sys.path.insert(0, HERE)
from program_driver import (DriveError, own_display_road_main, road_on_own_display, trace, wait_for)  # noqa: E402
from converter_menus_road import MenusRoad  # noqa: E402

WAIT = None  # the driver's hang guard: a state that never comes fails there
BOX_WAIT = 3  # seconds of a quiet machine for a box after the window listed its files
HEADING = "These files cannot be converted:"
NOT_VIDEO = "not a video file; only video files are converted"
FOLDER = "is a folder; only video files are converted"
NO_SOUND = "The file has no sound to save."
SCREEN = (1280, 1024)


class RefusalsRoad(MenusRoad):
    def __init__(self, driver, folder, shots):
        super().__init__(driver, None)
        self.folder = folder
        self.shots = shots

    def shot(self, name):
        if self.shots:
            subprocess.run(["import", "-window", "root", os.path.join(self.shots, name + ".png")],
                           env=self.d.env, check=False)

    def want(self, what, test):
        if not wait_for(WAIT, test):
            raise DriveError(what)

    def controls(self, form=None):
        return [c for f in self.d.parsed(self.conv) if form is None or f["id"] == form for c in f["controls"]]

    def said(self, form):
        # The box wraps its lines: words compared, not line breaks.
        return " ".join(" ".join(c["caption"] for c in self.controls(form)).split())

    def items(self):
        return [c["name"] for c in self.controls(self.win) if c["cls"].endswith("TFrameSlideItem")]

    def convert_enabled(self):
        c = self.d.find_control(self.conv, name="BtnConvert", form=self.win)
        return c and c["enabled"]

    def open_with(self, *files, listed=None):
        """The converter started as a file manager's "Open with" does; its window and the
        box it shows first (None when it shows none). With listed, the files the window
        must list: a box that comes must have come once they are."""
        self.conv = self.d.start(*files, cwd=self.folder)
        self.want("the converter shows no menu bar", self.bar_ready)
        self.win = self.d.forms(self.conv)[0]
        box = lambda: next((f for f in self.form_ids() if f != self.win), None)  # noqa: E731
        if listed is None:
            return wait_for(None, box)
        # Waiting for a box that does not come is bounded by a short time once
        # the files are read, not by the hang guard (which the load stretches
        # past the road's own time limit).
        self.want(f"the window does not list {listed}", lambda: self.items() == listed or box())
        return wait_for(BOX_WAIT, box)

    def close_box(self, box):
        self.d.click_control(self.conv, WAIT, form=box, caption="OK", cls="Button")
        self.want("the box did not close", lambda: box not in self.form_ids())

    def quit(self):
        self.focus()
        self.d.menu(self.conv, self.bar_captions()[0], "Menu_File_Exit", seconds=WAIT)
        self.want("Quit did not end the converter", lambda: self.d.reaper.ended(self.conv))

    # ---- "Open with" what is no video -------------------------------------------------------------

    def opened_with_no_videos(self):
        text = os.path.join(self.folder, "notes.txt")
        sub = os.path.join(self.folder, "clips")
        missing = os.path.join(self.folder, "missing.mp4")
        box = self.open_with(text, sub, missing)
        if not box:
            raise DriveError("opening with no video said nothing in the window")
        said = self.said(box)
        for line in (HEADING, f"{text}: {NOT_VIDEO}", f"{sub}: {FOLDER}", f"{missing}: does not exist"):
            if line not in said:
                raise DriveError(f"the box does not say {line!r}: {said}")
        self.shot("open_with_no_videos")
        self.close_box(box)
        if self.items():
            raise DriveError(f"files were listed: {self.items()}")
        if self.convert_enabled():
            raise DriveError("Convert is enabled with nothing listed")

    # ---- the Open dialog: a typed name that names nothing ---------------------------------------

    def typed_missing_name(self):
        self.focus()
        before = self.form_ids()
        self.d.menu(self.conv, self.bar_captions()[1], "Menu_File_Add", seconds=WAIT)
        add = self.new_form(before)
        if not add:
            raise DriveError("File > Add opened no dialog")
        self.want("the Open dialog does not take the keyboard", lambda: self.d.form_active(self.conv, add))
        name = os.path.join(self.folder, "nothere.mp4")
        self.d.xdotool("type", "--delay", "30", name)
        self.want("the Name field did not take the name",
                  lambda: (self.d.find_control(self.conv, form=add, name="NameEdit") or {}).get("caption") == name)
        before = self.form_ids()
        self.d.xdotool("key", "Return")
        box = self.new_form(before)
        if not box:
            raise DriveError("a typed name that names nothing said nothing")
        if f'The file "{name}" does not exist.' not in self.said(box):
            raise DriveError(f"the box says: {self.said(box)}")
        self.shot("open_dialog_missing_name")
        self.close_box(box)
        if add not in self.form_ids():
            raise DriveError("the Open dialog closed with the missing name")
        self.d.click_control(self.conv, WAIT, form=add, caption="Cancel", cls="Button")
        self.want("the Open dialog did not close on Cancel", lambda: add not in self.form_ids())

    def run_no_videos(self):
        self.opened_with_no_videos()
        self.typed_missing_name()
        self.quit()

    # ---- Extract Audio of a video without sound --------------------------------------------------

    def silent_extract(self):
        silent = os.path.join(self.folder, "silent.mp4")
        box = self.open_with(silent, listed=[silent])
        if box:
            raise DriveError(f"a silent video was refused: {self.said(box)}")
        self.focus()
        before = self.form_ids()
        self.d.menu(self.conv, self.bar_captions()[1], "Menu_File_ExtractAudio", seconds=WAIT)
        box = self.new_form(before)
        if not box:
            raise DriveError("Extract Audio of a silent video opened nothing")
        if NO_SOUND not in self.said(box):
            raise DriveError(f"Extract Audio of a silent video says: {self.said(box)}")
        self.shot("extract_audio_silent")
        self.close_box(box)
        written = [f for f in os.listdir(self.folder) if f.endswith((".mp3", ".wav"))]
        if written:
            raise DriveError(f"Extract Audio of a silent video wrote {written}")
        self.quit()

    # ---- many files that cannot be read ----------------------------------------------------------

    def many_unreadable(self):
        names = [os.path.join(self.folder, "bad", f"bad{i:03}.mp4") for i in range(300)]
        box = self.open_with(*names)
        if not box:
            raise DriveError("300 unreadable files said nothing")
        self.want("the box about the unreadable files shows no OK",
                  lambda: self.d.find_control(self.conv, form=box, caption="OK", cls="Button"))
        said = self.said(box)
        listed = re.findall(r"bad\d{3}\.mp4: the video file cannot be read", said)
        m = re.search(r"and (\d+) more", said)
        if not listed or not m or len(listed) + int(m.group(1)) != 300 or len(listed) > 20:
            raise DriveError(f"the box about 300 unreadable files says: {said}")
        ok = self.d.find_control(self.conv, form=box, caption="OK", cls="Button")
        frame = next(f for f in self.d.parsed(self.conv) if f["id"] == box)["rect"]
        if not (0 <= frame[0] and 0 <= frame[1] and frame[2] <= SCREEN[0] and frame[3] <= SCREEN[1]) \
                or not (ok["rect"][3] <= frame[3]):
            raise DriveError(f"the box {frame} or its OK {ok['rect']} is off the screen")
        self.shot("unreadable_many")
        self.close_box(box)
        self.quit()


def road_once(prog, shots):
    def road(driver, scratch):
        folder = os.path.join(scratch, "videos")
        os.makedirs(os.path.join(folder, "clips"))
        os.makedirs(os.path.join(folder, "bad"))
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("no video\n")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", os.path.join(folder, "silent.mp4")], check=True)
        junk = b"\0\0\0\x18ftypmp42" + bytes(range(256)) * 8
        for i in range(300):
            with open(os.path.join(folder, "bad", f"bad{i:03}.mp4"), "wb") as f:
                f.write(junk)
        r = RefusalsRoad(driver, folder, shots)
        r.run_no_videos()
        trace("refusals: no videos done")
        r.silent_extract()
        trace("refusals: silent extract done")
        r.many_unreadable()
    return road_on_own_display(prog, "vc-refusals.", "converter refusals road", road,
                               os.environ.get("VC_ROAD_DISPLAY"))


if __name__ == "__main__":
    own_display_road_main("converter refusals road", road_once)
