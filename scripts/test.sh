#!/usr/bin/env bash
# Sets everything up, builds and runs every test; exits non-zero on any failure.
# The full run (what CI runs): the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short bounded run of each fuzz target, the Windows build's
# suite under Wine, then the Release build's suite, whose summary ends the output.
# --quick: the Release build and its suite only.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
[ "${1:-}" = "--quick" ] && quick=1
"$root/scripts/setup.sh" </dev/null
cd "$root"
if [ "$quick" -eq 0 ]; then
  "$root/scripts/sanitize.sh" </dev/null
  "$root/scripts/fuzz.sh" 20 </dev/null
  "$root/scripts/test-windows.sh" </dev/null
fi
cmake --preset release </dev/null
cmake --build --preset release </dev/null
ctest --preset release </dev/null
