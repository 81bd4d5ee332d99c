#!/usr/bin/env bash
# Window benchmarks on a private Xvfb with no window manager (run it inside
# scripts/gui_session.sh --bare, as scripts/bench.sh does): start to a mapped window with a
# tiny report; start to a window painted with reports of 10 MiB, 100 MiB and 1 GiB and with
# lines of 10 and 100 MB; select all and copy of 100 MiB. Each beside a peer measured in the
# same run. Prints medians of time and peak resident memory, and their ratios.
# Usage: bench/window.sh BUILD_DIR [RUNS]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; runs="${2:-5}"
timing="$build/bench/window_timing"
[ -n "${DISPLAY:-}" ] || { echo "window.sh: no DISPLAY; run it inside scripts/gui_session.sh --bare" >&2; exit 2; }
bench_work wbench "$build"
echo hello > "$work/tiny.txt"
make_lines $((10 << 20)) "$work/10.txt"
make_lines $((100 << 20)) "$work/100.txt"
make_lines $((1024 << 20)) "$work/1024.txt"
make_long_line 10000000 "$work/line10.txt"
make_long_line 100000000 "$work/line100.txt"

# COLUMN(1 map, 2 painted, 4 copied) RUNS STDIN [--then KEYS | --exit] -- COMMAND...:
# prints "median_ms median_peak_kib" (-1 ms when no run got there).
measure() {
  local column="$1" n="$2" input="$3"; shift 3
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  : > "$work/runs"
  for _ in $(seq "$n"); do
    "$timing" --stdin "$input" "${options[@]}" "$@" >> "$work/runs" || true
    sleep 0.2
  done
  local ms kib
  ms=$(awk -v c="$column" '$c >= 0 {print $c}' "$work/runs" | median)
  kib=$(awk '{print $3}' "$work/runs" | median)
  echo "$ms $kib"
}

# NAME "MS KIB" [INPUT_BYTES]: one line of figures, memory also as a multiple of the input.
row() {
  local ms kib
  read -r ms kib <<<"$2"
  awk -v name="$1" -v ms="$ms" -v kib="$kib" -v input="${3:-0}" 'BEGIN {
    t = ms < 0 ? "    not there" : sprintf("%9.0f ms", ms)
    m = input > 0 ? sprintf("  (%.2f x input)", kib * 1024 / input) : ""
    printf "  %-46s %s %8.1f MiB%s\n", name, t, kib / 1024, m }'
}

# "MS KIB" "MS KIB": the first time as a multiple of the second.
ratio() {
  awk -v a="${1%% *}" -v b="${2%% *}" 'BEGIN {
    if (a < 0 || b <= 0) print "  ratio: -"; else printf "  ratio: %.2f x the peer'"'"'s time\n", a / b }'
}

size_of() { stat -c %s "$1"; }
big_runs=$(( runs < 3 ? runs : 3 ))

echo "window, medians of $runs runs (Xvfb, no window manager; $big_runs runs of the 1 GiB and 10 MB line cases)"
echo " start to a mapped window, tiny report:"
t=$(measure 1 "$runs" "$work/tiny.txt" -- "$work/tarvel"); row "tarvel" "$t"
x=$(measure 1 "$runs" /dev/null -- xmessage hello); row "xmessage hello" "$x"
z=$(measure 1 "$runs" /dev/null -- zenity --text-info --filename="$work/tiny.txt"); row "zenity --text-info" "$z"
for size in 10 100; do
  echo " start to the window painted with a $size MiB report of 80-byte lines:"
  input="$work/$size.txt"
  t=$(measure 2 "$runs" "$input" -- "$work/tarvel"); row "tarvel, $size MiB on standard input" "$t" "$(size_of "$input")"
  z=$(measure 2 "$runs" /dev/null -- zenity --text-info --filename="$input"); row "zenity --text-info, $size MiB file" "$z" "$(size_of "$input")"
  ratio "$t" "$z"
done

echo " start to the first screen painted with 1 GiB on standard input:"
input="$work/1024.txt"
t=$(measure 2 "$big_runs" "$input" -- "$work/tarvel"); row "tarvel, window" "$t" "$(size_of "$input")"
# The peer is the same report run without a window: what the view adds on top of reading.
h=$(measure 2 "$big_runs" "$input" --exit -- env -u DISPLAY "$work/tarvel")
row "tarvel without a display, start to end" "$h" "$(size_of "$input")"
ratio "$t" "$h"

echo " start to the window painted with one line without a break opportunity:"
input="$work/line10.txt"
t=$(measure 2 "$runs" "$input" -- "$work/tarvel"); row "tarvel, 10 MB line" "$t" "$(size_of "$input")"
z=$(measure 2 1 /dev/null -- zenity --text-info --filename="$input"); row "zenity --text-info, 10 MB line (1 run, 60 s cap)" "$z" "$(size_of "$input")"
ratio "$t" "$z"
input="$work/line100.txt"
t=$(measure 2 "$big_runs" "$input" -- "$work/tarvel"); row "tarvel, 100 MB line" "$t" "$(size_of "$input")"

echo " select all and copy, 100 MiB report (click, Ctrl+A, Ctrl+C until the clipboard is owned):"
input="$work/100.txt"
t=$(measure 4 "$runs" "$input" --then "ctrl+a ctrl+c" -- "$work/tarvel"); row "tarvel" "$t" "$(size_of "$input")"
z=$(measure 4 "$runs" /dev/null --then "ctrl+a ctrl+c" -- zenity --text-info --filename="$input"); row "zenity --text-info" "$z" "$(size_of "$input")"
ratio "$t" "$z"

echo " the view alone, in process (offscreen), 1 GiB of 80-byte lines in memory, $big_runs runs:"
"$build/bench/view_timing" 1024 "$big_runs" 2>/dev/null > "$work/view"
for c in 1 2 3 4; do eval "v$c=\$(awk -v c=$c '{print \$c}' \"\$work/view\" | median)"; done
printf "  %-46s %9.1f ms\n" "SetReport to the first screen painted" "$v1" "Ctrl+End: every line found, the end painted" "$v2" \
  "select all and copy" "$v3" "peer: one memchr pass counting the lines" "$v4"
awk -v a="$v2" -v b="$v4" 'BEGIN { printf "  ratio: scrolling to the end takes %.2f x the pass\n", a / b }'
