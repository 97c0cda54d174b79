#!/usr/bin/env bash
# Shows what the UI tests draw: starts Xvfb on a free display, runs the test
# executables that open windows (those linked with SDL2) case by case, and
# captures the whole screen as PNG files while each case runs. Repeated
# frames are dropped. The folder with the pictures is printed at the end.
#
#   tools/screenshots.sh [options] [executable ...]
#   tools/screenshots.sh --program [-o DIR]
#
#   --program          the program's own windows instead (converter, options
#                      dialog, task list, encoding window, its question) into
#                      build/screenshots/ or DIR:
#                      tools/windows/program_screenshots.sh
#
#   executable         a name (platform_sdl_tests) or a path; default: every
#                      test executable of the build folder that links SDL2
#   -f, --filter PAT   only the cases of this GoogleTest filter
#   -o, --out DIR      where the pictures go (default: a new temporary folder)
#   -i, --interval S   seconds between captures (default 0.2)
#
# BUILD_DIR names the build folder (default build-asan). Needs Xvfb and
# ImageMagick's import (tools/setup.sh installs both).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build-asan}
FILTER='*'
OUT=''
INTERVAL=0.2
EXES=()
if [ "${1:-}" = "--program" ]; then
  shift
  exec tools/windows/program_screenshots.sh "$@"
fi
while [ $# -gt 0 ]; do
  case $1 in
    -f | --filter) FILTER=$2; shift 2 ;;
    -o | --out) OUT=$2; shift 2 ;;
    -i | --interval) INTERVAL=$2; shift 2 ;;
    -h | --help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "screenshots: unknown option $1" >&2; exit 2 ;;
    *) EXES+=("$1"); shift ;;
  esac
done
for tool in Xvfb import md5sum; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (tools/setup.sh installs it)" >&2; exit 1; }
done
[ -d "$BUILD/tests" ] || { echo "screenshots: no test build in $BUILD (set BUILD_DIR)" >&2; exit 1; }

# The executables: named ones found by name in the build's tests, or every
# test executable that links SDL2.
resolve() {
  local name=$1 found
  if [ -x "$name" ] && [ -f "$name" ]; then echo "$name"; return; fi
  found=$(find "$BUILD/tests" -type f -perm -u+x -name "$name" | head -n 1)
  [ -n "$found" ] || { echo "screenshots: no test executable $name in $BUILD/tests" >&2; exit 1; }
  echo "$found"
}
if [ ${#EXES[@]} -gt 0 ]; then
  for i in "${!EXES[@]}"; do EXES[$i]=$(resolve "${EXES[$i]}"); done
else
  while IFS= read -r exe; do
    ldd "$exe" 2>/dev/null | grep -q 'libSDL2' && EXES+=("$exe")
  done < <(find "$BUILD/tests" -type f -perm -u+x -name '*_tests' | sort)
fi
[ ${#EXES[@]} -gt 0 ] || { echo "screenshots: no UI test executable in $BUILD/tests" >&2; exit 1; }

# A display nobody holds.
. tools/free_display.sh
DISPLAY_NO=$(free_display) || DISPLAY_NO=''
[ -n "$DISPLAY_NO" ] || { echo "screenshots: no free display between :90 and :250" >&2; exit 1; }
Xvfb ":$DISPLAY_NO" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
trap 'kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true' EXIT
export DISPLAY=":$DISPLAY_NO" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1
for _ in $(seq 50); do
  import -window root -silent png:/dev/null 2>/dev/null && break
  sleep 0.1
done
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

[ -n "$OUT" ] || OUT=$(mktemp -d "${TMPDIR:-/tmp}/vc-screens.XXXXXX")
mkdir -p "$OUT"

# capture <file stem> <pid>: the screen every INTERVAL seconds while the
# process runs, and once after it ended; a frame equal to the previous one
# is not kept.
capture() {
  local stem=$1 pid=$2 n=0 last='' sum tmp="$OUT/.frame.png" running=1
  while [ $running -eq 1 ]; do
    kill -0 "$pid" 2>/dev/null || running=0
    if import -window root -silent "png:$tmp" 2>/dev/null; then
      sum=$(md5sum <"$tmp" | cut -d' ' -f1)
      if [ "$sum" != "$last" ]; then
        n=$((n + 1))
        mv "$tmp" "$(printf '%s-%03d.png' "$stem" "$n")"
        last=$sum
      fi
    fi
    [ $running -eq 0 ] || sleep "$INTERVAL"
  done
  rm -f "$tmp"
  echo "$n"
}

FAILED=0
for exe in "${EXES[@]}"; do
  name=$(basename "$exe")
  mkdir -p "$OUT/$name"
  # Case names as the filter wants them: "Suite.Case" (parameterised ones
  # with their "Prefix/" and "/N" parts).
  mapfile -t cases < <("$exe" --gtest_list_tests --gtest_filter="$FILTER" | awk '
    /^[^ ]/ { suite = $1; next }
    /^  / { print suite $1 }')
  for c in "${cases[@]}"; do
    [ -n "$c" ] || continue
    stem="$OUT/$name/${c//\//_}"
    "$exe" --gtest_filter="$c" >"$stem.log" 2>&1 &
    pid=$!
    frames=$(capture "$stem" "$pid")
    rc=0
    wait "$pid" || rc=$?
    if [ $rc -eq 0 ]; then
      printf '%-90s %3d frames\n' "$name $c" "$frames"
      rm -f "$stem.log"
    else
      printf '%-90s %3d frames  FAILED (exit %d, log: %s)\n' "$name $c" "$frames" "$rc" "$stem.log"
      FAILED=1
    fi
  done
done
echo "screenshots in $OUT"
exit $FAILED
