#!/usr/bin/env bash
# The window on a Wayland-only desktop: a headless weston of its own, WAYLAND_DISPLAY set and no
# DISPLAY. The report goes to the window (nothing printed), Qt's Wayland plugin is what shows it,
# and with AutoExit the program ends by itself.
# Usage: wayland_test.sh PROGRAM; exits non-zero on failure, 77 (skipped) without weston.
set -euo pipefail
program="$1"
command -v weston >/dev/null || { echo "wayland_test: no weston here"; exit 77; }
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvel-wayland.XXXXXX")"
runtime="$work/runtime"
mkdir -m 0700 "$runtime"
weston_pid=""
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket=wayland-tarvel --width=1024 --height=768 \
  --idle-time=0 --no-config >"$work/weston.log" 2>&1 </dev/null &
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$runtime/wayland-tarvel" ] && break
  sleep 0.05
done
[ -S "$runtime/wayland-tarvel" ] || { echo "wayland_test: weston did not start"; cat "$work/weston.log"; exit 1; }

mkdir "$work/app"
cp "$program" "$work/app/tarvel"
printf '[General]\nAutoExit=1\n' >"$work/app/Tarvel.ini"
status=0
# Under AddressSanitizer: Qt's Wayland plugin leaves the Wayland library's objects (and those of
# a module it unloads, which no suppression can name) to the process's end; leaks of our own
# are looked for in every other row.
env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-tarvel LD_DEBUG=libs \
  ASAN_OPTIONS=detect_leaks=0 \
  timeout 30 "$work/app/tarvel" a "b c" >"$work/out" 2>"$work/err" </dev/null || status=$?
fail=0
[ "$status" -eq 0 ] || { echo "wayland_test: exit $status"; fail=1; }
# Headless, the report would have been printed instead.
[ ! -s "$work/out" ] || { echo "wayland_test: the report went to standard output, not to a window"; head -5 "$work/out"; fail=1; }
grep -q 'libqwayland' "$work/err" || { echo "wayland_test: Qt's Wayland plugin was not loaded"; fail=1; }
[ "$fail" -eq 0 ] && echo "wayland_test: the window ran under Wayland"
exit "$fail"
