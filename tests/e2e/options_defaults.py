#!/usr/bin/env python3
"""The options dialog as the converter window opens it, and what its defaults make.

    options_defaults.py <videoconverter>

The converter with a 30 fps clip, Convert clicked; in the options dialog the
frame-rate choice starts at "Auto", and the Format is changed every way a
user can (by mouse to AV1 and back, by the keyboard in the open list, in
custom mode and back): the form dump never lists the "Hardware encoding"
box (no hardware encoder is set up on this platform). Then the dialog's
defaults are confirmed with Return and the task list converts the clip: the
output keeps 30 fps and every one of its 60 frames.

Needs DISPLAY (CTest names it in CTEST_RESOURCE_GROUP_0_DISPLAY), xdotool,
ffmpeg and ffprobe. The driving is tools/windows/program_driver.py's. Every
wait is bounded; processes are ended by their ids.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "windows"))
from program_driver import make_test_clip, run_road, wait_for  # noqa: E402

H264 = "H.264 (recommended)"


def fail(text, driver=None):
    print(f"options defaults: {text}", file=sys.stderr)
    if driver:
        print(driver.dump_texts(), file=sys.stderr)
    raise SystemExit(1)




def control(dump, name=None, caption=None):
    """(name, caption, centre, rectangle) of the last control line matching name and/or caption."""
    hit = None
    for line in dump.splitlines():
        m = re.match(r'control \S+ "(.*?)" (-?\d+),(-?\d+),(-?\d+),(-?\d+) "(.*)" enabled=', line)
        if not m or (name is not None and m.group(1) != name) or (caption is not None and m.group(6) != caption):
            continue
        l, t, r, b = (int(m.group(i)) for i in range(2, 6))
        hit = (m.group(1), m.group(6), ((l + r) // 2, (t + b) // 2), (l, t, r, b))
    return hit


def popup_item(dump, caption):
    """The centre of the item with this caption in an open drop-down list (the form
    holding a "MenuList"), or None."""
    in_list = False
    for line in dump.splitlines():
        if line.startswith("form "):
            in_list = False
        elif control(line, name="MenuList"):
            in_list = True
        elif in_list:
            hit = control(line, caption=caption)
            if hit:
                return hit[2]
    return None


class Dialog:
    """The options dialog (window win) of the converter process, worked by X input."""

    def __init__(self, driver, pid, win):
        self.d = driver
        self.pid = pid
        self.win = win

    def dump(self):
        return self.d.dump_of(self.pid)

    def click(self, centre):
        x, y = centre
        self.d.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def caption_of(self, name):
        c = control(self.dump(), name=name)
        return c[1] if c else None

    def check_no_hardware_box(self, step):
        if control(self.dump(), name="CheckHW") or control(self.dump(), caption="Hardware encoding"):
            fail(f"{step}: the dump lists the hardware box", self.d)

    def list_form(self):
        """The window id of the open drop-down list (the form holding a "MenuList"), or None."""
        return next((f["id"] for f in self.d.parsed(self.pid) if any(c["name"] == "MenuList" for c in f["controls"])),
                    None)

    def open_format_list(self):
        """Clicks the Format drop-down, once no list is open and the dialog's window
        takes clicks where the dump shows it; the list then shows."""
        if not wait_for(None, lambda: self.list_form() is None):
            fail("a drop-down list stays open", self.d)
        self.d.click_control(self.pid, None, name="ComboFormat", form=self.win)
        if not wait_for(None, lambda: popup_item(self.dump(), "AV1")):
            fail("the Format list does not open", self.d)

    def pick_format(self, item, step):
        self.open_format_list()
        self.d.click_control(self.pid, None, caption=item, form=self.list_form())
        if not wait_for(None, lambda: self.caption_of("ComboFormat") == item and self.list_form() is None):
            fail(f"{step}: the Format is not {item}", self.d)
        self.check_no_hardware_box(step)

    def key_format(self, key, item, step):
        """The open list worked by the keyboard: key, then Return, once the dialog
        has the keyboard focus (the open list takes the dialog's keys)."""
        self.open_format_list()
        if not self.d.form_active(self.pid, self.win):
            self.d.xdotool("windowfocus", "--sync", self.win)
            if not wait_for(None, lambda: self.d.form_active(self.pid, self.win)):
                fail(f"{step}: the dialog does not take keys", self.d)
        self.d.xdotool("key", key, "Return")
        if not wait_for(None, lambda: self.caption_of("ComboFormat") == item and self.list_form() is None):
            fail(f"{step}: the Format is not {item} after {key} and Return", self.d)
        self.check_no_hardware_box(step)

    def click_link(self):
        """A link reacts on its text, which starts at the caption's left edge."""
        l, t, _r, b = control(self.dump(), name="LinkCustom")[3]
        self.click((l + 8, (t + b) // 2))

    def toggle_custom(self, text, step):
        self.click_link()
        if not wait_for(None, lambda: self.caption_of("LinkCustom") == text):
            fail(f"{step}: the custom-settings link does not read \"{text}\"", self.d)
        self.check_no_hardware_box(step)


def work_dialog(driver, pid, win):
    dlg = Dialog(driver, pid, win)
    if not wait_for(None, lambda: dlg.caption_of("ComboFormat") == H264):
        fail("the dialog shows no H.264 Format", driver)
    if dlg.caption_of("ComboFPS") != "Auto":
        fail(f"the frame rate starts at {dlg.caption_of('ComboFPS')!r}, not \"Auto\"", driver)
    dlg.check_no_hardware_box("at opening")
    dlg.pick_format("AV1", "AV1 by mouse")
    dlg.pick_format(H264, "H.264 by mouse")
    dlg.pick_format(H264, "H.264 again")
    dlg.key_format("Down", "AV1", "AV1 by the keyboard")
    dlg.key_format("Up", H264, "H.264 by the keyboard")
    dlg.click_link()
    if not wait_for(None, lambda: dlg.caption_of("LinkCustom") not in (None, "Custom settings")):
        fail("the custom-settings link does not open the custom settings", driver)
    custom_text = dlg.caption_of("LinkCustom")
    dlg.check_no_hardware_box("custom mode")
    dlg.pick_format("AV1", "AV1 in custom mode")
    dlg.pick_format(H264, "H.264 in custom mode")
    dlg.toggle_custom("Custom settings", f"back from custom mode ({custom_text})")
    if dlg.caption_of("ComboFPS") != "Auto":
        fail(f"the frame rate reads {dlg.caption_of('ComboFPS')!r} after the changes, not \"Auto\"", driver)
    print("options defaults: the hardware box stayed hidden through every Format change")
    # The choices are confirmed with the dialog's OK.
    dlg.click(control(dlg.dump(), caption="OK")[2])


def main():
    run_road(sys.argv[1], "vc-options.", ("xdotool", "ffmpeg", "ffprobe"), run, fail)


def run(driver):
    clips = os.path.join(driver.scratch, "clips")
    os.makedirs(clips)
    clip = os.path.join(clips, "clip30.mp4")
    make_test_clip(clip, 30, 2)

    driver.convert(clip, in_dialog=lambda pid, win: work_dialog(driver, pid, win))
    if not wait_for(None, lambda: driver.task_done() and '"Finished"' in driver.dump_of(driver.task_list)):
        fail("the task did not finish", driver)
    out = driver.task_output()
    if not out or not os.path.isfile(out):
        fail(f"the output named in TaskData is missing:\n{open(driver.task_data(), errors='replace').read()}", driver)

    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                            "stream=r_frame_rate,avg_frame_rate,nb_read_frames", "-of", "csv=p=0", out],
                           check=True, capture_output=True, text=True).stdout.strip()
    rate, avg, frames = probe.split(",")
    if rate != "30/1" or avg != "30/1" or frames != "60":
        fail(f"the output has {frames} frames at {rate} (average {avg}); the source has 60 at 30/1")
    print(f"options defaults: {out}: {frames} frames at {rate}")
    code = driver.quit_task_list()
    if code != 0:
        fail(f"the task list ended with {code}", driver)
    print("options defaults: passed")


if __name__ == "__main__":
    main()
