#!/usr/bin/env bash
# Converts a sample clip with the given program, for a first run with no video
# at hand: makes the clip once (FFmpeg's test picture with a tone) in the
# build folder's samples/, converts it as `tools/run.sh clip.mp4` does and
# says where the result is.
#   tools/sample.sh <program> <build folder>
# VC_SAMPLE_SECONDS (5) and VC_SAMPLE_SIZE (1280x720) set the clip's length
# and picture size.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <program> <build folder>" >&2
  exit 2
fi
PROGRAM=$1
BUILD=$2
SECONDS_LONG=${VC_SAMPLE_SECONDS:-5}
SIZE=${VC_SAMPLE_SIZE:-1280x720}
[[ "$SECONDS_LONG" =~ ^[1-9][0-9]*$ ]] || { echo "sample: VC_SAMPLE_SECONDS must be a whole number of seconds, not '$SECONDS_LONG'" >&2; exit 2; }
[[ "$SIZE" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "sample: VC_SAMPLE_SIZE must be WIDTHxHEIGHT, not '$SIZE'" >&2; exit 2; }
[ -x "$PROGRAM" ] || { echo "sample: the program $PROGRAM is not built" >&2; exit 1; }
mkdir -p "$BUILD/samples"
FOLDER=$(cd "$BUILD/samples" && pwd)
NAME="sample-$SIZE-${SECONDS_LONG}s"
CLIP="$FOLDER/$NAME.mp4"
OUTPUT="$FOLDER/$NAME.converted.mp4"
if [ ! -s "$CLIP" ]; then
  command -v ffmpeg >/dev/null || { echo "sample: the ffmpeg command is missing (VC_SAMPLE=1 tools/setup.sh installs it)" >&2; exit 1; }
  echo "Making a sample clip: $CLIP"
  # Written under a temporary name first, so that an interrupted run leaves
  # no half clip to be taken for the sample next time.
  PARTIAL="$FOLDER/.$NAME.partial.mp4"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc=duration=$SECONDS_LONG:size=$SIZE:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$SECONDS_LONG" \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$PARTIAL"
  mv -f "$PARTIAL" "$CLIP"
fi
# A converted file of an earlier run would make the program pick the next
# free name; the sample's result keeps one name.
rm -f "$OUTPUT"
# Converted without a window, also where a display is.
VC_HEADLESS=1 "$PROGRAM" "$CLIP"
if [ ! -s "$OUTPUT" ]; then
  echo "sample: the conversion wrote no $OUTPUT" >&2
  exit 1
fi
echo
echo "The converted sample is $OUTPUT"
echo "To convert your own video: tools/run.sh my-video.mp4"
