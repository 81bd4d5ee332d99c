#!/usr/bin/env bash
# The Win32 window under Wine, driven from outside in an X server of its own: no window manager
# (Wine draws the frame itself, so the X window's bounds are the window's outer bounds), a
# 1024 x 768 screen. Checks the centred 470 x 470 first showing with the exact caption, every
# way of closing and the placement each one stores, closing while standard input never ends,
# the stored size at the next start (cut to the screen, raised to the least size), a maximised
# and a minimised start, AutoExit, the placement stored when the session ends, Exit's focus
# shown at once, Copy as command from Exit with no insight key on, the Find box and the Save As
# dialog from Exit and Escape closing them; for the console program and the 32-bit programs,
# the same first showing and Exit; and standing in for a program with the window on.
# Usage: window_wine_test.sh BUILD_DIR [screenshot PNG]: with screenshot, only takes the README's
# picture of a start with two arguments, a short environment and two input lines; with
# console-screenshot PNG, a picture of the whole screen with the console program started without a
# console; with find-screenshot PNG, the whole screen with the Find box open over a match.
set -uo pipefail
build="$(cd "$1" && pwd)"
shot=""
console_shot=""
insight_shot=""
find_shot=""
case "${2:-}" in
  screenshot) shot="$3" ;;
  console-screenshot) console_shot="$3" ;;
  insight-screenshot) insight_shot="$3" ;;
  find-screenshot) find_shot="$3" ;;
esac
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh" "$build"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
wine_window_test "$build/window-test"

app_windows="Z:$(printf '%s' "$app/tarvel.exe" | tr / '\\')"
caption="$(sed -n 's/.*kCaption\[\] = "\(.*\)";/\1/p' "$build/generated/tarvel_version.h")"
failures=0

fail() {
  echo "window_wine_test: FAILED: $*" >&2
  failures=$((failures + 1))
}

settings() { printf '%b' "$1" >"$app/Tarvel.ini"; }

# The visible window of ours, waiting up to 20 s for it; empty when none shows.
find_window() {
  local id
  for _ in $(seq 200); do
    id="$(xdotool search --onlyvisible --name '^Tarvel - Lumedra' 2>/dev/null | head -n 1)"
    if [ -n "$id" ]; then echo "$id"; return; fi
    sleep 0.1
  done
}

# start [INPUT]: standard input from INPUT, /dev/null unless given.
start() {
  (cd "$app" && exec "$WINE64" "$app/tarvel.exe" <"${1:-/dev/null}" >/dev/null 2>&1) &
  pid=$!
  win="$(find_window)"
  # The report run starts 10 ms after the window shows; let it end before keys arrive.
  sleep 0.7
}

bounds() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}'
}

# Waits up to 10 s for the started program to end; kills it when it doesn't.
ended() {
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; pid=""; return 0; }
    sleep 0.1
  done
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
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null
      rc=$?
      pid=""
      [ "$rc" -eq "${2:-0}" ] || why="exit code $rc"
      [ -z "$why" ]
      return
    fi
    sleep 0.1
  done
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

# The README's pictures: a start with two arguments, a short environment and two input lines.
start_pictured() {
  settings ''
  printf 'first line\r\nsecond\0line\n' >"$work/input"
  (cd "$app" && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8 \
    USER=me PATH=/usr/bin:/bin "$WINE64" "$app/tarvel.exe" a "b c" <"$work/input" >/dev/null 2>&1) &
  pid=$!
  win="$(find_window)"
  sleep 1
}

still_running() {
  sleep 0.5
  kill -0 "$pid" 2>/dev/null
}

stored() { printf '[WindowPos]\r\nTop=%s\r\nLeft=%s\r\nHeight=%s\r\nWidth=%s\r\n' "$2" "$1" "$4" "$3"; }

if [ -n "$shot" ]; then
  start_pictured
  import -window root -crop "$(bounds "$win" | awk '{print $3 "x" $4 "+" $1 "+" $2}')" +repage "$shot"
  exit 0
fi

