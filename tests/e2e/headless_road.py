"""What the roads that run the program without a window share: a scratch
folder of the run with the program's home in it, and "-encoder" on a project
with the quality x264 recorded checked and the frames read back as RGB."""
import os
import shutil
import subprocess
import sys
import tempfile

from x264_settings import x264_rate_setting

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "windows"))
from program_driver import room  # noqa: E402,F401 (the roads' bounds, stretched by the machine's load)


def run_in_scratch(prefix, fail, run):
    """run(scratch) in a fresh temporary folder, removed afterwards; ffmpeg is
    needed (a missing one goes to fail)."""
    if not shutil.which("ffmpeg"):
        fail("ffmpeg is missing (tools/setup.sh installs it)")
    scratch = tempfile.mkdtemp(prefix=prefix)
    try:
        run(scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


class Checks:
    """A road's failed checks, each said as it comes so every case still runs;
    run() ends the road: exit 1 if any failed, else "<name>: passed"."""

    def __init__(self, name):
        self.name = name
        self.failed = []

    def __call__(self, ok, text):
        if not ok:
            self.failed.append(text)
            print(f"{self.name}: {text}", file=sys.stderr)
        return ok

    def fail(self, text):
        print(f"{self.name}: {text}", file=sys.stderr)
        raise SystemExit(1)

    def run(self, prefix, run, tools=("ffmpeg",)):
        """run(scratch) in a fresh scratch folder once the tools it needs are found."""
        for tool in tools:
            if not shutil.which(tool):
                self.fail(f"{tool} is missing (tools/setup.sh installs it)")
        run_in_scratch(prefix, self.fail, run)
        if self.failed:
            raise SystemExit(1)
        print(f"{self.name}: passed")


def headless_env(home, keep_display=False, **extra):
    """The program's environment without a window: HOME and its data, cache and
    configuration folders in home (made here), no DISPLAY unless kept, extra
    variables over it."""
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, VC_HEADLESS="1", HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"), **extra)
    if not keep_display:
        env.pop("DISPLAY", None)
    return env


def frames(data, width, height):
    """The whole width x height RGB frames of raw bytes."""
    size = width * height * 3
    return [data[i:i + size] for i in range(0, len(data) - size + 1, size)]


def pixel(frame, width, x, y):
    i = (y * width + x) * 3
    return frame[i], frame[i + 1], frame[i + 2]


def encode_frames(prog, kiv, out, width, height, env, fail):
    """The project kiv encoded by `prog -encoder` into out at width x height, 25
    frames per second, x264 at CRF 15 (quality mode with the video rate 150, as
    the file's own x264 settings say); its frames as RGB bytes. An encode that
    fails, or x264 at another quality, goes to fail."""
    name = os.path.splitext(os.path.basename(kiv))[0]
    params = (f"{kiv}|0|{out}|||||||{width}|{height}|aac|libx264|150|25|1|128|44100|0|64|-crf|-preset ultrafast|"
              f"[{width}x{height}, 15]")
    done = subprocess.run([prog, "-encoder", params], env=env, capture_output=True, timeout=room(500))
    if done.returncode != 0 or not os.path.exists(out):
        fail(f"{name}: the encoder ended with {done.returncode}: {done.stderr.decode(errors='replace')[-2000:]}")
    quality = x264_rate_setting(out)
    if quality != "crf=15.0":
        fail(f"{name}: encoded with {quality}, want crf=15.0")
    raw = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", out, "-map", "0:v", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return frames(raw, width, height)
