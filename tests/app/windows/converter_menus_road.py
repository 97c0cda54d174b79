#!/usr/bin/env python3
"""The converter window's menus as a user works them, by X input (xdotool).

Every item of every menu of the converter window is chosen through its menu
bar: the bar's cell clicked, then the item (and a submenu's item) clicked; a
sample by keys (Alt with a menu's letter, F10 and the arrows, Return); the
language by a press on Settings held through Language's submenu (opened by
the pointer resting on it) and let go on "Deutsch", and back by clicks
with Language's submenu opened by the rest. Each
item's effect is checked where a user sees it: a dialog in the form dump, a
setting in the program's settings file, the bar's captions in the chosen
language, the window's colours after the dark-mode restart, the window
minimised by Hide (Ctrl+H too) and brought back by the window manager
(xdotool windowactivate) with no window lost, the process ending on Quit.
Items this platform cannot carry out (Hide Others, Website) are not offered.
The buttons of the windows met on the road show their whole captions.

    converter_menus_road.py <videoconverter>

Runs on a display of its own (Xvfb with openbox as the window manager), so
nothing else shares its windows. Needs xdotool, xprop, xwininfo, ImageMagick's
import, openbox and ffmpeg. Every wait is bounded; processes are ended by their
ids.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "windows"))
from program_driver import (OWN_DISPLAY_TOOLS, DriveError, become_subreaper, make_test_clip, missing_tool,  # noqa: E402
                            road_on_own_display, wait_for)

WAIT = None  # the driver's hang guard: a state that never comes fails there


def fail(text, driver=None):
    print(f"converter menus: {text}", file=sys.stderr)
    if driver:
        print(driver.dump_texts(), file=sys.stderr)
    raise SystemExit(1)


class MenusRoad:
    def __init__(self, driver, clip):
        self.d = driver
        self.clip = clip
        self.data = os.path.join(driver.scratch, "data", "videoconverter", "Versions", "1.0")
        self.conv = None
        self.win = None

    # ---- what the user sees ----------------------------------------------------------------

    def settings(self):
        try:
            with open(os.path.join(self.data, "apr.ini"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def form_ids(self):
        return [f["id"] for f in self.d.parsed(self.conv)]

    def new_form(self, before):
        """The id of a window the dump shows that was not among before: a dialog,
        never a menu popup (one that is closing may still be listed)."""
        def found():
            for f in self.d.parsed(self.conv):
                if f["id"] not in before and not any(c["cls"].endswith("TMenuPopup") for c in f["controls"]):
                    return f["id"]
            return None
        return wait_for(WAIT, found)

    def bar_captions(self):
        return [c["caption"] for f in self.d.parsed(self.conv) if f["id"] == self.win
                for c in f["controls"] if c["name"] == "MenuBarItem"]

    def menu_rows(self):
        """The names of the rows of the open popups."""
        return [c["name"] for f in self.d.parsed(self.conv) if f["id"] != self.win
                for c in f["controls"] if c["cls"].endswith("TFrameListItem") and c["name"]]

    def wm_state(self, win):
        out = subprocess.run(["xprop", "-id", win, "WM_STATE"], env=self.d.env, capture_output=True,
                             text=True).stdout
        match = re.search(r"window state: (\w+)", out)
        return match.group(1) if match else ""

    def bar_colour(self):
        """The menu bar's background right of its cells, as the screen shows it."""
        bar = self.d.find_control(self.conv, name="MenuBar", form=self.win)
        x, y = bar["rect"][2] - 4, (bar["rect"][1] + bar["rect"][3]) // 2
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                             env=self.d.env, capture_output=True, text=True).stdout
        match = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1] if out else "")
        if not match:
            raise DriveError(f"no pixel read at {x},{y}: {out!r}")
        return tuple(int(v) for v in match.groups())

    def no_button_cut(self, where):
        """Every shown button's caption whole (no ellipsis) in every window of the process."""
        cut = self.d.cut_buttons(self.conv)
        if cut:
            raise DriveError(f"{where}: buttons show their captions cut short: {cut}")

    # ---- driving ---------------------------------------------------------------------------

    def start(self):
        self.conv = self.d.start(self.clip)
        name = os.path.basename(self.clip)
        if not wait_for(WAIT, lambda: f' "{name}" ' in self.d.dump_of(self.conv) and self.bar_ready()):
            raise DriveError("the converter shows no item or no menu bar")
        self.win = self.d.forms(self.conv)[0]
        # The window manager places the window (and moves it under its frame)
        # before it takes the keyboard: the bar's place is known from then on.
        self.focus()

    def bar_ready(self):
        return any(c["name"] == "MenuBarItem" for f in self.d.parsed(self.conv) for c in f["controls"])

    def focus(self):
        self.d.xdotool("windowactivate", "--sync", self.win)
        if not wait_for(WAIT, lambda: self.d.form_active(self.conv, self.win)):
            raise DriveError("the converter window does not take the keyboard")

    def close_dialog(self, dialog, *buttons):
        """Closes a dialog by its button (the first of the captions it shows), once
        the dialog takes input."""
        if not wait_for(WAIT, lambda: self.d.form_active(self.conv, dialog)):
            raise DriveError(f"the dialog {dialog} does not take input")
        for caption in buttons:
            if self.d.find_control(self.conv, caption=caption, cls="Button", form=dialog):
                self.d.click_control(self.conv, WAIT, caption=caption, cls="Button", form=dialog)
                break
        else:
            raise DriveError(f"the dialog {dialog} has none of the buttons {buttons}")
        if not wait_for(WAIT, lambda: dialog not in self.form_ids()):
            raise DriveError(f"the dialog {dialog} did not close")
        self.back_to_window()

    def back_to_window(self):
        """The converter window has the keyboard again (its modal run is over)."""
        if not wait_for(WAIT, lambda: self.d.form_active(self.conv, self.win)):
            raise DriveError("the converter window did not come back to the front")

    def dialog_from(self, *path, buttons):
        """Chooses the menu item; a dialog appears; closed by one of its buttons."""
        before = self.form_ids()
        self.d.menu(self.conv, *path, seconds=WAIT)
        dialog = self.new_form(before)
        if not dialog:
            raise DriveError(f"{path} opened no window")
        self.no_button_cut(f"the window of {path}")
        self.close_dialog(dialog, *buttons)
        return dialog

    def select_clip(self):
        name = os.path.basename(self.clip)
        self.d.click_control(self.conv, WAIT, caption=name, form=self.win)

    def check_hidden_and_back(self, hide):
        """hide() minimises the window; the window manager's activation brings it back."""
        before = self.form_ids()
        hide()
        if not wait_for(WAIT, lambda: self.wm_state(self.win) == "Iconic"):
            raise DriveError(f"Hide left the window {self.wm_state(self.win)}")
        if not wait_for(WAIT, lambda: not self.d.form_active(self.conv, self.win)):
            raise DriveError("the minimised window kept the keyboard")
        self.d.xdotool("windowactivate", "--sync", self.win)
        if not wait_for(WAIT, lambda: self.wm_state(self.win) == "Normal" and self.d.viewable(self.win)):
            raise DriveError("the window manager did not bring the converter back")
        self.back_to_window()
        if not wait_for(WAIT, lambda: self.form_ids() == before):
            raise DriveError(f"windows lost after Hide: {before} -> {self.form_ids()}")

    # ---- the road --------------------------------------------------------------------------

    def run(self):
        self.start()
        app, file_, settings, help_ = self.bar_captions()
        if (file_, settings, help_) != ("File", "Settings", "Help"):
            raise DriveError(f"the bar shows {self.bar_captions()}")
        self.no_button_cut("the converter window")

        # The application menu: what it offers here.
        self.d.menu(self.conv, app)
        if not wait_for(WAIT, lambda: "MacMenu_HideJX" in self.menu_rows()):
            raise DriveError("the application menu did not open")
        rows = self.menu_rows()
        if "MacMenu_HideOthers" in rows or rows != ["Menu_Help_About", "MacMenu_HideJX", "MacMenu_ShowAll",
                                                    "Menu_File_Exit"]:
            raise DriveError(f"the application menu offers {rows}")
        self.d.xdotool("key", "Escape")
        if not wait_for(WAIT, lambda: not self.menu_rows()):
            raise DriveError("Escape left the menu open")

        # Help: About only (no website configured).
        self.d.menu(self.conv, help_)
        if not wait_for(WAIT, lambda: self.menu_rows() == ["Menu_Help_About"]):
            raise DriveError(f"the Help menu offers {self.menu_rows()}")
        self.d.click_control(self.conv, WAIT, name="Menu_Help_About")
        about = self.new_form([self.win])
        if not about:
            raise DriveError("Help > About opened no window")
        self.no_button_cut("the About box")
        # Escape once the box takes the keyboard (a key before goes to the
        # window that had it).
        self.d.xdotool("windowactivate", "--sync", about)
        if not wait_for(WAIT, lambda: self.d.form_active(self.conv, about)):
            raise DriveError("the About box does not take the keyboard")
        self.d.xdotool("key", "Escape")
        if not wait_for(WAIT, lambda: about not in self.form_ids()):
            raise DriveError("the About box did not close on Escape")
        self.back_to_window()
        self.dialog_from(app, "Menu_Help_About", buttons=("Close", "OK"))  # ...and from the application menu

        # Hide by the menu and by Ctrl+H; Show All leaves every window where it is.
        self.check_hidden_and_back(lambda: self.d.menu(self.conv, app, "MacMenu_HideJX"))
        self.focus()
        self.check_hidden_and_back(lambda: self.d.xdotool("key", "ctrl+h"))
        before = self.form_ids()
        self.d.menu(self.conv, app, "MacMenu_ShowAll")
        if not wait_for(WAIT, lambda: not self.menu_rows()) or self.form_ids() != before:
            raise DriveError("Show All changed the windows")
        if self.wm_state(self.win) != "Normal":
            raise DriveError("Show All left the converter minimised")

        # File: each item's dialog (the clip selected for the items about one file).
        self.dialog_from(file_, "Menu_File_Add", buttons=("Cancel",))
        self.select_clip()
        self.dialog_from(file_, "Menu_File_Info", buttons=("Close", "OK"))
        self.dialog_from(file_, "Menu_File_ExtractAudio", buttons=("Cancel",))
        self.dialog_from(file_, "Menu_File_Convert", buttons=("Cancel",))

        # Keys: Alt+F opens File, Escape closes it; F10 opens the first menu
        # and Right the next; Alt+H, Down and Return run About.
        self.focus()
        self.d.xdotool("key", "alt+f")
        if not wait_for(WAIT, lambda: "Menu_File_Add" in self.menu_rows()):
            raise DriveError("Alt+F did not open File")
        self.d.xdotool("key", "Escape")
        if not wait_for(WAIT, lambda: not self.menu_rows()):
            raise DriveError("Escape left File open")
        self.d.xdotool("key", "F10")
        if not wait_for(WAIT, lambda: "MacMenu_HideJX" in self.menu_rows()):
            raise DriveError("F10 did not open the first menu")
        self.d.xdotool("key", "Right")
        if not wait_for(WAIT, lambda: "Menu_File_Add" in self.menu_rows()):
            raise DriveError("Right did not move to File")
        self.d.xdotool("key", "Escape")
        wait_for(WAIT, lambda: not self.menu_rows())
        self.d.xdotool("key", "alt+h")
        if not wait_for(WAIT, lambda: "Menu_Help_About" in self.menu_rows()):
            raise DriveError("Alt+H did not open Help")
        self.d.xdotool("key", "Down", "Return")
        about = self.new_form([self.win])
        if not about:
            raise DriveError("Alt+H, Down, Return opened no About box")
        self.close_dialog(about, "Close", "OK")

        # Settings > Language: German and back; the bar speaks it, the settings keep it.
        self.d.menu(self.conv, settings, "Menu_Language", ("caption", "Deutsch"))
        if not wait_for(WAIT, lambda: self.bar_captions()[1:] == ["Datei", "Einstellungen", "Hilfe"]):
            raise DriveError(f"the bar after German: {self.bar_captions()}")
        if "CurrentLanguage=German" not in self.settings():
            raise DriveError("the settings do not keep German")
        self.d.menu(self.conv, "Einstellungen", "Menu_Language", ("caption", "English"))
        if not wait_for(WAIT, lambda: self.bar_captions()[1:] == ["File", "Settings", "Help"]):
            raise DriveError(f"the bar after English: {self.bar_captions()}")
        if "CurrentLanguage=English" not in self.settings():
            raise DriveError("the settings do not keep English")

        # As a desktop's menus are worked: the button pressed on Settings and
        # held onto Language (its submenu opens while the pointer rests
        # there), across into the submenu and onto "Deutsch", let go there;
        # back by a click on Settings, the pointer resting on Language, a
        # click on Language (its submenu stays) and a click on "English".
        self.focus()
        self.move_to(self.d.find_control(self.conv, name="MenuBarItem", caption=settings)["rect"])
        self.d.xdotool("mousedown", "1")
        row = wait_for(WAIT, lambda: self.d.find_control(self.conv, name="Menu_Language"))
        if not row:
            raise DriveError("the press on Settings opened no menu")
        self.move_to(row["rect"])
        german = wait_for(WAIT, lambda: self.d.find_control(self.conv, cls="TFrameCaption", caption="Deutsch"))
        if not german:
            raise DriveError("resting on Language with the button held opened no submenu")
        # Along Language's row into the submenu, then down to "Deutsch".
        y = (row["rect"][1] + row["rect"][3]) // 2
        self.d.xdotool("mousemove", "--sync", str(german["rect"][0] + 10), str(y))
        self.move_to(german["rect"])
        self.d.xdotool("mouseup", "1")
        if not wait_for(WAIT, lambda: self.bar_captions()[1:] == ["Datei", "Einstellungen", "Hilfe"]):
            raise DriveError(f"the release on Deutsch gave the bar {self.bar_captions()}")
        self.d.click_control(self.conv, WAIT, name="MenuBarItem", caption="Einstellungen")
        row = wait_for(WAIT, lambda: self.d.find_control(self.conv, name="Menu_Language"))
        self.move_to(row["rect"])
        english = wait_for(WAIT, lambda: self.d.find_control(self.conv, cls="TFrameCaption", caption="English"))
        if not english:
            raise DriveError("resting on Sprache opened no submenu")
        # A click on Sprache now leaves that submenu open: the same window.
        self.d.click_control(self.conv, WAIT, name="Menu_Language")
        shown = wait_for(WAIT, lambda: self.d.find_control(self.conv, cls="TFrameCaption", caption="English"))
        if not shown or shown["form"] != english["form"]:
            raise DriveError("the click on Sprache did not leave its submenu open")
        self.d.click_control(self.conv, WAIT, cls="TFrameCaption", caption="English")
        if not wait_for(WAIT, lambda: self.bar_captions()[1:] == ["File", "Settings", "Help"]):
            raise DriveError(f"the bar after English: {self.bar_captions()}")

        # Settings > Dark Mode: Continue changes nothing; Restart brings the
        # program back in the other look.
        dark = self.bar_colour()
        self.dialog_from(settings, "Menu_DarkMode", "Menu_DarkMode_False", buttons=("Continue",))
        if re.search(r"^DarkMode=", self.settings(), re.M):
            raise DriveError("Continue wrote the dark mode")
        before = self.form_ids()
        old = self.conv
        self.d.menu(self.conv, settings, "Menu_DarkMode", "Menu_DarkMode_False")
        box = self.new_form(before)
        if not box:
            raise DriveError("Dark Mode > Off asked nothing")
        if not wait_for(WAIT, lambda: self.d.form_active(self.conv, box)):
            raise DriveError("the restart question does not take input")
        self.d.click_control(self.conv, WAIT, caption="Restart", cls="Button", form=box)
        if not wait_for(WAIT, lambda: self.d.reaper.ended(old)):
            raise DriveError("the converter did not end for the restart")
        if self.d.reaper.codes[old] != 0:
            raise DriveError(f"the converter ended with {self.d.reaper.codes[old]} for the restart")
        if not re.search(r"^DarkMode=(0|false)\s*$", self.settings(), re.M | re.I):
            raise DriveError("the light look is not in the settings")
        self.conv = wait_for(WAIT, self.restarted_pid(old))
        if not self.conv:
            raise DriveError("the program did not come back after the restart")
        self.d.started.append(self.conv)
        if not wait_for(WAIT, self.bar_ready):
            raise DriveError("the restarted converter shows no menu bar")
        self.win = self.d.forms(self.conv)[0]
        self.focus()
        light = wait_for(WAIT, lambda: (lambda c: c if sum(c) > sum(dark) + 150 else None)(self.bar_colour()))
        if not light:
            raise DriveError(f"the look did not turn light: bar {dark} -> {self.bar_colour()}")

        # Quit.
        self.d.menu(self.conv, app, "Menu_File_Exit")
        if not wait_for(WAIT, lambda: self.d.reaper.ended(self.conv)):
            raise DriveError("Quit did not end the converter")
        if self.d.reaper.codes[self.conv] != 0:
            raise DriveError(f"Quit ended the converter with {self.d.reaper.codes[self.conv]}")

    def move_to(self, rect):
        """The pointer to the rectangle's centre (xdotool's --sync never ends for a
        move to where the pointer is already)."""
        x, y = (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2
        if self.d.pointer() != (x, y):
            self.d.xdotool("mousemove", "--sync", str(x), str(y))

    def restarted_pid(self, old):
        def find():
            for name in os.listdir(self.d.dump):
                match = re.fullmatch(r"forms-(\d+)\.txt", name)
                if match and int(match.group(1)) != old and int(match.group(1)) not in self.d.reaper.codes:
                    return int(match.group(1))
            return None
        return find


def road_once(prog):
    """One whole road on a display and in a scratch folder of its own: None when
    it passed, else what went wrong (printed with the program's form dumps)."""
    def road(driver, scratch):
        clip = os.path.join(scratch, "clip.mp4")
        make_test_clip(clip, 25, 2)
        MenusRoad(driver, clip).run()
    return road_on_own_display(prog, "vc-menus.", "converter menus", road)


def main():
    prog = sys.argv[1]
    missing = missing_tool(OWN_DISPLAY_TOOLS)
    if missing:
        fail(missing)
    become_subreaper()
    # A road that went wrong once (printed above, with its dumps) is run again
    # from the start: the menu bar's own faults under load are fixed (a late
    # focus taken for a hover, the focus closing the menu it opened), but a
    # full machine can still break a run from outside (LeakSanitizer's tracer
    # has been seen to crash at the program's exit). The same fault twice
    # fails.
    first = road_once(prog)
    if first is not None:
        print("converter menus: the road is run once more from the start", file=sys.stderr)
        again = road_once(prog)
        if again is not None:
            fail(f"twice: {first}; then {again}")
    print("converter menus: passed")


if __name__ == "__main__":
    main()
