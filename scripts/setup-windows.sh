#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need on a fresh Debian 12 machine:
# the mingw-w64 cross compilers for 64-bit and 32-bit Windows and Wine 8 with its fonts and its
# 32-bit part (wine32 from the i386 architecture). Quiet when all is there.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tarvel_setup windows
