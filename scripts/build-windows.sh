#!/usr/bin/env bash
# Cross-builds tarvel.exe and its tests for 64-bit Windows (preset windows); the program lands
# in build-windows/tarvel.exe. TARVEL_JOBS sets the parallel jobs (default 2).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup-windows.sh" </dev/null
cd "$root"
cmake --preset windows >/dev/null </dev/null
cmake --build --preset windows --parallel "${TARVEL_JOBS:-2}" </dev/null
echo "built $root/build-windows/tarvel.exe"
