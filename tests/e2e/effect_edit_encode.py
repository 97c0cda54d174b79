#!/usr/bin/env python3
"""A user transition edited in its one-slide project, then encoded by `videoconverter -encoder`.

The driver wraps the store's user transition in its editing project at 3000 ms
and writes three projects: "plain.kiv" (never edited), "moved.kiv" (a key point
moved, undone and redone) and "undone.kiv" (undone once more). Each is encoded
at 25 frames per second (64 x 48, H.264 4:2:0) without a window. The undone
project's frames equal the plain one's at every probed pixel; the moved one's
differ where the box stands apart, so the probe sees the key point.

    effect_edit_encode.py <videoconverter> <effect_edit_driver> <effect store>
"""
import os
import shutil
import subprocess
import sys
import tempfile

from x264_settings import x264_rate_setting

W, H = 64, 48
FRAME = W * H * 3


def fail(text):
    print(f"effect edit encode: {text}", file=sys.stderr)
    raise SystemExit(1)


def frames(data):
    return [data[i:i + FRAME] for i in range(0, len(data) - FRAME + 1, FRAME)]


def encode(prog, scratch, name, env):
    kiv = os.path.join(scratch, name + ".kiv")
    out = os.path.join(scratch, name + ".mp4")
    params = f"{kiv}|0|{out}|||||||{W}|{H}|aac|libx264|150|25|1|128|44100|0|64|-crf|-preset ultrafast|[{W}x{H}, 15]"
    done = subprocess.run([prog, "-encoder", params], env=env, capture_output=True, timeout=500)
    if done.returncode != 0 or not os.path.exists(out):
        fail(f"{name}: the encoder ended with {done.returncode}: {done.stderr.decode(errors='replace')[-2000:]}")
    # The quality x264 really used: quality mode with the video rate 150.
    quality = x264_rate_setting(out)
    if quality != "crf=15.0":
        fail(f"{name}: encoded with {quality}, want crf=15.0")
    raw = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", out, "-map", "0:v", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    got = frames(raw)
    if len(got) < 70:
        fail(f"{name}: {len(got)} frames, want the 3000 ms of the slide")
    return got


def pixel(frame, x, y):
    i = (y * W + x) * 3
    return frame[i], frame[i + 1], frame[i + 2]


def main():
    prog, driver, store = sys.argv[1:4]
    if not shutil.which("ffmpeg"):
        fail("ffmpeg is missing (tools/setup.sh installs it)")
    scratch = tempfile.mkdtemp(prefix="vc-effect-edit.")
    try:
        run(prog, driver, store, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run(prog, driver, store, scratch):
    home = os.path.join(scratch, "home")
    os.makedirs(home)
    env = dict(os.environ, VC_HEADLESS="1", HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"),
               TMPDIR=scratch)
    env.pop("DISPLAY", None)
    done = subprocess.run([driver, store, scratch], env=env, capture_output=True, timeout=300)
    if done.returncode != 0:
        fail(f"the driver ended with {done.returncode}: {done.stderr.decode(errors='replace')[-2000:]}")

    plain = encode(prog, scratch, "plain", env)
    undone = encode(prog, scratch, "undone", env)
    moved = encode(prog, scratch, "moved", env)
    if len(undone) != len(plain):
        fail(f"undone: {len(undone)} frames, the plain project {len(plain)}")
    probes = [(x, y) for y in range(2, H, 5) for x in range(2, W, 5)]
    for k, (a, b) in enumerate(zip(plain, undone)):
        for x, y in probes:
            if pixel(a, x, y) != pixel(b, x, y):
                fail(f"frame {k} ({k * 40} ms), pixel {x},{y}: undone {pixel(b, x, y)}, plain {pixel(a, x, y)}")
    differing = sum(1 for a, b in zip(plain, moved) for x, y in probes
                    if max(abs(p - q) for p, q in zip(pixel(a, x, y), pixel(b, x, y))) > 40)
    if differing == 0:
        fail("the moved key point changed no probed pixel: the probe does not see the box")
    print(f"effect edit encode: {len(plain)} frames equal; the moved key point changed {differing} probes")


if __name__ == "__main__":
    main()
