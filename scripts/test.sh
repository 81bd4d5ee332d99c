#!/usr/bin/env bash
# Sets everything up, builds and runs every test; exits non-zero on any failure.
# The full run (what CI runs): the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer and the tests without a GUI under ThreadSanitizer
# (scripts/sanitize.sh), a short bounded run of each fuzz target, the Windows build's
# suite under Wine, then the Release build's suite, whose summary ends the output.
# --quick: the Release build and its suite only.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
quick=0
[ "${1:-}" = "--quick" ] && quick=1
tarvel_setup
if [ "$quick" -eq 0 ]; then
  "$tarvel_root/scripts/sanitize.sh" </dev/null
  "$tarvel_root/scripts/fuzz.sh" 20 </dev/null
  "$tarvel_root/scripts/test-windows.sh" </dev/null
fi
tarvel_build release
cd "$tarvel_root"
ctest --preset release --parallel "$(tarvel_jobs)" </dev/null
