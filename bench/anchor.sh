#!/usr/bin/env bash
# The encoding pipeline's anchor: one 20 s 1080p30 H.264+AAC source converted
# to 1280x720 H.264 (x264 medium, crf 23) + AAC 128 kbit/s 44100 Hz stereo by
# the ffmpeg command line, HandBrakeCLI (when installed; VC_BENCH=1
# tools/setup.sh installs it) and `videoconverter -encoder`, interleaved, five
# runs each under /usr/bin/time. Prints the load average, the median wall
# time, CPU time (user + system) and peak RSS of each with their ratios to
# ffmpeg, whether the x264 settings embedded in the outputs agree, each 720p
# output's PSNR against the source (scaled to 720p) beside its file size, and
# the start-up of each of the program's processes (the converter, the task
# list and the encoder, each ending at once on an input it refuses) beside a
# bare process start.
#
# The row "whole road" is `videoconverter <source>` as a user runs it: the
# converter queues a task with the default preset and runs the task list
# (-TaskListMode, which starts the encoder), all in a scratch data folder under
# WORK (XDG_DATA_HOME, XDG_CACHE_HOME), never the user's. Its peak RSS is that
# of the largest process of the tree. The default preset keeps the source's
# size (1080p), so its output is not the anchor's 720p and its x264 settings
# are not compared.
#
# The row "UI road" is the same conversion made in the program's windows
# (bench/ui_road.py, the end-to-end test's driving): on an Xvfb display of its
# own, the converter started with the source, Convert clicked by xdotool and
# Return pressed in the options dialog, the task list window encoding the task;
# timed from the converter's start until the task's TaskData says State 1, with
# the CPU time of both processes (WORK/ui-<run>.log splits it between them). Its
# ratios are taken against the whole road (goal: wall x1.05 at most).
#
# The row "ffmpeg 1080p" is the whole road's own output (1080p, the same x264
# and AAC settings) made by the ffmpeg command line: the whole road's ratios
# are taken against it when it ran (else against the 720p anchor).
#
# The rows "4K -> 1080p" and "720p -> 720p" are `videoconverter -encoder` on
# a 10 s 2160p30 and a 10 s 720p30 source (made once, like the anchor's), each
# against its own ffmpeg row ("ffmpeg 4K", "ffmpeg 720p": the same scale and
# settings as the anchor's).
#
# The row "slides" is `videoconverter -encoder` on two two-slide 1280x720
# projects (two 1280x720 pictures; 2 s of the first, a 2 s transition, 2 s
# of the second: 150 frames at 25 a second, x264 medium at crf 23 with its
# three B-frames, which the program uses only when its option string asks,
# as the presets' strings do), one with a dissolve and one with a push, the
# two encodes timed as one run; its ratios are taken against the row
# "xfade", the ffmpeg command line making the same two videos from the two
# pictures with xfade=fade and xfade=slideleft (bench/transitions_road.sh
# makes the projects and measures every kind's CPU per transition frame).
# The x264 settings of each pair of outputs are read back and compared.
#
# The row "interlaced" is `videoconverter -encoder` on the project of an 8 s
# 720x576 top-field-first MPEG-2 clip at 25 frames a second (a moving 50p
# picture woven, MPEG audio; made once) at its own size with the anchor's
# settings; its ratios are taken against the row "yadif", the command line's
# motion-adaptive deinterlace (yadif, one picture a frame) with the same x264
# and AAC settings (read back and compared). Both outputs are scored against
# the source's pictures of each frame's first field and of its second.
# The rows "interlaced 4:2:2" and "yadif 4:2:2" are the same two on the same
# clip coded in 4:2:2 (as a studio or camcorder recording), both outputs in
# 4:2:0; the first's ratios are taken against the second.
#
# The rows "slideshow", "melt show" and "ffmpeg show" are one slideshow made
# three ways: ten different 3000x2000 JPEG photos (lavfi patterns with grain,
# made once), each shown 3 s, 1 s dissolves between them, a white centred
# title on the first fading out with it, 1280x720 at 25 frames a second (975
# frames), x264 medium at crf 23 with three B-frames, no sound. "slideshow"
# is `videoconverter -encoder` on a project of that show; "melt show" is melt
# (installed with the bench's packages) with a luma mix of 25 frames and the
# title a text filter on the first clip, one render thread that drops no
# frame (real_time=-1); "ffmpeg show" is the command line with each photo
# decoded, scaled and titled once, looped and joined by xfade=fade. The
# slideshow's ratios are taken against melt, and printed against ffmpeg
# too; the x264 settings of the three outputs are read back, and frames in
# the middle of the first slide, of the first dissolve, of the third slide
# and of the dissolve after it are compared with ours (PSNR), so that the
# three do the same work.
#
# The row "GPU road (logo)" is the anchor job with a logo on every frame, so
# every frame is drawn on the GPU; its PSNR includes the logo's area. Last,
# vc_anchor_passes prints what a frame of the anchor project costs the GPU
# (full-frame passes and time per frame) with the packed readback and with
# the planar 4:2:0 readback, without and with the logo.
#
# Mesa's shader cache: every run of the program here, in every row alike,
# keeps the GL driver's compiled shaders in one folder of the work folder
# (MESA_SHADER_CACHE_DIR=WORK/mesa-shader-cache), as a user's machine does
# after the program's first start (the scratch XDG folders of the whole and
# UI roads would otherwise make every run start cold). The folder is emptied
# when the bench starts and warmed by one untimed run of each of the
# program's rows; those first (cold) times are printed apart, and the
# medians are of warm runs.
#
# Rows measured (20 s 1080p30 source, whole road against the ffmpeg command
# line doing the same 1080p job, interleaved pairs pinned with taskset -c 2-7,
# medians of 5 pairs; the machine shared with other builds, so the pairs
# swing widely):
#   before the probe hand-over and the closed-output wake: wall x1.09
#     (0.76-1.21), CPU x1.04, load 9.5-24
#   after: wall x1.05 (0.87-1.37), CPU x0.99, load 11-22
# The fixed cost of the road on VC_TRACE's timeline (same runs' neighbours):
# converter start to the encoder's first frame 0.41-0.70 s (was 0.45-0.77),
# output closed to the converter's exit 0.08-0.10 s (was 0.17-0.23). Of the
# 0.41 s, the three process start-ups (dynamic linking, library start-up) are
# 0.18 s, the converter's probe, project and task 0.08 s, the decoder's open
# and first frame 0.11 s; the task list's probe and the encoder's are gone.
# The encode itself matches the command line's profile (perf, same job:
# libx264 75 % against 76 %, libavcodec 13 % against 14 %, kernel 8 % both,
# samples within 1 %); the one extra is the copy of each picture from the
# render pool's slot into the encoder's frame (memmove, 1.9 %).
#
# That copy is gone (the slot is lent to the codec and comes back when the
# codec lets go of the picture; output byte-identical), and libheif is loaded
# only when a HEIF picture is read. The anchor job through -encoder against
# the command line, interleaved runs pinned with taskset -c 2-7, medians,
# "before" being the tree without the two changes (one run of each in turn):
#   9 rounds, load 4-10: before wall x0.96 CPU x0.99, after wall x0.95
#     CPU x0.96, memory x1.06 both; after against before (neighbouring runs)
#     wall x1.00, CPU x0.96
#   11 rounds, load 9-12: before wall x0.95 CPU x1.06, after wall x0.99
#     CPU x1.03; after against before wall x0.92, CPU x0.95
#   the whole road against ffmpeg 1080p, 5 rounds, load 6-9: before wall
#     x1.10 CPU x1.02, after wall x0.99 CPU x0.97; after against before
#     wall x0.90, CPU x0.95 (the same output md5)
# The wall ratios swing by 15 % a run on the shared machine; the CPU saving
# (4-5 %) shows in every series. Opening x264 on a thread of its own while
# the first frames are drawn saves nothing: its open then takes as long as
# the first frame (it first-touches its huge-page buffers, 6 ms alone,
# 60-90 ms beside the decoder starting up), so the first picture reaches
# the encoder at the same time. Start-up: libavcodec, libavformat and
# libavfilter cost 17, 15 and 12-16 ms of dlopen each (the command line
# links the same and libavdevice); libheif's on-demand load saves about
# 3 ms a process.
#
# Start-up, again: the Unicode character table is built on its first look-up
# (no process of the road looks a character up: a uprobe counted none), and
# the task list takes the converter's measure of the source's sound from the
# environment instead of opening the sound again. Each process of the road
# then faults in 1,390 pages fewer (5,070 -> 3,680, perf stat of the task
# list, the converter and the encoder refusing their input), peak RSS 6 MiB
# less; the outputs are byte-identical (md5 of out-vc, out-vc-logo and the
# whole road's output). Rows of one run of this bench before and after
# (RelWithDebInfo, taskset -c 2-7, 5 rounds; the machine shared with
# six other helpers' builds and tests, load 18-37, so the wall ratios swing
# with the load of the moment):
#   before, load 19-37: videoconverter wall x0.96 CPU x0.94 memory x1.05;
#     GPU road wall x0.89 CPU x0.98 memory x1.30; whole road (against ffmpeg
#     1080p) wall x0.88 CPU x1.06 memory x1.04; UI road (against the whole
#     road) wall x1.45 CPU x1.21; HandBrakeCLI wall x1.07 CPU x1.08
#   after, load 18-28: videoconverter wall x0.95 CPU x1.01 memory x1.04;
#     GPU road wall x1.34 CPU x1.04 memory x1.28; whole road wall x0.68
#     CPU x1.01 memory x1.04; UI road wall x1.23 CPU x1.14; HandBrakeCLI
#     wall x1.12 CPU x1.13
#   the whole road, the build before against the build after, 5 interleaved
#     pairs, load 18-21: wall 10.58 s against 11.16 s, CPU 33.4 s against
#     33.5 s, the encoder's first frame 0.97 s against 1.03 s after the
#     converter's start (medians): the gain is below the swing of the load.
# What is left of the road's fixed cost (VC_TRACE, load about 20): converter
# start to the encoder's first frame 0.9-1.1 s (to 2.2 s), of which each process's
# start-up (dynamic linking and relocation of the program, FFmpeg's dlopen
# with its codec libraries' dependencies: 43 % of a start's samples in
# ld.so, 32 % in the kernel mapping and faulting pages) is 0.12-0.15 s of
# CPU above a bare start; in one traced run the encoder's output open (x264)
# took 0.24 s and its first frame 0.88 s; output closed to the converter's
# exit 0.13-0.21 s (0.7-1.1 s in two runs): the encoder's teardown, the task
# list's probe of the output and its HDR check, which open the output twice.
# The task list loads FFmpeg at start-up though it needs it only at the end.
#
# FFmpeg is now loaded on a thread of its own at each process's start (the
# process reads its settings, task or project meanwhile; the first use
# waits for it), and avfilter, which pulls in 32 more libraries, only with a
# video's first filter graph (a plain conversion has none). Release build
# (build-rel: -DCMAKE_BUILD_TYPE=Release -DVC_SANITIZE=OFF -DVC_TESTS=OFF),
# the tree before against the tree after, taskset -c 2-7, the machine
# shared with other helpers' builds and tests:
#   start-up (each process refusing its input, 15 interleaved pairs,
#     medians, load 18-20): task list CPU 0.32 -> 0.27 s (wall 0.35 ->
#     0.32 s), converter 0.32 -> 0.26 s (0.33 -> 0.28 s), encoder 0.29 ->
#     0.22 s (0.32 -> 0.29 s)
#   VC_TRACE of the whole road (3 runs each, load about 21): converter
#     start to the encoder's start 0.62 s -> 0.41 s, to the encoder's first
#     frame 1.61 s -> 0.95 s (medians; 1.33-2.62 against 0.94-1.32)
#   the whole road against ffmpeg 1080p, 10 interleaved rounds (before,
#     after, ffmpeg), load 11-22: before wall x1.17 (0.83-1.79) CPU x1.03
#     (0.99-1.14) memory x1.04; after wall x1.10 (0.91-1.46) CPU x1.03
#     (0.98-1.06) memory x1.02 (pairwise medians); after against before
#     wall x0.89, CPU x0.994; the same output md5. At this load the
#     command line's own CPU for the same job swings 32-37 s, ten times the
#     road's fixed cost, so the CPU goal (x1.00) is not shown either way.
# What is left of the road's CPU above the command line's, by process
# (perf record of one road at 2 kHz, load about 19): the converter 0.35 s,
# the task list 0.47 s. Past their start-up, most of it is FFmpeg decoding
# the first pictures of a probe (the converter's of the source, the task
# list's of the finished output, which it then opens a second time for
# its HDR check): each new picture of the decoder's pool is a zero-filled
# 2 MB buffer (memset and first-touch page faults: 0.12 s of the task
# list's CPU). The output's end checks (frame count, HDR transfer) could be
# read from the container's headers without decoding, in one open: the
# task list's end would lose most of the 0.13-0.36 s of wall time between
# the encoder's exit and the task's state written (the probe) and the
# 0.03-0.09 s after it (the second open; same traces).
#
# The row "slides" against "xfade" (3 rounds, taskset -c 2-7, load 27-29,
# the tree with the frame-sized slide cell): wall x1.67, CPU x1.72 (19.7
# against 11.5 CPU-s), memory x1.32 (446 against 337 MiB). Of the CPU
# left over: each process's start (GL, shaders, the pictures decoded and
# their mip chains made, 0.35 s above a bare start), every frame of a
# slide alone coded to 4:2:0 on the GPU and read back though nothing
# changed (the command line's job reads the pictures' 4:2:0 planes and
# converts nothing), and the transition frames drawing both slides whole
# (bench/transitions_road.sh measures those alone).
#
# The whole table on the tree with the cell-free dissolve and push, the
# background FFmpeg load and the kept BT.601 matrix (3 rounds, JOBS=2
# taskset -c 2-7, load 9-11, the machine shared with a helper's build):
# videoconverter wall x0.98 CPU x1.00 memory x1.01; GPU road (logo) wall
# x1.17 CPU x1.04 memory x1.26; HandBrakeCLI wall x1.23 CPU x1.06; UI road
# (against the whole road) wall x1.21 CPU x1.11; slides against xfade wall
# x1.84 CPU x1.81 (13.7 against 7.6 CPU-s) memory x1.27 (429 against 337
# MiB); the same PSNR and x264 settings as the command line. The whole
# road against ffmpeg 1080p (5 rounds, load 8-13): wall x1.10 (9.26 against
# 8.42 s), CPU x1.06 (40.0 against 37.6 CPU-s), memory x1.02. Start-up
# above a bare process: converter 0.15 s, task list 0.15 s, encoder 0.12 s.
#
# The slideshow rows (ANCHOR_TOOLS="melt ffshow show", RUNS=3, taskset -c
# 4-7, NO_BUILD=1 with PROGRAM the RelWithDebInfo build of each tree; the
# machine shared with other helpers' builds and tests, so the walls swing
# with the load):
#   before (main), load 8-25: slideshow 69.97 s, 90.19 CPU-s, 451 MiB; melt
#     35.33 s, 49.37 CPU-s, 614 MiB; ffmpeg 30.24 s, 50.15 CPU-s, 496 MiB:
#     against melt wall x1.98 CPU x1.83 memory x0.73, against ffmpeg wall
#     x2.31 CPU x1.80
#   after a frame whose picture did not change is neither drawn nor read
#     back (its planes given again), load 21-28: slideshow 54.86 s, 69.84
#     CPU-s, 471 MiB; melt 33.37 s, 47.13 CPU-s, 622 MiB; ffmpeg 38.62 s,
#     49.35 CPU-s, 495 MiB: against melt wall x1.64 CPU x1.48 memory x0.76,
#     against ffmpeg wall x1.42 CPU x1.42; the same output (md5) as before
# The three outputs carry the same x264 settings. Frames against ours:
# melt 41.6 dB (Y) mid-slide and 41.8 dB mid-dissolve away from the title,
# 27.6 and 33.2 dB with it (three text engines); ffmpeg 31.0 and 33.8 dB
# away from the title (bicubic from the whole photo against our sampling of
# its half-size level), 20.8 and 27.0 dB with it. About three frames in four
# (the still ones) are now given again; what is left is in the drawn ones
# (the 225 dissolve frames and the first of each slide). perf of the slideshow (after,
# 999 Hz): x264 53 % of the samples (trellis 32 %: the photos' grain), the
# GL software renderer's shader code 38 %, the kernel 2.5 %, the driver 2.5
# %, libjpeg 0.5 %: about 110 ms of the renderer's CPU a drawn frame. Of a dissolve
# frame's time (vc_anchor_passes --from=3000, 5.07 passes), the planar 4:2:0
# conversion of the composed frame is about half (a still frame's read alone
# took 27-30 ms of the 57 ms), the two slides through the transition's cell
# the rest; drawing the photos from 1080x720 copies instead of their
# 1500x1000 level (the photos scaled beforehand) took 20-25 % off a dissolve
# frame (111 -> 88 and 73 -> 56 ms in neighbouring runs). If x264 costs
# melt what it costs us (37 CPU-s), melt's own drawing is about 10 CPU-s of
# its 47, against our 33.
#
# The planar conversion of a composed frame 1280 wide (a multiple of eight)
# is drawn in two bands, the luma rows and the chroma rows, each fragment
# finding its place once instead of once a byte and fetching only its
# plane's texels (the same bytes: the ten-photo show's output md5 unchanged,
# and a lossless encode of its first three slides gives the same frames,
# framemd5, as before). Interleaved rounds pinned with taskset -c 4-7, the
# before build being main's tree without the change (or, marked *, the
# build of the previous entry), medians:
#   3 rounds with melt and ffmpeg, load 11-19: slideshow before* 27.79 s,
#     71.35 CPU-s, 471 MiB; after 36.00 s, 71.02 CPU-s, 472 MiB; melt
#     17.28 s, 47.64 CPU-s, 613 MiB; ffmpeg 20.69 s, 48.81 CPU-s, 496 MiB:
#     after against melt wall x2.08 CPU x1.49 memory x0.77, against ffmpeg
#     wall x1.74 CPU x1.46 (before* against melt wall x1.61 CPU x1.50; the
#     walls swing by x2 with the load)
#   3 more rounds of before and after alone, load 23-29: before 43.28 s,
#     68.93 CPU-s; after 39.36 s, 67.67 CPU-s (x0.98 CPU)
#   the first three slides (275 frames, 53 drawn) at lossless, x264
#     ultrafast, so that the drawing shows, taskset -c 0-3, 3 rounds: before
#     10.06-10.34 CPU-s, after 9.04-9.62 CPU-s: about 11 ms of CPU less a
#     drawn frame, of the about 110
# On the whole show that is 2-3 CPU-s of 70, inside the rounds' swing. perf
# of the slideshow after (999 Hz): x264 56 % of the samples (trellis 34 %),
# the GL software renderer's shader code 36 % (was 38 %), the driver 2.5 %,
# the kernel 2.4 %, libjpeg 0.5 %. What is left of a dissolve frame is the
# two slides drawn through the transition's cell from the photos' 1500x1000
# level, mip-mapped, every frame, though both are still pictures: keeping
# each slide's cell between frames while its content does not change, and
# a copy at the drawn size made off the drawing thread, are the next steps.
#
# A dissolve between two slides that stand still is now mixed from the two
# slides' planes alone (the outgoing one's last read, the incoming one drawn
# alone once when it shows) instead of drawn: of the 975 frames 216 are such
# mixes, within one level of the drawn frames (a lossless encode of the show
# against the one before: those 216 frames differ by one level at most in
# Y, Cb and Cr, PSNR 62.3 dB over the show, 54.2 dB at the least, the 759
# others identical, framemd5), and the photos are drawn about 30 times in
# all. Same rounds as above (taskset -c 4-7, RUNS=3, medians), load 14-17:
#   before (the tree without the change): slideshow 49.20 s, 65.01 CPU-s,
#     472 MiB
#   after: slideshow 14.71 s, 42.57 CPU-s, 485 MiB; melt 17.10 s, 44.77
#     CPU-s, 629 MiB; ffmpeg 17.62 s, 46.56 CPU-s, 495 MiB: against melt
#     wall x0.86 CPU x0.95 memory x0.77, against ffmpeg wall x0.83 CPU
#     x0.91; after against before CPU x0.65
#   (an earlier round of the same, load 12-17: slideshow 34.10 s, 44.17
#     CPU-s; melt 39.03 s, 43.86 CPU-s; the walls swing with the load)
#   a quieter round at the end, load 3-5: slideshow 10.91 s, 36.30 CPU-s,
#     483 MiB; melt 11.98 s, 37.62 CPU-s, 621 MiB; ffmpeg 12.38 s, 38.91
#     CPU-s, 495 MiB: against melt wall x0.91 CPU x0.96 memory x0.78,
#     against ffmpeg wall x0.88 CPU x0.93 memory x0.98
# The three outputs carry the same x264 settings (read back), and the frames
# compared with melt's and ffmpeg's score as before (melt 41.6 dB (Y)
# mid-slide, 41.7 dB mid-dissolve away from the title). perf of the
# slideshow after (499 Hz): x264 83 % of the samples (trellis 49 %), the
# kernel 6 %, the GL software renderer's shaders 4.7 %, libc 2.6 %, our
# code 1.7 % (the planes' mix and copies 1.2 %), libjpeg 0.7 %. The photos
# are decoded by the loader at half size (1500 x 1000, off the drawing
# thread) and sampled from their mip chain.
#
# A clip picture now counts as ready for a time only once its end is known
# (the next picture decoded, or the clip's end), and a clip ends where
# decoding finds no more pictures (a 60 fps clip kept its last picture only
# so). The anchor job after against before (RUNS=3, taskset -c 4-7, load
# 0.4-6): after videoconverter 7.95 s, 29.14 CPU-s, 350 MiB against ffmpeg
# 8.12 s, 29.74 CPU-s, 343 MiB (wall x0.98, CPU x0.98); before 7.42 s,
# 27.25 CPU-s against 7.73 s, 27.96 CPU-s (wall x0.96, CPU x0.97): the same
# within the rounds' swing, the same output (PSNR, size) as ffmpeg's.
#
# The interlaced row (RUNS=3, taskset -c 4-7, NO_BUILD=1 with the
# RelWithDebInfo build, load 17-21, the machine shared with other helpers'
# builds and tests): before, a combed picture was drawn by the GL field
# program on the software renderer and read back, 14-21 times yadif's time
# (25 s against under 2 s quiet, 100 s against 4.7 s under load); now its
# field is made whole on the CPU by the same rules and scaled into the
# encoder's planes as a progressive picture is (no GL device is made):
# interlaced 6.82 s, 6.18 CPU-s, 177 MiB; yadif 6.74 s, 6.10 CPU-s, 173 MiB:
# wall x1.01, CPU x1.01, memory x1.02; the same x264 settings. perf of the
# row (499 Hz): x264 57 % of the samples (trellis 37 %), the kernel 14 %,
# libc 9.5 %, libavcodec 6.5 %, our code 7.5 % (the field made whole 4.2 %,
# the comb measure 2.5 %). Against the source's first-field pictures:
# interlaced Y 34.7, U 32.9, V 31.6 dB (1506 KiB); yadif 35.2, 35.8, 33.2
# dB (1330 KiB); the drawn road before scored 34.9, 33.3, 31.8 dB on the
# same clip. The CPU road gives the field's decoded rows exactly, where the
# drawn road's differ from them by a level or more at about an eighth of
# the pixels (up to 20 in the pattern's noise patch), which softens that
# patch: at lossless on a 320x240 woven clip the field's own rows score
# 48.6/48.9 dB in Cb/Cr against the drawn road's 46.7/48.2, the
# interpolated ones (3 % of the blocks) 32.9/29.0 against 33.3/29.4, luma
# 36.5 against 36.2 dB overall. yadif, which also reads the pictures before
# and after, keeps more of the colour of this pattern's moving parts.
# With a moving block's chroma placed by the field's luma row (the chroma
# around it taken as a line of that luma), same rounds, load 20-25:
# interlaced 4.07 s, 5.14 CPU-s, 177 MiB; yadif 4.06 s, 5.10 CPU-s, 174 MiB:
# wall x1.00, CPU x1.01, memory x1.02 (a round at load 21-25 before it
# swung to x1.23/x1.21, yadif's own runs 5.1-5.9 s). Against the first
# field: interlaced Y 34.7, U 33.7, V 32.9 dB (1459 KiB); yadif 35.2, 35.8,
# 33.2. The interpolated blocks (3 % of the other field's) went from 19.0
# to 24.7 dB in chroma at lossless; what is left of the distance in U lies
# in the other field's chroma rows kept where neither luma nor colour combs
# past the field rules' limits (about 5 levels off there), which yadif
# takes from the pictures around it. On the 320x240 woven clip at lossless
# the interpolated blocks score 26.8/22.0 dB in Cb/Cr (19.8/15.5 before).
#
# The slides row with the same x264 settings as xfade's (read back: the
# string now asks for the preset's three B-frames; before, the program's
# encodes had none against the command line's three), the tree with the
# reuse of unchanged frames and of still slides' planes (same rounds as the
# interlaced row): slides 17.26 s, 18.07 CPU-s, 449 MiB; xfade 15.26 s,
# 15.24 CPU-s, 303 MiB: wall x1.13, CPU x1.19, memory x1.48 (was wall x1.67,
# CPU x1.72 with no B-frames against three, before the reuse).
#
#   bench/anchor.sh            (RUNS=5, BUILD_DIR=build-bench, WORK=build-bench/anchor,
#                               ANCHOR_TOOLS="ffmpeg handbrake videoconverter gpu whole ui xfade slides
#                               melt ffshow show yadif interlaced yadif422 interlaced422"
#                               chooses rows;
#                               the others are ffmpeg1080 ffmpeg4k vc4k ffmpeg720 vc720;
#                               NO_BUILD=1 and PROGRAM=<a built videoconverter>
#                               time another build, the bench's helpers built)
#
# On a shared machine run it on the cores it may use, e.g.
#   JOBS=2 taskset -c 2-7 bench/anchor.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# The slides rows' projects and ffmpeg jobs.
source bench/transitions_road.sh

