#!/usr/bin/env bash
# The Windows journal under Wine: from Ctrl+J to its list read from outside (view_probe.exe's
# WM_GETTEXT, which answers once the window has listed the folder), over 12, 1,000 and 10,000
# records in the output folder, medians of RUNS starts each (default 5). The 12-record figure
# is mostly the probe's own start; the ratios say what the records add.
# Usage: bench/journal_wine.sh [BUILD_DIR [RUNS]]   (BUILD_DIR: build-windows, built)
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$tarvel_root/tests/windows/window_wine_lib.sh"
build="${1:-$tarvel_root/build-windows}"
runs="${2:-5}"
eval "$(sed -n '/^journal_record() {/,/^}/p;/^journal_shown()/p;/^journal_read()/p' \
  "$tarvel_root/tests/windows/window_wine_test.sh")"
wine_case_begin "$build" journal-bench
settings '[SaveToFile]\r\nRecord=1\r\n'
journal_record 20261228_091502_120 'C:\\Windows\\System32\\cmd.exe' console "build --release"

# fill N: N records in the folder, the one above and copies of it under other stamps.
fill() {
  local have d h m
  have="$(ls "$app" | grep -c '_RUN\.json$')"
  for d in $(seq -w 1 28); do for h in $(seq -w 0 23); do for m in $(seq -w 0 59); do
    [ "$have" -ge "$1" ] && return
    [ -e "$app/202611${d}_${h}${m}00_000_RUN.json" ] && continue
    cp "$app/20261228_091502_120_RUN.json" "$app/202611${d}_${h}${m}00_000_RUN.json"
    have=$((have + 1))
  done; done; done
}

echo "The journal under Wine 8: Ctrl+J to its list read, medians of $runs starts (spread)"
for n in 12 1000 10000; do
  fill "$n"
  : >"$work/times"
  for _ in $(seq "$runs"); do
    start
    t0="$(date +%s%N)"
    xdotool key ctrl+j
    tarvel_wait_until 60 journal_read journal "$work/list" || echo "no list over $n records" >&2
    echo $((($(date +%s%N) - t0) / 1000000)) >>"$work/times"
    xdotool key Escape
    keys_until '! running' alt+x || true
    ended || true
    # This launch's own record goes, so that every start lists the same folder.
    rm -f "$app"/2027*_RUN.json
  done
  ms="$(median <"$work/times")"
  [ "$n" -eq 12 ] && base="$ms"
  printf '  %6d records: %5d ms (%s to %s), %.2fx the 12-record figure\n' "$n" "$ms" \
    "$(sort -n "$work/times" | head -n 1)" "$(sort -n "$work/times" | tail -n 1)" "$(echo "$ms / $base" | bc -l)"
done
wine_case_verdict >/dev/null
