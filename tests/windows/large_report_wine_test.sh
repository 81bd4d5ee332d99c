#!/usr/bin/env bash
# A 32-bit program's report past 4 GiB reaches standard output whole: 4.4 GB of input (a file
# with holes, so it takes no disk) through tarvelc32.exe with the log file and standard output
# on; standard output's byte count must equal the log file's. About 20 s, 4.4 GB of disk for
# the log file while it runs.
# Usage: large_report_wine_test.sh BUILD_DIR; exits non-zero on failure.
set -uo pipefail
build="$(cd "$1" && pwd)"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh" "$build"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvel-large.XXXXXX")"
trap 'wine_down; rm -rf "$work"' EXIT
free_kib="$(df -Pk "$work" | awk 'NR == 2 {print $4}')"
if [ "${free_kib:-0}" -lt $((10 * 1024 * 1024)) ]; then
  echo "large_report_wine_test: skipped: less than 10 GB free beside $work"
  exit 0
fi
wine_up
[ -f "$build/tarvelc32.exe" ] || { echo "large_report_wine_test: FAILED: no tarvelc32.exe in $build"; exit 1; }
cp "$build/tarvelc32.exe" "$work/"
# A kernel without 32-bit code (or Wine without its 32-bit part) starts none: nothing to check.
printf '[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\n' >"$work/Tarvel.ini"
if ! (cd "$work" && "$WINE64" "$work/tarvelc32.exe" </dev/null 2>/dev/null | grep -q 'Param 0'); then
  echo "large_report_wine_test: skipped: this system cannot start 32-bit programs"
  exit 0
fi
printf '[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nFile=1\r\nStdOut=1\r\n' >"$work/Tarvel.ini"
truncate -s 4400000000 "$work/input"
written="$(cd "$work" && "$WINE64" "$work/tarvelc32.exe" a <"$work/input" 2>/dev/null | wc -c)"
log="$(ls "$work"/*_LOG.txt 2>/dev/null | head -n 1)"
logged="$([ -n "$log" ] && stat -c %s "$log" || echo 0)"
if [ "$logged" -gt 4400000000 ] && [ "$written" = "$logged" ]; then
  echo "large_report_wine_test: passed ($written bytes on standard output and in the log file)"
  exit 0
fi
echo "large_report_wine_test: FAILED: $written bytes on standard output, $logged in the log file"
exit 1
