#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need on a fresh Debian 12 machine:
# the mingw-w64 cross compiler (-posix: GoogleTest needs std::mutex), Wine 8 and its fonts,
# without recommends (with them Wine pulls some ninety packages). Quiet when all is there.
set -euo pipefail
exec "$(dirname "${BASH_SOURCE[0]}")/setup.sh" windows