# Context and Changes: a launch from a shell's set-up, then one from a bare one, compared.
if [ -n "$insight_shot" ]; then
  settings '[Report]\r\nContext=1\r\nChanges=1\r\n[WindowPos]\r\nWidth=720\r\nHeight=740\r\n'
  printf 'first line\r\n' >"$work/input"
  for run in first second; do
    if [ "$run" = first ]; then extra=(MYAPP_CONFIG='C:\myapp' PATH=/usr/local/bin:/usr/bin:/bin); else extra=(PATH=/usr/bin:/bin); fi
    (cd "$app" && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8 \
      USER=me "${extra[@]}" "$WINE64" "$app/tarvel.exe" --open report.txt <"$work/input" >/dev/null 2>&1) &
    pid=$!
    win="$(find_window)"
    sleep 2
    if [ "$run" = second ]; then
      read -r x y w h <<<"$(bounds "$win")"
      xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
      xdotool key ctrl+End Tab
      sleep 1
      import -window root -crop "$(bounds "$win" | awk '{print $3 "x" $4 "+" $1 "+" $2}')" +repage "$insight_shot"
    fi
    xdotool key alt+x
    wait "$pid"
  done
  exit 0
fi

# The visible window named exactly $1, waiting up to 10 s for it; empty when none shows.
named_window() {
  local id
  for _ in $(seq 100); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)"
    if [ -n "$id" ]; then echo "$id"; return; fi
    sleep 0.1
  done
}

# True once no visible window is named exactly $1 (waiting up to 10 s).
no_window_named() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

if [ -n "$find_shot" ]; then
  start_pictured
  xdotool key ctrl+f
  [ -n "$(named_window Find)" ] || echo "no Find box" >&2
  xdotool type --delay 50 "SECOND"
  xdotool key Return
  sleep 1
  import -window root "$find_shot"
  exit 0
fi

