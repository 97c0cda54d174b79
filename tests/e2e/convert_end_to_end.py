#!/usr/bin/env python3
"""The whole road a user takes, under the display the tests run on.

The converter window with one clip, Convert clicked, the options dialog
confirmed with Return, the task list process the converter starts encoding
the clip in its window, and a quit request ending it with 0.

    convert_end_to_end.py <videoconverter>

Needs DISPLAY (tools/test.sh starts Xvfb and CTest names the display in
CTEST_RESOURCE_GROUP_0_DISPLAY), xdotool, ffmpeg and ffprobe. The
driving is tools/windows/program_driver.py's, which the anchor bench's UI
road shares. Every wait is bounded; processes are ended by their ids.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "windows"))
from program_driver import DriveError, ProgramDriver, become_subreaper, wait_for  # noqa: E402


def fail(text, driver=None):
    print(f"end to end: {text}", file=sys.stderr)
    if driver:
        print(driver.dump_texts(), file=sys.stderr)
    raise SystemExit(1)


def use_allocated_display():
    """Under CTest with a display per job (tools/test.sh) the display this run
    was given ("id:<number>,slots:1"); run by hand, DISPLAY stays as it is."""
    match = re.match(r"id:(\d+)(,|$)", os.environ.get("CTEST_RESOURCE_GROUP_0_DISPLAY", ""))
    if match:
        os.environ["DISPLAY"] = ":" + match.group(1)


def main():
    prog = sys.argv[1]
    use_allocated_display()
    if not os.environ.get("DISPLAY"):
        fail("no DISPLAY")
    for tool in ("xdotool", "ffmpeg", "ffprobe"):
        if not shutil.which(tool):
            fail(f"{tool} is missing (tools/setup.sh installs it)")
    become_subreaper()
    scratch = tempfile.mkdtemp(prefix="vc-e2e.")
    driver = ProgramDriver(prog, scratch)
    try:
        run(driver)
    except DriveError as e:
        fail(str(e), driver)
    finally:
        driver.end_all()
        shutil.rmtree(scratch, ignore_errors=True)


def run(driver):
    clips = os.path.join(driver.scratch, "clips")
    os.makedirs(clips)
    clip = os.path.join(clips, "clip.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264",
                    "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip], check=True)

    # 1.-4. Converter, Convert, the options confirmed, the task list window.
    driver.convert(clip)

    # 5. The task list encodes the clip: State 1 and the item "Finished".
    if not wait_for(None, lambda: driver.task_done() and '"Finished"' in driver.dump_of(driver.task_list)):
        fail("the task did not finish", driver)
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
