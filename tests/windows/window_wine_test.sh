#!/usr/bin/env bash
# The Win32 window under Wine, driven from outside, each case in an X server and a Wine server of
# its own (window_wine_lib.sh). Checks the centred 470 x 470 first showing with the caption the
# build gives, every way of closing and the placement each one stores, closing while standard
# input never ends, the stored size at the next start (cut to the screen, raised to the least
# size), a maximised and a minimised start, AutoExit, the placement stored when the session
# ends, Exit's focus shown at once, Copy as command from Exit with no insight key on, the Find
# box and the Save As dialog from Exit and Escape closing them; the journal over a dozen records
# and none offered without them; for the console program and the 32-bit programs, the same
# first showing and Exit; standing in for a program with the window on, also when the session
# ends; and with an insight key on, the menu bar, the glance at Changes, the note about edits
# with Ctrl+R back to the report, and Save as under the run's stamp (with none on, none of them).
# Usage: window_wine_test.sh --list              the cases, one name a line
#        window_wine_test.sh BUILD_DIR CASE      runs one case: PASS, FAIL, or SKIP with exit code 77
#        window_wine_test.sh BUILD_DIR          runs every case, one after the other
#        window_wine_test.sh BUILD_DIR PICTURE PNG   takes a picture for the documentation:
#   screenshot (a start with two arguments, a short environment and two input lines),
#   insight-screenshot (Context and Changes), find-screenshot (the whole screen, the Find box
#   open over a match), console-screenshot (the whole screen, the console program started
#   without a console), changes-first-screenshot (a launch as Explorer starts one, Changes on),
#   journal-screenshot (the journal over a dozen launches), journal-side-screenshot (two
#   launches side by side).
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/window_wine_lib.sh"

# The cases: name, the function that runs it (case_FUNCTION), and what it is given. One ctest
# case of the windows preset is registered for each name --list prints
# (tests/windows/CMakeLists.txt); --list fails when a case function is missing here or a line
# names none, so no case can be left out unseen.
cases="
closing-enter                  closing             enter
closing-space                  closing             space
closing-x                      closing             x
closing-alt-x                  closing             alt+x
closing-tab-then-alt-x         closing             tab-then-alt+x
closing-click                  closing             click
closing-alt-f4                 closing             alt+F4
closing-close-button           closing             close-button
endless-input-alt-x            endless_input       alt+x
endless-input-click            endless_input       click
endless-input-alt-f4           endless_input       alt+F4
endless-input-close-button     endless_input       close-button
escape-on-exit                 escape_on_exit
stored-sizes                   stored_sizes
least-size-exit                least_size_exit
end-of-session                 end_of_session
focus-on-exit                  focus_on_exit
copy-as-command                copy_as_command
find-and-save                  find_and_save
auto-exit                      auto_exit
kind-tarvelc                   other_kind          tarvelc.exe
kind-tarvel32                  other_kind          tarvel32.exe
kind-tarvelc32                 other_kind          tarvelc32.exe
hand-on                        hand_on
hand-on-closed-early           hand_on_closed_early
hand-on-missing-program        hand_on_missing_program
hand-on-least-size             hand_on_least_size
hand-on-edited-note            hand_on_edited_note
hand-on-end-of-session         hand_on_end_of_session
maximised-start                maximised_start
minimised-start                minimised_start
insight-off-window             insight_off_window
insight-menu-bar               insight_menu_bar
changes-glance                 changes_glance
edited-note                    edited_note
save-as-stamp                  save_as_stamp
journal                        journal
journal-not-offered            journal_not_offered
"

# Not checks: the documentation's pictures, run by picture_FUNCTION.
pictures="
screenshot                     screenshot
insight-screenshot             insight_screenshot
find-screenshot                find_screenshot
console-screenshot             console_screenshot
journal-screenshot             journal_screenshot
journal-side-screenshot        journal_side_screenshot
status-least-screenshot        status_least_screenshot
changes-first-screenshot       changes_first_screenshot
"

listed_cases() { printf '%s\n' "$cases" | awk 'NF'; }

# Every case function named by the table and every one the table names: lists the cases, or
# says which do not match and fails.
list_cases() {
  local defined named missing unlisted
  defined="$(declare -F | awk '$3 ~ /^case_/ {sub(/^case_/, "", $3); print $3}' | sort -u)"
  named="$(listed_cases | awk '{print $2}' | sort -u)"
  missing="$(comm -13 <(printf '%s\n' "$defined") <(printf '%s\n' "$named"))"
  unlisted="$(comm -23 <(printf '%s\n' "$defined") <(printf '%s\n' "$named"))"
  [ -z "$missing" ] || { echo "window_wine_test.sh: listed, with no function: $missing" >&2; return 1; }
  [ -z "$unlisted" ] || { echo "window_wine_test.sh: case functions no case runs: $unlisted" >&2; return 1; }
  listed_cases | awk '{print $1}'
}

# --- the cases -------------------------------------------------------------------------------

# Each way of closing, from the first start without stored placement: centred, 470 x 470, the
# caption the build gives, and the closing stores the placement.
case_closing() {
  local way="$1"
  settings '[General]\r\nSaveWindowPos=1\r\n'
  start
  if [ -z "$win" ]; then fail "$way: no window"; ended; return; fi
  [ "$(bounds "$win")" = "277 149 470 470" ] || fail "$way: first showing at $(bounds "$win"), not centred 470 x 470"
  name="$(window_name "$win")"
  [ "$name" = "$caption" ] || fail "$way: caption \"$name\", not \"$caption\""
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
    click) click_exit ;;
    alt+F4) xdotool key alt+F4 ;;
    close-button) click_close_button ;;
  esac
  ended || fail "$way: the program did not end"
  expected="$(printf '[General]\r\nSaveWindowPos=1\r\n'; stored 277 149 470 470)"
  [ "$(cat "$app/Tarvel.ini")" = "$expected" ] || fail "$way: stored $(od -c "$app/Tarvel.ini" | head -5)"
}

