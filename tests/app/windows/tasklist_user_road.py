#!/usr/bin/env python3
"""The task list window under a user's hands, by X input (xdotool).

On a display of its own with a window manager (openbox), in one data folder:
  - a short clip converted: its task finishes and the panel shows its output;
  - the list quit, a long clip converted: the list starts again and its panel
    follows the new, running task (the finished task's output, preview and
    figures do not show);
  - the running task's pencil: a box says that the task is being converted
    and no editor starts; its TaskData stays as it was;
  - "videoconverter -TaskEdit <id>" of the running task, and of a task that
    does not exist: a box says why, its OK ends the program with exit code 1,
    no converter window opens and the running task's TaskData stays;
  - Stop and Terminate: the item says "Stopped", and the task file keeps the
    file skipped and marked as stopped;
  - the finished task selected and removed by its button: nothing of it stays
    in the panel;
  - an encoding window ("-encoder") stopped by Cancel and Terminate says that
    the encoding was stopped, also once the encode has wound down;
  - the list quit, two clips converted with the program switched to German
    (Settings > Language > Deutsch), the second removed before its turn: the
    panel says why it was skipped in German.

    tasklist_user_road.py <videoconverter>

Needs xdotool, xprop, xwininfo, ImageMagick's import, openbox, ffmpeg and
Xvfb. VC_ROAD_SHOTS=<folder> keeps a screenshot of each step's result there;
VC_ROAD_DISPLAY=:<n> runs on that display (with its window manager running).
Every wait is bounded by the driver's hang guard; processes are ended by their
ids.
"""
import glob
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "windows"))
from program_driver import (DriveError, hour_show_encode, make_test_clip, own_display_road_main,  # noqa: E402
                            road_on_own_display, wait_for)

WAIT = None  # the driver's hang guard: a state that never comes fails there
RUNNING_EDIT = "This task is being converted. Stop it before you edit it."
STOPPED = "The encoding was stopped."
MISSING_EDIT = "This task cannot be edited: it does not exist."
# A source gone before its encode, as the German panel says it.
GONE_DE = "{out}: \u00fcbersprungen: das Projekt kann nicht erstellt werden: {src}: existiert nicht"