# The console program started without a console, as Explorer starts it (start, through
# ShellExecuteEx): Windows gives it a console of its own beside the window. The picture is the
# whole screen; the context lines say what the program was handed.
if [ -n "$console_shot" ]; then
  cp "$build/tarvelc.exe" "$app/"
  settings '[LogTo]\r\nFile=1\r\n[Report]\r\nContext=1\r\n[WindowPos]\r\nWidth=600\r\nHeight=560\r\n'
  (cd "$app" && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8 \
    USER=me PATH=/usr/bin:/bin "$WINE64" start /unix "$app/tarvelc.exe" a "b c" </dev/null >/dev/null 2>&1)
  win="$(find_window)"
  sleep 2
  xdotool search --onlyvisible --name . 2>/dev/null | while read -r id; do
    echo "window $id: $(xwininfo -id "$id" | sed -n 's/^xwininfo: Window id: [^ ]* //p') at $(bounds "$id")"
  done
  import -window root "$console_shot"
  sed -n "/^\* Context:/,/^\* /p" "$app"/*_LOG.txt 2>/dev/null | grep -aE "Handle|Console|Parent|Program"
  exit 0
fi

# Each way of closing, from the first start without stored placement: centred, 470 x 470, the
# exact caption, and the closing stores the placement.
for way in enter space x alt+x tab-then-alt+x click alt+F4 close-button; do
  settings '[General]\r\nSaveWindowPos=1\r\n'
  start
  if [ -z "$win" ]; then fail "$way: no window"; ended; continue; fi
  [ "$(bounds "$win")" = "277 149 470 470" ] || fail "$way: first showing at $(bounds "$win"), not centred 470 x 470"
  name="$(xwininfo -id "$win" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p')"
  [ "$name" = "$caption" ] || fail "$way: caption \"$name\""
  read -r x y w h <<<"$(bounds "$win")"
  case "$way" in
    enter) xdotool key Return ;;
    space) xdotool key space ;;
    x) xdotool key x ;;
    alt+x) xdotool key alt+x ;;
    tab-then-alt+x)
      # In the text view Enter, x and Escape are no way out; Alt+X still is.
      xdotool key Tab Return x Escape
      still_running || fail "$way: Enter, x or Escape in the text view ended the program"
      xdotool key alt+x ;;
    click) xdotool mousemove $((x + 4 + 8 + 37)) $((y + h - 4 - 41 + 8 + 12)) click 1 ;;
    alt+F4) xdotool key alt+F4 ;;
    close-button) xdotool mousemove $((x + w - 4 - 10)) $((y + 4 + 9)) click 1 ;;
  esac
  ended || fail "$way: the program did not end"
  expected="$(printf '[General]\r\nSaveWindowPos=1\r\n'; stored 277 149 470 470)"
  [ "$(cat "$app/Tarvel.ini")" = "$expected" ] || fail "$way: stored $(od -c "$app/Tarvel.ini" | head -5)"
done

# Standard input that never ends: the window is live while the run waits for it, and each way
# of closing ends the program at once with exit code 0, the placement stored, and none of the
# files that come after the input written.
mkfifo "$work/endless"
exec 7<>"$work/endless"
for way in alt+x click alt+F4 close-button; do
  settings '[General]\r\nSaveWindowPos=1\r\n[LogTo]\r\nFile=1\r\n[SaveToFile]\r\nStdInput=1\r\nParams=1\r\n'
  rm -f "$app"/*.txt
  start "$work/endless"
  if [ -z "$win" ]; then fail "endless input, $way: no window"; ended; continue; fi
  read -r x y w h <<<"$(bounds "$win")"
  case "$way" in
    alt+x) xdotool key alt+x ;;
    click) xdotool mousemove $((x + 4 + 8 + 37)) $((y + h - 4 - 41 + 8 + 12)) click 1 ;;
    alt+F4) xdotool key alt+F4 ;;
    close-button) xdotool mousemove $((x + w - 4 - 10)) $((y + 4 + 9)) click 1 ;;
  esac
  ended_within 30 || fail "endless input, $way: $why"
  grep -q 'Width=470' "$app/Tarvel.ini" || fail "endless input, $way: stored $(tr '\r\n' '  ' <"$app/Tarvel.ini")"
  ls "$app"/*_PAR.txt >/dev/null 2>&1 || fail "endless input, $way: the parameters' file, written before the input, is missing"
  if ls "$app"/*_SIN.txt "$app"/*_LOG.txt >/dev/null 2>&1; then fail "endless input, $way: files after the input were written"; fi
done
exec 7>&-

# Escape on the button does nothing.
settings ''
start
xdotool key Escape
still_running || fail "Escape ended the program"
xdotool key alt+F4
ended || fail "Alt+F4 did not end the program"

# A stored size is used at the next start, centred; a word as width gives the default. One
# larger than the screen is cut to it; one below the least size (a client area of 200 x 141,
# Exit's bar and a few rows; Wine's frame adds 8 x 27) is raised to it.
for row in "Left=5 Top=7 Width=600 Height=300|212 234 600 300" "Width=wide Height=300|277 234 470 300" \
  "Width=3000 Height=2000|0 0 1024 768" "Left=-50 Top=-50 Width=1 Height=1|408 300 208 168" \
  "Width=0 Height=-5|408 300 208 168"; do
  keys="${row%|*}"
  settings "[WindowPos]\r\n$(printf '%s\\r\\n' $keys)"
  before="$(cat "$app/Tarvel.ini")"
  start
  [ "$(bounds "$win")" = "${row#*|}" ] || fail "stored $keys: shown at $(bounds "$win")"
  xdotool key alt+F4
  ended || fail "stored $keys: did not end"
  [ "$(cat "$app/Tarvel.ini")" = "$before" ] || fail "stored $keys: the settings changed without SaveWindowPos"
done

# At the least size Exit is in reach: a click on it ends the program.
settings '[WindowPos]\r\nWidth=1\r\nHeight=1\r\n'
start
read -r x y w h <<<"$(bounds "$win")"
xdotool mousemove $((x + 4 + 8 + 37)) $((y + h - 4 - 41 + 8 + 12)) click 1
ended || fail "least size: a click on Exit did not end the program"

# Ending the session (WM_QUERYENDSESSION, WM_ENDSESSION) stores the placement as closing does.
settings '[General]\r\nSaveWindowPos=1\r\n'
start
"$WINE64" wineboot --end-session </dev/null >/dev/null 2>&1
ended || fail "end of session: the program did not end"
expected="$(printf '[General]\r\nSaveWindowPos=1\r\n'; stored 277 149 470 470)"
[ "$(cat "$app/Tarvel.ini")" = "$expected" ] || fail "end of session stored $(tr '\r\n' '  ' <"$app/Tarvel.ini")"

# Exit shows its focus from the first paint: the dotted focus rectangle two pixels inside the
# button, gone once Tab has moved the focus on. Dark pixels along that line, of 75.
focus_line() {
  read -r x y w h <<<"$(bounds "$win")"
  import -window root -crop "75x1+$((x + 4 + 8))+$((y + h - 4 - 41 + 8 + 2))" +repage png:- |
    convert png:- -threshold 50% txt:- | grep -c '#000000'
}
settings ''
start
dark="$(focus_line)"
[ "$dark" -ge 25 ] && [ "$dark" -le 50 ] || fail "focus on Exit not shown at start: $dark dark pixels"
xdotool key Tab
for _ in $(seq 50); do dark="$(focus_line)"; [ "$dark" -le 5 ] && break; sleep 0.1; done
[ "$dark" -le 5 ] || fail "the focus rectangle stayed after Tab: $dark dark pixels"
xdotool key alt+F4
ended || fail "focus: did not end"

# Ctrl+Shift+C at once, with the focus still on Exit: the command is on the clipboard, with no
# insight key on.
settings ''
start
xdotool key ctrl+shift+c
for _ in $(seq 50); do
  rm -f "$work/clip"
  "$WINE64" "$build/tests/windows/view_probe.exe" unicode "Z:$(printf '%s' "$work/clip" | tr / '\\')" </dev/null >/dev/null 2>&1
  grep -q 'tarvel.exe' "$work/clip" 2>/dev/null && break
  sleep 0.1
done
case "$(cat "$work/clip" 2>/dev/null)" in
  "cd /d \"Z:"*'tarvel.exe"') ;;
  *) fail "Ctrl+Shift+C on Exit copied '$(head -c 200 "$work/clip" 2>/dev/null)'" ;;
esac
xdotool key alt+F4
ended || fail "copy: did not end"

# Ctrl+F from Exit opens the system's Find box, which finds as F3 and Shift+F3 do; Escape
# closes it and then does nothing again. Ctrl+S opens the Save As dialog, which Escape cancels.
settings ''
start
xdotool key ctrl+f
[ -n "$(named_window Find)" ] || fail "Ctrl+F on Exit opened no Find box"
xdotool type --delay 20 "param"
xdotool key Return F3 shift+F3
xdotool key Escape
no_window_named Find || fail "Escape left the Find box open"
xdotool key Escape
still_running || fail "Escape after the Find box ended the program"
xdotool key ctrl+s
[ -n "$(named_window 'Save As')" ] || fail "Ctrl+S opened no Save As dialog"
xdotool key Escape
no_window_named 'Save As' || fail "Escape left the Save As dialog open"
still_running || fail "the Save As dialog's Escape ended the program"
keys_until '! kill -0 "$pid" 2>/dev/null' alt+F4
ended || fail "find and save: did not end"

# AutoExit ends the program after the run, and nothing is stored.
settings '[General]\r\nAutoExit=1\r\nSaveWindowPos=1\r\n'
(cd "$app" && exec "$WINE64" "$app/tarvel.exe" </dev/null >/dev/null 2>&1) &
pid=$!
ended || fail "AutoExit: the program did not end by itself"
[ "$(cat "$app/Tarvel.ini")" = "$(printf '[General]\r\nAutoExit=1\r\nSaveWindowPos=1\r\n')" ] || fail "AutoExit stored the placement"

# The other kinds of program (the console program, the 32-bit ones) show the same window, centred
# 470 x 470 with the exact caption, and Exit ends each with exit code 0.
for program in tarvelc.exe tarvel32.exe tarvelc32.exe; do
  cp "$build/$program" "$app/"
  settings '[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\n'
  # A Wine without its 32-bit part (or on a kernel that runs no 32-bit binaries) starts none.
  if ! env -u DISPLAY "$WINE64" "$app/$program" </dev/null 2>/dev/null | grep -q '^\* Commandline:'; then
    echo "window_wine_test: $program skipped: this Wine cannot start it" >&2
    rm -f "$app/$program"
    continue
  fi
  settings ''
  (cd "$app" && exec "$WINE64" "$app/$program" </dev/null >/dev/null 2>&1) &
  pid=$!
  win="$(find_window)"
  sleep 0.7
  if [ -z "$win" ]; then fail "$program: no window"; ended; continue; fi
  [ "$(bounds "$win")" = "277 149 470 470" ] || fail "$program: first showing at $(bounds "$win"), not centred 470 x 470"
  name="$(xwininfo -id "$win" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p')"
  [ "$name" = "$caption" ] || fail "$program: caption \"$name\""
  read -r x y w h <<<"$(bounds "$win")"
  xdotool mousemove $((x + 4 + 8 + 37)) $((y + h - 4 - 41 + 8 + 12)) click 1
  ended_within 5 || fail "$program: Exit: $why"
  rm -f "$app/$program"
done

# Standing in for a program with the window: the program starts once the report is shown and
# runs beside the window, whose status line (read by view_probe.exe) names it, its pid, and then
# its exit code; the window stays until Exit, and Tarvel ends with the program's exit code.
# Closing the window while the program runs stops nothing: Tarvel waits for it and ends with its
# code. A missing program is refused in the status line and the Context section, the report
# shown as usual, and Tarvel ends with 127. The probe waits for the file go before it writes
# its output to the standard output it shares with Tarvel and ends with PROBE_EXIT.
win_path() { printf 'Z:%s' "$1" | tr / '\\'; }
cp "$build/tests/windows/hand_on_probe.exe" "$app/"
probe_win="$(win_path "$app/hand_on_probe.exe")"
missing_win="$(win_path "$app/missing.exe")"
# The status line's text while it is shown; nothing when none is.
status_line() {
  rm -f "$work/status"
  "$WINE64" "$build/tests/windows/view_probe.exe" status "$(win_path "$work/status")" </dev/null >/dev/null 2>&1 &&
    cat "$work/status"
}
status_is() { [ "$(status_line)" = "$1" ]; }
status_running() { [[ "$(status_line)" =~ ^"Handed on to $probe_win (pid "[1-9][0-9]*") — running"$ ]]; }
view_text() {
  rm -f "$work/view"
  "$WINE64" "$build/tests/windows/view_probe.exe" text "$(win_path "$work/view")" </dev/null >/dev/null 2>&1 &&
    cat "$work/view"
}
# hand_on_start PROGRAM CODE: starts tarvel.exe handing on to PROGRAM (a Windows path), its
# standard output to the file out, the probe told to end with CODE once go is there.
hand_on_start() {
  settings "[Report]\\r\\nContext=1\\r\\n[Forward]\\r\\nProgram=${1//\\/\\\\}\\r\\n"
  rm -f "$work/go" "$work/out"
  (cd "$app" && exec env PROBE_EXIT="$2" PROBE_WAIT="$(win_path "$work/go")" "$WINE64" "$app/tarvel.exe" \
    </dev/null >"$work/out" 2>/dev/null) &
  pid=$!
  win="$(find_window)"
}

# The program runs for a while and ends with exit code 3, Exit after that.
hand_on_start "$probe_win" 3
if [ -z "$win" ]; then
  fail "hand on: no window"
else
  tarvel_wait_until 30 status_running || fail "hand on: status line '$(status_line)', not running"
  view_text | grep -qa '^handed on unread' || fail "hand on: the report shown is not the usual one: $(view_text | head -c 200)"
  still_running || fail "hand on: Tarvel ended while the program runs"
  [ ! -s "$work/out" ] || fail "hand on: the program wrote before it was let go"
  pid_shown="$(status_line | sed -n 's/.*(pid \([0-9]*\)).*/\1/p')"
  touch "$work/go"
  tarvel_wait_until 30 status_is "Handed on to $probe_win (pid $pid_shown) — ended with exit code 3" ||
    fail "hand on: status line '$(status_line)' after the program ended"
  grep -qa '^line ' "$work/out" || fail "hand on: the program's output is missing"
  still_running || fail "hand on: the window did not stay after the program ended"
  keys_until '! kill -0 "$pid" 2>/dev/null' alt+x || true