# The slideshow rows: ten different 3000x2000 JPEG photos, each shown 3 s
# with 1 s dissolves between them and a white centred title on the first
# (fading out with it), 1280x720 at 25 frames a second: 975 frames.
SHOW_SOURCES=("testsrc2" "mandelbrot" "smptehdbars" "gradients=seed=1" "gradients=seed=7:c0=orange:c1=navy"
  "cellauto=rule=110" "life=mold=10:ratio=0.4:life_color=#ffcc00:death_color=#102040:mold_color=#30a050"
  "sierpinski" "rgbtestsrc" "testsrc,hue=h=90")
# slideshow_media <folder>: the photos, made once (grain added, as a camera's).
slideshow_media() {
  local n s
  for n in $(seq 1 10); do
    s=${SHOW_SOURCES[$((n - 1))]}
    # The size goes with the source's own options, before a filter.
    case $s in *,*) s=${s/,/=size=3000x2000,} ;; *=*) s=${s/=/=size=3000x2000:} ;; *) s+="=size=3000x2000" ;; esac
    [ -s "$(printf '%s/photo%02d.jpg' "$1" "$n")" ] || ffmpeg -v error -y -f lavfi -i "$s" \
      -vf "noise=alls=10:allf=u,format=yuvj420p" -frames:v 1 -q:v 2 "$(printf '%s/photo%02d.jpg' "$1" "$n")"
  done
}
# slideshow_project <folder> <project>: slide n ends at 4000 n - 1000 ms;
# each slide after the first comes in by a 1 s dissolve.
slideshow_project() {
  local n
  {
    printf '[main]\nMinorVersion=34\nopt_scr_width=1280\nopt_scr_height=720\n'
    printf 'object TheEffect:AnEffect\n  time=1000\nend\n'
    printf '[Times]\nopt_slidescount=10\n'
    for n in $(seq 1 10); do printf 'opt_synchpos%d=%d\n' "$n" $((4000 * n - 1000)); done
    for n in $(seq 1 10); do
      printf '[Slide%d]\nobject TheEffect:AnEffect\n  time=1000\n  ref=%s\nend\n' "$n" \
        "$([ "$n" = 1 ] && echo quick || echo dissolve)"
      printf 'object Container:Root\n  object Pic:Image\n'
      printf '    GUID={00000000-0000-0000-0000-0000000000%02d}\n' "$n"
      printf '    ImageName=%s/photo%02d.jpg\n    ImageIndex=1\n' "$1" "$n"
      printf '    object KeyPoint1:KeyPoint\n    end\n  end\n'
      if [ "$n" = 1 ]; then
        printf '  object Title:Text\n    GUID={00000000-0000-0000-0000-000000000099}\n    Text=Ten photographs\n'
        printf '    TextColor=255,255,255\n    ShadowEnable=0\n'
        printf '    object KeyPoint1:KeyPoint\n      Time=0\n      Position=0,0\n      ScaleX=12\n      ScaleY=12\n'
        printf '    end\n  end\n'
      fi
      printf 'end\n'
    done
  } >"$2"
}
# slideshow_params <project> <output>: x264 medium at crf 23 with its three
# B-frames (which the program sets only when asked, as the anchor's string
# does), 25 frames a second, 1280x720.
slideshow_params() {
  echo "$1|0|$2|||||||1280|720|aac|libx264|230|25|1|128|44100|0|64|-crf|-preset medium -bf 3|[1280x720, 4]"
}
# slideshow_ffmpeg <folder> <output>: each photo decoded and scaled once (the
# title drawn on the first once), looped, joined by xfade=fade.
slideshow_ffmpeg() {
  local args=() graph="" n frames prev=v1 font
  font=$(fc-match -f '%{file}' 'DejaVu Sans')
  for n in $(seq 1 10); do
    args+=(-i "$(printf '%s/photo%02d.jpg' "$1" "$n")")
    frames=125
    { [ "$n" = 1 ] || [ "$n" = 10 ]; } && frames=100
    graph+="[$((n - 1)):v]scale=1080:720:flags=bicubic,pad=1280:720:100:0,format=yuv420p"
    [ "$n" = 1 ] && graph+=",drawtext=fontfile=$font:text=Ten photographs:fontcolor=white:fontsize=68:x=(w-tw)/2:y=(h-th)/2"
    graph+=",loop=loop=$((frames - 1)):size=1,setpts=N/25/TB[v$n];"
  done
  for n in $(seq 2 10); do
    graph+="[$prev][v$n]xfade=transition=fade:duration=1:offset=$((4 * n - 5))"
    prev=x$n
    [ "$n" = 10 ] && graph+=",format=yuv420p" || graph+="[$prev];"
  done
  ffmpeg -v error -nostdin -y "${args[@]}" -filter_complex "$graph" -c:v libx264 -preset medium -crf 23 -an "$2"
}
# slideshow_melt <folder> <output>: the same show in melt (a luma mix of 25
# frames, the title a text filter on the first clip), no frame dropped.
slideshow_melt() {
  local args=() n out
  for n in $(seq 1 10); do
    out=124
    { [ "$n" = 1 ] || [ "$n" = 10 ]; } && out=99
    args+=("$(printf '%s/photo%02d.jpg' "$1" "$n")" in=0 out=$out)
    [ "$n" = 1 ] && args+=(-attach-clip "text:Ten photographs" "family=DejaVu Sans" size=68 fgcolour=0xffffffff
      bgcolour=0x00000000 halign=centre valign=middle)
    [ "$n" = 1 ] || args+=(-mix 25 -mixer luma)
  done
  melt -quiet -profile atsc_720p_25 "${args[@]}" -consumer "avformat:$2" vcodec=libx264 preset=medium crf=23 an=1 \
    real_time=-1
}
BUILD=${BUILD_DIR:-build-bench}
WORK=${WORK:-$BUILD/anchor}
RUNS=${RUNS:-5}
JOBS=${JOBS:-$(nproc)}