class TaskListRoad:
    def __init__(self, driver, folder, shots):
        self.d = driver
        self.folder = folder
        self.shots = shots
        self.first = os.path.join(folder, "first.mp4")
        self.long = os.path.join(folder, "long.mp4")

    def shot(self, name):
        if self.shots:
            subprocess.run(["import", "-window", "root", os.path.join(self.shots, name + ".png")],
                           env=self.d.env, check=False)

    def want(self, what, test):
        if not wait_for(WAIT, test):
            self.shot("failed")
            raise DriveError(what)

    # ---- what the task list shows ----------------------------------------------------------------

    def controls(self, pid=None):
        """The controls of the process's forms, each with its form's window id."""
        return [dict(c, form=f["id"]) for f in self.d.parsed(pid or self.tl) for c in f["controls"]]

    def visible(self, name, pid=None):
        return [c for c in self.controls(pid) if c["name"] == name]

    def item(self, source):
        """The list item of the task whose first source is named source (its rectangle)."""
        titles = [c for c in self.controls() if c["name"] == "Title" and c["caption"] == source]
        if not titles:
            return None
        t = titles[0]["rect"]
        for c in self.controls():
            r = c["rect"]
            if c["name"] == "TaskItem" and r[0] <= t[0] and t[2] <= r[2] and r[1] <= t[1] and t[3] <= r[3]:
                return c
        return None

    def in_item(self, source, name):
        """The control named name inside the item of source."""
        it = self.item(source)
        if not it:
            return None
        r = it["rect"]
        for c in self.controls():
            q = c["rect"]
            if c["name"] == name and r[0] <= q[0] and q[2] <= r[2] and r[1] <= q[1] and q[3] <= r[3]:
                return c
        return None

    def item_says(self, source, text):
        it = self.item(source)
        if not it:
            return False
        r = it["rect"]
        return any(c["caption"] == text and r[0] <= c["rect"][0] and c["rect"][2] <= r[2] and
                   r[1] <= c["rect"][1] and c["rect"][3] <= r[3] for c in self.controls())

    def click(self, find, what):
        """Clicks the control find() gives once its window shows where the dump says
        (the list's window is described before it is shown and placed)."""
        self.d.click_found(self.tl, find, WAIT, what)

    def task_file(self, source):
        """The TaskData of the task whose item1 is source, with its text."""
        for path in glob.glob(os.path.join(self.d.tasks, "*", "TaskData")):
            with open(path, errors="replace") as f:
                text = f.read()
            if re.search(rf"^item1={re.escape(source)}\s*$", text, re.M):
                return path, text
        return None, ""

    def new_form(self, before, pid=None):
        return wait_for(WAIT, lambda: next((f["id"] for f in self.d.parsed(pid or self.tl) if f["id"] not in before),
                                           None))

    def form_text(self, form, pid=None):
        return " ".join(" ".join(c["caption"] for f in self.d.parsed(pid or self.tl) if f["id"] == form
                                 for c in f["controls"]).split())

    def click_button(self, form, caption, pid=None):
        self.d.click_control(pid or self.tl, WAIT, form=form, caption=caption, cls="Button")

    # ---- the road --------------------------------------------------------------------------------

    def convert(self, clip):
        """Convert as driven by the driver, once the window manager has placed the
        converter window (a click at the place the window had before misses)."""
        def placed(conv, win):
            self.d.xdotool("windowactivate", "--sync", win)
            if not wait_for(WAIT, lambda: self.d.placed(conv, win) and self.d.form_active(conv, win)):
                raise DriveError("the converter window is not placed")
        self.d.convert(clip, before_convert=placed)

    def first_task(self):
        self.convert(self.first)
        self.tl = self.d.task_list
        self.want("the first task did not finish", lambda: "State=1" in self.task_file(self.first)[1]
                  and self.item_says("first.mp4", "Finished"))
        out = os.path.join(self.folder, "first.converted.mp4")
        self.want(f"the panel does not show the finished output {out}",
                  lambda: any(c["caption"] == out for c in self.visible("OutputCaption")))
        self.first_output = out
        self.shot("tasklist_first_finished")

    def panel_follows(self):
        """The list quit, a second Convert in the same data folder starts it again: the
        panel shows the new, running task, not the finished one."""
        code = self.d.quit_task_list()
        if code != 0:
            raise DriveError(f"the task list ended with {code}")
        self.want("the quit task list keeps its form dump",
                  lambda: not os.path.exists(os.path.join(self.d.dump, f"forms-{self.tl}.txt")))
        self.convert(self.long)
        self.tl = self.d.task_list
        self.want("the long task's item does not show", lambda: self.item("long.mp4"))
        self.want("the panel shows no Stop for the running task", lambda: self.visible("Stop"))
        self.want(f"the panel keeps the finished task: {self.controls()}",
                  lambda: not self.visible("OutputCaption") and not self.visible("TaskViewer")
                  and not self.visible("Play") and not self.visible("TimeElapsed"))
        self.shot("tasklist_panel_follows_running")

    def running_edit_refused(self):
        path, before = self.task_file(self.long)
        if not self.in_item("long.mp4", "EditTask"):
            raise DriveError("the running task has no edit button")
        forms = [f["id"] for f in self.d.parsed(self.tl)]
        self.click(lambda: self.in_item("long.mp4", "EditTask"), "the running task's pencil")
        box = self.new_form(forms)
        if not box:
            raise DriveError("the running task's pencil said nothing")
        said = self.form_text(box)
        if RUNNING_EDIT not in said:
            raise DriveError(f"the box on the running task's pencil says: {said}")
        self.shot("tasklist_running_edit_refused")
        self.click_button(box, "OK")
        self.want("the box did not close", lambda: box not in [f["id"] for f in self.d.parsed(self.tl)])
        # No editor was started: the only program left is the task list.
        dumps = glob.glob(os.path.join(self.d.dump, "forms-*.txt"))
        if dumps != [os.path.join(self.d.dump, f"forms-{self.tl}.txt")]:
            # The editor is ended with the road.
            self.d.started += [int(re.search(r"forms-(\d+)\.txt$", f).group(1)) for f in dumps]
            raise DriveError(f"a program was started for the edit: {dumps}")
        if not self.visible("Stop"):
            raise DriveError("the running task is no longer encoded after the refused edit")
        if self.task_file(self.long)[1] != before:
            raise DriveError(f"the refused edit changed {path}")

    def command_line_edit_refused(self):
        """-TaskEdit from a command line: the running task, and one that does not exist."""
        path, before = self.task_file(self.long)
        running = os.path.basename(os.path.dirname(path))
        for task_id, text in ((running, RUNNING_EDIT), ("{00000000-0000-0000-0000-000000000000}", MISSING_EDIT)):
            pid = self.d.start("-TaskEdit", task_id)
            box = self.new_form([], pid)
            if not box:
                raise DriveError(f"-TaskEdit {task_id} showed nothing")
            self.want(f"-TaskEdit {task_id}: the box does not say \"{text}\": {self.form_text(box, pid)}",
                      lambda: text in self.form_text(box, pid))
            if self.d.find_control(pid, name="BtnConvert") or len(self.d.forms(pid)) != 1:
                raise DriveError(f"-TaskEdit {task_id} opened a converter window: {self.d.dump_of(pid)}")
            self.shot("taskedit_refused_" + ("running" if task_id == running else "missing"))
            self.click_button(box, "OK", pid)
            self.want(f"-TaskEdit {task_id} did not end after OK", lambda: self.d.reaper.ended(pid))
            if self.d.reaper.codes[pid] != 1:
                raise DriveError(f"-TaskEdit {task_id} ended with {self.d.reaper.codes[pid]}")
        if not self.visible("Stop"):
            raise DriveError("the running task is no longer encoded after the refused edits")
        if self.task_file(self.long)[1] != before:
            raise DriveError(f"a refused edit changed {path}")

    def stop(self):
        forms = [f["id"] for f in self.d.parsed(self.tl)]
        self.click(lambda: next(iter(self.visible("Stop")), None), "Stop")
        box = self.new_form(forms)
        if not box:
            raise DriveError("Stop asked nothing")
        self.click_button(box, "Terminate")
        self.want(f"the stopped task does not say Stopped: {self.controls()}",
                  lambda: self.item_says("long.mp4", "Stopped"))
        _, text = self.task_file(self.long)
        if not re.search(r"^\[file1\]\s*$(?:(?!^\[).)*^State=2\s*$(?:(?!^\[).)*", text, re.M | re.S) \
                or not re.search(r"^Stopped=1\s*$", text, re.M):
            raise DriveError(f"the stopped task's file:\n{text}")
        self.shot("tasklist_stopped")

    def remove_shown(self):
        """The finished task selected, then removed by its button: its output, preview and figures go."""
        # The list started again hides finished tasks: the link shows them.
        if not self.item("first.mp4"):
            self.d.click_control(self.tl, WAIT, name="ShowHideCaption", caption="Show Finished")
            self.want("Show Finished does not show the finished task", lambda: self.item("first.mp4"))
        self.click(lambda: self.item("first.mp4"), "the finished task's item")
        self.want("a click does not select the finished task", lambda: (self.item("first.mp4") or {}).get("checked"))
        self.want("the finished task's output does not show when it is selected",
                  lambda: any(c["caption"] == self.first_output for c in self.visible("OutputCaption")))
        self.click(lambda: self.in_item("first.mp4", "DeleteTask"), "the finished task's remove button")
        self.want("the removed task's item stays", lambda: not self.item("first.mp4"))
        self.want(f"the removed task stays in the panel: {self.controls()}",
                  lambda: not any(self.visible(n) for n in ("OutputCaption", "TaskViewer", "TimeElapsed",
                                                            "Status_FPS", "Play", "ShowInFinder")))
        self.shot("tasklist_removed_task_gone")

    def encoding_window_stopped(self, scratch):
        """-encoder with its window: Cancel, Terminate; the window says the encode was stopped."""
        params, out = hour_show_encode(scratch)
        pid = self.d.start("-encoder", params)
        self.want("the encoding window shows no Cancel", lambda: self.d.find_control(pid, caption="Cancel",
                                                                                      cls="Button"))
        self.want("the encode does not start", lambda: os.path.exists(out + ".partial"))
        forms = [f["id"] for f in self.d.parsed(pid)]
        self.d.click_control(pid, WAIT, caption="Cancel", cls="Button")
        box = self.new_form(forms, pid)
        if not box:
            raise DriveError("Cancel asked nothing")
        self.click_button(box, "Terminate", pid)
        self.want("the encoding window does not say that the encode was stopped",
                  lambda: self.d.find_control(pid, caption=STOPPED) and self.d.find_control(pid, caption="Close"))
        # Once the encode has wound down (its partial output gone), the
        # window still says so, with no progress.
        self.want("the stopped encode leaves its partial output", lambda: not os.path.exists(out + ".partial"))
        self.want("the stopped encode's job does not end",
                  lambda: not self.d.find_control(pid, caption="Encoding:"))
        if not self.d.find_control(pid, caption=STOPPED):
            raise DriveError(f"after the encode wound down the window says: {self.controls(pid)}")
        self.shot("encoding_window_stopped")
        self.d.click_control(pid, WAIT, caption="Close", cls="Button")
        self.want("Close did not end the encoding window", lambda: self.d.reaper.ended(pid))

    def german_skip_reason(self):
        """The list quit; two clips converted in German, the second removed once they are
        queued: its line in the panel says why in German."""
        code = self.d.quit_task_list()
        if code != 0:
            raise DriveError(f"the task list ended with {code}")
        third, fourth = (os.path.join(self.folder, n + ".mp4") for n in ("third", "fourth"))
        for clip in (third, fourth):
            make_test_clip(clip, 25, 2)

        def german(conv, win):
            self.d.xdotool("windowactivate", "--sync", win)
            if not wait_for(WAIT, lambda: self.d.placed(conv, win) and self.d.form_active(conv, win)):
                raise DriveError("the converter window is not placed")
            self.d.switch_language(conv, "Settings", "Deutsch", "Einstellungen")
        self.d.convert([third, fourth], before_convert=german)
        self.tl = self.d.task_list
        # The list encodes the first clip for some seconds; the second is gone by its turn.
        os.unlink(fourth)
        out = os.path.join(self.folder, "fourth.converted.mp4")
        said = GONE_DE.format(out=out, src=fourth)
        self.want(f"the panel does not say why the removed clip was skipped in German: {self.controls()}",
                  lambda: any(c["caption"] == said for c in self.controls() if c["name"].startswith("RunnerLine")))
        self.shot("tasklist_german_skip_reason")

    def run(self, scratch):
        self.first_task()
        self.panel_follows()
        self.running_edit_refused()
        self.command_line_edit_refused()
        self.stop()
        self.remove_shown()
        self.encoding_window_stopped(scratch)
        self.german_skip_reason()


def road_once(prog, shots):
    def road(driver, scratch):
        folder = os.path.join(scratch, "videos")
        os.makedirs(folder)
        make_test_clip(os.path.join(folder, "first.mp4"), 25, 2)
        # The long task must still be encoding when the road reaches its
        # pencil and Stop, however busy the machine: an hour, made from 20
        # seconds repeated by stream copy (quick to make).
        piece = os.path.join(scratch, "piece.mp4")
        make_test_clip(piece, 25, 20, size="160x120")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-stream_loop", "179", "-i", piece, "-c", "copy",
                        os.path.join(folder, "long.mp4")], check=True)
        TaskListRoad(driver, folder, shots).run(scratch)
    return road_on_own_display(prog, "vc-tasks.", "task list road", road, os.environ.get("VC_ROAD_DISPLAY"))


if __name__ == "__main__":
    own_display_road_main("task list road", road_once)