# Standard input that never ends: the window is live while the run waits for it, and each way
# of closing ends the program at once with exit code 0, the placement stored, and none of the
# files that come after the input written.
case_endless_input() {
  local way="$1"
  mkfifo "$work/endless"
  exec 7<>"$work/endless"
  settings '[General]\r\nSaveWindowPos=1\r\n[LogTo]\r\nFile=1\r\n[SaveToFile]\r\nStdInput=1\r\nParams=1\r\n'
  start "$work/endless"
  if [ -z "$win" ]; then fail "endless input, $way: no window"; ended; return; fi
  case "$way" in
    alt+x) xdotool key alt+x ;;
    click) click_exit ;;
    alt+F4) xdotool key alt+F4 ;;
    close-button) click_close_button ;;
  esac
  ended_within 30 || fail "endless input, $way: $why"
  exec 7>&-
  grep -q 'Width=470' "$app/Tarvel.ini" || fail "endless input, $way: stored $(tr '\r\n' '  ' <"$app/Tarvel.ini")"
  ls "$app"/*_PAR.txt >/dev/null 2>&1 || fail "endless input, $way: the parameters' file, written before the input, is missing"
  if ls "$app"/*_SIN.txt "$app"/*_LOG.txt >/dev/null 2>&1; then fail "endless input, $way: files after the input were written"; fi
}

# Escape on the button does nothing.
case_escape_on_exit() {
  settings ''
  start
  xdotool key Escape
  still_running || fail "Escape ended the program"
  xdotool key alt+F4
  ended || fail "Alt+F4 did not end the program"
}

# A stored size is used at the next start, centred; a word as width gives the default. One
# larger than the screen is cut to it; one below the least size (a client area of 200 x 141,
# Exit's bar and a few rows; Wine's frame adds 8 x 27) is raised to it.
case_stored_sizes() {
  local row keys before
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
}

# At the least size Exit is in reach: a click on it ends the program.
case_least_size_exit() {
  settings '[WindowPos]\r\nWidth=1\r\nHeight=1\r\n'
  start
  click_exit
  ended || fail "least size: a click on Exit did not end the program"
}

# Ending the session (WM_QUERYENDSESSION, WM_ENDSESSION) stores the placement as closing does.
case_end_of_session() {
  settings '[General]\r\nSaveWindowPos=1\r\n'
  start
  "$WINE64" wineboot --end-session </dev/null >/dev/null 2>&1
  ended || fail "end of session: the program did not end"
  expected="$(printf '[General]\r\nSaveWindowPos=1\r\n'; stored 277 149 470 470)"
  [ "$(cat "$app/Tarvel.ini")" = "$expected" ] || fail "end of session stored $(tr '\r\n' '  ' <"$app/Tarvel.ini")"
}

# Exit shows its focus from the first paint: the dotted focus rectangle two pixels inside the
# button, gone once Tab has moved the focus on. Dark pixels along that line, of 75.
focus_line() {
  read -r x y w h <<<"$(bounds "$win")"
  import -window root -crop "75x1+$((x + 4 + 8))+$((y + h - 4 - 41 + 8 + 2))" +repage png:- |
    convert png:- -threshold 50% txt:- | grep -c '#000000'
}
focus_gone() { dark="$(focus_line)"; [ "$dark" -le 5 ]; }
case_focus_on_exit() {
  settings ''
  start
  dark="$(focus_line)"
  [ "$dark" -ge 25 ] && [ "$dark" -le 50 ] || fail "focus on Exit not shown at start: $dark dark pixels"
  xdotool key Tab
  tarvel_wait_until 5 focus_gone || fail "the focus rectangle stayed after Tab: $dark dark pixels"
  xdotool key alt+F4
  ended || fail "focus: did not end"
}

# Ctrl+Shift+C at once, with the focus still on Exit: the command is on the clipboard, with no
# insight key on.
clipboard_names_program() { probe unicode >"$work/clip" && grep -q 'tarvel.exe' "$work/clip"; }
case_copy_as_command() {
  settings ''
  start
  xdotool key ctrl+shift+c
  tarvel_wait_until 10 clipboard_names_program
  case "$(cat "$work/clip" 2>/dev/null)" in
    "cd /d \"Z:"*'tarvel.exe"') ;;
    *) fail "Ctrl+Shift+C on Exit copied '$(head -c 200 "$work/clip" 2>/dev/null)'" ;;
  esac
  xdotool key alt+F4
  ended || fail "copy: did not end"
}

# Ctrl+F from Exit opens the system's Find box, which finds as F3 and Shift+F3 do; Escape
# closes it and then does nothing again. Ctrl+S opens the Save As dialog, which Escape cancels.
case_find_and_save() {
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
  keys_until '! running' alt+F4
  ended || fail "find and save: did not end"
}

# AutoExit ends the program after the run, and nothing is stored.
case_auto_exit() {
  settings '[General]\r\nAutoExit=1\r\nSaveWindowPos=1\r\n'
  (cd "$app" && exec "$WINE64" "$app/tarvel.exe" </dev/null >/dev/null 2>&1) &
  pid=$!
  ended || fail "AutoExit: the program did not end by itself"
  [ "$(cat "$app/Tarvel.ini")" = "$(printf '[General]\r\nAutoExit=1\r\nSaveWindowPos=1\r\n')" ] || fail "AutoExit stored the placement"
}

# The other kinds of program (the console program, the 32-bit ones) show the same window, centred
# 470 x 470 with the build's caption, and Exit ends each with exit code 0.
case_other_kind() {
  local program="$1"
  cp "$build/$program" "$app/" || skip "$program was not built"
  settings '[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\n'
  # A Wine without its 32-bit part (or on a kernel that runs no 32-bit binaries) starts none.
  # Asked on this display: the first program of a Wine server sets its desktop's display.
  "$WINE64" "$app/$program" </dev/null 2>/dev/null | grep -q '^\* Commandline:' ||
    skip "this Wine cannot start $program"
  settings ''
  (cd "$app" && exec "$WINE64" "$app/$program" </dev/null >/dev/null 2>&1) &
  pid=$!
  shown
  if [ -z "$win" ]; then fail "$program: no window"; ended; return; fi
  [ "$(bounds "$win")" = "277 149 470 470" ] || fail "$program: first showing at $(bounds "$win"), not centred 470 x 470"
  name="$(window_name "$win")"
  [ "$name" = "$caption" ] || fail "$program: caption \"$name\", not \"$caption\""
  click_exit
  ended_within 5 || fail "$program: Exit: $why"
}

# Standing in for a program with the window: the program starts once the report is shown and
# runs beside the window, whose status line (read by view_probe.exe) names it, its pid, and then
# its exit code; the window stays until Exit, and Tarvel ends with the program's exit code.
# Closing the window while the program runs stops nothing: Tarvel waits for it and ends with its
# code. A missing program is refused in the status line and the Context section, the report
# shown as usual, and Tarvel ends with 127. The probe waits for the file go before it writes
# its output to the standard output it shares with Tarvel and ends with PROBE_EXIT.
hand_on_begin() {
  cp "$build/tests/windows/hand_on_probe.exe" "$app/"
  probe_win="$(win_path "$app/hand_on_probe.exe")"
  missing_win="$(win_path "$app/missing.exe")"
}
# The line is fitted to the window's room: the probe's long path loses its middle.
shown_pid() { status_line | sed -n 's/.*(pid \([1-9][0-9]*\)) — .*/\1/p'; }
status_running() {
  local shown
  shown="$(shown_pid)"
  [ -n "$shown" ] && status_fitted_is "Handed on to " "$probe_win" " (pid $shown) — running"
}
# hand_on_start PROGRAM CODE [SETTINGS]: starts tarvel.exe handing on to PROGRAM (a Windows
# path), its standard output to the file out, the probe told to end with CODE once go is there;
# SETTINGS are more lines of the settings file.
hand_on_start() {
  settings "[Report]\\r\\nContext=1\\r\\n[Forward]\\r\\nProgram=${1//\\/\\\\}\\r\\n${3:-}"
  rm -f "$work/go" "$work/out"
  (cd "$app" && exec env PROBE_EXIT="$2" PROBE_WAIT="$(win_path "$work/go")" "$WINE64" "$app/tarvel.exe" \
    </dev/null >"$work/out" 2>/dev/null) &
  pid=$!
  win="$(find_window)"
}

