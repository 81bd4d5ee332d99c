#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (preset fuzz) and runs each for the given seconds
# (default 60). Corpora grow in build-fuzz/corpus/, crashing inputs land in build-fuzz/crashes/.
# Exits non-zero when any target finds a crash or a sanitizer report.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
seconds="${1:-60}"
build="$tarvel_root/build-fuzz"
targets=(settings stdin_lines command_line launch_record sha256 stdin_summary launch_index desktop_exec baseline_store)

tarvel_setup
tarvel_build fuzz

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Readable stack traces in crash logs when llvm-14 is there; without it they are addresses.
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes" "$build/logs"
  log="$build/logs/$t.log"
  echo "fuzzing $t for ${seconds}s"
  if "$build/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
       -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" \
       "$build/corpus/$t" "$tarvel_root/tests/fuzz/seeds/$t" >"$log" 2>&1 </dev/null; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" | tr '\n' ' '
    echo
  else
    echo "FAILED: $t (log: $log)"
    tail -n 40 "$log"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
