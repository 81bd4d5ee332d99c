#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests (preset windows): tarvel.exe and tarvelc.exe
# for 64-bit Windows, and with the 32-bit compiler (in build-windows/x86/) tarvel32.exe and
# tarvelc32.exe; all four land in build-windows/. TARVEL_JOBS sets the parallel jobs (default 2).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tarvel_setup windows
tarvel_build windows
for program in tarvel tarvelc tarvel32 tarvelc32; do
  echo "built $tarvel_root/build-windows/$program.exe"
done
