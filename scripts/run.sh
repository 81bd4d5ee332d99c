#!/usr/bin/env bash
# Sets everything up, builds Release into build/ and starts build/tarvel with the given
# arguments; standard input and output pass straight through.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tarvel_setup >&2
tarvel_build release tarvel
exec "$tarvel_root/build/tarvel" "$@"
