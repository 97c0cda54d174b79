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
import subprocess
import sys

from headless_road import encode_frames, headless_env, pixel as pixel_of, room, run_in_scratch

W, H = 64, 48


def fail(text):
    print(f"effect edit encode: {text}", file=sys.stderr)
    raise SystemExit(1)


def encode(prog, scratch, name, env):
    got = encode_frames(prog, os.path.join(scratch, name + ".kiv"), os.path.join(scratch, name + ".mp4"), W, H,
                        env, fail)
    if len(got) < 70:
        fail(f"{name}: {len(got)} frames, want the 3000 ms of the slide")
    return got


def pixel(frame, x, y):
    return pixel_of(frame, W, x, y)


def main():
    prog, driver, store = sys.argv[1:4]
    run_in_scratch("vc-effect-edit.", fail, lambda scratch: run(prog, driver, store, scratch))


def run(prog, driver, store, scratch):
    env = headless_env(os.path.join(scratch, "home"), TMPDIR=scratch)
    done = subprocess.run([driver, store, scratch], env=env, capture_output=True, timeout=room(300))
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