if [ -z "${NO_BUILD:-}" ]; then
  VC_BENCH=1 tools/setup.sh
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVC_TESTS=OFF -DVC_BENCH=ON >/dev/null
  cmake --build "$BUILD" -j "$JOBS" --target videoconverter vc_anchor_project vc_anchor_passes
fi
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
PROGRAM=${PROGRAM:-$(cd "$BUILD" && pwd)/bin/videoconverter}
# Every run of the program here is a window-less one.
export VC_HEADLESS=1
HELPER=$(cd "$BUILD" && pwd)/bench/vc_anchor_project
PASSES=$(cd "$BUILD" && pwd)/bench/vc_anchor_passes
RESOURCES=$(cd "$BUILD" && pwd)/share

# The source, made once.
SRC=$WORK/source-1080p30.mp4
if [ ! -s "$SRC" ]; then
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=20 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 \
    -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k -ac 2 -shortest "$SRC"
fi
# The string is the helper's last line (the FFmpeg loader talks before it).
PARAMS=$("$HELPER" "$SRC" "$WORK/anchor.kivx" "$WORK/out-vc.mp4" "$RESOURCES" | tail -n 1)
echo "parameter string: $PARAMS"
LOGO=$WORK/logo.png
[ -s "$LOGO" ] || ffmpeg -v error -y -f lavfi -i testsrc=size=320x180 -frames:v 1 "$LOGO"
PARAMS_LOGO=$("$HELPER" "$SRC" "$WORK/anchor-logo.kivx" "$WORK/out-vc-logo.mp4" "$RESOURCES" "$LOGO" | tail -n 1)
# The slides rows' pictures and projects.
mkdir -p "$WORK/slides"
transition_media "$WORK/slides"
for k in dissolve push; do transition_project "$k" "$WORK/slides" "$WORK/slides/$k.kivx"; done
# The slideshow rows' photos and project.
mkdir -p "$WORK/show"
slideshow_media "$WORK/show"
slideshow_project "$WORK/show" "$WORK/show/show.kivx"
# The other sizes' sources and projects, made only when their rows run.
SRC4K=$WORK/source-2160p30.mp4
SRC720=$WORK/source-720p30.mp4
if [[ " ${ANCHOR_TOOLS:-} " == *" vc4k "* || " ${ANCHOR_TOOLS:-} " == *" ffmpeg4k "* ]]; then
  [ -s "$SRC4K" ] || ffmpeg -v error -y -f lavfi -i testsrc2=size=3840x2160:rate=30:duration=10 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
    -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k -ac 2 -shortest "$SRC4K"
  PARAMS_4K=$("$HELPER" --size=1920x1080 "$SRC4K" "$WORK/anchor-4k.kivx" "$WORK/out-vc4k.mp4" "$RESOURCES" | tail -n 1)
