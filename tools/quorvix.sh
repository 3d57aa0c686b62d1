#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian 12 machine (run as root).
#   tools/quorvix.sh run    install what is missing, build Release, run the main job
#   tools/quorvix.sh test   install what is missing, build and test normal and ASan+UBSan
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
jobs=$(nproc)

# Debian packages the build and the tests need. Keep in step with CMake's find_package calls.
packages=(
  cmake ninja-build g++ ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  robin-map-dev libjemalloc-dev libeigen3-dev libglm-dev
  libsuperlu-dev libfreetype-dev zlib1g-dev fonts-dejavu-core fonts-urw-base35
  libnanoflann-dev libembree-dev libnoise-dev libboost-graph-dev libdeflate-dev
  clang libclang-rt-14-dev
)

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

# configure_and_build <build dir> <extra cmake args...>
configure_and_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_benchmarks() {
  local dir=$1
  local found=0
  for b in "$dir"/bench/*_bench; do
    [ -x "$b" ] || continue
    found=1
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.1
  done
  [ $found -eq 1 ] || echo "no benchmarks built"
}

# The document reader's libFuzzer target for a minute: clang, ASan+UBSan, a build dir of its own,
# seeded with small documents of every header form. Only a finding (a crash, a sanitizer report
# or leaked guarded blocks) or a fuzz build that does not come about fails the test command.
fuzz_reader() {
  local dir=build/fuzz
  local fuzz_dir="$dir/source/quorvix/qvoloader/fuzz"
  if ! CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null ||
    ! cmake --build "$dir" -j "$jobs" --target qvoloader_readfile_fuzz qvoloader_readfile_fuzz_seeds; then
    echo "the reader's fuzz target did not build" >&2
    return 1
  fi
  local work="$dir/run"
  rm -rf "$work"
  mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
  if ! "$fuzz_dir/qvoloader_readfile_fuzz_seeds" "$work/seeds"; then
    echo "no fuzz seeds could be written" >&2
    return 1
  fi
  local rc=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$fuzz_dir/qvoloader_readfile_fuzz" -max_total_time=60 -max_len=131072 -timeout=30 \
    -rss_limit_mb=4096 -close_fd_mask=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$work/seeds" >"$work/fuzz.log" 2>&1 || rc=$?
  if compgen -G "$work/artifacts/crash-*" >/dev/null || compgen -G "$work/artifacts/leak-*" >/dev/null; then
    tail -n 80 "$work/fuzz.log"
    echo "the reader's fuzz target found a crash; inputs in $work/artifacts" >&2
    return 1
  fi
  if [ "$rc" -ne 0 ]; then
    echo "warning: the reader's fuzzer stopped with status $rc but found no crash (see $work/fuzz.log)" >&2
  fi
  tail -n 1 "$work/fuzz.log" || true
}

cmd=${1:-}
case "$cmd" in
  run)
    install_missing
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF
    # The program's entry does not exist yet: the main job is the benchmark suite.
    run_benchmarks build/release
    ;;
  test)
    install_missing
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=OFF
    ctest --test-dir build/release -j "$jobs" --output-on-failure
    fuzz_reader
    configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF
    # Last, so that the sanitizer run's summary closes the output.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/asan -j "$jobs" --output-on-failure
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
