#!/usr/bin/env bash
# The Windows build under Wine: start to the window shown, and to the report in it, with a tiny
# report and with 10 MiB of standard input (Xvfb of its own, no window manager); and the
# headless report run on 64 MiB of standard input against the Linux build, same machine, same
# run. Prints medians. Usage: bench/windows.sh [RUNS] (default 5).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runs="${1:-5}"
tarvel_setup windows
tarvel_build windows
tarvel_build release tarvel
build="$tarvel_root/build-windows"
linux_tarvel="$tarvel_root/build/tarvel"

work="$(mktemp -d "${TMPDIR:-/tmp}/tarvel-bench-win.XXXXXX")"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  (wine_down) 2>/dev/null
  tarvel_xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

make_lines $((10 << 20)) "$work/in10"
make_lines $((64 << 20)) "$work/in64"
: >"$work/in0"

. "$tarvel_root/scripts/wine-env.sh" "$build"
tarvel_xvfb_start 1024x768x24 || { echo "windows.sh: Xvfb did not start" >&2; exit 1; }
display="$tarvel_xvfb_display"
wine_up

app="$work/app"
mkdir -p "$app"
cp "$build/tarvel.exe" "$app/"
# The log file is written right after the view gets the report: its arrival marks the report shown.
printf '[LogTo]\r\nFile=1\r\n' >"$app/Tarvel.ini"

# Prints "shown report" in ms for one start with input file $1.
window_run() {
  rm -f "$app"/*_LOG.txt
  local start shown="" report=""
  start="$(now_ms)"
  DISPLAY="$display" "$WINE64" "$app/tarvel.exe" <"$1" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    if [ -z "$shown" ] && DISPLAY="$display" xdotool search --onlyvisible --name '^Tarvel - Lumedra' >/dev/null 2>&1; then
      shown=$(( $(now_ms) - start ))
    fi
    if [ -z "$report" ] && compgen -G "$app/*_LOG.txt" >/dev/null; then report=$(( $(now_ms) - start )); fi
    [ -n "$shown" ] && [ -n "$report" ] && break
    sleep 0.005
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  pid=""
  echo "$shown $report"
}

# Prints the wall time in ms of a headless run: command and arguments, input file first.
headless_run() {
  local input="$1" start
  shift
  start="$(now_ms)"
  env -u DISPLAY -u WAYLAND_DISPLAY "$@" <"$input" >"$work/out" 2>/dev/null
  echo $(( $(now_ms) - start ))
}

report() {
  local label="$1" file="$2"
  printf '%-58s %s\n' "$label" "$(cut -d' ' -f"${3:-1}" "$file" | median) ms"
}

for input in in0 in10; do
  window_run "$work/$input" >/dev/null  # warm-up
  for _ in $(seq "$runs"); do window_run "$work/$input"; done >"$work/window_$input"
done

mkdir -p "$work/linux"
cp "$linux_tarvel" "$work/linux/"
for _ in $(seq "$runs"); do
  headless_run "$work/in64" "$WINE64" "$app/tarvel.exe" >>"$work/headless_wine"
  headless_run "$work/in64" "$work/linux/tarvel" >>"$work/headless_linux"
done

echo "Tarvel for Windows under Wine 8, medians of $runs runs"
report "start to window shown, tiny report" "$work/window_in0" 1
report "start to report in the window, tiny report" "$work/window_in0" 2
report "start to window shown, 10 MiB standard input" "$work/window_in10" 1
report "start to report in the window, 10 MiB standard input" "$work/window_in10" 2
wine_ms="$(median <"$work/headless_wine")"
linux_ms="$(median <"$work/headless_linux")"
printf '%-58s %s ms\n' "headless run, 64 MiB standard input, under Wine" "$wine_ms"
printf '%-58s %s ms\n' "headless run, 64 MiB standard input, Linux build" "$linux_ms"
awk -v w="$wine_ms" -v l="$linux_ms" 'BEGIN {printf "%-58s %.2fx\n", "Wine / Linux", w / l}'
