#!/usr/bin/env bash
# tools/quorvix.sh's fuzz_one, one fuzz target's job, while another target's job makes and deletes
# folders of its corpus in the same fuzz build: each run of a target that finds nothing ends with
# "clean" and libFuzzer's Done line. The fuzz target and its seed program are shell scripts that
# print what libFuzzer prints at the end of a clean run.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
eval "$(sed -n '/^fuzz_one() {/,/^}/p' "$here/tools/quorvix.sh")"
fake=$(mktemp -d)
churner=
# The churner is waited for before the folder goes, and a mkdir it started may still land once
# more: a removal racing it failed the test now and then after every run had passed.
finish() {
  if [ -n "$churner" ]; then
    kill "$churner" 2>/dev/null || true
    wait "$churner" 2>/dev/null || true
  fi
  rm -rf "$fake" 2>/dev/null || { sleep 0.2; rm -rf "$fake"; }
}
trap finish EXIT
cd "$fake"
dir=build/fuzz
mkdir -p "$dir/bin" tools/fuzz
printf '#!/bin/sh\necho "Done 10 runs in 1 second(s)" >&2\n' >"$dir/bin/toy_fuzz"
printf '#!/bin/sh\n: >"$1/seed"\n' >"$dir/bin/toy_fuzz_seeds"
chmod +x "$dir/bin/toy_fuzz" "$dir/bin/toy_fuzz_seeds"
printf 'target=toy_fuzz\nseeds=toy_fuzz_seeds\nseconds=1\nmax_len=16\n' >tools/fuzz/toy.conf

neighbour() {
  while :; do
    for i in $(seq 300); do
      mkdir -p "$dir/run/other/corpus/$i"
    done
    rm -rf "$dir/run/other"
  done
}
neighbour &
churner=$!

failed=0
# Each run after a clean one, as the test command runs again over its own fuzz folder.
for run in $(seq 100); do
  fuzz_one "$dir" tools/fuzz/toy.conf 2>"$fake/err" &
  wait $! || true
  result=$(cat "$dir/run/toy_fuzz/result" 2>/dev/null || echo none)
  report=$(cat "$dir/run/toy_fuzz/report" 2>/dev/null || true)
  if [ "$result" != clean ] || [ "$report" != "toy_fuzz: Done 10 runs in 1 second(s)" ] ||
    [ -s "$fake/err" ]; then
    echo "FAIL run $run: result $result, report '$report'"
    cat "$fake/err"
    failed=1
  fi
  # The fuzzer must have run this time, not left the last run's files.
  if [ ! -e "$dir/run/toy_fuzz/seeds/seed" ]; then
    echo "FAIL run $run: no seeds written"
    failed=1
  fi
  rm -f "$dir/run/toy_fuzz/seeds/seed"
done
exit $failed
