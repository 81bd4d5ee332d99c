#!/usr/bin/env bash
# Standard input of every byte mix in linear time: the headless run on MIB MiB of each mix
# (plain LF lines, CR LF lines, lone CRs, byte 26 inside lines, NUL bytes, all of them at
# random), with the standard-input file and standard output on. Prints medians and each
# mix's ratio to plain LF lines of the same size.
# Usage: bench/stdin_mixes.sh BUILD_DIR [RUNS] [MIB]
set -euo pipefail
build="${1:?build dir}"; runs="${2:-5}"; mib="${3:-64}"
work="$(mktemp -d /tmp/tarvel-mixes-XXXXXX)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/median.sh"

cp "$build/tarvel" "$work/tarvel"
printf '[LogTo]\r\nScreen=0\r\nStdOut=1\r\n[SaveToFile]\r\nStdInput=1\r\n' > "$work/Tarvel.ini"
size=$((mib << 20))
python3 - "$work" "$size" <<'PY'
import os, random, sys
work, size = sys.argv[1], int(sys.argv[2])
line = b"The quick brown fox jumps over the lazy dog; pack my box with five dozen liquo"
def fill(name, unit):
    with open(os.path.join(work, name), "wb") as f:
        f.write((unit * (size // len(unit) + 1))[:size])
fill("lf", line + b"\n")
fill("crlf", line[:-1] + b"\r\n")
fill("lone_cr", b"\r")
fill("sub_in_line", b"ab\x1acd\n")
fill("nul", b"\0")
random.seed(26)
alphabet = [b"\n", b"\r\n", b"\r", b"a\x1a", b"\0", b"x", b"yz"]
chunk = b"".join(random.choice(alphabet) for _ in range(1 << 20))
fill("random_mix", chunk)
PY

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
