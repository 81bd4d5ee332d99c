#!/usr/bin/env bash
# Builds the Windows program and runs its tests under Wine: the unit tables and the end-to-end
# launcher table through ctest (no display: the program takes its headless path), then the
# window in an X server of its own. Works as root on a machine without a display; exits
# non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build-windows.sh"
build="$root/build-windows"

(
  . "$root/scripts/wine-env.sh" "$build"
  trap wine_down EXIT
  wine_up
  cd "$root"
  env -u DISPLAY -u WAYLAND_DISPLAY ctest --preset windows --parallel "${TARVEL_JOBS:-2}" </dev/null
)
"$root/tests/windows/wine_argv_test.sh" "$build" </dev/null
"$root/tests/windows/window_wine_test.sh" "$build" </dev/null
