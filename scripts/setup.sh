#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine; quiet when all is there.
# Extra groups by name: bench (the benchmarks' peers), windows (the cross compiler and Wine).
# Usage: setup.sh [bench] [windows]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tarvel_setup "$@"
