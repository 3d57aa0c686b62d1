#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian 12 machine (run as root).
#   tools/quorvix.sh run    install what is missing, build Release, run the main job
#   tools/quorvix.sh test   install what is missing, build and test normal, TSan (the threaded
#                           modules' tests) and ASan+UBSan
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
jobs=${QV_JOBS:-$(nproc)}  # QV_JOBS caps the build jobs on a shared machine

# Debian packages the build and the tests need: one list per module under tools/packages/
# (one package a line, '#' starts a comment), kept in step with CMake's find_package calls.
mapfile -t packages < <(cat tools/packages/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# need_disk <GB> <build dirs...>: a cold run of the command fills about GB in its build folders;
# what they hold already counts as room. With less free space the command stops before it builds
# and says what it needs, rather than filling the disk in the middle of a build. Measured on the
# folders' sizes: build/release ~7 GB with every test and benchmark (~1 GB for the program alone),
# build/fuzz ~2 GB, build/tsan ~2 GB, build/asan ~7 GB at its fullest (one batch of test programs
# at a time), and ~3 GB more for a compiler cache filled from empty.
need_disk() {
  local need_gb=$1
  shift
  local free_kb held_kb=0 dir
  mkdir -p build
  free_kb=$(df -Pk build | awk 'NR == 2 { print $4 }')
  for dir in "$@"; do
    if [ -d "$dir" ]; then
      held_kb=$((held_kb + $(du -sk "$dir" | cut -f1)))
    fi
  done
  local need_kb=$((need_gb * 1024 * 1024 - held_kb))
  if [ "$need_kb" -gt "$free_kb" ]; then
    echo "quorvix.sh $cmd needs about $need_gb GB of disk for $* ($((held_kb / 1048576)) GB there" \
      "already, so $(((need_kb + 1048575) / 1048576)) GB more); $((free_kb / 1048576)) GB are free" \
      "on $(df -P build | awk 'NR == 2 { print $6 }')" >&2
    exit 1
  fi
}

# configure <build dir> <cmake args...>: every configure names every option the build relies on,
# so that what another command left in a build folder's cache never changes what this one builds.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DQV_BUILDINFO_LITERALS=OFF "$@" >/dev/null
}

# configure_and_build <build dir> <cmake args...> [-- <targets...>]
configure_and_build() {
  local dir=$1
  shift
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    args+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  targets=("$@")
  configure "$dir" "${args[@]}"
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$jobs"
  fi
}

# Names the next stage with the time taken so far, so a slow run shows where its time went.
stage() {
  echo "== $1 (at ${SECONDS} s)"
}

# run_tests <build dir>: a stage that finds no test fails.
run_tests() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --no-tests=error
}

