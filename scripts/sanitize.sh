#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (preset asan) and runs it, then the tests without a GUI (the session's run and
# hand-off among them) with ThreadSanitizer in build-tsan/ (preset tsan); exits non-zero on
# any failure or sanitizer report.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tarvel_setup
tarvel_build asan

# Leak reports stay on; only the few known leaks inside Qt's and fontconfig's own caches are
# suppressed. Programs the tests start with an environment of their own get the defaults.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$tarvel_root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$tarvel_root"
ctest --preset asan --parallel "$(tarvel_jobs)" </dev/null

# Any report fails the test it comes from.
tarvel_build tsan
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"
ctest --preset tsan --parallel "$(tarvel_jobs)" </dev/null