# The program runs for a while and ends with exit code 3, Exit after that.
case_hand_on() {
  hand_on_begin
  hand_on_start "$probe_win" 3
  if [ -z "$win" ]; then
    fail "hand on: no window"
  else
    tarvel_wait_until 30 status_running || fail "hand on: status line '$(status_line)', not running"
    view_text | grep -qa '^handed on unread' || fail "hand on: the report shown is not the usual one: $(view_text | head -c 200)"
    still_running || fail "hand on: Tarvel ended while the program runs"
    [ ! -s "$work/out" ] || fail "hand on: the program wrote before it was let go"
    pid_shown="$(shown_pid)"
    touch "$work/go"
    tarvel_wait_until 30 status_fitted_is "Handed on to " "$probe_win" " (pid $pid_shown) — ended with exit code 3" ||
      fail "hand on: status line '$(status_line)' after the program ended"
    grep -qa '^line ' "$work/out" || fail "hand on: the program's output is missing"
    still_running || fail "hand on: the window did not stay after the program ended"
    keys_until '! running' alt+x || true
  fi
  ended_within 30 3 || fail "hand on, Exit: $why"
}

# The window closed while the program runs: it goes on, and Tarvel ends with its exit code.
case_hand_on_closed_early() {
  hand_on_begin
  hand_on_start "$probe_win" 7
  if [ -z "$win" ]; then
    fail "hand on, closed early: no window"
  else
    tarvel_wait_until 30 status_running || fail "hand on, closed early: status line '$(status_line)', not running"
    keys_until '! our_window_shown' alt+F4 || fail "hand on, closed early: Alt+F4 left the window"
    still_running || fail "hand on, closed early: Tarvel ended before the program"
    [ ! -s "$work/out" ] || fail "hand on, closed early: the program wrote before it was let go"
    touch "$work/go"
    tarvel_wait_until 30 grep -qa '^line ' "$work/out" || fail "hand on, closed early: the program was stopped"
  fi
  ended_within 30 7 || fail "hand on, closed early: $why"
}

# At the least size the status line keeps the state and the exit code whole, inside the window:
# the probe's long path gives way.
status_ended_3() { [[ "$(status_line)" == *"exit code 3" ]]; }
case_hand_on_least_size() {
  hand_on_begin
  hand_on_start "$probe_win" 3 '[WindowPos]\r\nWidth=1\r\nHeight=1\r\n'
  touch "$work/go"
  if [ -z "$win" ]; then
    fail "hand on at the least size: no window"
  else
    tarvel_wait_until 30 status_ended_3 || fail "hand on at the least size: status line '$(status_line)'"
    status_fits || fail "hand on at the least size: '$(status_line)' goes past the window's edge"
    [[ "$(status_line)" != "Handed on to "* ]] || fail "hand on at the least size: '$(status_line)' was not shortened"
    keys_until '! running' alt+x || true
  fi
  ended_within 30 3 || fail "hand on at the least size, Exit: $why"
}

# At the least size, an edit while a program runs: the note gives way before the state, and
# the line ends left of it, running and once ended; back to the report, the note goes.
status_ends() { [[ "$(status_line)" == *"$1" ]]; }
note_is_a_form() {
  case "$(edited_shown)" in
    "" | "Edited" | "Edited (Ctrl+R)" | "Edited: not the report (Ctrl+R: back to it)") return 0 ;;
  esac
  return 1
}
case_hand_on_edited_note() {
  hand_on_begin
  hand_on_start "$probe_win" 3 '[WindowPos]\r\nWidth=1\r\nHeight=1\r\n'
  if [ -z "$win" ]; then
    fail "edited beside a hand-on: no window"
  else
    tarvel_wait_until 30 status_ends running || fail "edited beside a hand-on: status line '$(status_line)'"
    click_view
    xdotool type --delay 20 "ab"
    tarvel_wait_until 5 note_shown || fail "edited beside a hand-on: no note after typing"
    status_ends running || fail "edited beside a hand-on: '$(status_line)' lost its state"
    note_is_a_form || fail "edited beside a hand-on: note '$(edited_shown)'"
    status_fits || fail "edited beside a hand-on: '$(status_line)' reaches the note '$(edited_shown)'"
    touch "$work/go"
    tarvel_wait_until 30 status_ended_3 || fail "edited beside a hand-on, ended: status line '$(status_line)'"
    status_fits || fail "edited beside a hand-on, ended: '$(status_line)' reaches the note '$(edited_shown)' ($(probe status fits))"
    xdotool key ctrl+r
    tarvel_wait_until 5 no_note || fail "edited beside a hand-on: Ctrl+R left the note"
    status_fits || fail "edited beside a hand-on, back to the report: '$(status_line)' goes past the window's edge"
    keys_until '! running' alt+x || true
  fi
  ended_within 30 3 || fail "edited beside a hand-on, Exit: $why"
}

