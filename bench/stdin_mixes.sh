#!/usr/bin/env bash
# Standard input of every byte mix in linear time: the headless run on MIB MiB of each mix
# (plain LF lines, CR LF lines, lone CRs, byte 26 inside lines, NUL bytes, all of them at
# random), with the standard-input file and standard output on. Runs in rounds of every mix
# one after the other; prints each mix's median time, its ratio to plain LF lines paired
# per round (median and spread).
# Usage: bench/stdin_mixes.sh BUILD_DIR [RUNS] [MIB]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; runs="${2:-5}"; mib="${3:-64}"
bench_work mixes "$build" '[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[SaveToFile]\r\nStdInput=1\r\n'
size=$((mib << 20))
make_mixes "$size" "$work"
mixes=(lf crlf lone_cr sub_in_line nul random_mix)

# One run of a mix: its wall time in milliseconds.
run_ms() {
  local start end
  start=$(date +%s%N)
  "$work/tarvel" < "$work/$1" > /dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

for _ in $(seq "$runs"); do
  for mix in "${mixes[@]}"; do
    rm -f "$work"/*_SIN.txt
    sync
    run_ms "$mix" >> "$work/$mix.ms"
  done
done

echo "standard input by byte mix, $mib MiB each, medians of $runs rounds (headless; stdin file and stdout on)"
for mix in "${mixes[@]}"; do
  ms=$(median < "$work/$mix.ms")
  paste -d' ' "$work/$mix.ms" "$work/lf.ms" | awk '{print ($2 > 0 ? $1 / $2 : 0)}' > "$work/$mix.ratio"
  awk -v m="$mix" -v t="$ms" -v r="$(median < "$work/$mix.ratio")" \
      -v lo="$(sort -n "$work/$mix.ratio" | head -1)" -v hi="$(sort -n "$work/$mix.ratio" | tail -1)" \
    'BEGIN {printf "  %-14s %7.3f s   %5.2fx plain LF lines (paired %.2f-%.2f)\n", m, t / 1000, r, lo, hi}'
done
