#!/usr/bin/env bash
# Builds Release and prints the benchmark table: the headless report run against tee, and the
# window against xmessage, zenity and the run without a display, the line rules and the view
# alone against one pass over the same bytes; each a median over several runs.
# Usage: scripts/bench.sh [RUNS]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runs="${1:-5}"
tarvel_setup bench
tarvel_build release tarvel window_timing view_timing stdin_lines_timing
build="$tarvel_root/build"
echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB, $(uname -r)"
"$tarvel_root/bench/report_run.sh" "$build" "$runs" 256
"$tarvel_root/bench/stdin_mixes.sh" "$build" "$runs" 256
"$tarvel_root/bench/default_keys.sh" "$build" "$runs" 256
"$build/bench/stdin_lines_timing" 256 "$runs"
tarvel_build release sha256_timing journal_timing
"$build/bench/journal_timing" 10000 "$runs"
"$build/bench/sha256_timing" 256 "$runs"
"$tarvel_root/bench/hand_on.sh" "$build" "$runs" 40
"$tarvel_root/bench/big_input.sh" "$build" 512 4096 256 1024 8192
GUI_SESSION_LIMIT=3000 "$tarvel_root/scripts/gui_session.sh" --bare "$tarvel_root/bench/window.sh" "$build" "$runs"
GUI_SESSION_LIMIT=3000 "$tarvel_root/scripts/gui_session.sh" --bare "$tarvel_root/bench/window_start.sh" "$build" "$runs" 5
GUI_SESSION_LIMIT=3000 "$tarvel_root/scripts/gui_session.sh" --bare "$tarvel_root/bench/window_memory.sh" "$build" 256 1024 8192
