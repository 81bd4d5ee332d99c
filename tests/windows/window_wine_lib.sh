# Sourced by window_wine_test.sh (after scripts/lib.sh): the session of one case and what the
# cases share. A case gets an X server of its own (1024 x 768, no window manager: Wine draws the
# frame itself, so the X window's bounds are the window's outer bounds) and a Wine server of its
# own, on a prefix kept for the window cases alone: a Wine server's desktop belongs to the X
# server it first met, and the headless tests share the other prefix. Every wait is on
# something that shows (a window, its text, a file, a process gone), bounded; the one hold of
# a fixed length (still_running) is for what must not happen.
# Usage: wine_case_begin BUILD_DIR CASE before anything else.

# wine_case_begin BUILD_DIR CASE: sets build, work, app (holding tarvel.exe), caption and
# DISPLAY, Wine up; at the exit the program whose pid is in $pid, Wine and the X server stop.
wine_case_begin() {
  build="$(cd "$1" && pwd)" || exit 1
  case_name="$2"
  . "$tarvel_root/scripts/wine-env.sh" "$build"
  export WINEPREFIX="$tarvel_wine_root/window-prefix"
  mkdir -p "$build/window-test"
  work="$(mktemp -d "$build/window-test/$case_name.XXXXXX")" || exit 1
  app="$work/app"
  mkdir -p "$app"
  pid=""
  failures=0
  trap wine_case_end EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  tarvel_xvfb_start 1024x768x24 "$work/xvfb.log" || { echo "FAIL [$case_name]: Xvfb did not start" >&2; exit 1; }
  export DISPLAY="$tarvel_xvfb_display"
  unset WAYLAND_DISPLAY
  wine_up
  cp "$build/tarvel.exe" "$app/"
  app_windows="$(win_path "$app/tarvel.exe")"
  caption="$(tarvel_caption "$build")"
  [ -n "$caption" ] || { echo "FAIL [$case_name]: the build names no caption" >&2; exit 1; }
  # The caption as a pattern for xdotool: every character that means something there escaped.
  caption_pattern="^$(printf '%s' "$caption" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$"
}

wine_case_end() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wine_down
  tarvel_xvfb_stop
  [ "$failures" -gt 0 ] || rm -rf "$work"
}

# The case's verdict: PASS, or FAIL with the failures told as they came.
wine_case_verdict() {
  if [ "$failures" -gt 0 ]; then
    echo "FAIL [$case_name]: $failures failure(s)" >&2
    exit 1
  fi
  echo "PASS [$case_name]"
  exit 0
}

fail() {
  echo "window_wine_test [$case_name]: FAILED: $*" >&2
  failures=$((failures + 1))
}

# Exit code 77 tells ctest the case was skipped.
skip() {
  echo "SKIP [$case_name]: $*"
  exit 77
}

win_path() { printf 'Z:%s' "$1" | tr / '\\'; }

settings() { printf '%b' "$1" >"$app/Tarvel.ini"; }

stored() { printf '[WindowPos]\r\nTop=%s\r\nLeft=%s\r\nHeight=%s\r\nWidth=%s\r\n' "$2" "$1" "$4" "$3"; }

bounds() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}'
}

window_name() { xwininfo -id "$1" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p'; }

# The visible window of ours, waiting up to 20 s for it; empty when none shows.
find_window() {
  local id
  for _ in $(seq 400); do
    id="$(xdotool search --onlyvisible --name "$caption_pattern" 2>/dev/null | head -n 1)"
    if [ -n "$id" ]; then echo "$id"; return; fi
    sleep 0.05
  done
}

our_window_shown() { xdotool search --onlyvisible --name "$caption_pattern" >/dev/null 2>&1; }
our_window_there() { xdotool search --name "$caption_pattern" >/dev/null 2>&1; }

# The visible window named exactly $1, waiting up to 10 s for it; empty when none shows.
named_window() {
  local id
  for _ in $(seq 200); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)"
    if [ -n "$id" ]; then echo "$id"; return; fi
    sleep 0.05
  done
}

# True once no visible window is named exactly $1 (waiting up to 10 s).
no_window_named() { tarvel_wait_until 10 eval '! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1'; }

# What the view, its status line or the clipboard hold, read by view_probe.exe as another
# program would; nothing when there is nothing to read.
probe() {  # probe WHAT [fits]
  rm -f "$work/probe"
  "$WINE64" "$build/tests/windows/view_probe.exe" "$1" "$(win_path "$work/probe")" ${2:+"$2"} </dev/null >/dev/null 2>&1 &&
    cat "$work/probe"
}
view_text() { probe text; }
status_line() { probe status; }
status_is() { [ "$(status_line)" = "$1" ]; }
status_fits() { [ "$(probe status fits)" = fits ]; }

