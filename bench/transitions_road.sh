#!/usr/bin/env bash
# Transitions through the program's own road: a two-slide 1280x720 project
# (two 1280x720 pictures, testsrc2 and smptehdbars) with a 2 s transition of
# one kind into its second slide, encoded by `videoconverter -encoder` (x264
# at crf 23, 25 frames a second; the preset ultrafast, so that the drawing
# of the frames is most of the job, or TRANSITION_PRESET), against the
# ffmpeg command line making the same video with xfade of the nearest kind.
# The CPU time (user + system) of a transition frame is the job with the
# transition less the same job cut (our project's second slide without a
# transition; ffmpeg's two pictures concatenated), over the transition's 50
# frames, so start-up and the frames of the slides alone cancel out. Runs
# are interleaved (ffmpeg, ffmpeg cut, then ours and ours cut of each build
# in PROGRAMS) under /usr/bin/time; medians of RUNS rounds. Prints the load
# average, each kind's CPU per transition frame, ours and xfade's, and
# their ratio, the whole job's CPU of each and their ratio, and the cut
# jobs' CPU over their 150 frames.
#
#   bench/transitions_road.sh [kind ...]   (RUNS=5, BUILD_DIR=build-bench,
#                                           WORK=build-bench/transitions,
#                                           NO_BUILD=1 and PROGRAM=<a built
#                                           videoconverter> to time another,
#                                           PROGRAMS="<one> <other>" to time
#                                           builds side by side;
#                                           kinds: dissolve push slide page
#                                           clock circle broom curling flip
#                                           swap; all when none is named)
#
# On a shared machine run it on the cores it may use, e.g.
#   JOBS=2 taskset -c 2-7 bench/transitions_road.sh
#
# Sourced (bench/anchor.sh does), it only defines the functions.
#
# Rows recorded (CPU per transition frame, ours, xfade's and the ratio;
# taskset -c 2-7, LP_NUM_THREADS unset, ultrafast; the machine shared with
# other builds, load 26-29; RUNS=3, the two builds timed in the same
# rounds):
#   before the frame-sized slide cell:
#     dissolve 52.4 / 24.4 ms x2.15; push 44.2 / 28.0 ms x1.58;
#     page 45.2 / 26.2 ms x1.73; clock 49.4 / 45.6 ms x1.08 (radial)
#   after:
#     dissolve 50.4 / 24.4 ms x2.07; push 46.0 / 28.0 ms x1.64;
#     page 46.6 / 26.2 ms x1.78; clock 53.0 / 45.6 ms x1.16 (radial)
#   the cut job, CPU over its 150 frames (start-up included): ours 24.4 ms,
#   ffmpeg 7.6 ms a frame, before and after alike.
#   without the background under an opaque picture over its whole slide
#   (load 13-17, RUNS=3, dissolve and push only, the two builds in the same
#   rounds): dissolve 54.2 -> 48.0 / 26.2 ms, x2.07 -> x1.83; push 53.4 ->
#   53.4 / 27.6 ms, x1.93 both (a push's slides are drawn moved, so their
#   backgrounds are still drawn); the cut job 23.6 -> 23.3 / 6.8 ms.
#   the dissolve's incoming opaque picture drawn straight into the frame
#   with the phase's opacity, no cell (a Release build, -DVC_SANITIZE=OFF,
#   NO_BUILD=1, the two builds in the same rounds, RUNS=3, load 8-10):
#   dissolve 43.4 -> 30.4 / 30.8 ms, x1.41 -> x0.99; the cut job 24.8 ->
#   24.9 / 6.7 ms (xfade's figure swings with the load: 24-31 ms here).
#   and a push's or a slide's opaque pictures drawn straight into the frame
#   moved, no cell (Release builds, the same rounds, RUNS=3, load 18-20;
#   before = neither change, after = both): dissolve 41.6 -> 38.6 / 27.8 ms,
#   x1.50 -> x1.39; push 42.0 -> 18.8 / 28.6 ms, x1.47 -> x0.66; slide
#   44.2 -> 25.8 / 20.4 ms (wipeleft), x2.17 -> x1.26; the cut job 25.4 ->
#   25.2 / 8.1 ms. At this load one round's dissolve swings by 10 ms: the
#   rounds at load 8-10 above tell the dissolve's gain better.
#   all five kinds in the same rounds (Release builds, RUNS=3, load 6-17):
#   dissolve 42.8 -> 34.0 / 22.6 ms, x1.89 -> x1.50; push 43.8 -> 15.0 /
#   23.0 ms, x1.90 -> x0.65; slide 36.6 -> 23.8 / 18.2 ms, x2.01 -> x1.31;
#   page 34.0 / 38.8 against 22.0 ms, x1.55 / x1.76, and clock 54.4 / 44.8
#   against 41.6 ms (radial), x1.31 / x1.08, whose frames are drawn as
#   before (the swing is the load's); the cut job 20.8 / 22.4 / 6.6 ms.
#   Under perf (the Release build, after both): llvmpipe's shader code is
#   59 % of a dissolve job's CPU and 52 % of a push job's, the kernel (page
#   faults) 14-16 %, libc (memset, memcpy) 10-11 %, x264 8-10 %; page and
#   clock keep the cell (their triangles carry an alpha of their own).
#   current, with the reuse of unchanged frames and of still slides' planes
#   (a dissolve of two still slides mixed from their planes) and the same
#   x264 settings read back from both outputs of each kind (the string asks
#   for the preset's B-frames; RelWithDebInfo build, NO_BUILD=1, taskset -c
#   4-7, RUNS=3, load 17-20): dissolve 7.2 / 34.2 ms, x0.21; push 37.2 /
#   38.2 ms, x0.97; the cut job 22.5 / 14.4 ms a frame (its frames of a
#   slide alone are given again; what is left is start-up and the encode).
#   wipes made on the planes (each slide drawn alone once, the transition's
#   triangles rasterised on the CPU and the two frames alone mixed by
#   them; RelWithDebInfo builds, NO_BUILD=1, the two builds in the same
#   rounds, RUNS=5, taskset -c 4-7, load 6-12), before -> after, CPU per
#   transition frame ours / xfade's and the whole job's ratio: dissolve
#   5.0 -> 5.4 / 20.8 ms, x0.73 -> x0.80; push 6.8 -> 6.8 / 22.0 ms, x0.85
#   -> x0.87; slide 4.6 -> 5.6 / 17.0 ms (wipeleft), x0.89 -> x0.96; page
#   45.4 -> 5.4 / 19.2 ms (wipeleft), x1.98 -> x0.83; clock 52.4 -> 6.0 /
#   40.2 ms (radial), x1.37 -> x0.52 (dissolve, push and slide are the same
#   code in both: their moves are the load's); the cut job 7.33 / 7.40
#   against 4.47 ms a frame. Peak memory (/usr/bin/time %M, median of 3):
#   the cut job 234 MB both (ffmpeg 135), page and clock 269 MB both
#   (ffmpeg's page 150). Under perf (after, page): libc 32 % (memset 24 %:
#   the slides' frames alone read back into zeroed float buffers 8 %,
#   textures the device zero-fills when made 6 %), the kernel 24 % (page
#   faults), x264 19 %, ours 11 % (the masks and mixes), library loading
#   6 %, LLVM and llvmpipe's shader code 7 %.
# The cell's clear went from 2.28 frames of pixels to 1 (vc_anchor_passes:
# 6.65 -> 5.38 passes a dissolve frame, 7.93 -> 5.38 a push frame), which
# the CPU times at this load cannot tell apart: a clear is a memset, a
# millisecond of the 50. What is left is in bench/TransitionsBench.cpp's
# header: both slides drawn whole every transition frame (a background
# quad under each picture, the incoming slide through a cell), and a
# frame of a slide alone coded and read back though unchanged.

