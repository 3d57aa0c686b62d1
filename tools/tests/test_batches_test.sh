#!/usr/bin/env bash
# tools/test_batches.py on a small project whose three test programs are out of the default
# build: it builds them two at a time, runs every test once, names the one that fails, ends with
# status 1 and leaves no test program behind.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"
cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(batches C)
enable_testing()
foreach(row "passes_one;0" "fails;1" "passes_two;0")
  list(GET row 0 name)
  list(GET row 1 status)
  file(WRITE ${CMAKE_BINARY_DIR}/${name}.c "int main(void) { return ${status}; }\n")
  add_executable(${name} EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/${name}.c)
  add_test(NAME ${name} COMMAND ${name})
endforeach()
add_test(NAME script COMMAND sh -c "exit 0")
CMAKE
cmake -S "$work/src" -B "$work/build" -G Ninja >/dev/null && cmake --build "$work/build" >/dev/null || exit 1

python3 "$here/tools/test_batches.py" "$work/build" 2 2 >"$work/out" 2>&1
status=$?
failed=0
if [ "$status" -ne 1 ]; then
  echo "FAIL: status $status, not 1"
  failed=1
fi
if ! grep -q "^== 4 tests in 3 batches: 1 failed: fails$" "$work/out"; then
  echo "FAIL: the summary does not name the failing test"
  failed=1
fi
for name in passes_one fails passes_two; do
  if [ -e "$work/build/$name" ]; then
    echo "FAIL: $name was left in the build folder"
    failed=1
  fi
  if ! grep -q "Test *#[0-9]*: $name " "$work/out"; then
    echo "FAIL: $name did not run"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || cat "$work/out"
exit $failed
