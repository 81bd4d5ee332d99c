#!/usr/bin/env bash
# The window's memory over its whole life, flat in the input's size: for each size (MiB) of
# 80-byte lines through a pipe, with the window alone on (the report waits in the unnamed
# temporary file the view maps), the peak resident size once standard input has ended and the
# view has found every line (the process idle for a second); beside it the same run without a
# display, where the report goes to standard output (a pipe). Run it inside
# scripts/gui_session.sh --bare, as scripts/bench.sh does.
# Usage: bench/window_memory.sh BUILD_DIR SIZE_MIB...
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${1:?build dir}"; shift
[ -n "${DISPLAY:-}" ] || { echo "window_memory.sh: no DISPLAY; run it inside scripts/gui_session.sh --bare" >&2; exit 2; }
bench_work wmem "$build" '[LogTo]\r\nScreen=1\r\nFile=0\r\nStdOut=0\r\n'

# CPU ticks the process has used so far.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }

echo "window memory over its whole life, input through a pipe (the window alone on)"
for mib in "$@"; do
  sync
  start=$(date +%s%N)
  stream_lines $((mib << 20)) | "$work/tarvel" &
  pid=$!
  # Idle: no CPU used for a second, after the input has been read.
  last=-2
  while sleep 1; now=$(ticks "$pid"); [ "$now" != "$last" ]; do last=$now; done
  idle=$(date +%s%N)
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  sync
  stream_lines $((mib << 20)) | /usr/bin/time -f '%M' -o "$work/t" env -u DISPLAY "$work/tarvel" | cat > /dev/null
  awk -v mib="$mib" -v s="$(((idle - start) / 1000000))" -v p="$peak" -v r="$rss" -v h="$(cat "$work/t")" 'BEGIN {
    printf "  %6d MiB: window peak %6.1f MiB, %6.1f MiB resident when idle (idle after %.1f s); without a display, to a pipe, %6.1f MiB peak\n",
      mib, p / 1024, r / 1024, s / 1000 - 1, h / 1024 }'
done