fi
# The interlaced rows' source: 8 s of a moving 50p picture woven into a
# top-field-first 720x576 MPEG-2 clip at 25 frames a second (square pixels,
# so that both keep its size), with MPEG audio, as a DVD or DVB recording.
SRC576I=$WORK/source-576i25.mpg
SRC576I422=$WORK/source-576i25-422.mpg
if [[ " ${ANCHOR_TOOLS:-interlaced422} " == *" interlaced422 "* || " ${ANCHOR_TOOLS:-} " == *" yadif422 "* ]]; then
  [ -s "$SRC576I422" ] || ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=50:duration=8 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=8 \
    -vf tinterlace=mode=interleave_top,setfield=tff -pix_fmt yuv422p -c:v mpeg2video -b:v 8M -maxrate 9M \
    -bufsize 1835k -flags +ilme+ildct -top 1 -c:a mp2 -b:a 192k -shortest "$SRC576I422"
  PARAMS_576I422=$("$HELPER" --size=720x576 "$SRC576I422" "$WORK/anchor-576i422.kivx" "$WORK/out-vc576i422.mp4" \
    "$RESOURCES" | tail -n 1)
fi
if [[ " ${ANCHOR_TOOLS:-interlaced} " == *" interlaced "* || " ${ANCHOR_TOOLS:-} " == *" yadif "* ]]; then
  [ -s "$SRC576I" ] || ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=50:duration=8 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=8 \
    -vf tinterlace=mode=interleave_top,setfield=tff -c:v mpeg2video -b:v 8M -maxrate 9M -bufsize 1835k \
    -flags +ilme+ildct -top 1 -c:a mp2 -b:a 192k -shortest "$SRC576I"
  PARAMS_576I=$("$HELPER" --size=720x576 "$SRC576I" "$WORK/anchor-576i.kivx" "$WORK/out-vc576i.mp4" "$RESOURCES" |
    tail -n 1)
