#!/usr/bin/env bash
# tools/quorvix.sh on a disk with too little free space: each command stops before it installs or
# builds anything, with status 1 and a line saying how much disk it needs. The script runs from a
# copy with no build folders yet; df reports 1 MB free; the installers and the build tools only
# record that they were called.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
mkdir -p "$fake/repo/tools"
cp -r "$here/tools/quorvix.sh" "$here/tools/packages" "$here/tools/fuzz" "$fake/repo/tools/"
for tool in dpkg-query apt-get cmake ctest ninja clang clang++; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/called"\nexit 1\n' "$tool" "$fake" >"$fake/$tool"
done
printf '#!/bin/sh\necho "Filesystem 1024-blocks Used Available Capacity Mounted on"\necho "fake 2048 1024 1024 50%% /fake"\n' >"$fake/df"
chmod +x "$fake"/*

failed=0
for row in "run 1" "test 21"; do
  command=${row% *} need=${row#* }
  rm -f "$fake/called"
  PATH="$fake:$PATH" bash "$fake/repo/tools/quorvix.sh" "$command" >"$fake/out" 2>"$fake/err"
  status=$?
  if [ "$status" -ne 1 ]; then
    echo "FAIL $command: status $status, not 1"
    failed=1
  fi
  if ! grep -q "^quorvix.sh $command needs about $need GB of disk for .*; 0 GB are free on /fake$" "$fake/err"; then
    echo "FAIL $command: no line saying what it needs:"
    cat "$fake/err"
    failed=1
  fi
  if [ -e "$fake/called" ]; then
    echo "FAIL $command: went on with a full disk:"
    cat "$fake/called"
    failed=1
  fi
done
exit $failed
