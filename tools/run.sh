#!/usr/bin/env bash
# Sets up, builds the program (release) and runs it with the given arguments.
#   tools/run.sh <video>...   converts each video to <name>.converted.mp4 beside it
#                             (without a window: VC_HEADLESS=1 is set for it)
#   tools/run.sh -TaskListMode   works through the queued conversions (without a window)
#   tools/run.sh              with a display: opens the converter window; without one
#                             (or with VC_HEADLESS=1): converts a sample clip made once
#                             in the build folder (tools/sample.sh)
set -euo pipefail
START=$PWD
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
SAMPLE=0
if [ $# -eq 0 ] && { [ "${VC_HEADLESS:-0}" = "1" ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; }; then
  SAMPLE=1
fi
VC_SAMPLE=$SAMPLE VC_TESTS=0 tools/setup.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVC_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
case "$BUILD" in
  /*) ;;
  *) BUILD="$ROOT/$BUILD" ;;
esac
# The conversions of this script take the window-less road.
if [ "$SAMPLE" = "1" ] || [ $# -gt 0 ]; then
  export VC_HEADLESS=1
fi
if [ "$SAMPLE" = "1" ]; then
  exec tools/sample.sh "$BUILD/bin/videoconverter" "$BUILD"
fi
# File names are taken relative to where the command was given.
cd "$START"
exec "$BUILD/bin/videoconverter" "$@"