# transition_xfade <kind>: xfade's transition of the nearest kind.
transition_xfade() {
  case $1 in
    dissolve) echo fade ;;
    push) echo slideleft ;;
    slide) echo wipeleft ;;  # no cover in xfade: the nearest in cost, an edge moving
    page) echo wipeleft ;;
    clock) echo radial ;;
    circle) echo circleopen ;;
    *) echo fade ;;  # the compound kinds have no peer: against the fade
  esac
}

# transition_values <kind>: the second slide's own values of the kind.
transition_values() {
  case $1 in
    dissolve) printf '  ref=dissolve\n' ;;
    push) printf '  ref=push\n  direction=0100\n' ;;
    slide) printf '  ref=slide\n  direction=0100\n' ;;
    page) printf '  ref=page\n  smoothline=0\n  direction=00010000\n' ;;
    clock) printf '  ref=hourhand\n  smoothline=0\n  action=10\n  direction=000010000\n' ;;
    circle) printf '  ref=shapes\n  smoothline=0\n  action=01\n  direction=100\n  centerx=50\n  centery=50\n' ;;
    broom) printf '  ref=hourhand\n  action=01\n  direction=000001000\n' ;;
    curling) printf '  ref=curling\n  action=10\n  direction=00010000\n' ;;
    flip) printf '  ref=flip\n  direction=0100\n' ;;
    swap) printf '  ref=swap\n  direction=0100\n' ;;
    cut) printf '  ref=quick\n' ;;
    *) return 1 ;;
  esac
}

