#!/usr/bin/env python3
"""The whole road a user takes, under the display the tests run on.

The converter window with one clip, its language switched to German and
back through its menu bar (Settings > Language), Convert clicked, the options dialog
confirmed with Return, the task list process the converter starts encoding
the clip in its window, and a quit request ending it with 0.

    convert_end_to_end.py <videoconverter>

Needs DISPLAY (tools/test.sh starts Xvfb and CTest names the display in
CTEST_RESOURCE_GROUP_0_DISPLAY), xdotool, xwininfo, ffmpeg and ffprobe. The
driving is tools/windows/program_driver.py's, which the anchor bench's UI
road shares. Every wait is bounded; processes are ended by their ids.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "windows"))
from program_driver import make_test_clip, run_road, wait_for  # noqa: E402


def fail(text, driver=None):
    print(f"end to end: {text}", file=sys.stderr)
    if driver:
        print(driver.dump_texts(), file=sys.stderr)
    raise SystemExit(1)


def main():
    run_road(sys.argv[1], "vc-e2e.", ("xdotool", "xwininfo", "ffmpeg", "ffprobe"), run, fail)


def run(driver):
    clips = os.path.join(driver.scratch, "clips")
    os.makedirs(clips)
    clip = os.path.join(clips, "clip.mp4")
    make_test_clip(clip, 25, 2)

    # 1.-4. Converter, the language switched to German and back through its
    # menu bar, Convert, the options confirmed, the task list window.
    driver.convert(clip, through_menus=True)

    # 5. The task list encodes the clip: State 1 and the item "Finished".
    if not wait_for(None, lambda: driver.task_done() and '"Finished"' in driver.dump_of(driver.task_list)):
        fail("the task did not finish", driver)
    # Every button of the task list window shows its whole caption.
    cut = driver.cut_buttons(driver.task_list)
    if cut:
        fail(f"the task list window's buttons show their captions cut short: {cut}", driver)
    out = driver.task_output()
    if not out or not os.path.isfile(out):
        fail(f"the output named in TaskData is missing:\n{open(driver.task_data(), errors='replace').read()}", driver)

    # 6. What was written.
    def probe(*args):
        return subprocess.run(["ffprobe", "-v", "error", *args, "-of", "csv=p=0", out], check=True,
                              capture_output=True, text=True).stdout.split()

    codecs = sorted(probe("-show_entries", "stream=codec_name"))
    if codecs != ["aac", "h264"]:
        fail(f"streams of the output: {codecs}")
    duration = float(probe("-show_entries", "format=duration")[0])
    if abs(duration - 2.0) > 0.1:
        fail(f"the output lasts {duration} s")
    video = probe("-select_streams", "v:0", "-show_entries", "stream=width,height,avg_frame_rate")
    print(f"output: {out} {codecs} {duration} s {video}")

    # 7. A quit request ends the task list with 0.
    code = driver.quit_task_list()
    if code is None:
        fail("the task list did not end on Ctrl+Q", driver)
    if code != 0:
        fail(f"the task list ended with {code}", driver)
    print("end to end: passed")


if __name__ == "__main__":
    main()
