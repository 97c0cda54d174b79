#!/usr/bin/env python3
"""What the converter's windows say and where they start, by X input (xdotool).

On a display of its own with a window manager (openbox), the converter started
from a terminal in another folder with two clips named by their full paths:
  - File > Add Files opens in the clip's folder (not the home folder);
  - the Open dialog's Thumbnails view cuts long names in the middle, so that
    an output and its source, alike up to their ends, still read apart;
  - About: after Credits, Return presses OK;
  - the top bar's Resolution set to 800x600: the panel's Resolution drop-down
    shows 800x600 too;
  - the language menu names each language in its own words ("Deutsch"); in
    German the menus' shortcuts ("Strg+Q"), the Open dialog, the About box (credits and footer), a message
    box's title and File Information (its sizes with a decimal comma, seen on
    the screenshot) are German; back to English;
  - Convert of the two files: the task list the converter starts says
    nothing on the converter's terminal, the program's log has a result line
    a file, and the task list's panel shows the task's time: the two files'
    times added up.

    converter_words_road.py <videoconverter>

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
from program_driver import (DriveError, make_test_clip, own_display_road_main, road_on_own_display,  # noqa: E402
                            wait_for)
from converter_user_road import HandsRoad  # noqa: E402

WAIT = None  # the driver's hang guard

# Two names alike up to their ends, each too long for a thumbnail's caption.
LONG_SOURCE = "F\u00eate d'\u00e9t\u00e9 \u00e0 Z\u00fcrich \u2013 2024.mp4"
LONG_OUTPUT = "F\u00eate d'\u00e9t\u00e9 \u00e0 Z\u00fcrich \u2013 2024.converted.mp4"


class WordsRoad(HandsRoad):
    def __init__(self, driver, folder, elsewhere, shots):
        super().__init__(driver, folder, shots)
        self.elsewhere = elsewhere
        self.out = os.path.join(driver.scratch, "terminal.out")
        self.err = os.path.join(driver.scratch, "terminal.err")

    def start(self):
        # A terminal in another folder, the clip named by its full path.
        with open(self.out, "w") as o, open(self.err, "w") as e:
            self.conv = subprocess.Popen([self.d.prog, self.clip, os.path.join(self.folder, LONG_SOURCE)],
                                         env=self.d.env, cwd=self.elsewhere, stdout=o, stderr=e).pid
        self.d.started.append(self.conv)
        self.want("the converter shows no item or no menu bar",
                  lambda: self.clip in self.item_names() and self.bar_ready())
        self.win = self.d.forms(self.conv)[0]
        self.focus()

    def captions(self, form):
        return [c["caption"] for c in self.controls(form)]

    # ---- the Open dialog: where it starts, how it cuts names ----------------------------------------

    def open_dialog_starts_beside_the_clip(self):
        add = self.open_dialog(self.file_menu, "Menu_File_Add")
        cell = lambda name: self.control(add, name=os.path.join(self.folder, name))  # noqa: E731
        self.want("the Open dialog does not list the clip's folder", lambda: cell("holiday.mp4"))
        self.click_once(add, name="ThumbViewButton")
        self.want("the Thumbnails view shows no long names",
                  lambda: (self.control(add, name="ThumbViewButton") or {}).get("checked")
                  and cell(LONG_SOURCE) and cell(LONG_OUTPUT))
        # The captions are cut: what is drawn is checked on the screenshot; the
        # dump says both are shortened.
        self.shot("open_dialog_thumbnails_long_names")
        self.click_once(add, caption="Cancel", cls="Button")
        self.gone(add, "the Open dialog did not close on Cancel")

    # ---- About: Return after Credits --------------------------------------------------------------

    def about_return_after_credits(self):
        about = self.open_dialog(self.help_menu, "Menu_Help_About")
        self.click_once(about, name="about_credits")
        self.want("Credits did not show the credits", lambda: self.control(about, name="about_credits") is None)
        self.want("the About box does not take the keyboard", lambda: self.d.form_active(self.conv, about))
        self.shot("about_credits_shown")
        self.d.xdotool("key", "Return")
        self.gone(about, "Return after Credits did not press OK")

    # ---- the two resolution controls --------------------------------------------------------------

    def resolutions_agree(self):
        before = self.form_ids()
        self.d.click_control(self.conv, WAIT, name="GlobalAspect", form=self.win)
        popup = self.new_form(before)
        if not popup:
            raise DriveError("the top bar's Resolution opened no list")
        self.d.click_control(self.conv, WAIT, caption="800x600", form=popup)
        self.want("the top bar does not say 800x600",
                  lambda: (self.control(self.win, name="GlobalAspect") or {}).get("caption") == "800x600")

        def panel():
            # The panel's Resolution row: its drop-down is named after the property.
            combo = self.control(self.win, name="Resolution", cls="Button")
            return combo["caption"] if combo else None
        self.want(f"the panel's Resolution shows {panel()!r}", lambda: panel() == "800x600")
        self.shot("resolution_800x600_both")

    # ---- German ------------------------------------------------------------------------------------

    def german(self):
        self.d.click_control(self.conv, WAIT, name="MenuBarItem", caption=self.settings_menu)
        self.d.click_control(self.conv, WAIT, name="Menu_Language")
        self.want("the language list does not name German in German",
                  lambda: {"English", "Deutsch"} <= {c["caption"].lstrip("\u25cf ") for c in self.controls()})
        self.shot("language_list_own_names")
        self.d.click_control(self.conv, WAIT, cls="TFrameCaption", caption="Deutsch")
        self.want("the bar is not German", lambda: "Einstellungen" in self.bar_captions())
        file_menu, help_menu = self.bar_captions()[1], self.bar_captions()[3]

        # The shortcuts in the words of German keyboards.
        self.d.click_control(self.conv, WAIT, name="MenuBarItem", caption=self.bar_captions()[0])
        shortcuts = lambda: {c["caption"] for c in self.controls() if "+" in c["caption"]}  # noqa: E731
        self.want(f"the German menu's shortcuts read {shortcuts()}", lambda: {"Strg+H", "Strg+Q"} <= shortcuts()
                  and not any("Ctrl" in c for c in shortcuts()))
        self.shot("german_app_menu")
        self.d.xdotool("key", "Escape")
        self.want("Escape did not close the German menu", lambda: "Strg+Q" not in shortcuts())

        add = self.open_dialog(file_menu, "Menu_File_Add")
        self.want("the Open dialog is not German",
                  lambda: {"\u00d6ffnen", "Liste", "Miniaturen", "Dateiname:"} <= set(self.captions(add))
                  and any("Videodateien" in c for c in self.captions(add)))
        self.shot("german_open_dialog")
        self.click_once(add, caption="Abbrechen", cls="Button")
        self.gone(add, "the German Open dialog did not close")

        about = self.open_dialog(help_menu, "Menu_Help_About")
        self.click_once(about, name="about_credits")
        self.want("the About box's footer is not German",
                  lambda: any(c.startswith("Freie Software") for c in self.captions(about)))
        self.shot("german_about_credits")
        self.click_once(about, caption="OK", cls="Button")
        self.gone(about, "the German About box did not close")

        self.select_clip()
        info = self.open_dialog(file_menu, "Menu_File_Info")
        # The size (a text the dump does not carry) is looked at on the
        # screenshot; ByteSizeToString's comma is pinned by the language test.
        self.want("File Information is not German", lambda: "Gr\u00f6\u00dfe:" in self.captions(info))
        self.shot("german_file_information")
        self.click_once(info, caption="Schlie\u00dfen", cls="Button")
        self.gone(info, "File Information did not close")

        self.d.menu(self.conv, "Einstellungen", "Menu_Language", ("caption", "English"))
        self.want("the bar is not English again", lambda: "Settings" in self.bar_captions())

    # ---- the terminal after Convert ---------------------------------------------------------------

    def convert_quietly(self):
        dialog = self.open_dialog(self.file_menu, "Menu_File_Convert")
        self.click_once(dialog, caption="OK", cls="Button")
        self.want("the converter did not hand over after Convert", lambda: self.d.reaper.ended(self.conv))

        def finished_files():
            data = self.d.task_data()
            return len(re.findall(r"^State=1\s*$", open(data, errors="replace").read(), re.M)) if data else 0
        self.want("the task's two files did not finish", lambda: finished_files() == 2)
        log = os.path.join(self.d.scratch, "data", "videoconverter", "Versions", "1.0", "videoconverter.log")
        # One result line a file in the program's log (each with its own time).
        times = lambda: re.findall(r": finished \([\d.]+ fps, (\d+):(\d+)\.(\d+)\)",  # noqa: E731
                                   open(log, errors="replace").read())
        self.want("the program's log has no result line for each output", lambda: len(times()) == 2)
        # The task list's panel shows the task's figures: the files' times added up.
        task_list = wait_for(WAIT, lambda: next((int(re.search(r"forms-(\d+)", f).group(1))
                                                 for f in os.listdir(self.d.dump)
                                                 if f.startswith("forms-") and f != f"forms-{self.conv}.txt"), None))
        self.d.started.append(task_list)
        total = sum(int(m) * 60000 + int(s) * 1000 + int(ms) for m, s, ms in times())
        want = f"{total // 60000:02d}:{total // 1000 % 60:02d}.{total % 1000:03d}"
        label = lambda: (self.d.find_control(task_list, name="TimeElapsed") or {}).get("caption", "")  # noqa: E731
        self.want(f"the task list shows {label()!r}, not the two files' {want}", lambda: label().endswith(": " + want))
        self.shot("task_list_task_figures")
        # Standard output stays empty; standard error holds nothing of the
        # task list (a sanitizer build's own exit report may stand there).
        out, err = open(self.out, errors="replace").read(), open(self.err, errors="replace").read()
        if out or any(word in err for word in (": finished (", "videoconverter:", "holiday")):
            raise DriveError(f"the converter's terminal got:\n{out}{err}")

    def run(self):
        self.start()
        _, self.file_menu, self.settings_menu, self.help_menu = self.bar_captions()
        self.open_dialog_starts_beside_the_clip()
        self.about_return_after_credits()
        self.resolutions_agree()
        self.german()
        self.convert_quietly()


def road_once(prog, shots):
    def road(driver, scratch):
        folder = os.path.join(scratch, "videos")
        elsewhere = os.path.join(scratch, "elsewhere")
        os.makedirs(folder)
        os.makedirs(elsewhere)
        make_test_clip(os.path.join(folder, "holiday.mp4"), 25, 1)
        for name in (LONG_SOURCE, LONG_OUTPUT):
            make_test_clip(os.path.join(folder, name), 25, 1)
        WordsRoad(driver, folder, elsewhere, shots).run()
    return road_on_own_display(prog, "vc-words.", "converter words road", road, os.environ.get("VC_ROAD_DISPLAY"))


if __name__ == "__main__":
    own_display_road_main("converter words road", road_once)