# transition_media <folder>: the two pictures, made once, and their 4:2:0
# planes (the command line's inputs: reading them costs a copy a frame,
# where decoding the pictures on every frame would cost ffmpeg far more
# than our one decode each).
transition_media() {
  [ -s "$1/a.png" ] || ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720 -frames:v 1 "$1/a.png"
  [ -s "$1/b.png" ] || ffmpeg -v error -y -f lavfi -i smptehdbars=size=1280x720 -frames:v 1 "$1/b.png"
  for p in a b; do
    [ -s "$1/$p.yuv" ] || ffmpeg -v error -y -i "$1/$p.png" -pix_fmt yuv420p -f rawvideo "$1/$p.yuv"
  done
}

# transition_project <kind> <folder> <project>: the two-slide project; the
# first slide 2 s alone, then the 2 s transition, then the second slide
# 2 s alone (150 frames; the transition's are 50 to 99).
transition_project() {
  local values
  values=$(transition_values "$1") || return 1
  {
    printf '[main]\nMinorVersion=34\nopt_scr_width=1280\nopt_scr_height=720\n'
    printf 'object TheEffect:AnEffect\n  time=2000\nend\n'
    printf '[Times]\nopt_slidescount=2\nopt_synchpos1=2000\nopt_synchpos2=6000\n'
    for n in 1 2; do
      printf '[Slide%d]\nobject TheEffect:AnEffect\n  time=2000\n' "$n"
      if [ "$n" = 1 ]; then transition_values cut; else printf '%s\n' "$values"; fi
      printf 'end\nobject Container:Root\n  object Pic:Image\n'
      printf '    GUID={00000000-0000-0000-0000-00000000000%d}\n' "$n"
      printf '    ImageName=%s/%s.png\n    ImageIndex=1\n' "$2" "$([ "$n" = 1 ] && echo a || echo b)"
      printf '    object KeyPoint1:KeyPoint\n    end\n  end\nend\n'
    done
  } >"$3"
}

# x264's B-frames for its preset TRANSITION_PRESET (medium unless set), as
# the command line's libx264 takes them: the program uses none unless its
# option string asks (its presets ask for 3), so the string names them.
transition_bframes() {
  case ${TRANSITION_PRESET:-medium} in
    ultrafast) echo 0 ;;
    veryslow) echo 8 ;;
    placebo) echo 16 ;;
    *) echo 3 ;;
  esac
}

# transition_params <project> <output>: x264 at crf 23 (quality mode, the
# video rate 230) with the preset TRANSITION_PRESET (medium unless set) and
# its B-frames, 25 frames a second, 1280x720.
transition_params() {
  echo "$1|0|$2|||||||1280|720|aac|libx264|230|25|1|128|44100|0|64|-crf|-preset ${TRANSITION_PRESET:-medium} -bf $(transition_bframes)|[1280x720, 4]"
}

# x264_settings <file>: the x264 settings the file carries in its SEI,
# without the fields that depend on the machine or on the way frames arrive.
x264_settings() {
  [ -s "$1" ] || { echo "(no output)"; return; }
  strings -n 20 "$1" | grep -m1 -o 'options: .*' | tr ' ' '\n' |
    grep -Ev '^(options:|threads|lookahead_threads|sliced_threads|decimate|nr)=?' | sort | tr '\n' ' '
}

# transition_ffmpeg <kind|cut> <folder> <output>: the command line's job.
transition_ffmpeg() {
  local graph
  if [ "$1" = cut ]; then
    graph="[0]format=yuv420p,trim=duration=2[a];[1]format=yuv420p,trim=duration=4[b];[a][b]concat=n=2:v=1:a=0,format=yuv420p"
  else
    graph="[0]format=yuv420p[a];[1]format=yuv420p[b];[a][b]xfade=transition=$(transition_xfade "$1"):duration=2:offset=2,format=yuv420p"
  fi
  local raw=(-f rawvideo -pix_fmt yuv420p -video_size 1280x720 -framerate 25 -stream_loop -1 -t 4)
  ffmpeg -v error -nostdin -y "${raw[@]}" -i "$2/a.yuv" "${raw[@]}" -i "$2/b.yuv" -filter_complex "$graph" -c:v libx264 -preset "${TRANSITION_PRESET:-medium}" -crf 23 -an "$3"
}

