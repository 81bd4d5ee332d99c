#!/usr/bin/env bash
# The console kinds writing to a console, under Wine: its console keeps a screen to read back
# only with a display, so the row runs here in an X server of its own (and skips in ctest); and
# the closing of a console's window while a program handed on runs, for the same reason.
# Usage: console_wine_test.sh BUILD_DIR; exits non-zero unless the row ran and passed for both.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
build="$(cd "$1" && pwd)"
. "$tarvel_root/scripts/wine-env.sh" "$build"
tarvel_xvfb_start 1024x768x24
trap 'wine_down; tarvel_xvfb_stop' EXIT
export DISPLAY="$tarvel_xvfb_display"
unset WAYLAND_DISPLAY
wine_up
status=0
for program in tarvelc.exe tarvelc32.exe; do
  out="$(TARVEL_PROGRAM=$program "$WINE64" "$build/tests/windows/tarvel_e2e_tests.exe" \
           --gtest_filter=TarvelRun.OnAConsoleTheReportReadsAsItsCharacters 2>&1 </dev/null)" || true
  if grep -q '^\[  PASSED  \] 1 test' <<<"$out" && ! grep -q 'SKIPPED' <<<"$out"; then
    echo "console_wine_test: $program: passed"
  elif [ "$program" = tarvelc32.exe ] && grep -q 'cannot start 32-bit' <<<"$out"; then
    echo "console_wine_test: $program: skipped (no 32-bit part)"
  else
    echo "console_wine_test: $program: FAILED"
    echo "$out" | tail -30
    status=1
  fi
done
# Closing the console Tarvel shares with the program it handed on to: the console's window
# exists only with a display.
for program in tarvelc.exe tarvelc32.exe; do
  out="$(TARVEL_PROGRAM=$program "$WINE64" "$build/tests/windows/tarvel_hand_on_tests.exe" \
           --gtest_filter=ConsoleKeys.ClosingTheConsoleEndsTheProgramAsWithoutTarvel 2>&1 </dev/null)" || true
  if grep -q '^\[  PASSED  \] 1 test' <<<"$out" && ! grep -q 'SKIPPED' <<<"$out"; then
    echo "console_wine_test: $program: closing the console: passed"
  elif [ "$program" = tarvelc32.exe ] && grep -q 'cannot start 32-bit' <<<"$out"; then
    echo "console_wine_test: $program: closing the console: skipped (no 32-bit part)"
  else
    echo "console_wine_test: $program: closing the console: FAILED"
    echo "$out" | tail -30
    status=1
  fi
done
exit $status
