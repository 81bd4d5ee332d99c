#!/usr/bin/env bash
# The headless run as it comes (no settings file: the report to standard output only) beside
# peers doing the same work: on LF lines beside sed 's/$/\r/' (the same line conversion) and
# cat; on lines already ending in CR LF beside cat (nothing to convert). Then every key on
# (all six files, standard output, Context, Changes, Record) beside tee f1 f2 on each byte mix.
# Each pair is run back to back; prints medians, the paired ratios' median and spread.
# Usage: bench/default_keys.sh BUILD_DIR [RUNS] [MIB]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; runs="${2:-5}"; mib="${3:-256}"
bench_work defaults "$build"
size=$((mib << 20))
make_mixes "$size" "$work"
mkdir -p "$work/every"
cp "$work/tarvel" "$work/every/tarvel"
printf '%b' '[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\nStdInput=1\r\nContext=1\r\nRecord=1\r\n[Report]\r\nContext=1\r\nChanges=1\r\n' >"$work/every/Tarvel.ini"

# seconds COMMAND...: the wall time of one run with the input file as standard input and
# standard output to $output (a file, so that writing costs what it costs).
seconds() {
  local start end
  rm -f "$work/out"
  sync
  start=$(date +%s%N)
  "$@" <"$input" >"$output"
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN {printf "%.4f\n", ns / 1e9}'
}

# pair LABEL PEER_LABEL "A COMMAND" "B COMMAND": runs both RUNS times, prints the medians and
# the ratio A/B per pair.
pair() {
  local label="$1" peer="$2" a="$3" b="$4" i
  : >"$work/a"; : >"$work/b"
  for i in $(seq "$runs"); do
    rm -f "$work"/every/2*_* "$work"/tee_1 "$work"/tee_2
    seconds $a >>"$work/a"
    rm -f "$work"/tee_1 "$work"/tee_2
    seconds $b >>"$work/b"
  done
  paste -d' ' "$work/a" "$work/b" | awk -v label="$label" -v peer="$peer" '
    {a[NR] = $1; b[NR] = $2; r[NR] = ($2 > 0 ? $1 / $2 : 0)}
    function sorted(x, n, s,   i, j, v) { for (i = 1; i <= n; i++) s[i] = x[i]
      for (i = 2; i <= n; i++) { v = s[i]; for (j = i - 1; j > 0 && s[j] > v; j--) s[j + 1] = s[j]; s[j + 1] = v } }
    function med(x, n,   s) { sorted(x, n, s); return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2 }
    function lo(x, n,   s) { sorted(x, n, s); return s[1] }
    function hi(x, n,   s) { sorted(x, n, s); return s[n] }
    END { printf "  %-34s %7.3f s   %-20s %7.3f s   %5.2fx (paired %.2f-%.2f)\n", \
            label, med(a, NR), peer, med(b, NR), med(r, NR), lo(r, NR), hi(r, NR) }'
}

echo "the report to standard output only (no settings), $mib MiB into a file, medians of $runs pairs"
output="$work/out"
input="$work/lf"; pair "tarvel, LF lines" "sed (LF to CR LF)" "$work/tarvel" "sed s/\$/\r/"
input="$work/lf"; pair "tarvel, LF lines" "cat" "$work/tarvel" "cat"
input="$work/crlf"; pair "tarvel, CR LF lines" "cat" "$work/tarvel" "cat"
echo "every key on beside tee f1 f2 (standard output to /dev/null), $mib MiB of each byte mix, medians of $runs pairs"
output=/dev/null
for mix in lf crlf lone_cr sub_in_line nul random_mix; do
  input="$work/$mix"; pair "tarvel, $mix" "tee f1 f2" "$work/every/tarvel" "tee $work/tee_1 $work/tee_2"
done
