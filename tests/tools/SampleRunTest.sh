#!/usr/bin/env bash
# The first-run road of tools/run.sh without a display: tools/sample.sh makes
# a small sample clip, converts it with the program and names the result.
# Runs in a scratch folder with its own data and cache folders; a second run
# reuses the clip.
#   SampleRunTest.sh <program> <tools/sample.sh>
set -euo pipefail
PROGRAM=$1
SAMPLE_SCRIPT=$2
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/vc-sample-test.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
export XDG_DATA_HOME="$SCRATCH/data" XDG_CACHE_HOME="$SCRATCH/cache" XDG_CONFIG_HOME="$SCRATCH/config"
unset DISPLAY WAYLAND_DISPLAY
export VC_HEADLESS=1 VC_SAMPLE_SECONDS=1 VC_SAMPLE_SIZE=320x240
fail() { echo "FAILED: $*" >&2; exit 1; }

CLIP="$SCRATCH/build/samples/sample-320x240-1s.mp4"
OUTPUT="$SCRATCH/build/samples/sample-320x240-1s.converted.mp4"

check_output() {
  local log=$1
  grep -qF "The converted sample is $OUTPUT" "$log" || fail "the message does not name $OUTPUT"
  grep -qF "tools/run.sh my-video.mp4" "$log" || fail "the message does not say how to convert one's own video"
  local video audio length
  video=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$OUTPUT")
  audio=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$OUTPUT")
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$OUTPUT")
  [ "$video" = "h264" ] || fail "video stream is '$video', not h264"
  [ "$audio" = "aac" ] || fail "audio stream is '$audio', not aac"
  # The sample lasts one second; AAC priming and the last frame's length
  # allow a few hundredths either way.
  awk -v d="$length" 'BEGIN { exit !(d >= 0.9 && d <= 1.1) }' || fail "the output lasts $length s, not 1 s"
}

status=0
"$SAMPLE_SCRIPT" "$PROGRAM" "$SCRATCH/build" 2>&1 | tee "$SCRATCH/first.log" || status=$?
[ "$status" -eq 0 ] || fail "the first run ended with exit code $status"
[ -s "$CLIP" ] || fail "no sample clip at $CLIP"
check_output "$SCRATCH/first.log"

# The second run converts the same clip again into the same file.
touch -d '2001-01-01 00:00' "$CLIP"
status=0
"$SAMPLE_SCRIPT" "$PROGRAM" "$SCRATCH/build" 2>&1 | tee "$SCRATCH/second.log" || status=$?
[ "$status" -eq 0 ] || fail "the second run ended with exit code $status"
grep -q "Making a sample clip" "$SCRATCH/second.log" && fail "the second run made the clip again"
[ "$(stat -c %Y "$CLIP")" = "$(date -d '2001-01-01 00:00' +%s)" ] || fail "the second run replaced the clip"
check_output "$SCRATCH/second.log"
[ -z "$(find "$SCRATCH/build/samples" -name '*.converted[0-9]*.mp4')" ] || fail "the second run wrote a second converted file"
echo "sample run: passed"
