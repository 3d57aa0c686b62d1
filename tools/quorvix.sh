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
  libsuperlu-dev libfreetype-dev zlib1g-dev
  libnanoflann-dev libembree-dev libnoise-dev libboost-graph-dev libdeflate-dev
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
    configure_and_build build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build/asan -j "$jobs" --output-on-failure
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
