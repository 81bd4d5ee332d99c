#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need on a fresh Debian 12 machine:
# the mingw-w64 cross compiler and Wine 8 with its fonts. Quiet when all is there.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tarvel_setup windows
