#!/usr/bin/env bash
# Sets up, builds the test suite under AddressSanitizer and UBSan, and runs it.
# Prints the time of each step, so a slow step shows in every run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build-asan}

# The cores this run may use: nproc counts the ones the scheduler allows
# (taskset, cpusets); a CPU quota of the cgroup (containers, CI runners)
# lowers that further.
usable_cores() {
  local cores quota period line
  cores=$(nproc)
  line=$(cat "/sys/fs/cgroup$(sed -n 's/^0:://p' /proc/self/cgroup)/cpu.max" 2>/dev/null) ||
    line="$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us /sys/fs/cgroup/cpu/cpu.cfs_period_us 2>/dev/null | tr '\n' ' ')"
  read -r quota period <<<"$line" || true
  if [[ $quota =~ ^[0-9]+$ && $period =~ ^[0-9]+$ && $period -gt 0 ]]; then
    quota=$(( (quota + period - 1) / period ))
    (( quota < cores )) && cores=$quota
  fi
  echo $(( cores > 0 ? cores : 1 ))
}
JOBS=${JOBS:-$(usable_cores)}
# Test processes wait much of their time (for windows, timers, their child
# processes): twice as many test jobs as cores keep the cores busy.
TEST_JOBS=${TEST_JOBS:-$((JOBS * 2))}

# CI (CI=true, as .ci/run and most CI services set it) keeps only line tables
# as debug information: sanitizer reports still name files and lines, and
# the build writes and links far less. Local runs keep full -g.
LINE_DEBUG=OFF
[ "${CI:-}" = true ] && LINE_DEBUG=ON