# The session ends while the program runs. The system tells the program itself and ends each
# program on its own time; Tarvel lets the program go first, so that its own end (killed here,
# as the system ends a program after WM_ENDSESSION) does not take the program along.
case_hand_on_end_of_session() {
  hand_on_begin
  hand_on_start "$probe_win" 5
  if [ -z "$win" ]; then
    fail "hand on, end of session: no window"
  else
    tarvel_wait_until 30 status_running || fail "hand on, end of session: status line '$(status_line)', not running"
    "$WINE64" wineboot --end-session </dev/null >/dev/null 2>&1
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
    [ ! -s "$work/out" ] || fail "hand on, end of session: the program wrote before it was let go"
    touch "$work/go"
    tarvel_wait_until 30 grep -qa '^line ' "$work/out" || fail "hand on, end of session: the program ended with Tarvel"
  fi
}

# A missing program: refused in the status line and in Context; Exit ends with 127.
case_hand_on_missing_program() {
  hand_on_begin
  hand_on_start "$missing_win" 0
  if [ -z "$win" ]; then
    fail "hand on a missing program: no window"
  else
    refusal="cannot hand on to $missing_win: No such file or directory"
    tarvel_wait_until 30 status_fitted_is "cannot hand on to " "$missing_win" ": No such file or directory" ||
      fail "hand on a missing program: status line '$(status_line)'"
    view_text | grep -qaF "Hand on: $refusal" || fail "hand on a missing program: no refusal in Context: $(view_text | grep -a 'Hand on')"
    keys_until '! running' alt+x || true
  fi
  ended_within 30 127 || fail "hand on a missing program, Exit: $why"
}

# A maximised start shows the window maximised; closed so, it stores the maximised bounds, and
# the next start opens a normal window of that size cut to the work area (here the screen).
maximised() { read -r x y w h <<<"$(bounds "$win")"; [ "$x" -le 0 ] && [ "$y" -le 0 ] && [ "$w" -ge 1024 ] && [ "$h" -ge 768 ]; }
case_maximised_start() {
  settings '[General]\r\nSaveWindowPos=1\r\n'
  "$WINE64" "$build/tests/windows/start_with_show.exe" 3 "$app_windows" </dev/null >/dev/null 2>&1
  win="$(find_window)"
  [ -n "$win" ] || { fail "maximised start: no window"; return; }
  tarvel_wait_until 20 report_shown || fail "maximised start: the window showed no report"
  tarvel_wait_until 5 maximised || fail "maximised start shown at $x $y $w $h"
  xdotool key alt+F4
  tarvel_wait_until 10 eval '! our_window_there' || true
  grep -q "Width=$w" "$app/Tarvel.ini" && grep -q "Height=$h" "$app/Tarvel.ini" || fail "maximised close stored $(tr '\r\n' '  ' <"$app/Tarvel.ini")"
  start
  [ "$(bounds "$win")" = "0 0 1024 768" ] || fail "after a maximised close ($w x $h): shown at $(bounds "$win"), not cut to the screen"
  xdotool key alt+F4
  ended || fail "after a maximised close: did not end"
}

# A minimised start without activation shows it minimised: Wine, with no window manager, draws
# a minimised window as a short title bar in the screen's lower left corner. Closed so (as the
# task bar's Close does, by WM_CLOSE), it stores the bounds it has when restored, not the icon's.
case_minimised_start() {
  settings '[General]\r\nSaveWindowPos=1\r\n'
  "$WINE64" "$build/tests/windows/start_with_show.exe" 7 "$app_windows" </dev/null >/dev/null 2>&1
  win="$(find_window)"
  [ -n "$win" ] || { fail "minimised start: no window"; return; }
  tarvel_wait_until 20 report_shown || fail "minimised start: the window showed no report"
  read -r x y w h <<<"$(bounds "$win")"
  if [ "$w" -ge 470 ] || [ "$h" -ge 100 ]; then fail "minimised start shown at $x $y $w $h"; fi
  "$WINE64" taskkill /im tarvel.exe >/dev/null 2>&1
  tarvel_wait_until 10 eval '! our_window_there' || true
  expected="$(printf '[General]\r\nSaveWindowPos=1\r\n'; stored 277 149 470 470)"
  [ "$(cat "$app/Tarvel.ini")" = "$expected" ] || fail "closed minimised, stored $(tr '\r\n' '  ' <"$app/Tarvel.ini")"
}

# --- the launch insight's window ------------------------------------------------------------

has_menu_bar() { probe menu >/dev/null; }
save_dialog_shown() { xdotool search --onlyvisible --name '^Save As$' >/dev/null 2>&1; }
glance_shown() { probe glance | tr -d '\r'; }
edited_shown() { probe edited; }
note_shown() { probe edited >/dev/null; }
no_note() { ! probe edited >/dev/null; }
click_view() {
  local x y w h
  read -r x y w h <<<"$(bounds "$win")"
  xdotool mousemove $((x + w / 2)) $((y + h / 3)) click 1
}

# With no insight key the window is as it was: no menu bar, no glance, and no note after an edit.
case_insight_off_window() {
  settings '[LogTo]\r\nFile=1\r\n'
  start
  has_menu_bar && fail "a menu bar without an insight key"
  click_view
  xdotool type --delay 20 "typed"
  tarvel_wait_until 5 eval 'view_text | grep -qa typed' || fail "typing reached no view"
  [ -z "$(edited_shown)" ] || fail "a note about edits without an insight key: $(edited_shown)"
  [ -z "$(glance_shown)" ] || fail "a glance without an insight key"
  keys_until '! running' alt+x
  ended || fail "insight off: did not end"
}

# Any insight key: the menu bar (its height taken from the view, the Exit bar where it was), its
# entries reached by their access keys. (Wine keeps a menu inside its process, so another
# program cannot read its labels; the shared table's row and the Qt window's row check those.)
clipboard_is_view() { probe unicode >"$work/clip" && view_text | cmp -s - "$work/clip"; }
case_insight_menu_bar() {
  settings '[SaveToFile]\r\nRecord=1\r\n'
  start
  focus_before="$(focus_line)"
  has_menu_bar || fail "no menu bar"
  grab_window "$work/menu.png"
  # The menu bar's row, under the title bar: the face colour with the labels' dark pixels.
  read -r x y w h <<<"$(bounds "$win")"
  dark="$(import -window root -crop "120x14+$((x + 4))+$((y + 24))" +repage png:- | convert png:- -threshold 50% txt:- | grep -c '#000000')"
  [ "$dark" -ge 20 ] || fail "no menu bar's labels under the title bar: $dark dark pixels"
  [ "$focus_before" -ge 25 ] || fail "Exit's focus not shown with the menu bar: $focus_before"
  # Edit > Select All, then Edit > Copy: the whole text on the clipboard.
  xdotool key alt+e
  sleep 0.3
  xdotool key a
  xdotool key alt+e
  sleep 0.3
  xdotool key c
  tarvel_wait_until 10 clipboard_is_view || fail "Edit > Select All and Edit > Copy copied $(head -c 100 "$work/clip")"
  # File > Copy as command.
  xdotool key alt+f
  sleep 0.3
  xdotool key m
  tarvel_wait_until 10 clipboard_names_program || fail "File > Copy as command copied $(head -c 100 "$work/clip")"
  # File > Exit.
  xdotool key alt+f
  sleep 0.3
  keys_until '! running' x
  ended || fail "File > Exit did not end"
}

