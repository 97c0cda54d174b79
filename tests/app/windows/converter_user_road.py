#!/usr/bin/env python3
"""The converter's windows under a new user's hands, by X input (xdotool).

On a display of its own with a window manager (openbox), the converter started
as a file manager's "Open with" does (a clip named by a relative path, from the
clip's folder), worked as a user does:
  - the first click in a newly opened dialog does its work: File information's
    Close, About's Credits, the Open dialog's Thumbnails, the options dialog's
    Format and OK, each clicked once as soon as the dialog shows;
  - the Open dialog's Name field takes typing at once (it has the focus);
  - a thumbnail dragged onto another in the source list drops on the release
    (a press, moves and the release; nothing else), and back again;
  - the menus by keys: Alt with a letter as a keyboard sends it (Alt down, the
    letter down and up, Alt up) opens that menu and it stays; the menu and a
    submenu opened by keys highlight their first item, and Up, Down, Left,
    Right and Return work from there; a row under the pointer is highlighted;
    the current language is marked;
  - a file that cannot be converted is said when it is added, the status bar
    and the preview hold nothing of another file while it is selected, and
    Convert names it;
  - texts: the German preset panel, one drop-down arrow on the top bar after
    language switches, no processor in About's version on Linux, "File n of m",
    the thumbnails' names with their extensions;
  - Dark Mode's restart keeps the list, with full names;
  - the output the options dialog proposes is free (never one it then asks to
    replace): the rule the window-less road follows.

    converter_user_road.py <videoconverter>

Needs xdotool, xprop, xwininfo, ImageMagick's import, openbox, ffmpeg and
Xvfb. VC_ROAD_SHOTS=<folder> keeps a screenshot of each step's result there;
VC_ROAD_DISPLAY=:<n> runs on that display (with its window manager running).
Every wait is bounded by the driver's hang guard; processes are ended by their
ids.
"""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "windows"))
sys.path.insert(0, HERE)
from program_driver import (DriveError, make_test_clip, own_display_road_main, road_on_own_display,  # noqa: E402
                            wait_for)
from converter_menus_road import MenusRoad  # noqa: E402

WAIT = None  # the driver's hang guard: a state that never comes fails there
MARK = "\u25cf "  # a radio item's mark in a drawn menu


