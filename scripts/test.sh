#!/usr/bin/env bash
# Sets everything up, builds and runs every test; exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" </dev/null
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release </dev/null
cmake --build "$root/build" </dev/null
cd "$root/build"
ctest --output-on-failure --timeout 600 </dev/null

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then a short
# bounded run of each fuzz target.
"$root/scripts/sanitize.sh" </dev/null
"$root/scripts/fuzz.sh" 20 </dev/null
