#!/usr/bin/env python3
"""Two-slide projects with transitions encoded by `videoconverter -encoder`.

A red slide of 3000 ms, then a blue one with a 2000 ms transition into it,
encoded at 25 frames per second (64 x 48, H.264 4:2:0) without a window. The
"dissolve" follows ffmpeg's xfade fade of the same two colours frame by
frame from 3000 to 5000 ms (its centre (128, 0, 128) at 4000 ms); every other
transition kind drawn is probed at half phase against its xfade reference,
away from the front, where 4:2:0 blurs the colours. The references are made
by ffmpeg at test time.

    encode_transitions.py <videoconverter>
"""
import math
import os
import subprocess
import sys

from headless_road import encode_frames, frames, headless_env, pixel as pixel_of, run_in_scratch

W, H = 64, 48


def fail(text):
    print(f"encode transitions: {text}", file=sys.stderr)
    raise SystemExit(1)


def project(effect):
    return ("[Main]\nMinorVersion=34\nopt_scr_width=64\nopt_scr_height=48\n"
            "[Times]\nopt_slidescount=2\nopt_synchpos1=3000\nopt_synchpos2=8000\n"
            "[Slide1]\nbstyle=1\nbcolor=255\nobject TheEffect:AnEffect\n  ref=quick\n  time=1000\nend\n"
            "[Slide2]\nbstyle=1\nbcolor=16711680\nobject TheEffect:AnEffect\n  time=2000\n" + effect + "end\n")


def encode(prog, scratch, name, effect, env):
    kiv = os.path.join(scratch, name + ".kiv")
    with open(kiv, "w") as f:
        f.write(project(effect))
    got = encode_frames(prog, kiv, os.path.join(scratch, name + ".mp4"), W, H, env, fail)
    if len(got) != 200:
        fail(f"{name}: {len(got)} frames, want 200")
    return got


def reference(transition):
    """xfade's frames from red to blue starting at 3000 ms (frame 75)."""
    graph = (f"[0]format=gbrp[a];[1]format=gbrp[b];[a][b]xfade=transition={transition}:duration=2:offset=3,"
             "format=rgb24")
    raw = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                          f"color=c=0xFF0000:s={W}x{H}:r=25:d=8", "-f", "lavfi", "-i",
                          f"color=c=0x0000FF:s={W}x{H}:r=25:d=8", "-filter_complex", graph, "-f", "rawvideo", "-"],
                         check=True, capture_output=True).stdout
    return frames(raw, W, H)


def pixel(frame, x, y):
    return pixel_of(frame, W, x, y)


def close(a, b, tol):
    return all(abs(p - q) <= tol for p, q in zip(a, b))


def main():
    prog = sys.argv[1]
    run_in_scratch("vc-transitions.", fail, lambda scratch: run(prog, scratch))


def run(prog, scratch):
    env = headless_env(os.path.join(scratch, "home"))

    # The dissolve, frame by frame: before, through and after the transition.
    got = encode(prog, scratch, "dissolve", "  ref=dissolve\n", env)
    ref = reference("fade")
    if not close(pixel(got[100], W // 2, H // 2), (128, 0, 128), 3):
        fail(f"dissolve at 4000 ms: centre {pixel(got[100], W // 2, H // 2)}, want (128, 0, 128)")
    for k in range(70, 130):
        g, r = pixel(got[k], W // 2, H // 2), pixel(ref[k], W // 2, H // 2)
        if not close(g, r, 3):
            fail(f"dissolve frame {k} ({k * 40} ms): centre {g}, xfade fade {r}")

    # Every other kind at half phase against xfade, away from its front.
    cx, cy = W / 2, H / 2
    cases = [
        ("page", "  ref=page\n  smoothline=0\n  direction=00010000\n", "wipeleft",
         lambda x, y: x - W / 2),
        ("push", "  ref=push\n  direction=0100\n", "slideleft", lambda x, y: x - W / 2),
        ("slide", "  ref=slide\n  direction=0100\n", "custom:expr='if(gte(X,P*W),B,A)'", lambda x, y: x - W / 2),
        ("gates", "  ref=gates\n  smoothline=0\n  direction=00001000\n",
         "custom:expr='if(lte(abs(X-W/2),(1-P)*W/2),B,A)'", lambda x, y: abs(x - cx) - cx / 2),
        ("circle", "  ref=shapes\n  smoothline=0\n  action=01\n  direction=100\n  centerx=50\n  centery=50\n",
         "custom:expr='if(lte(hypot(X-W/2,Y-H/2),(1-P)*hypot(W/2,H/2)),B,A)'",
         lambda x, y: math.hypot(x - cx, y - cy) - math.hypot(cx, cy) / 2),
        # Half a turn of the clock: the hand points down, both edges on the
        # vertical line through the centre.
        ("hourhand", "  ref=hourhand\n  smoothline=0\n  action=10\n  direction=000010000\n",
         "custom:expr='if(lt(mod(atan2(X-W/2,H/2-Y)+2*PI,2*PI),2*PI*(1-P)),B,A)'", lambda x, y: x - cx),
    ]
    for name, effect, transition, front in cases:
        got = encode(prog, scratch, name, effect, env)[100]
        ref = reference(transition)[100]
        probed = 0
        for y in range(H):
            for x in range(W):
                if abs(front(x + 0.5, y + 0.5)) <= 4:
                    continue
                probed += 1
                if not close(pixel(got, x, y), pixel(ref, x, y), 6):
                    fail(f"{name} at half phase, pixel {x},{y}: {pixel(got, x, y)}, xfade {pixel(ref, x, y)}")
        if probed < W * H // 2:
            fail(f"{name}: only {probed} pixels probed")
    # The flip at half phase: black but for the card, edge-on at the centre.
    got = encode(prog, scratch, "flip", "  ref=flip\n  direction=1000\n", env)[100]
    for y in range(H):
        for x in range(W):
            if abs(x + 0.5 - cx) > 4 and not close(pixel(got, x, y), (0, 0, 0), 8):
                fail(f"flip at half phase, pixel {x},{y}: {pixel(got, x, y)}, want black")
    # The swap at half phase, flat cards a quarter of the width apart: the
    # incoming card in front, W / 4 to the left; the outgoing W / 4 to the right.
    got = encode(prog, scratch, "swap", "  ref=swap\n  direction=0010\n  depth=0\n  distance=0.25\n  angle=0\n",
                 env)[100]
    for y in range(H):
        for x in range(W):
            edge = 3 * W / 4
            if abs(x + 0.5 - edge) <= 4:
                continue
            want = (0, 0, 255) if x + 0.5 < edge else (255, 0, 0)
            if not close(pixel(got, x, y), want, 8):
                fail(f"swap at half phase, pixel {x},{y}: {pixel(got, x, y)}, want {want}")
    # The curl from the left edge: rolled up at the start, flat at the end.
    got = encode(prog, scratch, "curling", "  ref=curling\n  action=10\n  direction=00010000\n  radius=0.1\n", env)
    for k, want in ((76, (255, 0, 0)), (124, (0, 0, 255))):
        for x in (W // 4, W // 2, 3 * W // 4):
            if not close(pixel(got[k], x, H // 2), want, 10):
                fail(f"curling frame {k}, pixel {x},{H // 2}: {pixel(got[k], x, H // 2)}, want {want}")
    print("encode transitions: passed")


if __name__ == "__main__":
    main()
