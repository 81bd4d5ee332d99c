#!/usr/bin/env bash
# A window start without XDG_RUNTIME_DIR leaves nothing in the temporary folder: Qt makes
# $TMPDIR/runtime-<user> for itself there, and what Tarvel's start made, its end removes.
# Usage: runtime_folder_test.sh PROGRAM; exits non-zero on failure.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
program="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvel-runtime.XXXXXX")"
trap 'tarvel_xvfb_stop; rm -rf "$work"' EXIT
tarvel_xvfb_start 640x480x24 || { echo "runtime_folder_test: no X server"; exit 1; }
mkdir -m 0700 "$work/tmp" "$work/app"
cp "$program" "$work/app/tarvel"
printf '[General]\nAutoExit=1\n' >"$work/app/Tarvel.ini"
mkdir "$work/tmp/runtime-kept"  # someone else's, left alone
status=0
env -i PATH=/usr/bin:/bin HOME="$work" TMPDIR="$work/tmp" DISPLAY="$tarvel_xvfb_display" \
  timeout 30 "$work/app/tarvel" a >"$work/out" 2>&1 </dev/null || status=$?
fail=0
[ "$status" -eq 0 ] || { echo "runtime_folder_test: exit $status"; fail=1; }
[ ! -s "$work/out" ] || { echo "runtime_folder_test: no window (the report was printed)"; fail=1; }
left="$(cd "$work/tmp" && ls -A | grep -vx 'runtime-kept')"
[ -z "$left" ] || { echo "runtime_folder_test: left behind: $left"; fail=1; }
[ -d "$work/tmp/runtime-kept" ] || { echo "runtime_folder_test: removed a folder it did not make"; fail=1; }
[ "$fail" -eq 0 ] && echo "runtime_folder_test: nothing left behind"
exit "$fail"