class HandsRoad(MenusRoad):
    def __init__(self, driver, folder, shots):
        super().__init__(driver, os.path.join(folder, "holiday.mp4"))
        self.folder = folder
        self.second = os.path.join(folder, "beach.mp4")
        self.broken = os.path.join(folder, "broken.mp4")
        self.shots = shots

    def shot(self, name):
        if self.shots:
            subprocess.run(["import", "-window", "root", os.path.join(self.shots, name + ".png")],
                           env=self.d.env, check=False)

    def control(self, form=None, **what):
        return self.d.find_control(self.conv, form=form, **what)

    def controls(self, form=None):
        return [c for f in self.d.parsed(self.conv) if form is None or f["id"] == form for c in f["controls"]]

    def item_names(self):
        """The paths of the list's items (a thumbnail is named by its path)."""
        return [c["name"] for c in self.controls(self.win) if c["cls"].endswith("TFrameSlideItem")]

    def open_dialog(self, *path):
        """Chooses the menu item; the id of the dialog it opens (no wait for its focus)."""
        before = self.form_ids()
        self.d.menu(self.conv, *path, seconds=WAIT)
        dialog = self.new_form(before)
        if not dialog:
            raise DriveError(f"{path} opened no window")
        return dialog

    def click_once(self, dialog, **what):
        """One click on the control as soon as the dialog shows it (the dialog may
        not have the focus yet: the click itself is the user's first touch)."""
        return self.d.click_control(self.conv, WAIT, form=dialog, **what)

    def gone(self, dialog, why):
        if not wait_for(WAIT, lambda: dialog not in self.form_ids()):
            raise DriveError(why)
        self.back_to_window()

    def highlighted(self):
        """The names of the highlighted rows of the open menus (newest menu first)."""
        return [c["name"] for f in self.d.parsed(self.conv) if f["id"] != self.win for c in f["controls"]
                if c["cls"].endswith("TFrameListItem") and c["checked"]]

    def preview_colours(self, rect=None):
        """How many colours the screen shows in the rectangle (the preview's
        picture area when none is given)."""
        if rect is None:
            viewer = self.control(self.win, name="ViewerScreen")
            if not viewer:
                return 0
            rect = viewer["rect"]
        l, t, r, b = rect
        shot = os.path.join(self.d.scratch, "preview.png")
        subprocess.run(["import", "-window", "root", shot], env=self.d.env, check=True)
        out = subprocess.run(["convert", shot, "-crop", f"{r - l}x{b - t}+{l}+{t}", "+repage", "-format", "%k",
                              "info:"], capture_output=True, text=True, check=True).stdout
        return int(out.strip() or 0)

    def want(self, what, test):
        if not wait_for(WAIT, test):
            raise DriveError(what)

    # ---- the first click in a new dialog ---------------------------------------------------------

    def first_clicks(self):
        self.select_clip()
        info = self.open_dialog(self.file_menu, "Menu_File_Info")
        self.click_once(info, caption="Close", cls="Button")
        self.gone(info, "the first click on File information's Close did not close it")

        about = self.open_dialog(self.help_menu, "Menu_Help_About")
        version = self.control(about, name="about_version")
        if not version or "Intel" in version["caption"] or "Apple" in version["caption"]:
            raise DriveError(f"About's version names a processor: {version}")
        self.click_once(about, name="about_credits")
        self.want("the first click on About's Credits did not show the credits",
                  lambda: self.control(about, name="about_credits") is None)
        self.shot("first_click_about_credits")
        self.click_once(about, caption="OK", cls="Button")
        self.gone(about, "the About box did not close on OK")

        add = self.open_dialog(self.file_menu, "Menu_File_Add")
        self.click_once(add, name="ThumbViewButton")
        self.want("the first click on the Open dialog's Thumbnails did not switch the view",
                  lambda: (self.control(add, name="ThumbViewButton") or {}).get("checked"))
        self.shot("first_click_open_thumbnails")
        self.click_once(add, caption="Cancel", cls="Button")
        self.gone(add, "the Open dialog did not close on Cancel")

    # ---- the Open dialog's Name field ------------------------------------------------------------

    def add_by_name(self, path):
        """File > Add, the file's full name typed into the Name field (which has the
        focus), Return."""
        add = self.open_dialog(self.file_menu, "Menu_File_Add")
        self.want("the Open dialog does not take the keyboard", lambda: self.d.form_active(self.conv, add))
        name = self.control(add, name="NameEdit")
        if not name or not name["focused"]:
            raise DriveError(f"the Name field has no focus: {name}")
        self.d.xdotool("type", "--delay", "30", path)
        self.want(f"typing into the Name field gave {self.control(add, name='NameEdit')}",
                  lambda: (self.control(add, name="NameEdit") or {}).get("caption") == path)
        self.shot("open_dialog_name_typed")
        self.d.xdotool("key", "Return")
        self.want("Return in the Open dialog did not open the file", lambda: add not in self.form_ids())
        self.want(f"{path} is not in the list", lambda: path in self.item_names())

    # ---- a reorder drag in the source list ----------------------------------------------------

    def shown_order(self):
        """The paths of the list's items as the row shows them, left to right."""
        items = [c for c in self.controls(self.win) if c["cls"].endswith("TFrameSlideItem")]
        return [c["name"] for c in sorted(items, key=lambda c: c["rect"][0])]

    def row_at_rest(self):
        """The row's thumbnails once none of them glides: after a drop the items
        glide to their new places, and a drag aims at where they come to rest."""
        items = [c for c in self.controls(self.win) if c["cls"].endswith("TFrameSlideItem")]
        return items if items and not any(c["moving"] for c in items) else None

    def drop_caret(self):
        """The caret that shows where a drag drops, while one runs."""
        return next((c for c in self.controls(self.win) if c["cls"].endswith("TFrameDragDropCaret")), None)

    def drag_before(self, moved, target):
        """Drags the thumbnail of moved onto the left part of target's (pressed, moved in
        steps, released) and waits until the list shows moved before target, with no
        further click: the release itself drops. Each step waits for what the row
        shows: at rest before the press, the drag begun with its drop caret before
        target before the release."""
        row = wait_for(WAIT, self.row_at_rest)
        src = next((c for c in row or [] if c["name"] == moved), None)
        dst = next((c for c in row or [] if c["name"] == target), None)
        if not src or not dst:
            raise DriveError(f"no thumbnails of {moved} and {target} at rest: {row}")
        x0, y0 = (src["rect"][0] + src["rect"][2]) // 2, (src["rect"][1] + src["rect"][3]) // 2
        x1, y1 = dst["rect"][0] + (dst["rect"][2] - dst["rect"][0]) // 5, (dst["rect"][1] + dst["rect"][3]) // 2
        # A move to where the pointer is already never ends xdotool's --sync.
        if self.d.pointer() != (x0, y0):
            self.d.xdotool("mousemove", "--sync", str(x0), str(y0))
        self.d.xdotool("mousedown", "1")
        for i in range(1, 11):
            self.d.xdotool("mousemove", "--sync", str(x0 + (x1 - x0) * i // 10), str(y0 + (y1 - y0) * i // 10))
        middle = (dst["rect"][0] + dst["rect"][2]) // 2
        def caret_before_target():
            caret = self.drop_caret()
            return caret and (caret["rect"][0] + caret["rect"][2]) // 2 < middle
        self.want(f"the drag shows no drop caret before {target}: {self.drop_caret()}", caret_before_target)
        self.shot("reorder_drag_held")
        self.d.xdotool("mouseup", "1")
        names = [c["name"] for c in sorted(row, key=lambda c: c["rect"][0])]
        self.want(f"the release did not drop: the row shows {self.shown_order()}",
                  lambda: self.shown_order().index(moved) < self.shown_order().index(target))
        # The drag picture and the caret went with the release.
        self.want("the drag picture stays after the release",
                  lambda: self.form_ids() == [self.win] and not self.drop_caret())
        self.shot("reorder_drag_dropped")
        if sorted(self.shown_order()) != sorted(names):
            raise DriveError(f"the drop changed the files: {names} -> {self.shown_order()}")

    def reorder_drag(self):
        """The second file dragged before the first, then back: each release drops."""
        self.focus()
        if self.shown_order() != [self.clip, self.second]:
            raise DriveError(f"the row before the drag: {self.shown_order()}")
        self.drag_before(self.second, self.clip)
        self.drag_before(self.clip, self.second)
        if self.shown_order() != [self.clip, self.second]:
            raise DriveError(f"the row after two drags: {self.shown_order()}")

    # ---- menus by keys ---------------------------------------------------------------------------

    def menu_keys(self):
        self.focus()
        # Alt+S as a keyboard sends it; Settings stays open after Alt's release
        # (the Down after it is handled after the release).
        self.d.xdotool("keydown", "alt", "keydown", "s", "keyup", "s", "keyup", "alt")
        self.want("Alt+S did not open Settings", lambda: "Menu_Language" in self.menu_rows())
        self.want(f"Settings opened by keys highlights {self.highlighted()}",
                  lambda: self.highlighted() == ["Menu_Language"])
        self.d.xdotool("key", "Down")
        self.want(f"after Alt's release and Down: {self.menu_rows()}, {self.highlighted()}",
                  lambda: self.highlighted() == ["Menu_DarkMode"] and "Menu_Language" in self.menu_rows())
        self.d.xdotool("key", "Up")
        self.want("Up did not go back to Language", lambda: self.highlighted() == ["Menu_Language"])
        # Right opens the submenu with its first item highlighted.
        self.d.xdotool("key", "Right")
        self.want(f"Right: the submenu highlights {self.highlighted()}",
                  lambda: sorted(self.highlighted()) == ["Menu_Language", "Menu_Language_Items"])
        self.shot("menu_submenu_by_keys")
        captions = [c["caption"] for f in self.d.parsed(self.conv) if f["id"] != self.win
                    for c in f["controls"] if c["cls"].endswith("TFrameCaption") and c["caption"].startswith(MARK)]
        if captions != [MARK + "English"]:
            raise DriveError(f"the marked languages: {captions}")
        self.d.xdotool("key", "Left")
        self.want("Left did not close the submenu", lambda: self.highlighted() == ["Menu_Language"])
        self.d.xdotool("key", "Return")
        self.want("Return did not open the submenu", lambda: len(self.highlighted()) == 2)
        self.d.xdotool("key", "Escape", "Escape")
        self.want("Escape left menus open", lambda: not self.menu_rows())
        # The pointer highlights the row under it, and the row stays highlighted
        # while the pointer rests there (the menu's own look at the pointer
        # finds it inside), so Down goes on from it.
        self.d.click_control(self.conv, WAIT, name="MenuBarItem", caption=self.file_menu)
        row = wait_for(WAIT, lambda: self.control(name="Menu_File_Add"))
        if not row:
            raise DriveError("File did not open")
        x, y = (row["rect"][0] + row["rect"][2]) // 2, (row["rect"][1] + row["rect"][3]) // 2
        self.d.xdotool("mousemove", "--sync", str(x), str(y + 1), "mousemove", "--sync", str(x), str(y))
        self.want("the row under the pointer is not highlighted", lambda: self.highlighted() == ["Menu_File_Add"])
        self.shot("menu_hover")
        self.d.xdotool("key", "Down")
        self.want(f"Down after the hover highlights {self.highlighted()}",
                  lambda: self.highlighted() == ["Menu_File_Info"])
        self.d.xdotool("key", "Escape")
        self.want("Escape left File open", lambda: not self.menu_rows())

    # ---- a file that cannot be converted ---------------------------------------------------------

    def unreadable_file(self):
        before = self.form_ids()
        self.add_by_name(self.broken)
        box = self.new_form(before)
        if not box:
            raise DriveError("adding a broken file said nothing")
        # The box wraps its lines: words compared, not line breaks.
        said = " ".join(" ".join(c["caption"] for c in self.controls(box)).split())
        if f"{self.broken}: the video file cannot be read" not in said:
            raise DriveError(f"the box on adding the broken file says: {said}")
        self.shot("unreadable_file_added")
        self.click_once(box, caption="OK", cls="Button")
        self.gone(box, "the box about the broken file did not close")
        # Selected, it leaves no details of another file in the status bar,
        # nor its picture in the preview.
        self.select_clip()
        self.want("the clip's details do not show",
                  lambda: self.control(self.win, name="Status_Resolution") is not None)
        self.want("the clip's picture does not show in the preview",
                  lambda: self.control(self.win, name="ViewerScreen") and self.preview_colours() > 16)
        area = self.control(self.win, name="ViewerScreen")["rect"]
        self.d.click_control(self.conv, WAIT, caption="broken.mp4", form=self.win)
        self.want("the status bar keeps another file's details for the broken file",
                  lambda: self.control(self.win, name="Status_FileName", caption="broken.mp4")
                  and all(self.control(self.win, name=n) is None
                          for n in ("Status_Resolution", "Status_Duration", "Status_FPS")))
        self.want("the preview keeps another file's picture for the broken file",
                  lambda: self.control(self.win, name="ViewerScreen") is None and self.preview_colours(area) <= 2)
        count = self.control(self.win, name="Status_SelectCount")
        if not count or not re.fullmatch(r"File 3 of 3", count["caption"]):
            raise DriveError(f"the status bar counts {count}")
        self.shot("unreadable_file_selected")
        # The clip selected again shows its picture again.
        self.select_clip()
        self.want("the clip's picture does not come back after the broken file",
                  lambda: self.control(self.win, name="ViewerScreen") and self.preview_colours() > 16)

    # ---- texts -----------------------------------------------------------------------------------

    def arrows(self):
        aspect = self.control(self.win, name="GlobalAspect")
        l, t, r, b = aspect["rect"]
        return [c for c in self.controls(self.win) if c["name"] == "DropDownArrow"
                and l <= c["rect"][0] and c["rect"][2] <= r and t <= c["rect"][1] and c["rect"][3] <= b]

    def texts(self):
        if len(self.arrows()) != 1:
            raise DriveError(f"the top bar's drop-down shows {len(self.arrows())} arrows")
        names = [c["caption"] for c in self.controls(self.win) if c["cls"].endswith("TFrameSlideItem")
                 or c["cls"].endswith("TFrameCaption")]
        if "holiday.mp4" not in names:
            raise DriveError("the thumbnails hide the extensions")
        self.d.menu(self.conv, self.settings_menu, "Menu_Language", ("caption", "Deutsch"))
        self.want("the bar is not German", lambda: "Einstellungen" in self.bar_captions())
        self.want("the preset panel is not German",
                  lambda: {"Auflösung", "Ton stummschalten"} <= {c["caption"] for c in self.controls(self.win)})
        self.shot("german_preset_panel")
        self.d.menu(self.conv, "Einstellungen", "Menu_Language", ("caption", "English"))
        self.want("the bar is not English again", lambda: "Settings" in self.bar_captions())
        if len(self.arrows()) != 1:
            raise DriveError(f"after two language changes the drop-down shows {len(self.arrows())} arrows")

    # ---- the restart keeps the list --------------------------------------------------------------

    def restart(self):
        listed = self.item_names()
        old = self.conv
        box = self.open_dialog(self.settings_menu, "Menu_DarkMode", "Menu_DarkMode_False")
        self.click_once(box, caption="Restart", cls="Button")
        self.want("the converter did not end for the restart", lambda: self.d.reaper.ended(old))
        self.conv = wait_for(WAIT, self.restarted_pid(old))
        if not self.conv:
            raise DriveError("the program did not come back after the restart")
        self.d.started.append(self.conv)
        self.want("the restarted converter shows no menu bar", self.bar_ready)
        self.win = self.d.forms(self.conv)[0]
        # The broken file is said again; its box goes first.
        box = wait_for(WAIT, lambda: next((f for f in self.form_ids() if f != self.win), None))
        if box:
            self.click_once(box, caption="OK", cls="Button")
            self.want("the box about the broken file did not close", lambda: box not in self.form_ids())
        self.focus()
        self.want(f"the restart lost files: {listed} -> {self.item_names()}", lambda: self.item_names() == listed)
        if listed != [self.clip, self.second, self.broken]:
            raise DriveError(f"the list before the restart: {listed}")

    # ---- Convert: the free output, Format and OK at the first click, the refused file ----------------

    def convert(self):
        taken = os.path.join(self.folder, "holiday.converted.mp4")
        shutil.copy(self.clip, taken)
        self.d.click_control(self.conv, WAIT, name="CheckBoxUnit", form=self.win)
        self.want("the one-output box did not tick",
                  lambda: (self.control(self.win, name="CheckBoxUnit") or {}).get("checked"))
        dialog = self.open_dialog(self.file_menu, "Menu_File_Convert")
        proposed = self.want_control(dialog, "EditOutput")["caption"]
        if proposed != os.path.join(self.folder, "holiday.converted2.mp4"):
            raise DriveError(f"the options dialog proposes {proposed} beside {taken}")
        before = self.form_ids()
        self.click_once(dialog, name="ComboFormat")
        self.want("the first click on the options dialog's Format opened no list",
                  lambda: any(f not in before for f in self.form_ids()))
        self.shot("first_click_options_format")
        self.d.xdotool("key", "Escape")
        self.want("Escape left the Format list open", lambda: self.form_ids() == before)
        self.click_once(dialog, caption="OK", cls="Button")
        refused = self.new_form(before)
        if not refused:
            raise DriveError("the first click on the options dialog's OK did nothing")
        said = " ".join(" ".join(c["caption"] for c in self.controls(refused)).split())
        if f"{self.broken}: the video file cannot be read" not in said:
            raise DriveError(f"Convert says: {said}")
        self.shot("convert_names_refused")
        self.click_once(refused, caption="OK", cls="Button")
        self.want("the converter did not hand over after Convert", lambda: self.d.reaper.ended(self.conv))
        if self.d.reaper.codes[self.conv] != 0:
            raise DriveError(f"the converter ended with {self.d.reaper.codes[self.conv]}")
        self.want("no task was written", self.d.task_data)
        if self.d.task_output() != os.path.join(self.folder, "holiday.converted2.mp4"):
            raise DriveError(f"the task writes {self.d.task_output()}")

    def want_control(self, form, name):
        c = wait_for(WAIT, lambda: self.control(form, name=name))
        if not c:
            raise DriveError(f"no {name} in {form}")
        return c

    # ---- the road --------------------------------------------------------------------------------

    def start(self):
        # "Open with": the clip's name relative to the folder the program starts in.
        self.conv = self.d.start(os.path.basename(self.clip), cwd=self.folder)
        self.want("the converter shows no item or no menu bar",
                  lambda: self.clip in self.item_names() and self.bar_ready())
        self.win = self.d.forms(self.conv)[0]
        self.focus()

    def run(self):
        self.start()
        _, self.file_menu, self.settings_menu, self.help_menu = self.bar_captions()
        self.first_clicks()
        self.add_by_name(self.second)
        self.reorder_drag()
        self.menu_keys()
        self.unreadable_file()
        self.texts()
        self.restart()
        self.convert()


def road_once(prog, shots):
    def road(driver, scratch):
        folder = os.path.join(scratch, "videos")
        os.makedirs(folder)
        make_test_clip(os.path.join(folder, "holiday.mp4"), 25, 2)
        make_test_clip(os.path.join(folder, "beach.mp4"), 25, 2)
        with open(os.path.join(folder, "broken.mp4"), "wb") as f:
            f.write(b"\0\0\0\x18ftypmp42" + bytes(range(256)) * 8)
        HandsRoad(driver, folder, shots).run()
    # VC_ROAD_DISPLAY names a display that runs a window manager already.
    return road_on_own_display(prog, "vc-hands.", "converter user road", road, os.environ.get("VC_ROAD_DISPLAY"))


if __name__ == "__main__":
    own_display_road_main("converter user road", road_once)
