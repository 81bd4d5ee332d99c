#!/usr/bin/env bash
# Standard input of every byte mix in linear time: the headless run on MIB MiB of each mix
# (plain LF lines, CR LF lines, lone CRs, byte 26 inside lines, NUL bytes, all of them at
# random), with the standard-input file and standard output on. Prints medians and each
# mix's ratio to plain LF lines of the same size.
# Usage: bench/stdin_mixes.sh BUILD_DIR [RUNS] [MIB]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; runs="${2:-5}"; mib="${3:-64}"
work="$(mktemp -d /tmp/tarvel-mixes-XXXXXX)"
trap 'rm -rf "$work"' EXIT

cp "$build/tarvel" "$work/tarvel"
printf '[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[SaveToFile]\r\nStdInput=1\r\n' > "$work/Tarvel.ini"
size=$((mib << 20))
make_mixes "$size" "$work"

echo "standard input by byte mix, $mib MiB each, medians of $runs runs (headless; stdin file and stdout on)"
declare -A seconds
for mix in lf crlf lone_cr sub_in_line nul random_mix; do
  : > "$work/times"
  for _ in $(seq "$runs"); do
    rm -f "$work"/*_SIN.txt
    /usr/bin/time -f '%e' -o "$work/t" "$work/tarvel" < "$work/$mix" > /dev/null
    cat "$work/t" >> "$work/times"
  done
  seconds[$mix]=$(median < "$work/times")
done
for mix in lf crlf lone_cr sub_in_line nul random_mix; do
  awk -v m="$mix" -v t="${seconds[$mix]}" -v base="${seconds[lf]}" \
    'BEGIN {printf "  %-14s %7.2f s   %5.2fx plain LF lines\n", m, t, (base > 0 ? t / base : 0)}'
done
