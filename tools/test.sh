#!/usr/bin/env bash
# Builds and runs every test: the native suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (float-to-integer overflow
# included), the threaded render's and TIFF files' tests under
# ThreadSanitizer, a short run of the fuzz targets built with clang, and the Windows build of the suite under wine
# on a virtual X display (the plug-in's dialogs are driven there).
# Each leg ends with its time and the number of tests it ran; a summary of
# every leg that ran closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)

summary=()
run_start=$(date +%s)
print_summary() {
  local total=$(( $(date +%s) - run_start ))
  echo "== legs"
  if [ ${#summary[@]} -gt 0 ]; then printf '%s\n' "${summary[@]}"; fi
  printf '%-60s %4d:%02d\n' "all legs on $jobs cores" $((total / 60)) $((total % 60))
}
trap print_summary EXIT
# The disk's free space opens each leg: a leg that runs out of room shows how
# much it started with. The whole run takes about 3.5 GiB.
free_gib() { df -P -k . | awk 'NR == 2 {printf "%.1f", $4 / 1048576}'; }
leg() {
  leg_name=$1
  leg_start=$(date +%s)
  echo "== $leg_name ($(free_gib) GiB free)"
}
# A passed sanitizer leg's build (1.4 GiB for AddressSanitizer's) is removed
# when less than 8 GiB remain, so that the legs after it have room; with more
# it is kept for the next run's incremental build.
drop_build_if_short() {
  if awk -v free="$(free_gib)" 'BEGIN {exit !(free < 8)}'; then
    echo "== removing $1: $(free_gib) GiB free"
    rm -rf "$1"
  fi
}
leg_done() {
  local seconds=$(( $(date +%s) - leg_start ))
  local line
  line=$(printf '%-60s %4d:%02d  %s' "$leg_name" $((seconds / 60)) $((seconds % 60)) "$1")
  echo "== done: $line"
  summary+=("$line")
}
# ctest with its output kept, and the count of what it ran.
run_ctest() {
  local dir=$1
  shift
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@" | tee "$dir/ctest-output.txt"
}
ctest_count() {
  grep -Eo 'tests failed out of [0-9]+' "$1/ctest-output.txt" | grep -Eo '[0-9]+$'
}
# GoogleTest cases that passed, from the output of every executable ctest ran.
gtest_passed() {
  grep -Eo '^\[  PASSED  \] [0-9]+ test' "$@" | grep -Eo '[0-9]+ test' | awk '{s += $1} END {print s + 0}'
}

# The benchmarks and the reference renders are built, not run: they are
# linked plainly here (see ORBALIX_MEASURE_LTO).
leg "native build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBALIX_MEASURE_LTO=OFF >/dev/null
cmake --build build/release -j "$jobs"
run_ctest build/release
leg_done "$(ctest_count build/release) tests"

# The sanitizer builds keep line tables and inlined frames (-g1): their
# reports name every frame's file and line as with full debug information.
# Our libraries are built at -O2 there. The test code of the AddressSanitizer
# build is at -O0, where the instrumented compile takes half the time of -O1
# and the suite runs a tenth longer; that of the ThreadSanitizer build at -O1.
leg "sanitizer build"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORBALIX_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DORBALIX_LIBRARY_FLAGS=-O2 >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/asan
leg_done "$(ctest_count build/asan) tests"
drop_build_if_short build/asan

leg "thread sanitizer build: the threaded render and TIFF files"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORBALIX_TSAN=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DORBALIX_LIBRARY_FLAGS=-O2 >/dev/null
cmake --build build/tsan -j "$jobs" --target test_render_threads test_render_run test_app
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# The threaded render's cases in shards (one a core, at most four: each
# instrumented process is large), the run's cases beside them.
shards=$(( jobs < 4 ? jobs : 4 ))
rm -f build/tsan/threads-output-*.txt
pids=()
for shard in $(seq 0 $((shards - 1))); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard build/tsan/test_render_threads --gtest_brief=1 \
    --gtest_filter='Cases/RenderThreads.EveryThreadCount*:RenderThreadsCheck.*' \
    >"build/tsan/threads-output-$shard.txt" 2>&1 &
  pids+=($!)
done
build/tsan/test_render_run --gtest_brief=1 --gtest_filter='RunState.*:RenderRun*' >build/tsan/run-output.txt 2>&1 &
pids+=($!)
# TIFF files are decoded and encoded in groups of strips on worker threads.
build/tsan/test_app --gtest_brief=1 --gtest_filter='ImageFiles.Tiff*' >build/tsan/tiff-output.txt 2>&1 &
pids+=($!)
tsan_status=0
for pid in "${pids[@]}"; do wait "$pid" || tsan_status=1; done
cat build/tsan/threads-output-*.txt build/tsan/run-output.txt build/tsan/tiff-output.txt
[ "$tsan_status" -eq 0 ]
unset TSAN_OPTIONS
leg_done "$(gtest_passed build/tsan/threads-output-*.txt build/tsan/run-output.txt build/tsan/tiff-output.txt) tests"
drop_build_if_short build/tsan

leg "fuzz targets under clang's sanitizers, a short run of each"
FUZZ_SEED=1 bash tools/fuzz/run_fuzz.sh 10 | tee build/fuzz-output.txt
leg_done "$(grep -c '^== fuzzing' build/fuzz-output.txt) targets, $(grep -Eo 'number_of_executed_units: *[0-9]+' \
  build/fuzz-output.txt | grep -Eo '[0-9]+$' | awk '{s += $1} END {print s + 0}') inputs"

leg "Windows build under wine"
bash tools/build-mingw-jpeg.sh build/mingw-jpeg
cmake -S . -B build/win64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DJPEG_INCLUDE_DIR="$PWD/build/mingw-jpeg/include" -DJPEG_LIBRARY="$PWD/build/mingw-jpeg/lib/libjpeg.a" >/dev/null
cmake --build build/win64 -j "$jobs"
export WINEPREFIX="$PWD/build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The plug-in's dialogs need a display: a virtual one for the length of the leg.
# The dialog tests spend most of their time waiting for the dialogs (a minute
# and a half, a few seconds of it working): one more test runs beside them.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
  "wineboot -i >/dev/null 2>&1 || true; ctest --test-dir build/win64 -j $((jobs + 1)) --output-on-failure" \
  | tee build/win64/ctest-output.txt
# Each executable is one ctest test there: its log holds its GoogleTest cases.
leg_done "$(ctest_count build/win64) tests ($(gtest_passed build/win64/Testing/Temporary/LastTest.log) GoogleTest cases)"
