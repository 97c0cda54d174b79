#!/usr/bin/env python3
"""The converter window as a user starts it from a terminal, by X input (xdotool).

Started without a file, the window's File > Convert is offered disabled, as the
window's Convert button is, and Add file enabled; started with a clip, Convert
is enabled. Both runs end through the menu bar's Quit with exit code 0, and the
terminal they ran in stays quiet: nothing on standard output, and none of the
program's diagnostics (the FFmpeg loader's lines, the program's name, the sound
device's rate, GL and ALSA complaints) on standard error. The program's log in
its data folder keeps them. A third run clicks Quit in the menu while the program
is stopped before reading the release of the press that opened the menu: the
click still chooses it.

    converter_console_road.py <videoconverter>

Runs on the display CTest gives it. Needs xdotool, xwininfo and ffmpeg. Every
wait is bounded; processes are ended by their ids.
"""
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "windows"))
from program_driver import DriveError, centre, make_test_clip, run_road, speak_english, wait_for  # noqa: E402

WAIT = None  # the driver's hang guard

# What the program says about itself only in its log.
NOISE = ("LoadLib ", "KIV Reelmill", "System Sample Rate", "Norvane Sample Rate", "no current context", "ALSA lib",
         "SDL Audio Error", "ffmpeg: ")


def fail(text, driver=None):
    print(f"converter console: {text}", file=sys.stderr)
    if driver:
        print(driver.dump_texts(), file=sys.stderr)
    raise SystemExit(1)


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def menu_row(d, pid, name):
    """The open popup's row of that action, as the dump shows it (None while not shown)."""
    return d.find_control(pid, name=name, cls="TFrameListItem")


def one_run(d, args, convert_enabled, tag):
    out, err = os.path.join(d.scratch, f"{tag}.out"), os.path.join(d.scratch, f"{tag}.err")
    with open(out, "w") as o, open(err, "w") as e:
        pid = subprocess.Popen([d.prog, *args], env=d.env, stdout=o, stderr=e).pid
    d.started.append(pid)
    bar = wait_for(WAIT, lambda: (lambda c: c if len(c) == 4 else None)(d.bar_captions(pid)))
    if not bar:
        raise DriveError(f"{tag}: the converter shows no menu bar")
    app, file_ = bar[0], bar[1]
    if args:
        name = os.path.splitext(os.path.basename(args[0]))[0]
        if not wait_for(WAIT, lambda: f' "{name}" ' in d.dump_of(pid)):
            raise DriveError(f"{tag}: the clip's item does not show")
    # File: Convert as the window's button offers it.
    d.menu(pid, file_)
    row = wait_for(WAIT, lambda: menu_row(d, pid, "Menu_File_Convert"))
    add = menu_row(d, pid, "Menu_File_Add")
    if not row or not add:
        raise DriveError(f"{tag}: File shows no Convert or Add file")
    button = d.find_control(pid, name="BtnConvert")
    if row["enabled"] != convert_enabled or (button and button["enabled"] != convert_enabled) or not add["enabled"]:
        raise DriveError(f"{tag}: Convert enabled={row['enabled']} (button {button and button['enabled']}), "
                         f"Add enabled={add['enabled']}; wanted Convert enabled={convert_enabled}")
    d.xdotool("key", "Escape")
    if not wait_for(WAIT, lambda: menu_row(d, pid, "Menu_File_Convert") is None):
        raise DriveError(f"{tag}: Escape left File open")
    # Quit through the application menu.
    d.menu(pid, app, "Menu_File_Exit")
    if not wait_for(WAIT, lambda: d.reaper.ended(pid)):
        raise DriveError(f"{tag}: Quit did not end the converter")
    if d.reaper.codes[pid] != 0:
        raise DriveError(f"{tag}: Quit ended the converter with {d.reaper.codes[pid]}")
    # The terminal stayed quiet.
    if read(out):
        raise DriveError(f"{tag}: standard output holds {read(out)!r}")
    said = [n for n in NOISE if n in read(err)]
    if said:
        raise DriveError(f"{tag}: standard error holds {said}:\n{read(err)}")


def behind_run(d):
    """A menu row clicked while the program has not yet read the release of the
    press that opened the menu (a busy machine): the bar is pressed and held until
    the menu shows, the program is stopped, the release and the row's click are
    made, and the program goes on. The click chooses the row (Quit ends it)."""
    pid = subprocess.Popen([d.prog], env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).pid
    d.started.append(pid)
    bar = wait_for(WAIT, lambda: (lambda c: c if len(c) == 4 else None)(d.bar_captions(pid)))
    if not bar:
        raise DriveError("behind: the converter shows no menu bar")
    cell = d.find_control(pid, name="MenuBarItem", caption=bar[0])
    x, y = centre(cell["rect"])
    d.xdotool("mousemove", "--sync", str(x), str(y), "mousedown", "1")
    row = wait_for(WAIT, lambda: (lambda c: c if c and c["enabled"] and d.viewable(c["form"]) and
                                  d.placed(pid, c["form"]) else None)(menu_row(d, pid, "Menu_File_Exit")))
    if not row:
        d.xdotool("mouseup", "1")
        raise DriveError("behind: the held press opened no menu with Quit")
    os.kill(pid, signal.SIGSTOP)
    try:
        x, y = centre(row["rect"])
        d.xdotool("mouseup", "1", "mousemove", "--sync", str(x), str(y), "click", "1")
    finally:
        os.kill(pid, signal.SIGCONT)
    if not wait_for(WAIT, lambda: d.reaper.ended(pid)):
        raise DriveError("behind: Quit clicked before the program read the menu's opening release did not end it")
    if d.reaper.codes[pid] != 0:
        raise DriveError(f"behind: Quit ended the converter with {d.reaper.codes[pid]}")


def road(d):
    data = speak_english(d)
    one_run(d, [], 0, "empty")
    behind_run(d)
    clip = os.path.join(d.scratch, "clip.mp4")
    make_test_clip(clip, 25, 2)
    one_run(d, [clip], 1, "clip")
    log = read(os.path.join(data, "videoconverter.log"))
    for line in ("LoadLib ", "KIV Reelmill", "System Sample Rate", "end: exit code 0"):
        if line not in log:
            raise DriveError(f"the program's log lacks {line!r}:\n{log}")


def main():
    run_road(sys.argv[1], "vc-console.", ("xdotool", "xwininfo", "ffmpeg"), road, fail)
    print("converter console: passed")


if __name__ == "__main__":
    main()
