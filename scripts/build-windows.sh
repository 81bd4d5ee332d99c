#!/usr/bin/env bash
# Cross-builds tarvel.exe and its tests for 64-bit Windows (preset windows); the program lands
# in build-windows/tarvel.exe. TARVEL_JOBS sets the parallel jobs (default 2).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tarvel_setup windows
tarvel_build windows
echo "built $tarvel_root/build-windows/tarvel.exe"
