#!/usr/bin/env bash
# Sets up, builds the program (release) and runs it with the given arguments.
#   tools/run.sh <video>...   converts each video to <name>.converted.mp4 beside it
#   tools/run.sh -TaskListMode   works through the queued conversions
set -euo pipefail
START=$PWD
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
tools/setup.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVC_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
# File names are taken relative to where the command was given.
cd "$START"
case "$BUILD" in
  /*) exec "$BUILD/bin/videoconverter" "$@" ;;
  *) exec "$ROOT/$BUILD/bin/videoconverter" "$@" ;;
esac