STEPS=()
# The processor time (user + system, in ms) of the shell's finished children
# so far: the cutime and cstime fields of its /proc stat, after the command name.
child_cpu_ms() {
  local stat
  stat=$(</proc/$$/stat)
  read -r -a stat <<<"${stat##*) }"
  echo $(( (stat[13] + stat[14]) * 1000 / $(getconf CLK_TCK) ))
}
# step <name> <command...>: runs one step and records how long it took, on
# the clock and in processor time (which depends less on other load).
step() {
  local name=$1 start=$EPOCHREALTIME cpu0 rc=0
  shift
  cpu0=$(child_cpu_ms)
  "$@" || rc=$?
  local end=$EPOCHREALTIME cpu=$(( $(child_cpu_ms) - cpu0 ))
  local ms=$(( (${end//[.,]/} - ${start//[.,]/}) / 1000 ))
  local took
  printf -v took '%d.%d s' $((ms / 1000)) $((ms % 1000 / 100))
  STEPS+=("$(printf '%-10s %10s   cpu %6d.%d s' "$name" "$took" $((cpu / 1000)) $((cpu % 1000 / 100)))$([ $rc -eq 0 ] || echo "  (failed, exit $rc)")")
  echo "== $name: $took"
  return $rc
}
# The ten slowest translation units of the last build, from ninja's log
# (an output's last entry counts); a unity batch lists the files it holds.
slowest_units() {
  local log=$BUILD/.ninja_log
  [ -f "$log" ] || return 0
  echo "== slowest translation units (${JOBS} jobs)"
  awk -F '\t' '!/^#/ && $4 ~ /\.o$/ { t[$4] = $2 - $1 } END { for (o in t) print t[o] "\t" o }' "$log" |
    sort -rn | awk 'NR <= 10' |
    while IFS=$'\t' read -r ms obj; do
      local what=${obj#*CMakeFiles/}
      if [[ $obj == */Unity/* ]]; then
        what+=" ($(sed -n 's|^#include "\(.*\)"$|\1|p' "$BUILD/${obj%.o}" | xargs -r -n 1 basename | paste -sd ' '))"
      fi
      printf '   %6d.%d s  %s\n' $((ms / 1000)) $((ms % 1000 / 100)) "$what"
    done
}
summary() {
  echo "== step times (wall, processor)"
  printf '   %s\n' "${STEPS[@]}"
  # A report only: it never changes the run's exit code.
  slowest_units || true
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
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVC_SANITIZE=ON -DVC_TESTS=ON \
    -DVC_LINE_DEBUG_INFO=$LINE_DEBUG >/dev/null
}
run_tests() {
  ctest --test-dir "$BUILD" --output-on-failure --test-output-size-failed 1048576 -j "$TEST_JOBS" \
    --resource-spec-file "$DISPLAYS_FILE" && return
  local rc=$?
  echo "== failing test cases"
  failed_cases
  return $rc
}

# The UI tests open real windows: one Xvfb display per test job (each a free
# number), SDL on X11 and Mesa's software GL. CTest hands the displays out
# as resources (the file written here), so window tests run side by side,
# each on a display of its own, and the test main (or the end-to-end script)
# takes DISPLAY from the one it was given. Every other process keeps the
# window-less modes (VC_HEADLESS=1); the UI tests start SDL themselves.
XVFB_PIDS=()
stop_displays() {
  local pid
  for pid in "${XVFB_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}
start_displays() {
  local n fd_files=() numbers=() entries=()
  trap 'stop_displays; summary' EXIT
  # Each server's standard error is kept, named after its display once it
  # has one: a road whose window manager fails there quotes it.
  XVFB_ERRORS=$BUILD/Testing/xvfb
  [[ $XVFB_ERRORS == /* ]] || XVFB_ERRORS=$PWD/$XVFB_ERRORS
  rm -rf "$XVFB_ERRORS" && mkdir -p "$XVFB_ERRORS"
  for ((n = 0; n < TEST_JOBS; n++)); do
    fd_files+=("$(mktemp)")
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"${fd_files[n]}" 2>"$XVFB_ERRORS/start-$n.err" &
    XVFB_PIDS+=($!)
  done
  for ((n = 0; n < TEST_JOBS; n++)); do
    for _ in $(seq 100); do [ -s "${fd_files[n]}" ] && break; sleep 0.1; done
    [ -s "${fd_files[n]}" ] || { echo "Xvfb did not start: $(cat "$XVFB_ERRORS/start-$n.err")"; rm -f "${fd_files[@]}"; return 1; }
    numbers+=("$(head -n1 "${fd_files[n]}")")
    mv "$XVFB_ERRORS/start-$n.err" "$XVFB_ERRORS/display-${numbers[n]}.err"
    entries+=("{ \"id\": \"${numbers[n]}\", \"slots\": 1 }")
  done
  export VC_XVFB_ERRORS=$XVFB_ERRORS
  rm -f "${fd_files[@]}"
  DISPLAYS_FILE=$BUILD/Testing/displays.json
  [[ $DISPLAYS_FILE == /* ]] || DISPLAYS_FILE=$PWD/$DISPLAYS_FILE
  mkdir -p "${DISPLAYS_FILE%/*}"
  local IFS=,
  printf '{ "version": { "major": 1, "minor": 0 },\n  "local": [ { "display": [ %s ] } ] }\n' \
    "${entries[*]}" >"$DISPLAYS_FILE"
  export DISPLAY=":${numbers[0]}" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 VC_HEADLESS=1
}

# The fuzz targets built as tools/fuzz.sh builds them (clang, libFuzzer,
# the sanitizers), but not run: code clang's warnings refuse fails here, not
# at the next fuzzing session. Unoptimised and without debug information (a
# build check only), in its own folder; VC_FUZZ_BUILD=0 leaves it out.
FUZZ_BUILD=${FUZZ_BUILD_DIR:-build-fuzz-check}
fuzz_build() {
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_C_FLAGS="-O0 -g0" -DCMAKE_CXX_FLAGS="-O0 -g0" -DVC_FUZZ=ON -DVC_TESTS=OFF >/dev/null &&
    cmake --build "$FUZZ_BUILD" -j "$JOBS" --target fuzz_all
}

# The sanitizer build and the fuzz check take about 20 GB: a disk that fills
# up halfway shows only as a linker killed by SIGBUS, so say it first.
free_gb=$(df -Pk . | awk 'NR == 2 { print int($4 / 1048576) }')
echo "== free disk: ${free_gb} GB"
[ "${free_gb:-0}" -ge 20 ] || echo "== warning: less than 20 GB free; the build may not fit"

step set-up tools/setup.sh
step configure configure
step build cmake --build "$BUILD" -j "$JOBS"
[ "${VC_FUZZ_BUILD:-1}" = 0 ] || step fuzz-build fuzz_build
step display start_displays
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# Mesa writes its shader cache from threads of the lowest priority, and a
# process that ends joins them: while the parallel tests keep every core
# busy, an encoder that has finished its file could wait minutes to exit.
# The tests compile their few programs afresh instead.
export MESA_SHADER_CACHE_DISABLE=true
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
step test run_tests
