#!/usr/bin/env bash
# Builds Release and prints the benchmark table: the headless report run against tee, and the
# window against xmessage, zenity and the run without a display, and the view alone against
# one pass over the same bytes; each a median over several runs.
# Usage: scripts/bench.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
"$root/scripts/setup.sh" bench </dev/null
cd "$root"
cmake --preset release >/dev/null </dev/null
cmake --build --preset release --target tarvel window_timing view_timing >/dev/null </dev/null
echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB, $(uname -r)"
"$root/bench/report_run.sh" "$root/build" "$runs" 256
"$root/bench/stdin_mixes.sh" "$root/build" "$runs" 64
GUI_SESSION_LIMIT=3000 "$root/scripts/gui_session.sh" --bare "$root/bench/window.sh" "$root/build" "$runs"
