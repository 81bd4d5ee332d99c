#!/usr/bin/env bash
# Peak memory flat in the input's size: the headless run with the log file, the standard-input
# file and standard output on, its input streamed through a pipe at each size (MiB), beside
# tee writing the same to two files; then one input larger than a memory limit allows
# (ulimit -v), with its files and standard output compared byte for byte with what they must
# hold.
# Usage: bench/big_input.sh BUILD_DIR LIMIT_MIB LIMITED_INPUT_MIB SIZE_MIB...
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; limit_mib="${2:?limit}"; limited_mib="${3:?limited input}"; shift 3
bench_work big "$build" '[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n[SaveToFile]\r\nStdInput=1\r\n'

echo "peak memory by input size, input through a pipe (log file, standard-input file, standard output to /dev/null)"
for mib in "$@"; do
  bytes=$((mib << 20))
  rm -f "$work"/*_LOG.txt "$work"/*_SIN.txt; sync
  stream_lines "$bytes" | /usr/bin/time -f '%e %M' -o "$work/t" "$work/tarvel" > /dev/null
  read -r t_s t_kib < "$work/t"
  sin_ok=$([ "$(stat -c %s "$work"/*_SIN.txt)" -eq $((bytes + bytes / 80 + 2)) ] && echo "exact size" || echo "WRONG SIZE")
  rm -f "$work"/*_LOG.txt "$work"/*_SIN.txt; sync
  stream_lines "$bytes" | /usr/bin/time -f '%e %M' -o "$work/t" tee "$work/tee_1" "$work/tee_2" > /dev/null
  read -r p_s p_kib < "$work/t"
  rm -f "$work"/tee_*; sync
  awk -v mib="$mib" -v ts="$t_s" -v tk="$t_kib" -v ps="$p_s" -v pk="$p_kib" -v ok="$sin_ok" 'BEGIN {
    printf "  %6d MiB: tarvel %7.2f s %6.1f MiB peak; tee %7.2f s %5.1f MiB peak; %.2fx tee; standard-input file %s\n",
      mib, ts, tk/1024, ps, pk/1024, (ps > 0 ? ts/ps : 0), ok }'
done

# Under a limit of address space smaller than the input: every file exact.
bytes=$((limited_mib << 20))
full=$((bytes / 80)); rest=$((bytes % 80))
rm -f "$work"/*_LOG.txt "$work"/*_SIN.txt; sync
set +e
( ulimit -v $((limit_mib << 10)); stream_lines "$bytes" | /usr/bin/time -f '%e %M' -o "$work/t" "$work/tarvel" > "$work/out" )
code=$?
set -e
read -r t_s t_kib < "$work/t"
sin="$(ls "$work"/*_SIN.txt)"; log="$(ls "$work"/*_LOG.txt)"
{ yes "$bench_line"$'\r' | head -n "$full" || true; [ "$rest" -gt 0 ] && printf '%s\r\n' "${bench_line:0:rest}"; } | cmp -s - "$sin" && sin_ok=exact || sin_ok=DIFFERENT
head_size=$(( $(stat -c %s "$log") - $(stat -c %s "$sin") ))
tail -c +$((head_size + 1)) "$log" | cmp -s - "$sin" && log_ok=exact || log_ok=DIFFERENT
cmp -s "$log" "$work/out" && out_ok=exact || out_ok=DIFFERENT
echo "  $limited_mib MiB under ulimit -v $limit_mib MiB: exit $code, $t_s s, $((t_kib / 1024)) MiB peak; standard-input file $sin_ok, log file $log_ok, standard output $out_ok"