fi
if [[ " ${ANCHOR_TOOLS:-} " == *" vc720 "* || " ${ANCHOR_TOOLS:-} " == *" ffmpeg720 "* ]]; then
  [ -s "$SRC720" ] || ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=10 \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
    -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k -ac 2 -shortest "$SRC720"
  PARAMS_720=$("$HELPER" "$SRC720" "$WORK/anchor-720.kivx" "$WORK/out-vc720.mp4" "$RESOURCES" | tail -n 1)
fi

run_ffmpeg() {
  ffmpeg -v error -y -i "$SRC" -vf scale=1280:720 -c:v libx264 -preset medium -crf 23 \
    -c:a aac -b:a 128k -ar 44100 -ac 2 "$WORK/out-ffmpeg.mp4"
}
# The whole road's output: the source's size, the default preset's settings.
run_ffmpeg1080() {
  ffmpeg -v error -y -i "$SRC" -c:v libx264 -preset medium -crf 23 \
    -c:a aac -b:a 128k -ar 44100 -ac 2 "$WORK/out-ffmpeg1080.mp4"
}
run_ffmpeg4k() {
  ffmpeg -v error -y -i "$SRC4K" -vf scale=1920:1080 -c:v libx264 -preset medium -crf 23 \
    -c:a aac -b:a 128k -ar 44100 -ac 2 "$WORK/out-ffmpeg4k.mp4"
}
run_ffmpeg720() {
  ffmpeg -v error -y -i "$SRC720" -c:v libx264 -preset medium -crf 23 \
    -c:a aac -b:a 128k -ar 44100 -ac 2 "$WORK/out-ffmpeg720.mp4"
}
# The command line's motion-adaptive deinterlace (one picture a frame, as
# ours) and the anchor's x264 and AAC settings.
run_yadif() {
  ffmpeg -v error -y -i "$SRC576I" -vf yadif -c:v libx264 -preset medium -crf 23 \
    -c:a aac -b:a 128k -ar 44100 -ac 2 "$WORK/out-yadif.mp4"
}
run_interlaced() {
  "$PROGRAM" -encoder "$PARAMS_576I" >"$WORK/vc576i.log" 2>&1
}
# The same on the 4:2:2 clip, both outputs 4:2:0.
run_yadif422() {
  ffmpeg -v error -y -i "$SRC576I422" -vf yadif -pix_fmt yuv420p -c:v libx264 -preset medium -crf 23 \
    -c:a aac -b:a 128k -ar 44100 -ac 2 "$WORK/out-yadif422.mp4"
}
run_interlaced422() {
  "$PROGRAM" -encoder "$PARAMS_576I422" >"$WORK/vc576i422.log" 2>&1
}
run_vc4k() {
  "$PROGRAM" -encoder "$PARAMS_4K" >"$WORK/vc4k.log" 2>&1
}
run_vc720() {
  "$PROGRAM" -encoder "$PARAMS_720" >"$WORK/vc720.log" 2>&1
}
run_handbrake() {
  HandBrakeCLI -i "$SRC" -o "$WORK/out-handbrake.mp4" -f av_mp4 -w 1280 -l 720 --crop 0:0:0:0 \
    -e x264 --encoder-preset medium -q 23 --vfr -E av_aac -B 128 -R 44.1 -6 stereo >/dev/null 2>&1
}
run_vc() {
  "$PROGRAM" -encoder "$PARAMS" >"$WORK/vc.log" 2>&1
}
# The two two-slide projects, then ffmpeg's two videos of the same.
run_slides() {
  for k in dissolve push; do
    "$PROGRAM" -encoder "$(transition_params "$WORK/slides/$k.kivx" "$WORK/slides/out-$k.mp4")" \
      >"$WORK/slides/$k.log" 2>&1 || return 1
  done
}
run_xfade() {
  for k in dissolve push; do transition_ffmpeg "$k" "$WORK/slides" "$WORK/slides/ff-$k.mp4" || return 1; done
}
# The slideshow: the program, melt, and ffmpeg with each photo decoded once.
run_show() {
  "$PROGRAM" -encoder "$(slideshow_params "$WORK/show/show.kivx" "$WORK/show/out-vc.mp4")" >"$WORK/show/vc.log" 2>&1
}
run_melt() {
  slideshow_melt "$WORK/show" "$WORK/show/out-melt.mp4" >"$WORK/show/melt.log" 2>&1
}
run_ffshow() {
  slideshow_ffmpeg "$WORK/show" "$WORK/show/out-ffmpeg.mp4"
}
run_gpu() {
  "$PROGRAM" -encoder "$PARAMS_LOGO" >"$WORK/vc-logo.log" 2>&1
}
# A fresh data folder and a fresh folder for the output, which the converter
# writes beside its source.
run_whole() {
  rm -rf "$WORK/whole"
  mkdir -p "$WORK/whole"
  ln -s "$SRC" "$WORK/whole/source.mp4"
  XDG_DATA_HOME="$WORK/whole/data" XDG_CACHE_HOME="$WORK/whole/cache" \
    "$PROGRAM" "$WORK/whole/source.mp4" >"$WORK/whole.log" 2>&1
  [ -s "$WORK/whole/source.converted.mp4" ]
}