# Every libFuzzer target named in tools/fuzz/*.conf, each for its seconds: clang, ASan+UBSan, a
# build dir of its own. A conf names the fuzz target, the program that writes its seeds into the
# folder it is given, the seconds and the largest input. Only a finding (a crash, a sanitizer
# report or leaked guarded blocks) or a fuzz build that does not come about fails the test command.
# Each target fuzzes on one core, so several run at once (the longest first); each gets its full
# seconds whatever runs beside it.
# Each target may grow to its 4 GB limit: no more at once than the memory holds.
fuzz_mem_slots=$(awk '/^MemTotal:/ { n = int($2 / (4 * 1048576)); print n < 1 ? 1 : n }' /proc/meminfo)
fuzz_at_once=$((jobs < 7 ? jobs : 7))
fuzz_at_once=$((fuzz_mem_slots < fuzz_at_once ? fuzz_mem_slots : fuzz_at_once))
run_fuzzers() {
  local dir=build/fuzz
  local confs=()
  mapfile -t confs < <(for conf in tools/fuzz/*.conf; do
    echo "$(. "$conf"; echo "$seconds") $conf"
  done | sort -k1,1nr -k2,2 | cut -d' ' -f2)
  local targets=()
  local conf
  for conf in "${confs[@]}"; do
    targets+=("$(. "$conf"; echo "$target")" "$(. "$conf"; echo "$seeds")")
  done
  if ! CC=clang CXX=clang++ configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_SANITIZE=ON -DQV_SANITIZE_THREAD=OFF -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF \
    -DQV_BUILD_BENCH=OFF ||
    ! cmake --build "$dir" -j "$jobs" --target "${targets[@]}"; then
    echo "the fuzz targets did not build" >&2
    return 1
  fi
  local running=0
  for conf in "${confs[@]}"; do
    if [ "$running" -ge "$fuzz_at_once" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    fuzz_one "$dir" "$conf" &
    running=$((running + 1))
  done
  wait || true
  # Reported in the confs' order once all have ended, so each target's lines stay together.
  local failed=0
  for conf in tools/fuzz/*.conf; do
    local target
    target=$(. "$conf"; echo "$target")
    local work="$dir/run/$target"
    if [ "$(cat "$work/result" 2>/dev/null)" = "clean" ]; then
      cat "$work/report"
    else
      cat "$work/report" >&2 2>/dev/null || echo "$target: did not report" >&2
      failed=1
    fi
  done
  return "$failed"
}

# fuzz_one <fuzz build dir> <conf>: writes the target's lines to <work>/report and "clean" or
# "finding" to <work>/result.
fuzz_one() {
  local dir=$1 conf=$2
  local target seeds seconds max_len
  # shellcheck disable=SC1090
  . "$conf"
  local work="$dir/run/$target"
  # First, so that a job that stops early never leaves the last run's result to be read.
  rm -rf "$work"
  mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
  echo finding >"$work/result"
  local exe seed_exe
  # Not into run/: the other targets' jobs make and delete files there meanwhile, and a folder
  # gone while find reads it fails the find.
  exe=$(find "$dir" -path "$dir/run" -prune -o -type f -name "$target" -perm -u+x -print |
    head -n 1)
  seed_exe=$(find "$dir" -path "$dir/run" -prune -o -type f -name "$seeds" -perm -u+x -print |
    head -n 1)
  if [ -z "$exe" ] || [ -z "$seed_exe" ] || ! "$seed_exe" "$work/seeds" >"$work/seeds.log" 2>&1; then
    {
      [ -z "$exe" ] && echo "$target: the fuzz target is not in $dir"
      [ -z "$seed_exe" ] && echo "$target: the seed writer $seeds is not in $dir"
      cat "$work/seeds.log" 2>/dev/null || true
      echo "$target: no fuzz seeds could be written"
    } >"$work/report"
    return 0
  fi
  local rc=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$exe" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 \
    -rss_limit_mb=4096 -close_fd_mask=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$work/seeds" >"$work/fuzz.log" 2>&1 || rc=$?
  if compgen -G "$work/artifacts/crash-*" >/dev/null || compgen -G "$work/artifacts/leak-*" >/dev/null; then
    { tail -n 80 "$work/fuzz.log"; echo "$target found a crash; inputs in $work/artifacts"; } >"$work/report"
    return 0
  fi
  {
    if [ "$rc" -ne 0 ]; then
      echo "warning: $target stopped with status $rc but found no crash (see $work/fuzz.log)"
    fi
    # libFuzzer's summary line; leak suppression tables may follow it.
    echo "$target: $(grep -E '^Done [0-9]+ runs' "$work/fuzz.log" | tail -n 1 || true)"
  } >"$work/report"
  echo clean >"$work/result"
}

# ThreadSanitizer over the tests of the modules that run their work on threads: the renderer and
# its editor, the physics (soft bodies, cloth, particles), painting, images and the task pool under
# them all. Only these programs are built, in a folder of their own; a race report fails its test.
# The suppressions name uninstrumented libraries' own internals only.
tsan_tests='^(qrender_.*|qedrender_test|qedsculpt_test|qphysics_test'
tsan_tests+='|qkernel_(paint|brush_painter|image)_test|qvilib_(task_pool|threads)_test)$'
run_tsan_tests() {
  local dir=build/tsan
  configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=OFF -DQV_SANITIZE_THREAD=ON \
    -DQV_FUZZ=OFF -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=OFF -DQV_TESTS_OUT_OF_ALL=OFF
  local targets=()
  mapfile -t targets < <(ctest --test-dir "$dir" -N -R "$tsan_tests" 2>/dev/null |
    sed -n 's/^ *Test *#[0-9]*: *//p')
  if [ ${#targets[@]} -eq 0 ]; then
    echo "no test matches the thread sanitizer's list" >&2
    return 1
  fi
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  TSAN_OPTIONS="suppressions=$here/testing/tsan_suppressions.txt:halt_on_error=0" \
    ctest --test-dir "$dir" -R "$tsan_tests" -j "$jobs" --output-on-failure --no-tests=error
}

cmd=${1:-}
case "$cmd" in
  run)
    need_disk 1 build/release
    install_missing
    # Only the program: no tests, no benchmarks.
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=OFF \
      -DQV_SANITIZE_THREAD=OFF -DQV_FUZZ=OFF -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF -- quorvix
    # The main job: render frame 1 of the start-up document to a PNG in out/.
    mkdir -p out
    echo "== quorvix -b -o out/render_ -F PNG -f 1"
    build/release/source/creator/quorvix -b -o out/render_ -F PNG -f 1
    echo "Image: $here/out/render_0001.png"
    ;;
  test)
    need_disk 21 build/release build/fuzz build/tsan build/asan
    install_missing
    # The benchmarks are built (not run) in the same build as the tests, so a broken one fails here.
    stage "release build"
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=OFF \
      -DQV_SANITIZE_THREAD=OFF -DQV_FUZZ=OFF -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=ON \
      -DQV_TESTS_OUT_OF_ALL=OFF
    stage "release tests"
    run_tests build/release
    stage "fuzzers"
    run_fuzzers
    stage "thread sanitizer"
    run_tsan_tests
    stage "address sanitizer build"
    # The sanitizer build keeps the asserts (QV_SANITIZE drops NDEBUG), so they run in the tests.
    # Its test programs (~110 MB each, statically linked) are built, run and deleted 40 at a time.
    configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON \
      -DQV_SANITIZE_THREAD=OFF -DQV_FUZZ=OFF -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=OFF \
      -DQV_TESTS_OUT_OF_ALL=ON
    stage "address sanitizer tests"
    # Last, so that the sanitizer run's summary closes the output.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
      python3 tools/test_batches.py build/asan 40 "$jobs"
    stage "done"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
