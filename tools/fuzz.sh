#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer,
# UBSan) and runs each for a bounded time on a copy of its committed seeds.
#
#   tools/fuzz.sh [seconds per target, default 120] [target ...]
#
# New inputs stay in build-fuzz/corpus/<target>/. A crash leaves its input in
# build-fuzz/crashes/<target>/; once the fault is mended, commit that input
# under fuzz/crashes/<target>/ so that CTest replays it in every test run.
set -euo pipefail
cd "$(dirname "$0")/.."
VC_FUZZ=1 tools/setup.sh
SECONDS_EACH=${1:-120}
shift || true
BUILD=${BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}
CC=${CC:-clang-14} CXX=${CXX:-clang++-14} \
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVC_FUZZ=ON -DVC_TESTS=OFF >/dev/null
TARGETS=("$@")
if ((${#TARGETS[@]} == 0)); then
  TARGETS=($(sed -n 's/^ *\([a-z0-9_]*\):[A-Za-z0-9]*Fuzzer\.cpp:.*/\1/p' fuzz/CMakeLists.txt))
fi
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for T in "${TARGETS[@]}"; do
  CORPUS="$BUILD/corpus/$T"
  CRASHES="$BUILD/crashes/$T"
  mkdir -p "$CORPUS" "$CRASHES"
  cp -n fuzz/corpus/"$T"/* "$CORPUS"/ 2>/dev/null || true
  [ -d fuzz/crashes/"$T" ] && cp -n fuzz/crashes/"$T"/* "$CORPUS"/ 2>/dev/null || true
  echo "== $T: ${SECONDS_EACH}s"
  if ! "$BUILD/fuzz/fuzz_$T" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -artifact_prefix="$CRASHES/" -print_final_stats=1 "$CORPUS" 2>"$BUILD/fuzz-$T.log"; then
    echo "!! $T found a fault: see $BUILD/fuzz-$T.log and $CRASHES/"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$BUILD/fuzz-$T.log" | sed "s/^/   /" || true
done
exit $status