TOOLS=(ffmpeg videoconverter gpu whole ui xfade slides melt ffshow show yadif interlaced yadif422 interlaced422)
command -v HandBrakeCLI >/dev/null &&
  TOOLS=(ffmpeg handbrake videoconverter gpu whole ui xfade slides melt ffshow show yadif interlaced yadif422
    interlaced422)
if [ -n "${ANCHOR_TOOLS:-}" ]; then
  read -r -a TOOLS <<<"$ANCHOR_TOOLS"
fi
declare -A LABEL=([ffmpeg]=ffmpeg [handbrake]=handbrake [videoconverter]=videoconverter [gpu]="GPU road (logo)"
  [whole]="whole road" [ffmpeg1080]="ffmpeg 1080p" [ffmpeg4k]="ffmpeg 4K" [vc4k]="4K -> 1080p" [ffmpeg720]="ffmpeg 720p"
  [vc720]="720p -> 720p" [ui]="UI road" [xfade]="xfade" [slides]="slides" [melt]="melt show" [ffshow]="ffmpeg show"
  [show]="slideshow" [yadif]="yadif" [interlaced]="interlaced" [yadif422]="yadif 4:2:2"
  [interlaced422]="interlaced 4:2:2")
# The row each row's ratios are taken against, when it ran.
declare -A BASE=([interlaced]=yadif [yadif]=yadif [interlaced422]=yadif422 [yadif422]=yadif422 [show]=melt [melt]=melt [ffshow]=melt [slides]=xfade [xfade]=xfade [ui]=whole [whole]=ffmpeg1080 [vc4k]=ffmpeg4k [ffmpeg4k]=ffmpeg4k [vc720]=ffmpeg720 [ffmpeg720]=ffmpeg720
  [ffmpeg1080]=ffmpeg1080)
