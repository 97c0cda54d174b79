#!/usr/bin/env python3
"""What the converter window's preview plays, heard through SDL's disk audio
driver, by X input (xdotool).

On a display of its own with a window manager (openbox), the converter
window is given a clip whose sound starts with a quarter second of 1500 Hz
and goes on at 440 Hz to its end:
  - Play plays the clip's sound once: its start, then the rest, and after
    its end only silence: never a burst of its start again;
  - Play pressed at the end plays the clip again from its start, the same
    way: its start once, then the rest, then silence.

The disk driver writes what the device plays, at the pace a sound card
would, as 16-bit stereo; the road reads it back in windows of 480 frames.

    converter_preview_sound_road.py <videoconverter>

Needs xdotool, xprop, xwininfo, ImageMagick's import, openbox, ffmpeg and
Xvfb. VC_ROAD_SHOTS=<folder> keeps a screenshot of each step's result there;
VC_ROAD_DISPLAY=:<n> runs on that display (with its window manager running).
Every wait is bounded by the driver's hang guard; processes are ended by their
ids.
"""
import array
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools", "windows"))
from program_driver import (DriveError, own_display_road_main, road_on_own_display, wait_for)  # noqa: E402

WAIT = None  # the driver's hang guard: a state that never comes fails there
CLIP_SECONDS = 2
WINDOW = 480  # frames per window read back (10 ms at 48 kHz)
QUIET = 300  # peak of a window heard as silence (of 32767; the tone's is about 16000)
HIGH = 18  # zero crossings in a window: above, the 1500 Hz start; below, the 440 Hz rest


def make_marked_clip(path):
    """A 2-second clip whose sound starts with 0.25 s of 1500 Hz, then 440 Hz."""
    tone = "0.5*sin(2*PI*if(lt(t\\,0.25)\\,1500\\,440)*t)"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size=320x240:rate=25:duration={CLIP_SECONDS}", "-f", "lavfi", "-i",
                    f"aevalsrc={tone}|{tone}:s=48000:d={CLIP_SECONDS}", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-b:a", "192k", "-shortest", path], check=True)


def windows(raw, start, end):
    """The windows of the raw file between the byte offsets: (peak, zero crossings) of the left channel."""
    with open(raw, "rb") as f:
        f.seek(start - start % 4)
        data = f.read(max(0, end - start))
    samples = array.array("h")
    samples.frombytes(data[:len(data) - len(data) % 4])
    left = samples[0::2]
    out = []
    for at in range(0, len(left) - WINDOW + 1, WINDOW):
        w = left[at:at + WINDOW]
        crossings = sum(1 for a, b in zip(w, w[1:]) if (a < 0) != (b < 0))
        out.append((max(abs(v) for v in w), crossings))
    return out


def heard(ws):
    """The windows as letters: '.' silence, 'H' the 1500 Hz start, 'l' the 440 Hz rest."""
    return "".join("." if p < QUIET else "H" if c > HIGH else "l" for p, c in ws)


class PreviewSoundRoad:
    def __init__(self, driver, clip, raw, shots):
        self.d = driver
        self.clip = clip
        self.raw = raw
        self.shots = shots

    def shot(self, name):
        if self.shots:
            subprocess.run(["import", "-window", "root", os.path.join(self.shots, name + ".png")],
                           env=self.d.env, check=False)

    def want(self, what, test):
        if not wait_for(WAIT, test):
            self.shot("failed")
            raise DriveError(what)

    def size(self):
        return os.path.getsize(self.raw) if os.path.exists(self.raw) else 0

    def press_play(self):
        self.d.xdotool("windowactivate", "--sync", self.win)
        self.d.click_control(self.conv, WAIT, name="BtnPlay")

    def run(self):
        self.conv = self.d.start(self.clip)
        self.want("the preview's Play is not enabled",
                  lambda: (self.d.find_control(self.conv, name="BtnPlay") or {}).get("enabled"))
        self.win = self.d.forms(self.conv)[-1]
        self.want("the converter window is not placed",
                  lambda: self.d.placed(self.conv, self.win))
        length = self.d.find_control(self.conv, name="LengthText")["caption"]
        # The device may open with the first Play.
        first = self.size()
        self.press_play()
        self.want(f"the preview does not reach its end {length}",
                  lambda: (self.d.find_control(self.conv, name="PosText") or {}).get("caption", "").startswith(length))
        # A second more: a burst would come within it.
        time.sleep(1.5)
        at_end = self.size()
        self.shot("preview_sound_at_end")
        self.press_play()
        pos = lambda: (self.d.find_control(self.conv, name="PosText") or {}).get("caption", "")  # noqa: E731
        self.want("Play at the end does not play the clip again", lambda: not pos().startswith(length))
        self.want(f"the preview played again does not reach its end {length}", lambda: pos().startswith(length))
        time.sleep(1.5)
        after = self.size()
        self.shot("preview_sound_play_at_end")
        played = heard(windows(self.raw, first, at_end))
        again = heard(windows(self.raw, at_end, after))
        print(f"preview sound road: play: {played}\npreview sound road: play at the end: {again}", flush=True)
        once(played, "Play")
        once(again, "Play at the end")


def once(sound_heard, what):
    """The clip's sound heard once from its start: its start, then the rest,
    never its start again after the rest began."""
    sound = sound_heard.strip(".")
    # Its first window may hold the onset and some silence.
    if "H" not in sound[:3] or "l" not in sound[sound.index("H"):]:
        raise DriveError(f"{what} did not play the clip's sound from its start: {sound_heard}")
    # A gap may be the device starved by a busy machine; the clip's start
    # heard again after its rest began is the fault.
    tail = sound[sound.index("l", sound.index("H")):]
    if "H" in tail:
        raise DriveError(f"{tail.index('H') * 10} ms into the clip's rest the preview played its start again after "
                         f"{what}: {sound_heard}")


def road_once(prog, shots):
    def road(driver, scratch):
        clip = os.path.join(scratch, "tone.mp4")
        make_marked_clip(clip)
        raw = os.path.join(scratch, "device.raw")
        driver.env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw)
        PreviewSoundRoad(driver, clip, raw, shots).run()
    return road_on_own_display(prog, "vc-preview-sound.", "preview sound road", road,
                               os.environ.get("VC_ROAD_DISPLAY"))


if __name__ == "__main__":
    own_display_road_main("preview sound road", road_once)
