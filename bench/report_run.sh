#!/usr/bin/env bash
# Whole-process benchmark of the report run without a window: 256 MiB of 80-byte lines on
# standard input, with the log file, the standard-input file and standard output switched on,
# against tee writing the same input to two files and /dev/null; then every key on (all six
# files, standard output, Context, Changes, Record) and the record alone ([SaveToFile]
# Record=1, as a stand-in runs), each paired with a tee run of its own. Prints medians of wall
# time and peak resident memory, the ratios and the spread.
# Usage: bench/report_run.sh BUILD_DIR [RUNS] [MIB]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; runs="${2:-5}"; mib="${3:-256}"
bench_work bench "$build" '[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n[SaveToFile]\r\nStdInput=1\r\n'
make_lines $((mib << 20)) "$work/input"
# The other settings, each in a folder of its own beside a copy of the program.
settings_in() { mkdir -p "$work/$1"; cp "$work/tarvel" "$work/$1/tarvel"; printf '%b' "$2" > "$work/$1/Tarvel.ini"; }
settings_in every '[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n[SaveToFile]\r\nParams=1\r\nEnvironment=1\r\nStdInput=1\r\nContext=1\r\nRecord=1\r\n[Report]\r\nContext=1\r\nChanges=1\r\n'
settings_in record '[LogTo]\r\nScreen=0\r\n[SaveToFile]\r\nRecord=1\r\n'

# One measured run: prints "seconds peak_kib". Input from the file itself, or through a pipe.
measure() { /usr/bin/time -f '%e %M' -o "$work/time" "$@" < "$work/input" > /dev/null; cat "$work/time"; }
measure_pipe() { cat "$work/input" | /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null; cat "$work/time"; }

for i in $(seq "$runs"); do
  rm -f "$work"/*_SIN.txt "$work"/*_LOG.txt "$work"/tee_1 "$work"/tee_2
  sync; measure "$work/tarvel" >> "$work/tarvel.txt"
  rm -f "$work"/*_SIN.txt "$work"/*_LOG.txt
  sync; measure_pipe "$work/tarvel" >> "$work/tarvel_pipe.txt"
  rm -f "$work"/*_SIN.txt "$work"/*_LOG.txt
  sync; measure tee "$work/tee_1" "$work/tee_2" >> "$work/tee.txt"
  rm -f "$work"/tee_1 "$work"/tee_2
  for kind in every record; do
    rm -f "$work/$kind"/2*_*
    sync; measure "$work/$kind/tarvel" >> "$work/$kind.txt"
    rm -f "$work/$kind"/2*_*
    sync; measure tee "$work/tee_1" "$work/tee_2" >> "$work/$kind.tee.txt"
    rm -f "$work"/tee_1 "$work"/tee_2
  done
done

t_time=$(cut -d' ' -f1 "$work/tarvel.txt" | median); t_mem=$(cut -d' ' -f2 "$work/tarvel.txt" | median)
q_time=$(cut -d' ' -f1 "$work/tarvel_pipe.txt" | median); q_mem=$(cut -d' ' -f2 "$work/tarvel_pipe.txt" | median)
p_time=$(cut -d' ' -f1 "$work/tee.txt" | median); p_mem=$(cut -d' ' -f2 "$work/tee.txt" | median)
awk -v mib="$mib" -v runs="$runs" -v tt="$t_time" -v tm="$t_mem" -v qt="$q_time" -v qm="$q_mem" -v pt="$p_time" -v pm="$p_mem" 'BEGIN {
  printf "report run, %d MiB of 80-byte lines, medians of %d runs\n", mib, runs
  printf "  %-28s %8.2f s  %8.1f MiB peak\n", "tarvel (log+stdin file+stdout)", tt, tm/1024
  printf "  %-28s %8.2f s  %8.1f MiB peak\n", "tarvel, input through a pipe", qt, qm/1024
  printf "  %-28s %8.2f s  %8.1f MiB peak\n", "tee f1 f2 >/dev/null", pt, pm/1024
  printf "  time ratio tarvel/tee: %.2fx (pipe %.2fx); peak memory / input: %.2fx (pipe %.2fx)\n", \
    (pt > 0 ? tt/pt : 0), (pt > 0 ? qt/pt : 0), tm/1024/mib, qm/1024/mib
}'
# The spread: fastest and slowest run of each, and each run's ratio to the tee run beside it.
paste -d' ' "$work/tarvel.txt" "$work/tarvel_pipe.txt" "$work/tee.txt" | awk '
  {r[NR] = ($5 > 0 ? $1 / $5 : 0); q[NR] = ($5 > 0 ? $3 / $5 : 0)
   for (k = 1; k <= 5; k += 2) { if (NR == 1 || $k < lo[k]) lo[k] = $k; if (NR == 1 || $k > hi[k]) hi[k] = $k } }
  END {
    printf "  spread: tarvel %.2f-%.2f s, pipe %.2f-%.2f s, tee %.2f-%.2f s; paired ratios", lo[1], hi[1], lo[3], hi[3], lo[5], hi[5]
    for (i = 1; i <= NR; i++) printf " %.2f", r[i]; printf " (pipe"
    for (i = 1; i <= NR; i++) printf " %.2f", q[i]; printf ")\n" }'
# Every key on and the record alone: median, spread and the paired ratios to tee.
for kind in every record; do
  label=$([ "$kind" = every ] && echo "tarvel, every key on" || echo "tarvel, Record=1 alone")
  paste -d' ' "$work/$kind.txt" "$work/$kind.tee.txt" | awk -v label="$label" -v runs="$runs" '
    {t[NR] = $1; m[NR] = $2; p[NR] = $3; r[NR] = ($3 > 0 ? $1 / $3 : 0)}
    function med(a, n,   i, j, x, s) { for (i = 1; i <= n; i++) s[i] = a[i]
      for (i = 2; i <= n; i++) { x = s[i]; for (j = i - 1; j > 0 && s[j] > x; j--) s[j + 1] = s[j]; s[j + 1] = x }
      return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2 }
    function lo(a, n,   i, v) { v = a[1]; for (i = 2; i <= n; i++) if (a[i] < v) v = a[i]; return v }
    function hi(a, n,   i, v) { v = a[1]; for (i = 2; i <= n; i++) if (a[i] > v) v = a[i]; return v }
    END {
      printf "  %-28s %8.2f s  %8.1f MiB peak; tee beside it %.2f s; %.2fx tee (paired %.2f-%.2f); spread %.2f-%.2f s\n", \
        label, med(t, NR), med(m, NR) / 1024, med(p, NR), med(r, NR), lo(r, NR), hi(r, NR), lo(t, NR), hi(t, NR) }'
done