declare -A WALL RSS CPU STATUS
# run_row <row> <run>: one run of the row timed into WORK/time-<row>-<run>.txt;
# sets rc, w (wall seconds), m (peak RSS KiB) and c (CPU seconds).
run_row() {
  local t=$1 i=$2 u k
  f=$WORK/time-$t-$i.txt
  fn=run_$t
  [ "$t" = videoconverter ] && fn=run_vc
  rc=0
  rm -f "$f"
  if [ "$t" = ui ]; then
    # It times its own processes (the clock stops when the output is complete).
    python3 bench/ui_road.py "$PROGRAM" "$SRC" "$WORK" "$f" >"$WORK/ui-$i.log" 2>&1 || rc=$?
    [ -s "$f" ] || echo "0 0 0 0" >"$f"
  else
    /usr/bin/time -f '%e %M %U %S' -o "$f" bash -c "$(declare -f "$fn" transition_bframes transition_params transition_ffmpeg transition_xfade slideshow_params slideshow_ffmpeg slideshow_melt); SRC='$SRC' SRC4K='$SRC4K' SRC720='$SRC720' WORK='$WORK' PROGRAM='$PROGRAM' PARAMS='$PARAMS' PARAMS_LOGO='$PARAMS_LOGO' PARAMS_4K='${PARAMS_4K:-}' PARAMS_720='${PARAMS_720:-}' SRC576I='$SRC576I' PARAMS_576I='${PARAMS_576I:-}' SRC576I422='$SRC576I422' PARAMS_576I422='${PARAMS_576I422:-}' $fn" || rc=$?
  fi
  read -r w m u k < <(tail -1 "$f")
  c=$(echo "$u + $k" | bc -l)
}
# The driver's shader cache, kept across the runs below (see the header).
export MESA_SHADER_CACHE_DIR=$WORK/mesa-shader-cache
rm -rf "$MESA_SHADER_CACHE_DIR"
mkdir -p "$MESA_SHADER_CACHE_DIR"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for t in "${TOOLS[@]}"; do
  case $t in videoconverter | gpu | whole | ui | vc4k | vc720 | slides | show | interlaced | interlaced422) ;; *) continue ;; esac
  run_row "$t" cold
  echo "cold run $t (shader cache empty, not in the medians): ${w} s, CPU ${c} s, $((m / 1024)) MiB$([ "$rc" -eq 0 ] || echo " (exit $rc)")"
done
for ((i = 1; i <= RUNS; i++)); do
  for t in "${TOOLS[@]}"; do
    run_row "$t" "$i"
    WALL[$t]+="$w "
    RSS[$t]+="$m "
    CPU[$t]+="$c "
    [ $rc -eq 0 ] || STATUS[$t]="exit $rc"
    echo "run $i $t: ${w} s, CPU ${c} s, $((m / 1024)) MiB${STATUS[$t]:+ (${STATUS[$t]})}"
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== median of $RUNS runs (wall time, CPU time, peak RSS, ratio to the ffmpeg row of the same job)"
for t in "${TOOLS[@]}"; do
  b=${BASE[$t]:-ffmpeg}
  [ -n "${WALL[$b]:-}" ] || b=ffmpeg
  [ -n "${WALL[$b]:-}" ] || b=$t
  FW=$(echo "${WALL[$b]}" | median)
  FM=$(echo "${RSS[$b]}" | median)
  FC=$(echo "${CPU[$b]}" | median)
  w=$(echo "${WALL[$t]}" | median)
  c=$(echo "${CPU[$t]}" | median)
  m=$(echo "${RSS[$t]}" | median)
  printf '%-15s %7.2f s %7.2f CPU-s %7d MiB   wall x%.2f   CPU x%.2f   memory x%.2f   (against %s)%s\n' "${LABEL[$t]}" \
    "$w" "$c" $((${m%.*} / 1024)) "$(echo "$w / $FW" | bc -l)" "$(echo "$c / $FC" | bc -l)" "$(echo "$m / $FM" | bc -l)" \
    "${LABEL[$b]}" "${STATUS[$t]:+   (${STATUS[$t]})}"
done

# Fidelity: each 720p output against the source scaled to 720p by the same
# filter (bicubic), frame by frame (the psnr filter's Y, U, V and average of
# the whole file), with the file size and its ratio to ffmpeg's.
psnr_of() {
  [ -s "$1" ] || { echo "(no output)"; return; }
  ffmpeg -nostdin -hide_banner -i "$1" -i "$SRC" \
    -lavfi "[1:v]scale=1280:720:flags=bicubic,format=yuv420p[ref];[0:v]format=yuv420p[out];[out][ref]psnr" \
    -f null - 2>&1 | grep -o 'PSNR y:.*' | tail -n 1 | sed 's/ min:.*//'
}
echo "== PSNR against the source (scaled to 720p), file size"
FS=$(stat -c %s "$WORK/out-ffmpeg.mp4" 2>/dev/null || echo 0)
for t in "${TOOLS[@]}"; do
  # Only the anchor's own 720p outputs.
  case $t in ffmpeg | handbrake | videoconverter | gpu) ;; *) continue ;; esac
  out=$WORK/out-$t.mp4
  [ "$t" = videoconverter ] && out=$WORK/out-vc.mp4
  [ "$t" = gpu ] && out=$WORK/out-vc-logo.mp4
  size=$(stat -c %s "$out" 2>/dev/null || echo 0)
  printf '%-15s %s   %d KiB   size x%.2f\n' "${LABEL[$t]}" "$(psnr_of "$out")" $((size / 1024)) \
    "$(echo "$size / ($FS + (${FS} == 0))" | bc -l)"
done

# x264_settings (bench/transitions_road.sh) reads each output's settings.
# compare_settings <row> <reference settings> <settings> [what]: "same" or
# "differs" with the fields that differ.
compare_settings() {
  if [ "$3" = "$2" ]; then
    echo "$1: same${4:+ as $4}"
  else
    echo "$1: differs${4:+ from $4}"
    diff <(echo "$2" | tr ' ' '\n') <(echo "$3" | tr ' ' '\n') | grep '^[<>]' | tr '\n' ' ' || true
    echo
  fi
}
REF=$(x264_settings "$WORK/out-ffmpeg.mp4")
echo "== x264 settings against ffmpeg's"
for t in "${TOOLS[@]}"; do
  case $t in handbrake | videoconverter | gpu) ;; *) continue ;; esac
  out=$WORK/out-$t.mp4
  [ "$t" = videoconverter ] && out=$WORK/out-vc.mp4
  [ "$t" = gpu ] && out=$WORK/out-vc-logo.mp4
  compare_settings "$t" "$REF" "$(x264_settings "$out")"
done
# The pairs of rows that time one job two ways carry the same x264 settings:
# the slides against xfade's (both kinds), the interlaced row against
# yadif's.
if [[ " ${TOOLS[*]} " == *" slides "* && " ${TOOLS[*]} " == *" xfade "* ]]; then
  for k in dissolve push; do
    compare_settings "slides ($k)" "$(x264_settings "$WORK/slides/ff-$k.mp4")" \
      "$(x264_settings "$WORK/slides/out-$k.mp4")" "xfade's"
  done
