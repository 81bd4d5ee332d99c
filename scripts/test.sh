#!/usr/bin/env bash
# Sets everything up, builds and runs every test; exits non-zero on any failure.
# First the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer and a short
# bounded run of each fuzz target, then the Release build's suite, whose summary ends the output.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" </dev/null
"$root/scripts/sanitize.sh" </dev/null
"$root/scripts/fuzz.sh" 20 </dev/null
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release </dev/null
cmake --build "$root/build" </dev/null
cd "$root/build"
ctest --output-on-failure --timeout 600 </dev/null
