#!/usr/bin/env bash
# Builds Release and prints the benchmark table: the headless report run against tee, and the
# window against xmessage, zenity and the run without a display, and the view alone against
# one pass over the same bytes; each a median over several runs.
# Usage: scripts/bench.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
"$root/scripts/setup.sh" </dev/null
if ! command -v zenity >/dev/null || [ ! -x /usr/bin/time ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq zenity time >/dev/null
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null </dev/null
cmake --build "$root/build" --target tarvel window_timing view_timing >/dev/null </dev/null
echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB, $(uname -r)"
"$root/bench/report_run.sh" "$root/build" "$runs" 256
"$root/bench/window.sh" "$root/build" "$runs"
