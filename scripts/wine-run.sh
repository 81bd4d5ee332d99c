#!/usr/bin/env bash
# Runs a Windows program under Wine with the settings of scripts/wine-env.sh; ctest uses it as
# the emulator of the Windows build. Usage: wine-run.sh BUILD_DIR program.exe [argument...]
set -u
build_dir="$1"
shift
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh" "$build_dir"
exec "$WINE64" "$@"