# status_fitted_is OPENING PATH REST: the status line says OPENING PATH REST, or as the window
# fits it to its room: PATH with its middle given way to an ellipsis, OPENING perhaps left out.
status_fitted_is() {
  local shown head tail
  shown="$(status_line)"
  [ "$shown" = "$1$2$3" ] && return 0
  shown="${shown#"$1"}"
  [[ "$shown" == *"$3" ]] || return 1
  shown="${shown%"$3"}"
  [[ "$shown" == *…* ]] || return 1
  head="${shown%%…*}"
  tail="${shown#*…}"
  [[ "$2" == "$head"* && "$2" == *"$tail" ]]
}

# The view holds the report down to its input's heading: the run has shown what it has, and
# keys from now on reach a window that is done starting.
report_shown() { view_text | grep -qa '^\* StdIn:'; }

# start [INPUT]: starts tarvel.exe, standard input from INPUT (/dev/null unless given), and
# waits for its window and the report in it. Sets pid and win (empty when no window showed).
start() {
  (cd "$app" && exec "$WINE64" "$app/tarvel.exe" <"${1:-/dev/null}" >/dev/null 2>&1) &
  pid=$!
  shown
}

# shown: waits for the started program's window and the report in it; sets win.
shown() {
  win="$(find_window)"
  [ -z "$win" ] || tarvel_wait_until 20 report_shown || fail "the window showed no report"
}

running() { kill -0 "$pid" 2>/dev/null; }

# still_running: the program stays (for a second, asked every 50 ms): for keys that must not
# end it, which no state announces.
still_running() {
  local _
  for _ in $(seq 20); do
    running || return 1
    sleep 0.05
  done
}

# Waits up to 10 s for the started program to end; kills it when it doesn't.
ended() {
  if tarvel_wait_until 10 eval '! running'; then
    wait "$pid" 2>/dev/null
    pid=""
    return 0
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
  return 1
}

# Waits up to $1 s for the started program to end, and checks it ended with exit code $2 (0
# when not given); why says what went wrong.
ended_within() {
  local rc
  why=""
  if tarvel_wait_until "$1" eval '! running'; then
    wait "$pid" 2>/dev/null
    rc=$?
    pid=""
    [ "$rc" -eq "${2:-0}" ] || why="exit code $rc"
    [ -z "$why" ]
    return
  fi
  why="still running after $1 s"
  ended
  return 1
}

# Keys to the window, clicking into it first when Wine left it unfocused (without a window
# manager, and under load, Wine sometimes activates no window of ours after a dialog has gone,
# and keys reach nothing: a user would click into the window first): $1 says when they
# worked, the rest are the keys.
keys_until() {
  local done="$1" attempt x y w h
  shift
  for attempt in 1 2 3; do
    if [ "$attempt" -gt 1 ]; then
      read -r x y w h <<<"$(bounds "$win")"
      xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    fi
    xdotool key "$@"
    tarvel_wait_until 5 eval "$done" && return 0
  done
  return 1
}

# Exit sits at 8,8 in the 41 high panel along the bottom, inside Wine's 4 pixel frame; the
# title bar's close button 10 pixels in from the right, 9 down.
click_exit() {
  local x y w h
  read -r x y w h <<<"$(bounds "$win")"
  xdotool mousemove $((x + 4 + 8 + 37)) $((y + h - 4 - 41 + 8 + 12)) click 1
}
click_close_button() {
  local x y w h
  read -r x y w h <<<"$(bounds "$win")"
  xdotool mousemove $((x + w - 4 - 10)) $((y + 4 + 9)) click 1
}

# The window as it is on the screen, to FILE.
grab_window() { import -window root -crop "$(bounds "$win" | awk '{print $3 "x" $4 "+" $1 "+" $2}')" +repage "$1"; }

# True when the screen shows the same picture twice, a tenth of a second apart: painting has
# come to rest.
still_screen() {
  import -window root "$work/still-1.png" 2>/dev/null || return 1
  sleep 0.1
  import -window root "$work/still-2.png" 2>/dev/null || return 1
  [ "$(compare -metric AE "$work/still-1.png" "$work/still-2.png" null: 2>&1)" = 0 ]
}
