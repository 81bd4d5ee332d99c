#!/usr/bin/env bash
# Sets everything up, builds Release into build/ and starts build/tarvel with the given
# arguments; standard input and output pass straight through.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" </dev/null >&2
cd "$root"
cmake --preset release >/dev/null </dev/null
cmake --build --preset release --target tarvel >/dev/null </dev/null
exec "$root/build/tarvel" "$@"