fi
ended_within 30 3 || fail "hand on, Exit: $why"

# The window closed while the program runs: it goes on, and Tarvel ends with its exit code.
hand_on_start "$probe_win" 7
if [ -z "$win" ]; then
  fail "hand on, closed early: no window"
else
  tarvel_wait_until 30 status_running || fail "hand on, closed early: status line '$(status_line)', not running"
  keys_until '! xdotool search --onlyvisible --name "^Tarvel - Lumedra" >/dev/null 2>&1' alt+F4 ||
    fail "hand on, closed early: Alt+F4 left the window"
  still_running || fail "hand on, closed early: Tarvel ended before the program"
  [ ! -s "$work/out" ] || fail "hand on, closed early: the program wrote before it was let go"
  touch "$work/go"
  tarvel_wait_until 30 grep -qa '^line ' "$work/out" || fail "hand on, closed early: the program was stopped"
fi
ended_within 30 7 || fail "hand on, closed early: $why"

# A missing program: refused in the status line and in Context; Exit ends with 127.
hand_on_start "$missing_win" 0
if [ -z "$win" ]; then
  fail "hand on a missing program: no window"
else
  refusal="cannot hand on to $missing_win: No such file or directory"
  tarvel_wait_until 30 status_is "$refusal" || fail "hand on a missing program: status line '$(status_line)'"
  view_text | grep -qaF "Hand on: $refusal" || fail "hand on a missing program: no refusal in Context: $(view_text | grep -a 'Hand on')"
  keys_until '! kill -0 "$pid" 2>/dev/null' alt+x || true
