#!/usr/bin/env bash
# An idle window makes no GL calls and uses under 1 % of a core: the interactive program on a
# private Xvfb, traced with apitrace. Two runs differ only in 2 s more of idling after the
# window settled; they must make the same number of GL calls. The processor time of those 2 s
# is read from /proc (nanoseconds on the processor, all threads).
#   bench/idle_window_trace.sh [program]     (default: build/release/source/creator/quorvix)
set -euo pipefail

exe=$(realpath "${1:-build/release/source/creator/quorvix}")
settle=4 # seconds for the window to open and draw
idle=2
for tool in Xvfb apitrace; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/packages)" >&2; exit 2; }
done
[ -x "$exe" ] || { echo "$exe: no such program (build it first)" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

display=
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=:$n
    break
  fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 2; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

cpu_ns() { # nanoseconds every thread of a process ran
  cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum }'
}

# run <name> <seconds idle after settling>: prints "<GL calls> <nanoseconds while idle>"
run() {
  local name=$1 extra=$2
  mkdir -p "$work/$name"
  (cd "$work/$name" && env -i HOME="$work/$name" TEMP="$work/$name" PATH=/usr/bin:/bin \
    DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 \
    apitrace trace --api gl --output "$work/$name.trace" "$exe" >"$work/$name.log" 2>&1) &
  local tracer=$!
  sleep "$settle"
  local program
  program=$(pgrep -n -f "^$exe" || true)
  [ -n "$program" ] || { echo "the program did not start (see $work/$name.log)" >&2; exit 1; }
  local before after
  before=$(cpu_ns "$program")
  sleep "$extra"
  after=$(cpu_ns "$program")
  kill -TERM "$program"
  wait "$tracer" || true
  local calls
  calls=$(apitrace dump --color=never "$work/$name.trace" | grep -c '^[0-9]' || true)
  echo "$calls $((after - before))"
}

read -r calls_short _ < <(run short 0)
read -r calls_long idle_ns < <(run long "$idle")
gl_idle=$((calls_long - calls_short))
percent=$(awk -v t="$idle_ns" -v s="$idle" 'BEGIN { printf "%.2f", 100 * t / 1e9 / s }')
echo "GL calls during ${idle} s of idling: $gl_idle (runs: $calls_short and $calls_long calls)"
echo "processor time while idle: $percent % of a core"
if [ "$gl_idle" -ne 0 ] || awk -v p="$percent" 'BEGIN { exit !(p >= 1) }'; then
  echo "the idle window is not idle" >&2
  exit 1
fi
