#!/usr/bin/env bash
# Builds the Windows programs and runs their tests under Wine: through ctest, the unit tables and
# the end-to-end launcher tables (no display: the programs take their headless path), each on
# tarvel.exe and, on the console and the 32-bit programs, those where a kind differs, and beside
# them the window's cases (WineWindow.*, each in an X server of its own); then the report view
# in an X server of its own. Works as root on a machine without a display; exits non-zero on
# any failure.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
"$tarvel_root/scripts/build-windows.sh"
build="$tarvel_root/build-windows"

(
  . "$tarvel_root/scripts/wine-env.sh" "$build"
  trap wine_down EXIT
  wine_up
  cd "$tarvel_root"
  env -u DISPLAY -u WAYLAND_DISPLAY ctest --preset windows --parallel "$(tarvel_jobs)" </dev/null
)
"$tarvel_root/tests/windows/wine_argv_test.sh" "$build" </dev/null
"$tarvel_root/tests/windows/console_wine_test.sh" "$build" </dev/null
"$tarvel_root/tests/windows/dpi_wine_test.sh" "$build" </dev/null
"$tarvel_root/tests/windows/large_report_wine_test.sh" "$build" </dev/null
"$tarvel_root/tests/windows/report_view_wine_test.sh" "$build" </dev/null