fi
if [[ " ${TOOLS[*]} " == *" interlaced "* && " ${TOOLS[*]} " == *" yadif "* ]]; then
  compare_settings interlaced "$(x264_settings "$WORK/out-yadif.mp4")" "$(x264_settings "$WORK/out-vc576i.mp4")" \
    "yadif's"
fi
if [[ " ${TOOLS[*]} " == *" interlaced422 "* && " ${TOOLS[*]} " == *" yadif422 "* ]]; then
  compare_settings "interlaced 4:2:2" "$(x264_settings "$WORK/out-yadif422.mp4")" \
    "$(x264_settings "$WORK/out-vc576i422.mp4")" "yadif's"
fi
# The UI road's options dialog against the whole road's hosted defaults: the
# two rows time the same encode only when these agree.
if [[ " ${TOOLS[*]} " == *" ui "* && " ${TOOLS[*]} " == *" whole "* ]]; then
  compare_settings ui "$(x264_settings "$WORK/whole/source.converted.mp4")" "$(x264_settings "$WORK/out-ui.mp4")" \
    "the whole road's"
fi

# The interlaced rows' outputs against the source's pictures (the 50p
# picture each frame's first field comes from, and the second's), Y, U, V
# and the average, with the file size: a deinterlace shows one field's
# moment whole.
if [[ " ${TOOLS[*]} " == *" interlaced"* || " ${TOOLS[*]} " == *" yadif"* ]]; then
  echo "== interlaced: PSNR against the source's pictures of the first field and of the second, file size"
  for t in yadif interlaced yadif422 interlaced422; do
    [[ " ${TOOLS[*]} " == *" $t "* ]] || continue
    out=$WORK/out-$t.mp4
    [ "$t" = interlaced ] && out=$WORK/out-vc576i.mp4
    [ "$t" = interlaced422 ] && out=$WORK/out-vc576i422.mp4
    [ -s "$out" ] || continue
    line=""
    for field in 0 1; do
      line+="$([ $field = 0 ] && echo first || echo second): $(ffmpeg -nostdin -hide_banner -i "$out" -f lavfi \
        -i testsrc2=size=720x576:rate=50:duration=8 -lavfi "[1:v]select='eq(mod(n\,2)\,$field)',setpts=N/25/TB,\
format=yuv420p[ref];[0:v]format=yuv420p[out];[out][ref]psnr" -f null - 2>&1 | grep -o 'PSNR y:.*' | tail -n 1 |
        sed 's/ min:.*//')   "
    done
    printf '%-15s %s %d KiB\n' "${LABEL[$t]}" "$line" $(($(stat -c %s "$out") / 1024))
  done
fi

# The slideshow against ffmpeg's too, the x264 settings of the three outputs
# read back, and frames of each compared with ours (PSNR of Y, U, V and the
# average) in the middle of the first slide (under the title), of the first
# dissolve (the title fading out with its slide), of the third slide and of
# the dissolve after it: the three show the same pictures at the same times.
if [[ " ${TOOLS[*]} " == *" show "* ]]; then
  if [ -n "${WALL[ffshow]:-}" ]; then
    printf 'slideshow against ffmpeg show: wall x%.2f   CPU x%.2f   memory x%.2f\n' \
      "$(echo "$(echo "${WALL[show]}" | median) / $(echo "${WALL[ffshow]}" | median)" | bc -l)" \
      "$(echo "$(echo "${CPU[show]}" | median) / $(echo "${CPU[ffshow]}" | median)" | bc -l)" \
      "$(echo "$(echo "${RSS[show]}" | median) / $(echo "${RSS[ffshow]}" | median)" | bc -l)"
  fi
  echo "== slideshow: x264 settings against ffmpeg show's, frames against ours"
  SHOWREF=$(x264_settings "$WORK/show/out-ffmpeg.mp4")
  for t in show melt; do
    out=$WORK/show/out-vc.mp4
    [ "$t" = melt ] && out=$WORK/show/out-melt.mp4
    [ -s "$out" ] && compare_settings "${LABEL[$t]}" "$SHOWREF" "$(x264_settings "$out")"
  done
  for t in melt ffshow; do
    out=$WORK/show/out-melt.mp4
    [ "$t" = ffshow ] && out=$WORK/show/out-ffmpeg.mp4
    [ -s "$out" ] && [ -s "$WORK/show/out-vc.mp4" ] || continue
    for at in 1.5 3.5 9.5 11.5; do
      printf '%-12s against slideshow at %4s s: %s\n' "${LABEL[$t]}" "$at" "$(ffmpeg -nostdin -hide_banner -ss "$at" \
        -i "$out" -ss "$at" -i "$WORK/show/out-vc.mp4" -lavfi "[0:v][1:v]psnr" -frames:v 1 -f null - 2>&1 |
        grep -o 'PSNR y:.*' | tail -n 1 | sed 's/ min:.*//')"
    done
  done
fi

# Start-up: each process of the program given an input it refuses at once,
# in a scratch data folder, against a bare process start (/bin/true); the
# median of RUNS runs of CPU time (user + system) and wall time.
start_bare() { /bin/true; }
start_converter() { "$PROGRAM" "$WORK/startup/missing.mp4"; }
start_tasklist() { "$PROGRAM" -TaskListMode; }
start_encoder() { "$PROGRAM" -encoder "$WORK/startup/missing.kivx?$WORK/startup/out.mp4"; }
echo "== start-up (median of $RUNS, CPU and wall; the program's processes above a bare start)"
declare -A SCPU SWALL
for ((i = 1; i <= RUNS; i++)); do
  for t in bare converter tasklist encoder; do
    rm -rf "$WORK/startup"
    mkdir -p "$WORK/startup"
    f=$WORK/startup-$t-$i.txt
    XDG_DATA_HOME="$WORK/startup/data" XDG_CACHE_HOME="$WORK/startup/cache" VC_HEADLESS=1 \
      /usr/bin/time -f '%e %U %S' -o "$f" bash -c "$(declare -f "start_$t"); PROGRAM='$PROGRAM' WORK='$WORK' start_$t" \
      >/dev/null 2>&1 </dev/null || true
    read -r w u k < <(tail -1 "$f")
    SCPU[$t]+="$(echo "$u + $k" | bc -l) "
    SWALL[$t]+="$w "
  done
done
BC=$(echo "${SCPU[bare]}" | median)
for t in bare converter tasklist encoder; do
  c=$(echo "${SCPU[$t]}" | median)
  w=$(echo "${SWALL[$t]}" | median)
  printf '%-15s CPU %6.2f s (above bare %+.2f s)   wall %6.2f s\n' "$t" "$c" "$(echo "$c - $BC" | bc -l)" "$w"
done

# What a frame costs the GPU: full-frame passes (pixels drawn by draws and
# clears over the output's pixels) and time per frame, packed and planar.
echo "== GPU passes per frame of the anchor project (60 frames)"
"$PASSES" "$WORK/anchor.kivx" 60 2>/dev/null | grep -v '^LoadLib' || echo "(pass count failed)"
"$PASSES" "$WORK/anchor.kivx" 60 "$LOGO" 2>/dev/null | grep -v '^LoadLib' || echo "(pass count failed)"
