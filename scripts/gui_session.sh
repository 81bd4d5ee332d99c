#!/usr/bin/env bash
# Runs a command in an X session of its own: Xvfb on a free display number, no TCP, with openbox
# as window manager (--bare: none), both stopped afterwards. The command gets DISPLAY and no
# Wayland variables; its exit code is the script's. It is stopped after GUI_SESSION_LIMIT
# seconds (default 300) so that nothing outlives a hung test.
# Usage: gui_session.sh [--bare] [--screen WxHxD] command [argument...]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

wm=openbox
screen=1280x1024x24
while [ $# -gt 0 ]; do
  case "$1" in
    --bare) wm=""; shift ;;
    --screen) screen="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [--bare] [--screen WxHxD] command [argument...]" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tarvel-x.XXXXXX")" || exit 1
wm_pid=""

cleanup() {
  tarvel_stop "$wm_pid"
  tarvel_xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

fail() {
  echo "gui_session: $*" >&2
  for log in "$work"/*.log; do [ -s "$log" ] && sed 's/^/  /' "$log" >&2; done
  exit 1
}

tarvel_xvfb_start "$screen" "$work/xvfb.log" || fail "Xvfb did not start"
export DISPLAY="$tarvel_xvfb_display"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY

if [ -n "$wm" ]; then
  # Its own home, so that no personal openbox settings change frames or placement.
  mkdir -p "$work/home"
  HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    openbox --sm-disable >"$work/openbox.log" 2>&1 </dev/null &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || fail "openbox did not start"
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not take the screen"
fi

timeout --kill-after=5 "${GUI_SESSION_LIMIT:-300}" "$@"