[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build-bench}
WORK=${WORK:-$BUILD/transitions}
RUNS=${RUNS:-5}
JOBS=${JOBS:-$(nproc)}
export TRANSITION_PRESET=${TRANSITION_PRESET:-ultrafast}
KINDS=("$@")
[ ${#KINDS[@]} -gt 0 ] || KINDS=(dissolve push slide page clock circle broom curling flip swap)

if [ -z "${NO_BUILD:-}" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVC_TESTS=OFF -DVC_BENCH=ON >/dev/null
  cmake --build "$BUILD" -j "$JOBS" --target videoconverter
fi
mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
[ -n "${PROGRAM:-}${PROGRAMS:-}" ] || PROGRAM=$(cd "$BUILD" && pwd)/bin/videoconverter
export VC_HEADLESS=1 MESA_SHADER_CACHE_DIR=$WORK/mesa-shader-cache
transition_media "$WORK"
transition_project cut "$WORK" "$WORK/cut.kivx"
for k in "${KINDS[@]}"; do transition_project "$k" "$WORK" "$WORK/$k.kivx"; done

# cpu_of <command...>: runs it under /usr/bin/time, prints user + system.
cpu_of() {
  /usr/bin/time -f '%U %S' -o "$WORK/time.txt" "$@" >"$WORK/run.log" 2>&1 || { cat "$WORK/run.log" >&2; return 1; }
  awk '{print $1 + $2}' "$WORK/time.txt"
}
# ours <program> <kind>
ours() { cpu_of "$1" -encoder "$(transition_params "$WORK/$2.kivx" "$WORK/out-$2.mp4")"; }
theirs() { cpu_of bash -c "$(declare -f transition_ffmpeg transition_xfade); transition_ffmpeg $1 '$WORK' '$WORK/ff-$1.mp4'"; }
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# PROGRAMS (space-separated) times several builds in the same rounds.
read -r -a PROGS <<<"${PROGRAMS:-$PROGRAM}"
for p in "${PROGS[@]}"; do ours "$p" cut >/dev/null; done  # warms the shader cache
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A OURS THEIRS OURS_CUT OURS_JOB THEIRS_JOB
THEIRS_CUT=""
for ((i = 1; i <= RUNS; i++)); do
  for k in "${KINDS[@]}"; do
    t=$(theirs "$k")
    tc=$(theirs cut)
    THEIRS[$k]+="$(echo "($t - $tc) * 1000 / 50" | bc -l) "
    THEIRS_JOB[$k]+="$t "
    THEIRS_CUT+="$(echo "$tc * 1000 / 150" | bc -l) "
    line="run $i $k: ffmpeg ${t} s (cut ${tc} s)"
    for p in "${PROGS[@]}"; do
      o=$(ours "$p" "$k")
      oc=$(ours "$p" cut)
      OURS[$p $k]+="$(echo "($o - $oc) * 1000 / 50" | bc -l) "
      OURS_JOB[$p $k]+="$o "
      OURS_CUT[$p]+="$(echo "$oc * 1000 / 150" | bc -l) "
      line+=", $(basename "$p") ${o} s (cut ${oc} s)"
    done
    echo "$line"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
# Both encode alike: the same x264 settings read back from each kind's
# outputs (the last round's).
for k in "${KINDS[@]}" cut; do
  want=$(x264_settings "$WORK/ff-$k.mp4")
  got=$(x264_settings "$WORK/out-$k.mp4")
  [ "$want" = "$got" ] && echo "$k: the same x264 settings as ffmpeg's" ||
    echo "$k: x264 settings differ from ffmpeg's: $(diff <(echo "$want" | tr ' ' '\n') <(echo "$got" | tr ' ' '\n') |
      grep '^[<>]' | tr '\n' ' ')"
done
echo "== CPU per transition frame (median of $RUNS), ours against xfade"
for p in "${PROGS[@]}"; do
  [ ${#PROGS[@]} -eq 1 ] || echo "$p:"
  for k in "${KINDS[@]}"; do
    o=$(echo "${OURS[$p $k]}" | median)
    t=$(echo "${THEIRS[$k]}" | median)
    oj=$(echo "${OURS_JOB[$p $k]}" | median)
    tj=$(echo "${THEIRS_JOB[$k]}" | median)
    printf '%-9s ours %6.2f ms   xfade %-11s %6.2f ms   x%.2f   whole job %.2f / %.2f s x%.2f\n' "$k" "$o" \
      "$(transition_xfade "$k")" "$t" "$(echo "$o / $t" | bc -l)" "$oj" "$tj" "$(echo "$oj / $tj" | bc -l)"
  done
  printf 'cut job: ours %.2f ms a frame, ffmpeg %.2f ms a frame (CPU of the whole job over its 150 frames)\n' \
    "$(echo "${OURS_CUT[$p]}" | median)" "$(echo "$THEIRS_CUT" | median)"
done