# Changes: the second launch's window names what differs above the report, and the view holds
# the log file's bytes as a window without the glance does.
case_changes_glance() {
  settings '[LogTo]\r\nFile=1\r\n[Report]\r\nChanges=1\r\n'
  start
  [ "$(glance_shown)" = "Compared with: none (no earlier launch record)" ] || fail "first glance: '$(glance_shown)'"
  keys_until '! running' alt+x
  ended || fail "changes, first: did not end"
  rm -f "$app"/*_LOG.txt
  (cd "$app" && exec env MYAPP_CONFIG='C:\myapp' "$WINE64" "$app/tarvel.exe" </dev/null >/dev/null 2>&1) &
  pid=$!
  shown
  glance="$(glance_shown)"
  first="$(printf '%s\n' "$glance" | head -n 1)"
  [[ "$first" =~ ^"Compared with: "[0-9]{8}_[0-9]{6}_[0-9]{3}_RUN\.json ]] || fail "glance begins '$first'"
  printf '%s\n' "$glance" | grep -qxF '+MYAPP_CONFIG=C:\myapp' || fail "the glance names no new variable: $glance"
  log="$(ls "$app"/*_LOG.txt 2>/dev/null | head -n 1)"
  view_text >"$work/shown"
  cmp -s "$work/shown" "$log" || fail "the view is not the log's bytes: $(cmp "$work/shown" "$log" 2>&1)"
  grep -q 'Go to Changes' "$log" && fail "the glance reached the log"
  keys_until '! running' alt+x
  ended || fail "changes, second: did not end"
}

# An edit is said beside Exit; Backspace back to the report's bytes, and Ctrl+R, take it away.
case_edited_note() {
  settings '[Report]\r\nContext=1\r\n'
  start
  view_text >"$work/report"
  [ -z "$(edited_shown)" ] || fail "a note before any edit"
  click_view
  xdotool type --delay 20 "x"
  tarvel_wait_until 5 note_shown || fail "no note after typing"
  [ "$(edited_shown)" = "Edited: not the report (Ctrl+R: back to it)" ] || fail "note '$(edited_shown)'"
  xdotool key BackSpace
  tarvel_wait_until 5 no_note || fail "the note stayed once the text was the report again"
  xdotool type --delay 20 "yz"
  xdotool key Return
  tarvel_wait_until 5 note_shown || fail "no note after the second edit"
  xdotool key ctrl+r
  tarvel_wait_until 5 no_note || fail "Ctrl+R left the note"
  view_text | cmp -s - "$work/report" || fail "Ctrl+R did not bring the report back"
  keys_until '! running' alt+x
  ended || fail "edited note: did not end"
}

# Save as starts in the output folder under the run's stamp: Enter there saves the log's bytes.
# Saved again over a read-only file of that name, the message says why in the system's words.
case_save_as_stamp() {
  settings '[LogTo]\r\nFile=1\r\n[Report]\r\nContext=1\r\n'
  start
  log="$(ls "$app"/*_LOG.txt 2>/dev/null | head -n 1)"
  saved="${log%_LOG.txt}_report.txt"
  xdotool key ctrl+s
  [ -n "$(named_window 'Save As')" ] || fail "Ctrl+S opened no Save As dialog"
  xdotool key Return
  tarvel_wait_until 10 test -f "$saved" || fail "Enter in the dialog saved no $(basename "$saved")"
  cmp -s "$saved" "$log" || fail "the saved report is not the log's bytes"
  chmod 444 "$saved"
  keys_until save_dialog_shown ctrl+s || fail "the second Ctrl+S opened no dialog"
  xdotool key Return
  # The dialog asks whether to replace the file (a box of the same title); yes.
  tarvel_wait_until 10 eval 'probe message | grep -qi exists' || fail "no question whether to replace $(basename "$saved")"
  xdotool key y
  tarvel_wait_until 10 eval 'probe message | grep -q "could not be saved"' || fail "no message for a read-only file"
  said="$(probe message)"
  [ "$said" = "The report could not be saved as $(win_path "$saved"): Access denied." ] || fail "said '$said'"
  xdotool key Return
  keys_until '! running' alt+x
  ended || fail "save as: did not end"
}

# --- the journal --------------------------------------------------------------------------------

# journal_record STAMP PARENT TERMINAL PARAMS [VARIABLE...]: a record in the program's folder
# as a launch there writes one, from PARENT (a Windows path) on TERMINAL ("console" or empty),
# with PARAMS (after the program, apart by spaces, none holding one) and the variables given
# besides a short common set. Lines end CR LF, as the program writes them.
journal_record() {
  local stamp="$1" parent="$2" terminal="$3" params="$4" p time
  shift 4
  local exe='C:\\Users\\me\\Tools\\tarvel.exe'
  local line="\"$exe\"" list="  \"$exe\""
  for p in $params; do line="$line $p"; list="$list,"$'\r\n'"  \"$p\""; done
  time="${stamp:0:4}-${stamp:4:2}-${stamp:6:2}T${stamp:9:2}:${stamp:11:2}:${stamp:13:2}.${stamp:16:3}000000Z"
  {
    printf '{\r\n"format":"tarvel-launch-record","version":1,\r\n"written_utc":"%s",\r\n"stamp":"%s",\r\n' "$time" "$stamp"
    printf '"command_line":"%s",\r\n' "${line//\"/\\\"}"
    printf '"origin":{"parent":"%s","terminal":"%s"},\r\n' "$parent" "$terminal"
    printf '"params":[\r\n%s],\r\n"environment":[\r\n' "$list"
    for p in 'SystemRoot=C:\\Windows' 'USERNAME=me' 'PATH=C:\\Windows\\system32;C:\\Windows' "$@"; do
      printf '  "%s",\r\n' "$p"
    done
    printf '  "TEMP=C:\\\\Users\\\\me\\\\AppData\\\\Local\\\\Temp"],\r\n"context":[\r\n'
    printf '  "Directory: C:\\\\Users\\\\me",\r\n  "Parent: pid 4242, %s"],\r\n' "$parent"
    printf '"stdin":{"lines":0,"bytes":0,"sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","line_hashes":""}\r\n}\r\n'
  } >"$app/${stamp}_RUN.json"
}

# A dozen launches over a week: from a console (cmd, PowerShell, an editor's terminal), from
# Explorer (a file opened, the program itself) and from the Task Scheduler at three at night.
journal_records() {
  local cmd='C:\\Windows\\System32\\cmd.exe' explorer='C:\\Windows\\explorer.exe'
  local tasks='C:\\Windows\\System32\\svchost.exe' pwsh='C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe'
  local code='C:\\Users\\me\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe'
  journal_record 20261228_091502_120 "$cmd" console "build --release"
  journal_record 20261228_093011_004 "$explorer" "" 'C:\\Users\\me\\Documents\\report.txt'
  journal_record 20261229_030000_500 "$tasks" "" "--nightly"
  journal_record 20261229_141233_781 "$cmd" console "build --debug" 'MYAPP_CONFIG=C:\\myapp\\debug.ini'
  journal_record 20261230_080102_333 "$explorer" "" ""
  journal_record 20261230_030000_412 "$tasks" "" "--nightly"
  journal_record 20261231_101010_010 "$pwsh" console "-Verbose" 'MYAPP_CONFIG=C:\\myapp\\app.ini'
  journal_record 20261231_171500_250 "$explorer" "" 'C:\\Users\\me\\Desktop\\notes.txt'
  journal_record 20270101_030000_090 "$tasks" "" "--nightly"
  journal_record 20270102_120000_600 "$cmd" console "build --release" 'MYAPP_CONFIG=C:\\myapp\\app.ini'
  journal_record 20270103_083000_700 "$explorer" "" ""
  journal_record 20270103_191919_191 "$code" console "test --filter=io"
}

journal_shown() { [ -n "$(xdotool search --onlyvisible --name '^Journal' 2>/dev/null | head -n 1)" ]; }
# The journal's list, its pane, or its pair, read by view_probe.exe into the file given.
journal_read() { probe "$1" >"$2" 2>/dev/null && [ -s "$2" ]; }
journal_rows() { tail -n +2 "$1" | tr -d '\r' | awk 1; }
# journal_tab_to_list KEY: KEY (Tab or Shift+Tab) past the buttons until a list has the focus.
journal_tab_to_list() {
  local _
  for _ in 1 2 3 4 5; do
    xdotool key "$1"
    [ "$(probe focus)" = SysListView32 ] && return 0
  done
  return 1
}
# The rows' times to the second (the list may tell the milliseconds too), apart by bars.
journal_times() { cut -f1 "$1" | cut -c1-19 | tr '\n' '|'; }

# The journal over a dozen records and this launch's own: Ctrl+J opens it with the focus in
# the filter; it lists newest first (this launch, then the records by their stamps), each with
# its time, where it came from, its command line; a filter keeps the three launches that held
# a variable; one row picked shows the Changes of this launch against it, two picked show
# side by side with differing rows marked and alike rows folded; Keep as baseline stores
# CompareWith in the settings file, every other byte as it was; Escape closes the journal, not
# the program. Find works in the Changes, and the focus comes back after its box.
case_journal() {
  settings '[SaveToFile]\r\nRecord=1\r\n'
  journal_records
  start
  if [ -z "$win" ]; then fail "journal: no window"; ended; return; fi
  own_record() { [ "$(ls "$app" | grep -c '_RUN\.json$')" -eq 13 ]; }
  tarvel_wait_until 20 own_record || fail "journal: this launch wrote no record"
  own="$(ls "$app" | grep '_RUN\.json$' | sort | tail -n 1)"
  own_time="${own:0:4}-${own:4:2}-${own:6:2} ${own:9:2}:${own:11:2}:${own:13:2}"
  keys_until journal_shown ctrl+j || { fail "journal: Ctrl+J opened no journal"; ended; return; }
  [ "$(probe focus)" = Edit ] || fail "journal: the focus is in $(probe focus), not the filter"
  tarvel_wait_until 10 journal_read journal "$work/list" || fail "journal: its list could not be read"
  journal_rows "$work/list" >"$work/rows"
  [ "$(wc -l <"$work/rows")" -eq 13 ] || fail "journal: $(wc -l <"$work/rows") rows, not 13: $(cat "$work/list")"
  # Newest first: this launch, then the records from the newest stamp down.
  tail -n +2 "$work/rows" >"$work/records"
  expected="2027-01-03 19:19:19|2027-01-03 08:30:00|2027-01-02 12:00:00|2027-01-01 03:00:00|2026-12-31 17:15:00|2026-12-31 10:10:10|2026-12-30 08:01:02|2026-12-30 03:00:00|2026-12-29 14:12:33|2026-12-29 03:00:00|2026-12-28 09:30:11|2026-12-28 09:15:02|"
  [ "$(journal_times "$work/records")" = "$expected" ] || fail "journal: the records' times, in order: $(journal_times "$work/records")"
  head -n 1 "$work/rows" >"$work/first"
  [ "$(journal_times "$work/first")" = "$own_time|" ] || fail "journal: the first row is not this launch ($own): $(cat "$work/first")"
  grep -P '^2027-01-03 19:19:19[.0-9]*\t[^\t]*Code\.exe[^\t]*\t[^\t]*test --filter=io' "$work/rows" >/dev/null ||
    fail "journal: the editor's launch reads $(grep '^2027-01-03 19' "$work/rows")"
  grep -P '^2027-01-01 03:00:00[.0-9]*\t[^\t]*svchost\.exe' "$work/rows" >/dev/null ||
    fail "journal: the scheduled launch reads $(grep '^2027-01-01' "$work/rows")"
  grep -P '^2026-12-28 09:15:02[.0-9]*\t[^\t]*cmd\.exe[^\t]*console[^\t]*\t[^\t]*build --release' "$work/rows" >/dev/null ||
    fail "journal: the console launch reads $(grep '^2026-12-28 09:15' "$work/rows")"

  # The filter: the three launches that held MYAPP_CONFIG, newest first.
  xdotool type --delay 30 myapp_config
  three() { journal_read journal "$work/list" && [ "$(journal_rows "$work/list" | wc -l)" -eq 3 ]; }
  tarvel_wait_until 15 three || fail "journal: the filter left $(journal_rows "$work/list" | wc -l) rows: $(cat "$work/list")"
  journal_rows "$work/list" >"$work/rows"
  [ "$(journal_times "$work/rows")" = "2027-01-02 12:00:00|2026-12-31 10:10:10|2026-12-29 14:12:33|" ] ||
    fail "journal: the filter's rows: $(journal_times "$work/rows")"
  xdotool key End shift+Home BackSpace
  all() { journal_read journal "$work/list" && [ "$(journal_rows "$work/list" | wc -l)" -eq 13 ]; }
  tarvel_wait_until 15 all || fail "journal: the emptied filter lists $(journal_rows "$work/list" | wc -l) rows"

  # One picked (the second row, the newest record): the Changes of this launch against it.
  xdotool key Tab Down Down
  changes_name() { journal_read changes "$work/changes" && grep -q '20270103_191919_191' "$work/changes"; }
  tarvel_wait_until 15 changes_name || fail "journal: one picked shows no Changes against it: $(head -c 300 "$work/changes" 2>/dev/null)"
  grep -q 'Param 1' "$work/changes" || fail "journal: the Changes name no parameter: $(head -c 400 "$work/changes")"

  # Find in the Changes (Tab past the buttons into them): Enter finds, Escape closes the box,
  # the focus comes back to the pane, whose selection Ctrl+C copies.
  for _ in 1 2 3 4 5; do
    xdotool key Tab
    [ "$(probe focus)" = TarvelReportView ] && break
  done
  xdotool key ctrl+f
  [ -n "$(named_window Find)" ] || fail "journal: Ctrl+F in the Changes opened no Find box"
  xdotool type --delay 20 "Param 1"
  xdotool key Return Escape
  no_window_named Find || fail "journal: Escape left the Find box open"
  xdotool key ctrl+c
  found() { [ "$(probe unicode)" = "Param 1" ]; }
  tarvel_wait_until 10 found || fail "journal: Find in the Changes selected '$(probe unicode)', focus in $(probe focus)"
  journal_tab_to_list shift+Tab || fail "journal: Shift+Tab from the Changes reached $(probe focus), not the list"

  # Two picked (the next row as well): side by side, differing rows marked, alike ones folded.
  xdotool key shift+Down
  pair_shown() { journal_read pair "$work/pair" && grep -q '2027-01-03 08:30:00' "$work/pair"; }
  tarvel_wait_until 15 pair_shown || fail "journal: two picked are not side by side: $(head -c 300 "$work/pair" 2>/dev/null)"
  head -n 1 "$work/pair" | grep -q '2027-01-03 19:19:19' || fail "journal: the pair's columns: $(head -n 1 "$work/pair")"
  # The older on the left: the launch from Explorer had no parameter, the editor's one.
  tr -d '\r' <"$work/pair" | grep -q $'^\xe2\x89\xa0 Param 1\t\xe2\x80\x94\ttest$' ||
    fail "journal: the differing parameter is not marked: $(grep -a 'Param' "$work/pair")"
  grep -q 'rows alike' "$work/pair" || fail "journal: no alike rows folded: $(cat "$work/pair")"

  # Enter on the fold (Tab past the buttons into the pair) opens the rows it stands for.
  fold_at="$(tr -d '\r' <"$work/pair" | grep -n 'rows alike' | head -n 1 | cut -d: -f1)"
  folded="$(tr -d '\r' <"$work/pair" | sed -n "${fold_at:-1}p" | grep -o '[0-9]* rows alike' | cut -d' ' -f1)"
  rows_before="$(tr -d '\r' <"$work/pair" | awk 1 | wc -l)"
  journal_tab_to_list Tab || fail "journal: Tab from the list reached $(probe focus), not the pair"
  xdotool key Home
  for _ in $(seq $((${fold_at:-2} - 2))); do xdotool key Down; done
  xdotool key Return
  unfolded() { journal_read pair "$work/pair" && [ "$(tr -d '\r' <"$work/pair" | awk 1 | wc -l)" -eq $((rows_before + ${folded:-0} - 1)) ]; }
  tarvel_wait_until 10 unfolded || fail "journal: Enter on the fold of ${folded:-?} rows (row $fold_at) left $(tr -d '\r' <"$work/pair" | awk 1 | wc -l) rows of $rows_before"

  # Keep as baseline: the one picked (the newest record) becomes CompareWith.
  journal_tab_to_list shift+Tab || fail "journal: Shift+Tab from the pair reached $(probe focus), not the list"
  xdotool key Up
  keys_until "grep -q CompareWith \"\$app/Tarvel.ini\"" alt+k || fail "journal: Keep as baseline stored nothing"
  case "$(cat "$app/Tarvel.ini")" in
    "$(printf '[SaveToFile]\r\nRecord=1\r\n')"*CompareWith=20270103_191919_191*) ;;
    *) fail "journal: the settings file after Keep: $(od -c "$app/Tarvel.ini" | head -8)" ;;
  esac

  # Escape closes the journal, and the program goes on.
  xdotool key Escape
  tarvel_wait_until 10 eval '! journal_shown' || fail "journal: Escape left it open"
  still_running || fail "journal: Escape in the journal ended the program"
  keys_until '! running' alt+x || true
  ended || fail "journal: did not end"
}

# With no insight key on, Ctrl+J opens nothing and the program goes on.
case_journal_not_offered() {
  settings ''
  journal_records
  start
  if [ -z "$win" ]; then fail "no journal: no window"; ended; return; fi
  xdotool key ctrl+j
  still_running || fail "no journal: Ctrl+J ended the program"
  if journal_shown; then fail "no journal: Ctrl+J opened the journal with no insight key on"; fi
  keys_until '! running' alt+x || true
  ended || fail "no journal: did not end"
}

# --- the documentation's pictures --------------------------------------------------------------

# A start with two arguments, a short environment and two input lines.
start_pictured() {
  settings ''
  printf 'first line\r\nsecond\0line\n' >"$work/input"
  (cd "$app" && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8 \
    USER=me PATH=/usr/bin:/bin "$WINE64" "$app/tarvel.exe" a "b c" <"$work/input" >/dev/null 2>&1) &
  pid=$!
  shown
  tarvel_wait_until 10 still_screen
}

picture_screenshot() {
  start_pictured
  grab_window "$1"
}

# Context and Changes: a launch from a shell's set-up, then one from a bare one, compared.
picture_insight_screenshot() {
  settings '[Report]\r\nContext=1\r\nChanges=1\r\n[WindowPos]\r\nWidth=720\r\nHeight=740\r\n'
  printf 'first line\r\n' >"$work/input"
  for run in first second; do
    if [ "$run" = first ]; then extra=(MYAPP_CONFIG='C:\myapp' PATH=/usr/local/bin:/usr/bin:/bin); else extra=(PATH=/usr/bin:/bin); fi
    (cd "$app" && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8 \
      USER=me "${extra[@]}" "$WINE64" "$app/tarvel.exe" --open report.txt <"$work/input" >/dev/null 2>&1) &
    pid=$!
    shown
    if [ "$run" = second ]; then
      read -r x y w h <<<"$(bounds "$win")"
      xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
      xdotool key ctrl+End Tab
      tarvel_wait_until 10 still_screen
      grab_window "$1"
    fi
    xdotool key alt+x
    wait "$pid"
  done
}

picture_find_screenshot() {
  start_pictured
  xdotool key ctrl+f
  [ -n "$(named_window Find)" ] || echo "no Find box" >&2
  xdotool type --delay 50 "SECOND"
  xdotool key Return
  tarvel_wait_until 10 still_screen
  import -window root "$1"
}

# The window at its least size, the status line of a program with a long path that ended
# with exit code 3.
picture_status_least_screenshot() {
  long="$app/a rather long folder/of the build/tools/bin"
  mkdir -p "$long"
  cp "$build/tests/windows/hand_on_probe.exe" "$long/compiler-wrapper.exe"
  hand_on_start "$(win_path "$long/compiler-wrapper.exe")" 3 '[WindowPos]\r\nWidth=1\r\nHeight=1\r\n'
  touch "$work/go"
  tarvel_wait_until 30 status_ended_3 || echo "status line '$(status_line)'" >&2
  tarvel_wait_until 10 still_screen
  grab_window "$1"
  xdotool key alt+x
  wait "$pid"
}

# The console program started without a console, as Explorer starts it (start, through
# ShellExecuteEx): Windows gives it a console of its own beside the window. The picture is the
# whole screen; the context lines say what the program was handed.
picture_console_screenshot() {
  cp "$build/tarvelc.exe" "$app/"
  settings '[LogTo]\r\nFile=1\r\n[Report]\r\nContext=1\r\n[WindowPos]\r\nWidth=600\r\nHeight=560\r\n'
  (cd "$app" && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8 \
    USER=me PATH=/usr/bin:/bin "$WINE64" start /unix "$app/tarvelc.exe" a "b c" </dev/null >/dev/null 2>&1)
  win="$(find_window)"
  tarvel_wait_until 20 report_shown
  tarvel_wait_until 10 still_screen
  xdotool search --onlyvisible --name . 2>/dev/null | while read -r id; do
    echo "window $id: $(xwininfo -id "$id" | sed -n 's/^xwininfo: Window id: [^ ]* //p') at $(bounds "$id")"
  done
  import -window root "$1"
  sed -n "/^\* Context:/,/^\* /p" "$app"/*_LOG.txt 2>/dev/null | grep -aE "Handle|Console|Parent|Program"
}

# The first screen of a menu launch with Changes on: the launch before came from a shell with
# its own variables and folder; this one as Explorer starts a program (start, ShellExecuteEx).
picture_changes_first_screenshot() {
  settings '[Report]\r\nContext=1\r\nChanges=1\r\n[WindowPos]\r\nWidth=720\r\nHeight=600\r\n'
  (cd "$app" && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8 \
    USER=me MYAPP_CONFIG='C:\myapp' PATH=/usr/local/bin:/usr/bin:/bin "$WINE64" "$app/tarvel.exe" report.txt \
    </dev/null >/dev/null 2>&1) &
  pid=$!
  shown
  xdotool key alt+x
  wait "$pid"
  (cd / && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8 \
    USER=me PATH=/usr/bin:/bin "$WINE64" start /unix "$app/tarvel.exe" report.txt </dev/null >/dev/null 2>&1)
  win="$(find_window)"
  tarvel_wait_until 20 report_shown
  tarvel_wait_until 10 still_screen
  grab_window "$1"
  probe glance
  xdotool key alt+x
}

# The journal over a dozen launches and this one.
journal_pictured() {
  settings '[SaveToFile]\r\nRecord=1\r\n[WindowPos]\r\nWidth=600\r\nHeight=500\r\n'
  journal_records
  (cd "$app" && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all LANG=C.UTF-8 \
    USER=me PATH=/usr/bin:/bin "$WINE64" "$app/tarvel.exe" test --filter=io </dev/null >/dev/null 2>&1) &
  pid=$!
  shown
  keys_until journal_shown ctrl+j
  journal_win="$(xdotool search --onlyvisible --name '^Journal' | head -n 1)"
}

picture_journal_screenshot() {
  journal_pictured
  tarvel_wait_until 10 journal_read journal "$work/list"
  tarvel_wait_until 10 still_screen
  win="$journal_win" grab_window "$1"
}

# The newest two records picked: side by side below the list.
picture_journal_side_screenshot() {
  journal_pictured
  xdotool key Tab Down Down shift+Down
  tarvel_wait_until 10 journal_read pair "$work/pair"
  tarvel_wait_until 10 still_screen
  win="$journal_win" grab_window "$1"
}

# --- running them ------------------------------------------------------------------------------

if [ "${1:-}" = --list ]; then
  list_cases
  exit
fi
[ $# -ge 1 ] || { echo "usage: $0 --list | BUILD_DIR [CASE | PICTURE PNG]" >&2; exit 2; }
if [ $# -eq 1 ]; then
  # Every case, each in a run of its own.
  status=0
  for name in $(list_cases); do
    "$0" "$1" "$name" || [ $? -eq 77 ] || status=1
  done
  exit "$status"
fi
line="$(listed_cases | awk -v name="$2" '$1 == name')"
if [ -n "$line" ]; then
  read -r _ function argument <<<"$line"
  wine_case_begin "$1" "$2"
  "case_$function" ${argument:+"$argument"}
  wine_case_verdict
fi
function="$(printf '%s\n' "$pictures" | awk -v name="$2" '$1 == name {print $2}')"
[ -n "$function" ] || { echo "window_wine_test.sh: no case called $2" >&2; exit 2; }
wine_case_begin "$1" "$2"
"picture_$function" "${3:?$2 needs a file name}"
