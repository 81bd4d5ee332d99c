#!/usr/bin/env bash
# Window benchmarks on a private Xvfb with no window manager (run it inside
# scripts/gui_session.sh --bare, as scripts/bench.sh does): start to a mapped window with a
# tiny report, and start to a window painted with a 10 MiB and a 100 MiB report, each beside
# a peer measured in the same run. Prints medians of time and peak resident memory.
# Usage: bench/window.sh BUILD_DIR [RUNS]
set -euo pipefail
build="${1:?build dir}"; runs="${2:-5}"
timing="$build/bench/window_timing"
work="$(mktemp -d /tmp/tarvel-wbench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
[ -n "${DISPLAY:-}" ] || { echo "window.sh: no DISPLAY; run it inside scripts/gui_session.sh --bare" >&2; exit 2; }

cp "$build/tarvel" "$work/tarvel"
echo hello > "$work/tiny.txt"
make_input() {  # MIB FILE: 80-byte lines
  { yes 'The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor' \
      | head -c $(($1 << 20)) || true; } > "$2"
}
make_input 10 "$work/10.txt"
make_input 100 "$work/100.txt"

source "$(dirname "${BASH_SOURCE[0]}")/median.sh"

# NAME COLUMN(1 map, 2 painted) STDIN -- COMMAND...: prints "median_ms median_peak_mib".
measure() {
  local column="$1" input="$2"; shift 3
  : > "$work/runs"
  for _ in $(seq "$runs"); do
    "$timing" --stdin "$input" -- "$@" >> "$work/runs" || true
    sleep 0.2
  done
  local ms mem
  ms=$(awk -v c="$column" '$c >= 0 {print $c}' "$work/runs" | median)
  mem=$(awk '{print $3}' "$work/runs" | median)
  awk -v ms="$ms" -v kib="$mem" 'BEGIN {printf "%9.0f ms %8.1f MiB", ms, kib/1024}'
}

row() { printf "  %-44s %s\n" "$1" "$2"; }

echo "window, medians of $runs runs (Xvfb, no window manager)"
echo " start to a mapped window, tiny report:"
t=$(measure 1 "$work/tiny.txt" -- "$work/tarvel"); row "tarvel" "$t"
x=$(measure 1 /dev/null -- xmessage hello); row "xmessage hello" "$x"
z=$(measure 1 /dev/null -- zenity --text-info --filename="$work/tiny.txt"); row "zenity --text-info" "$z"
for size in 10 100; do
  echo " start to the window painted with a $size MiB report:"
  t=$(measure 2 "$work/$size.txt" -- "$work/tarvel"); row "tarvel, $size MiB on standard input" "$t"
  z=$(measure 2 /dev/null -- zenity --text-info --filename="$work/$size.txt"); row "zenity --text-info, $size MiB file" "$z"
done
