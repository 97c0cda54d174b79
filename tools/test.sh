#!/usr/bin/env bash
# Sets up, builds the test suite under AddressSanitizer and UBSan, and runs it.
# Prints the time of each step, so a slow step shows in every run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}

STEPS=()
# step <name> <command...>: runs one step and records how long it took.
step() {
  local name=$1 start=$EPOCHREALTIME rc=0
  shift
  "$@" || rc=$?
  local end=$EPOCHREALTIME
  local ms=$(( (${end//[.,]/} - ${start//[.,]/}) / 1000 ))
  local took
  printf -v took '%d.%d s' $((ms / 1000)) $((ms % 1000 / 100))
  STEPS+=("$(printf '%-10s %10s' "$name" "$took")$([ $rc -eq 0 ] || echo "  (failed, exit $rc)")")
  echo "== $name: $took"
  return $rc
}
summary() {
  echo "== step times"
  printf '   %s\n' "${STEPS[@]}"
}
trap summary EXIT

# The test cases that failed or did not finish (a crash), by CTest entry, from
# the log of the last run; each entry runs one shard of a test executable.
failed_cases() {
  awk '
    /^[0-9]+\/[0-9]+ Test: / { entry = $3; run = "" }
    /^\[ RUN      \] / { run = substr($0, 14) }
    /^\[       OK \] |^\[  SKIPPED \] / { run = "" }
    /^\[  FAILED  \] .* \([0-9]+ ms\)$/ {
      name = substr($0, 14); sub(/ \([0-9]+ ms\)$/, "", name)
      print "   " entry ": " name; run = ""
    }
    /^<end of output>$/ { if (run != "") print "   " entry ": " run " (did not finish)"; run = "" }
  ' "$BUILD/Testing/Temporary/LastTest.log"
}
configure() {
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVC_SANITIZE=ON -DVC_TESTS=ON >/dev/null
}
run_tests() {
  ctest --test-dir "$BUILD" --output-on-failure --test-output-size-failed 1048576 -j "$JOBS" && return
  local rc=$?
  echo "== failing test cases"
  failed_cases
  return $rc
}

# The UI tests open real windows: an Xvfb display of their own (a free
# number), SDL on X11 and Mesa's software GL. Every other process keeps the
# window-less modes (VC_HEADLESS=1); the UI tests start SDL themselves.
start_display() {
  local fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
  [ -s "$fd_file" ] || { echo "Xvfb did not start"; rm -f "$fd_file"; return 1; }
  export DISPLAY=":$(head -n1 "$fd_file")" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 VC_HEADLESS=1
  rm -f "$fd_file"
  trap 'kill $XVFB_PID 2>/dev/null; summary' EXIT
}

step set-up tools/setup.sh
step configure configure
step build cmake --build "$BUILD" -j "$JOBS"
step display start_display
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
step test run_tests
