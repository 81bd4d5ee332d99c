#!/usr/bin/env bash
# What loading the window's part costs a start with a window: start to the window mapped and
# to its text painted, tiny report, in rounds of each program in turn, on a private Xvfb with
# no window manager (run it inside scripts/gui_session.sh --bare). With OTHER_TARVEL, that
# build of the program (say, one with the window's libraries linked in) is timed beside.
# Prints medians, the spread of the rounds' medians, and peak memory.
# Usage: bench/window_start.sh BUILD_DIR [ROUNDS] [RUNS_PER_ROUND] [OTHER_TARVEL]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; rounds="${2:-5}"; per_round="${3:-5}"; other="${4:-}"
timing="$build/bench/window_timing"
[ -n "${DISPLAY:-}" ] || { echo "window_start.sh: no DISPLAY; run it inside scripts/gui_session.sh --bare" >&2; exit 2; }
bench_work wstart "$build" '[General]\r\nAutoExit=0\r\n'
echo hello > "$work/tiny.txt"
names=(tarvel); programs=("$work/tarvel")
if [ -n "$other" ]; then
  mkdir "$work/other"
  cp "$other" "$work/other/tarvel"
  printf '[General]\r\nAutoExit=0\r\n' > "$work/other/Tarvel.ini"
  names+=("the other tarvel"); programs+=("$work/other/tarvel")
fi
for i in "${!names[@]}"; do : > "$work/all.$i"; : > "$work/rounds.$i"; done
for _ in $(seq "$rounds"); do
  for i in "${!names[@]}"; do
    : > "$work/round"
    for _ in $(seq "$per_round"); do
      "$timing" --stdin "$work/tiny.txt" -- "${programs[$i]}" >> "$work/round" || true
      sleep 0.2
    done
    cat "$work/round" >> "$work/all.$i"
    awk '$2 >= 0 {print $2}' "$work/round" | median >> "$work/rounds.$i"
  done
done
echo "start with a window, tiny report: $rounds rounds of $per_round starts of each in turn (medians)"
for i in "${!names[@]}"; do
  map=$(awk '$1 >= 0 {print $1}' "$work/all.$i" | median)
  painted=$(awk '$2 >= 0 {print $2}' "$work/all.$i" | median)
  kib=$(awk '{print $3}' "$work/all.$i" | median)
  spread=$(sort -n "$work/rounds.$i" | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.0f to %.0f", lo, hi}')
  printf '  %-18s mapped %6.0f ms, painted %6.0f ms (rounds %s ms), peak %.1f MiB\n' \
    "${names[$i]}" "$map" "$painted" "$spread" "$(awk -v k="$kib" 'BEGIN {print k / 1024}')"
done