fi
ended_within 30 127 || fail "hand on a missing program, Exit: $why"

# A maximised start shows the window maximised; closed so, it stores the maximised bounds, and
# the next start opens a normal window of that size cut to the work area (here the screen).
settings '[General]\r\nSaveWindowPos=1\r\n'
"$WINE64" "$build/tests/windows/start_with_show.exe" 3 "$app_windows" </dev/null >/dev/null 2>&1
win="$(find_window)"
sleep 0.7
read -r x y w h <<<"$(bounds "$win")"
if [ "$x" -gt 0 ] || [ "$y" -gt 0 ] || [ "$w" -lt 1024 ] || [ "$h" -lt 768 ]; then fail "maximised start shown at $x $y $w $h"; fi
xdotool key alt+F4
for _ in $(seq 100); do xdotool search --name '^Tarvel - Lumedra' >/dev/null 2>&1 || break; sleep 0.1; done
grep -q "Width=$w" "$app/Tarvel.ini" && grep -q "Height=$h" "$app/Tarvel.ini" || fail "maximised close stored $(tr '\r\n' '  ' <"$app/Tarvel.ini")"
start
[ "$(bounds "$win")" = "0 0 1024 768" ] || fail "after a maximised close ($w x $h): shown at $(bounds "$win"), not cut to the screen"
xdotool key alt+F4
ended || fail "after a maximised close: did not end"

# A minimised start without activation shows it minimised: Wine, with no window manager, draws
# a minimised window as a short title bar in the screen's lower left corner. Closed so (as the
# task bar's Close does, by WM_CLOSE), it stores the bounds it has when restored, not the icon's.
settings '[General]\r\nSaveWindowPos=1\r\n'
"$WINE64" "$build/tests/windows/start_with_show.exe" 7 "$app_windows" </dev/null >/dev/null 2>&1
win="$(find_window)"
sleep 0.7
read -r x y w h <<<"$(bounds "$win")"
if [ -z "$win" ] || [ "$w" -ge 470 ] || [ "$h" -ge 100 ]; then fail "minimised start shown at $x $y $w $h"; fi
"$WINE64" taskkill /im tarvel.exe >/dev/null 2>&1
for _ in $(seq 100); do xdotool search --name '^Tarvel - Lumedra' >/dev/null 2>&1 || break; sleep 0.1; done
expected="$(printf '[General]\r\nSaveWindowPos=1\r\n'; stored 277 149 470 470)"
[ "$(cat "$app/Tarvel.ini")" = "$expected" ] || fail "closed minimised, stored $(tr '\r\n' '  ' <"$app/Tarvel.ini")"
wine_down

if [ "$failures" -gt 0 ]; then
  echo "window_wine_test: $failures failure(s)" >&2
  exit 1
fi
echo "window_wine_test: passed"
