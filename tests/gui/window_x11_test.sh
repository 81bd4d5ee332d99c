#!/usr/bin/env bash
# The built program on a real X server, driven from outside as a user would: where its window
# appears, its caption and icon, every way of ending it, what it stores, the start without a
# display, and hostile starts: closed handles, an environment aimed at Qt, input that does not
# end, settings it may not write, an X server that dies, a screen it does not have, message
# buses that never answer, variables naming files that are no files. Window cases run inside
# scripts/gui_session.sh (openbox, or --bare for none); the helpers are in window_lib.sh.
# Usage: window_x11_test.sh --list         the cases, one "NAME KIND" a line
#        window_x11_test.sh TARVEL CASE    runs one case: PASS, FAIL, or SKIP with exit code 77
#        window_x11_test.sh TARVEL PICTURE FILE.png   takes a picture for the documentation
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

# The cases: name, where it runs, the function that runs it (case_FUNCTION). window: under
# openbox, bare: with no window manager, no-display: outside any X session. One ctest case is
# registered for each line that --list prints (tests/gui/CMakeLists.txt); --list fails when a
# case function is missing here or a line names none, so no case can be left out unseen.
cases="
placement                      window      placement
hand-on                        window      hand_on
hand-on-killed                 window      hand_on
hand-on-terminated             window      hand_on_terminated
bare                           bare        bare
end-alt-x                      window      ending
end-alt-shift-x                window      ending
end-click                      window      ending
end-x                          window      ending
end-enter                      window      ending
end-space                      window      ending
end-wm-close                   window      ending
end-window-menu                window      ending
keys-stay                      window      keys_stay
stored-size                    window      stored_size
cycles                         window      cycles
maximised                      window      maximised
auto-exit                      window      auto_exit
qt-arguments                   window      qt_arguments
headless-no-display            no-display  headless
headless-refused               no-display  headless
closed-stdin                   window      closed_handle
closed-stdout                  window      closed_handle
closed-stderr                  window      closed_handle
startup-id                     window      startup_id
qt-environment                 window      qt_environment
qt-platform-no-display         no-display  qt_platform_no_display
slow-stdin-wm-close            window      slow_stdin_closed
slow-stdin-click               window      slow_stdin_closed
slow-stdin-named-temporaries   window      slow_stdin_named_temporaries
slow-stdin-ends                window      slow_stdin_ends
terminal-stdin                 window      terminal_stdin
read-only-settings             window      read_only_settings
oversized                      window      oversized
resetting-server               no-display  resetting_server
x-server-gone                  no-display  x_server_gone
x-server-gone-slow-stdin       no-display  x_server_gone
undersized                     window      undersized
slow-stdout-close              window      slow_stdout_close
missing-screen                 bare        missing_screen
silent-buses                   window      silent_buses
answering-buses                window      answering_buses
library-files                  window      library_files
view-bidi                      window      view_bidi
view-value-breaks              window      view_value_breaks
view-long-lines                window      view_long_lines
"

# Not checks: the documentation's pictures (scripts/screenshot.sh), run by picture_FUNCTION.
pictures="
insight-screenshot             insight_screenshot
screenshot                     screenshot
find-screenshot                find_screenshot
status-least-screenshot        status_least_screenshot
journal-screenshot             journal_screenshot
changes-first-screenshot       changes_first_screenshot
"

# Each case, as it was listed: "NAME KIND FUNCTION".
listed_cases() { printf '%s\n' "$cases" | awk 'NF'; }

# Every case function named by the table and every one the table names: lists the cases, or
# says which do not match and fails.
list_cases() {
  local defined named missing unlisted
  defined="$(declare -F | awk '$3 ~ /^case_/ {sub(/^case_/, "", $3); print $3}' | sort -u)"
  named="$(listed_cases | awk '{print $3}' | sort -u)"
  missing="$(comm -13 <(printf '%s\n' "$defined") <(printf '%s\n' "$named"))"
  unlisted="$(comm -23 <(printf '%s\n' "$defined") <(printf '%s\n' "$named"))"
  [ -z "$missing" ] || { echo "window_x11_test.sh: listed, with no function: $missing" >&2; return 1; }
  [ -z "$unlisted" ] || { echo "window_x11_test.sh: case functions no case runs: $unlisted" >&2; return 1; }
  listed_cases | awk '{print $1, $2}'
}

# --- the cases -------------------------------------------------------------------------------

case_placement() {
  printf '[General]\nSaveWindowPos=0\n' >"$ini"
  start
  expect_outer "$(centred 470 470)"
  expect "_NET_WM_NAME" "$(xprop -id "$win" -notype _NET_WM_NAME)" "_NET_WM_NAME = \"$caption\""
  expect "WM_CLASS" "$(xprop -id "$win" -notype WM_CLASS)" 'WM_CLASS = "tarvel", "'"$title"'"'
  xprop -id "$win" -notype _NET_WM_ICON | head -n 1 | grep -q 'Icon (32 x 32)' ||
    fail "no 32 x 32 icon in _NET_WM_ICON"
  [ "$(xprop -id "$win" -notype _NET_FRAME_EXTENTS)" != "_NET_FRAME_EXTENTS = 0, 0, 0, 0" ] ||
    fail "the window manager drew no frame: nothing to show"
  end_by alt-x
  finish
}

case_hand_on() {
  # The program handed on to starts while the window shows the report, and waits for a file
  # to appear before it ends with exit code 3.
  printf '[Forward]\nProgram=/bin/sh\n' >"$ini"
  start -c 'echo $$ >"$1/started"; until [ -e "$1/go" ]; do sleep 0.05; done; exit 3' sh "$work"
  tarvel_wait_until 20 test -s "$work/started" || fail "the program did not start while the window showed"
  program="$(cat "$work/started")"
  [ "$program" != "$pid" ] || fail "the window's process became the program"
  if [ "$case_name" = hand-on ]; then
    # Closing the window stops neither the program nor the wait for it.
    end_by alt-x
    tarvel_wait_until 10 eval '! viewable' || fail "the window did not close"
    kill -0 "$program" 2>/dev/null || fail "closing the window ended the program"
    kill -0 "$pid" 2>/dev/null || fail "the program's end was not waited for"
    touch "$work/go"
    tarvel_wait_until 15 ended || fail "the program did not end after the one handed on to"
    wait "$pid"
    code=$?
    pid=""
    expect "exit code" "$code" 3
    [ ! -s "$work/err" ] || fail "something was written to standard error"
  else
    # Killed, the program handed on to goes on as it would have without it.
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    pid=""
    kill -0 "$program" 2>/dev/null || fail "the program ended with the one that started it"
    touch "$work/go"
    tarvel_wait_until 15 eval '! kill -0 "$program" 2>/dev/null' || fail "the program did not end"
  fi
}

case_hand_on_terminated() {
  # SIGTERM to the window's process goes on to the program, which decides; the window's process
  # then ends as soon as the program has, and as it did.
  printf '[Forward]\nProgram=/bin/sh\n' >"$ini"
  start -c 'trap "echo >\"\$1/term\"; exit 5" TERM; echo $$ >"$1/started"; while :; do sleep 0.05; done' sh "$work"
  tarvel_wait_until 20 test -s "$work/started" || fail "the program did not start while the window showed"
  kill -TERM "$pid"
  tarvel_wait_until 15 test -e "$work/term" || fail "the program was not handed the signal"
  tarvel_wait_until 15 ended || fail "the window's process did not end with the program"
  wait "$pid"
  code=$?
  pid=""
  expect "exit code" "$code" 5
}

case_bare() {
  # No window manager: no frame, so the window itself is centred.
  printf '[General]\nSaveWindowPos=1\n' >"$ini"
  start
  expect_outer "$(centred 470 470)"
  expect "window" "$(client)" "$(centred 470 470)"
  # Nothing gives the window the focus here but the pointer over it.
  click_view
  xdotool key Tab x
  finish
  expect "stored bounds" "$(stored)" "$(centred 470 470)"
}

case_ending() {
  printf '[General]\nSaveWindowPos=1\n' >"$ini"
  start
  expect_outer "$(centred 470 470)"
  end_by "${case_name#end-}"
  finish
  expect "stored bounds" "$(stored)" "$(centred 470 470)"
}

case_keys_stay() {
  printf '[General]\nSaveWindowPos=0\n' >"$ini"
  start
  xdotool key Escape
  click_view
  xdotool key x Return Escape
  # Find: the field opens, finds, and Escape closes it; a second Escape does nothing.
  xdotool key ctrl+f
  xdotool type line
  xdotool key F3 shift+F3 Return Escape Escape
  stays 1 viewable || fail "a key that should do nothing ended the program"
  end_by alt-x
  finish
}

case_stored_size() {
  printf '[General]\nSaveWindowPos=1\n[WindowPos]\nTop=3\nLeft=4\nHeight=400\nWidth=600\n' >"$ini"
  start
  expect_outer "$(centred 600 400)"
  end_by wm-close
  finish
  expect "stored bounds" "$(stored)" "$(centred 600 400)"
}

case_cycles() {
  printf '[General]\nSaveWindowPos=1\n' >"$ini"
  for way in alt-x wm-close click x alt-x; do
    start
    expect_outer "$(centred 470 470)"
    end_by "$way"
    finish
    expect "stored bounds after closing by $way" "$(stored)" "$(centred 470 470)"
  done
}

case_maximised() {
  printf '[General]\nSaveWindowPos=1\n' >"$ini"
  start
  normal="$(outer)"
  wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
  tarvel_wait_until 5 eval '[ "$(outer)" != "$normal" ]' || fail "the window did not maximise"
  maximised="$(outer)"
  end_by wm-close
  finish
  expect "stored bounds" "$(stored)" "$maximised"
  read -r _ _ width height <<<"$maximised"
  start
  xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED && fail "started maximised"
  expect_outer "$(centred "$width" "$height")"
  end_by alt-x
  finish
}

case_auto_exit() {
  contents=$'[General]\r\nAutoExit=1\r\nSaveWindowPos=1\r\n[LogTo]\r\nStdOut=1\r\n'
  printf '%s' "$contents" >"$ini"
  launch
  finish
  expect "settings file" "$(od -c "$ini")" "$(printf '%s' "$contents" | od -c)"
  head -n 1 "$work/out" | grep -q '^\* Commandline: ' || fail "no report on standard output"
}

case_qt_arguments() {
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nStdOut=1\n' >"$ini"
  args=(-platform xyz -style foo -geometry 100x100+0+0 -title other -reverse)
  start "${args[@]}"
  expect_outer "$(centred 470 470)"
  expect "_NET_WM_NAME" "$(xprop -id "$win" -notype _NET_WM_NAME)" "_NET_WM_NAME = \"$caption\""
  end_by alt-x
  finish
  i=1
  for arg in "${args[@]}"; do
    grep -qxF "Param $i: $arg"$'\r' "$work/out" || fail "Param $i: $arg is not in the report"
    i=$((i + 1))
  done
}

case_headless() {
  printf '[General]\nSaveWindowPos=1\n' >"$ini"
  if [ "$case_name" = headless-refused ]; then
    n=600
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    export DISPLAY=":$n"
  else
    unset DISPLAY
  fi
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
  launch
  finish
  report="$(tr -d '\r' <"$work/out")"
  case "$report" in
    "* Commandline: "*"* StdIn:"$'\n'"line one") ;;
    *) fail "standard output is not the report: $(head -c 200 "$work/out")" ;;
  esac
  grep -q '^\[WindowPos\]' "$ini" && fail "the headless run stored a placement"
}

case_closed_handle() {
  # A closed handle must not lend its number to the X connection: the report's bytes would
  # reach the server as requests, and input read from it would never end.
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\nStdOut=1\n[SaveToFile]\nStdInput=1\n' >"$ini"
  given_env=("DISPLAY=$DISPLAY")
  # Input that, sent on as requests, switches the server's access control off: the report's
  # first four bytes ("* Co") announce a request of 113932 bytes; filler runs to its end, then
  # comes SetAccessControl(Disable).
  filler="$(printf '%*s' $((0x6f43 * 4 - $(report_for | wc -c))) '' | tr ' ' a)"
  printf '%s\x6f\x00\x01\x00\n' "$filler" >"$work/in"
  printf '%s\x6f\x00\x01\x00\r\n' "$filler" >"$work/sin"
  hosts="$(access_control)" || fail "the X server did not tell its access control"
  closing="${case_name#closed-}"
  launch_in "${given_env[@]}"
  shown
  # Held on /dev/null while the program runs, so that nothing else gets the number.
  declare -A number=([stdin]=0 [stdout]=1 [stderr]=2)
  expect "descriptor ${number[$closing]}" "$(readlink "/proc/$pid/fd/${number[$closing]}")" /dev/null
  tarvel_wait_until 10 side_file LOG >/dev/null || fail "no log file was written"
  [ "$closing" != stdin ] || : >"$work/sin"
  { report_for; cat "$work/sin"; } >"$work/report"
  expect_file "the log file" "$(side_file LOG)" "$work/report"
  expect_file "the standard-input file" "$(side_file SIN)" "$work/sin"
  end_by alt-x
  finish
  [ "$closing" = stdout ] || expect_file "standard output" "$work/out" "$work/report"
  expect "access control afterwards" "$(access_control)" "$hosts"
}

case_startup_id() {
  # Qt takes these out of the environment; the report still shows what the launcher passed.
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\n' >"$ini"
  launch_in "DISPLAY=$DISPLAY" DESKTOP_STARTUP_ID=some-id XDG_ACTIVATION_TOKEN=tok "HOME=$work"
  shown
  tarvel_wait_until 10 side_file LOG >/dev/null || fail "no log file was written"
  expect_report "the log file" "$(side_file LOG)" "line one"
  end_by alt-x
  finish
}

case_qt_environment() {
  # Each of these steers Qt: another platform (a VNC server), a crash, an abort, plugins from
  # elsewhere, notes on standard error, a session manager elsewhere. None may act.
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\n' >"$ini"
  launch_in "DISPLAY=$DISPLAY" QT_QPA_PLATFORM=vnc QT_SCALE_FACTOR=-1 QT_FATAL_WARNINGS=1 \
    QT_PLUGIN_PATH=/nonexistent QT_DEBUG_PLUGINS=1 'QT_LOGGING_RULES=*=true' \
    SESSION_MANAGER=local/otherhost:@/tmp/.ICE-unix/1,unix/otherhost:/tmp/.ICE-unix/1 "HOME=$work"
  shown
  expect_outer "$(centred 470 470)"
  listening && fail "the program listens on TCP"
  tarvel_wait_until 10 side_file LOG >/dev/null || fail "no log file was written"
  expect_report "the log file" "$(side_file LOG)" "line one"
  end_by alt-x
  finish
}

case_qt_platform_no_display() {
  unset DISPLAY WAYLAND_DISPLAY
  printf '[General]\nSaveWindowPos=1\n' >"$ini"
  settled() { ended || listening; }
  for platform in offscreen minimal eglfs linuxfb vnc xbc; do
    launch_in "QT_QPA_PLATFORM=$platform" "HOME=$work"
    tarvel_wait_until 15 settled || fail "QT_QPA_PLATFORM=$platform: the program did not end"
    listening && fail "QT_QPA_PLATFORM=$platform: the program listens on TCP"
    finish
    expect_report "QT_QPA_PLATFORM=$platform: standard output" "$work/out" "line one"
  done
}

case_slow_stdin_closed() {
  # The writer stays: the window must live and close while the run still waits for input,
  # and the files that come after the input are not written.
  printf '[General]\nSaveWindowPos=1\n[LogTo]\nFile=1\n[SaveToFile]\nStdInput=1\n' >"$ini"
  hold_stdin_open first
  start
  expect_outer "$(centred 470 470)"
  end_by "${case_name#slow-stdin-}"
  finish
  expect "stored bounds" "$(stored)" "$(centred 470 470)"
  [ -z "$(side_file SIN)$(side_file LOG)" ] || fail "files written before the input ended"
}

case_slow_stdin_named_temporaries() {
  # Where the side files can only be written under temporary names (a file system without
  # O_TMPFILE; here, no /proc to link an unnamed file by), Exit while the input still flows
  # leaves none of them behind.
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\n[SaveToFile]\nStdInput=1\n' >"$ini"
  unshare -m --propagation private sh -c 'mount -t tmpfs none /proc' 2>/dev/null || skip "hiding /proc needs root"
  # The address sanitizer's run-time reads /proc itself and says so on standard error.
  ! ldd "$folder/tarvel" 2>/dev/null | grep -q libasan || skip "the sanitizer's run-time needs /proc"
  hold_stdin_open
  env -u XDG_RUNTIME_DIR unshare -m --propagation private sh -c 'mount -t tmpfs none /proc && exec "$0"' \
    "$folder/tarvel" <"$stdin_file" >"$work/out" 2>"$work/err" 7>&- &
  pid=$!
  window_pid=$pid
  shown
  yes 'a line of standard input that keeps the side files growing' >&7 &
  feeder=$!
  tarvel_wait_until 30 temporary_grew 4M || fail "no side file grew under a temporary name"
  end_by click
  finish
  stop_feeder
  left="$(find "$folder" -maxdepth 1 -name '.tarvel-*')"
  [ -z "$left" ] || fail "temporary files left behind: $left"
  [ -z "$(side_file SIN)$(side_file LOG)" ] || fail "files written before the input ended"
}

case_slow_stdin_ends() {
  # Input that ends while the window is up: the run then delivers the whole report.
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\n[SaveToFile]\nStdInput=1\n' >"$ini"
  hold_stdin_open first
  launch_in "DISPLAY=$DISPLAY" "HOME=$work"
  shown
  # While the input is open: the head in the view, and a word beside Exit that it is read.
  tarvel_wait_until 10 eval 'grab_view "$work/head.png" && shows_text "$work/head.png" 0 40' ||
    fail "nothing in the view while the input is open"
  tarvel_wait_until 10 eval 'grab_status "$work/status.png" && shows_text "$work/status.png" 0 33' ||
    fail "no status line while the input is open"
  printf 'second\n' >&7
  exec 7>&-
  tarvel_wait_until 10 side_file LOG >/dev/null || fail "no log file after the input ended"
  expect_report "the log file" "$(side_file LOG)" first second
  printf 'first\r\nsecond\r\n' >"$work/sin"
  expect_file "the standard-input file" "$(side_file SIN)" "$work/sin"
  viewable || fail "the window went with the end of the input"
  tarvel_wait_until 10 eval 'grab_status "$work/status.png" && ! shows_text "$work/status.png" 0 33' ||
    fail "the status line stays after the input ended"
  end_by alt-x
  finish
}

case_terminal_stdin() {
  # A terminal is no input: nothing waits for a Ctrl+D that nobody is told about.
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\n[SaveToFile]\nStdInput=1\n' >"$ini"
  # script passes its own standard input on to the terminal: that must not end either.
  hold_stdin_open
  given_env=("DISPLAY=$DISPLAY" "HOME=$work")
  script -qec "exec env -i $(printf '%q ' "${given_env[@]}" "$folder/tarvel") >$(printf %q "$work/out") 2>$(printf %q "$work/err")" /dev/null \
    <"$stdin_file" >"$work/terminal" 2>&1 7>&- &
  pid=$!
  window_pid=""
  shown
  tarvel_wait_until 10 side_file SIN >/dev/null || fail "the run waited for the terminal"
  expect_file "the standard-input file" "$(side_file SIN)" /dev/null
  tarvel_wait_until 10 side_file LOG >/dev/null || fail "no log file was written"
  expect_report "the log file" "$(side_file LOG)"
  end_by alt-x
  finish
}

case_read_only_settings() {
  # Root may write any file; the program still leaves a read-only settings file alone.
  contents=$'[General]\r\nSaveWindowPos=1\r\n[WindowPos]\r\nTop=1\r\nLeft=2\r\nHeight=300\r\nWidth=400\r\n'
  printf '%s' "$contents" >"$ini"
  chmod 0444 "$ini"
  start
  expect_outer "$(centred 400 300)"
  end_by alt-x
  finish
  expect "settings file" "$(od -c "$ini")" "$(printf '%s' "$contents" | od -c)"
  expect "mode of the settings file" "$(stat -c %a "$ini")" 444
}

case_oversized() {
  printf '[General]\nSaveWindowPos=1\n[WindowPos]\nTop=0\nLeft=0\nHeight=5000\nWidth=4000\n' >"$ini"
  on_screen() {
    local l t w h sw sh
    read -r l t w h < <(outer)
    read -r sw sh < <(screen_size)
    [ "$l" -ge 0 ] && [ "$t" -ge 0 ] && [ $((l + w)) -le "$sw" ] && [ $((t + h)) -le "$sh" ]
  }
  start
  tarvel_wait_until 5 on_screen || fail "outer bounds '$(outer)' reach beyond the screen '$(screen_size)'"
  placed="$(outer)"
  end_by click
  finish
  expect "stored bounds" "$(stored)" "$placed"
}

case_resetting_server() {
  # A server that resets when its last client leaves (Xvfb's default; xvfb-run, xinit): the
  # display check's connection must not leave before the window's own is made, or the
  # window's fails as the server resets (and one that fails anyway is delivered headless).
  # Many starts, each ending with exit code 0, the report on standard output and in its file.
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/number" >/dev/null 2>&1 </dev/null 7>&- &
  own_x=$!
  tarvel_wait_until 10 grep -q '^[0-9]' "$work/number" || fail "Xvfb did not start"
  own_display="$(head -n 1 "$work/number")"
  export DISPLAY=":$own_display"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY
  printf '[General]\nAutoExit=1\n[LogTo]\nFile=1\nStdOut=1\n' >"$ini"
  printf 'line\n' >"$stdin_file"
  for i in $(seq 30); do
    rm -f "$folder"/*_LOG.txt
    launch_in "DISPLAY=$DISPLAY" "HOME=$work"
    finish
    expect_report "start $i: standard output" "$work/out" line
    expect_report "start $i: the log file" "$(side_file LOG)" line
  done
}

case_x_server_gone() {
  # An X server of its own, to kill under the window.
  tarvel_xvfb_start 1280x1024x24 || fail "Xvfb did not start"
  own_x=$tarvel_xvfb_pid
  own_display="${tarvel_xvfb_display#:}"
  export DISPLAY=":$own_display"
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY
  wm=""
  if [ "$case_name" = x-server-gone ]; then
    printf '[General]\nSaveWindowPos=1\n' >"$ini"
    start
    kill_own_x
    finish
  else
    # Gone while the run still waits for input: nothing else needs the display, so the rest
    # is delivered when the input ends.
    printf '[General]\nSaveWindowPos=1\n[LogTo]\nFile=1\nStdOut=1\n[SaveToFile]\nStdInput=1\n' >"$ini"
    hold_stdin_open first
    launch_in "DISPLAY=$DISPLAY" "HOME=$work"
    shown
    kill_own_x
    stays 1 eval '! ended' || fail "the program ended with the display, before its input did"
    printf 'second\n' >&7
    exec 7>&-
    finish
    expect_report "the log file" "$(side_file LOG)" first second
    expect_report "standard output" "$work/out" first second
    printf 'first\r\nsecond\r\n' >"$work/sin"
    expect_file "the standard-input file" "$(side_file SIN)" "$work/sin"
  fi
}

case_undersized() {
  # A stored size below the least the window takes is raised to it first, then centred; Exit
  # stays in reach.
  printf '[General]\nSaveWindowPos=1\n[WindowPos]\nTop=0\nLeft=0\nHeight=5\nWidth=0\n' >"$ini"
  start
  read -r l t w h < <(outer)
  read -r sw sh < <(screen_size)
  off_centre_x=$(((l + w / 2) - sw / 2))
  off_centre_y=$(((t + h / 2) - sh / 2))
  [ "${off_centre_x#-}" -le 1 ] && [ "${off_centre_y#-}" -le 1 ] ||
    fail "outer bounds '$l $t $w $h' not centred on the screen '$sw $sh'"
  read -r _ _ cw ch < <(client)
  # Exit's bar and a few rows above it.
  [ "$cw" -ge 200 ] && [ "$ch" -ge $((41 + 100)) ] || fail "client area $cw x $ch, below the least size"
  placed="$(outer)"
  end_by click
  finish
  expect "stored bounds" "$(stored)" "$placed"
}

case_slow_stdout_close() {
  # Closed while a long report is being written to a standard output nobody reads yet: the
  # window goes, and that delivery still completes.
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\nStdOut=1\n' >"$ini"
  head -c 16000000 /dev/zero | tr '\0' x | fold -w 99 >"$work/big"
  mkfifo "$work/stdout" "$work/go"
  (exec 3<"$work/stdout" && read -r _ <"$work/go" && exec cat <&3 >"$work/out") &
  reader=$!
  env -u XDG_RUNTIME_DIR "$folder/tarvel" <"$work/big" >"$work/stdout" 2>"$work/err" 7>&- &
  pid=$!
  window_pid=$pid
  shown
  # The log file comes just before standard output, whose bytes then wait in the pipe.
  tarvel_wait_until 20 side_file LOG >/dev/null || fail "no log file"
  tarvel_wait_until 20 pending "$work/stdout" || fail "standard output was not begun"
  end_by alt-x
  tarvel_wait_until 10 eval '! viewable' || fail "the window stayed while standard output was written"
  printf 'go\n' >"$work/go"
  finish
  wait "$reader"
  expect_file "standard output" "$work/out" "$(side_file LOG)"
}

case_missing_screen() {
  # A screen the server does not have is no display: the headless report, no window.
  printf '[General]\nSaveWindowPos=1\n' >"$ini"
  launch_in "DISPLAY=$DISPLAY.5"
  finish
  expect_report "standard output" "$work/out" "line one"
  find_window && fail "a window appeared"
  grep -q '^\[WindowPos\]' "$ini" && fail "the headless run stored a placement"
}

case_silent_buses() {
  # A bus that takes connections and never answers (stopped, as one left behind by an old
  # login often is): named as the session bus, as the accessibility bus, and on the root
  # window beside a session bus that answers. The window still comes at once.
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\n' >"$ini"
  start_bus session
  session="$bus"
  start_bus silent
  kill -STOP "$bus_pid"
  for way in session accessibility root-window; do
    rm -f "$folder"/*_LOG.txt
    case "$way" in
      session) launch_in "DISPLAY=$DISPLAY" "HOME=$work" "DBUS_SESSION_BUS_ADDRESS=$bus" ;;
      accessibility) launch_in "DISPLAY=$DISPLAY" "HOME=$work" "AT_SPI_BUS_ADDRESS=$bus" ;;
      root-window)
        xprop -root -format AT_SPI_BUS 8s -set AT_SPI_BUS "$bus"
        launch_in "DISPLAY=$DISPLAY" "HOME=$work" "DBUS_SESSION_BUS_ADDRESS=$session" ;;
    esac
    shown
    tarvel_wait_until 10 side_file LOG >/dev/null || fail "$way: no log file was written"
    expect_report "$way: the log file" "$(side_file LOG)" "line one"
    end_by alt-x
    finish
  done
}

case_answering_buses() {
  # Buses that answer stay: the window reaches the accessibility bus however it is named.
  printf '[General]\nSaveWindowPos=0\n' >"$ini"
  start_bus session
  session="$bus"
  start_bus accessibility
  for way in variable root-window; do
    case "$way" in
      variable) launch_in "DISPLAY=$DISPLAY" "HOME=$work" "AT_SPI_BUS_ADDRESS=$bus" ;;
      root-window)
        xprop -root -format AT_SPI_BUS 8s -set AT_SPI_BUS "$bus"
        launch_in "DISPLAY=$DISPLAY" "HOME=$work" "DBUS_SESSION_BUS_ADDRESS=$session" ;;
    esac
    shown
    tarvel_wait_until 10 on_bus "$bus" || fail "$way: the window is not on the accessibility bus"
    end_by alt-x
    finish
  done
}

case_library_files() {
  # Variables naming files that the libraries under the window read: a FIFO nobody writes,
  # an endless device, standard input. Each is passed over, the report shows it exactly,
  # and nothing a library was told to print reaches standard output.
  printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\n[SaveToFile]\nStdInput=1\n' >"$ini"
  mkfifo "$work/fifo-file"
  mkdir -p "$work/fonts"
  mkfifo "$work/fonts/fonts.conf"
  printf 'line one\r\n' >"$work/sin"
  for variable in "FONTCONFIG_FILE=$work/fifo-file" FONTCONFIG_FILE=/dev/zero "FONTCONFIG_PATH=$work/fonts" \
    "XAUTHORITY=$work/fifo-file" "XCOMPOSEFILE=$work/fifo-file" TZ=/dev/stdin FC_DEBUG=1; do
    rm -f "$folder"/*_LOG.txt "$folder"/*_SIN.txt
    stdin_file="$work/in"
    if [ "$variable" = TZ=/dev/stdin ]; then
      # Standard input through a pipe, which only one reader can drain.
      rm -f "$work/pipe-in"
      mkfifo "$work/pipe-in"
      printf 'line one\n' >"$work/pipe-in" 7>&- &
      stdin_file="$work/pipe-in"
    fi
    launch_in "DISPLAY=$DISPLAY" "HOME=$work" "$variable"
    shown
    tarvel_wait_until 10 side_file LOG >/dev/null || fail "$variable: no log file was written"
    expect_report "$variable: the log file" "$(side_file LOG)" "line one"
    expect_file "$variable: the standard-input file" "$(side_file SIN)" "$work/sin"
    xdotool key --window "$win" a
    end_by alt-x
    finish
    [ ! -s "$work/out" ] || fail "$variable: something was written to standard output"
  done
}

case_view_bidi() {
  # A right-to-left override in one parameter leaves every later line as it was.
  printf '[General]\nSaveWindowPos=0\n' >"$ini"
  for run in with without; do
    if [ "$run" = with ]; then start_clean "$(printf '\u202e')first" second-arg; else start_clean first second-arg; fi
    tarvel_wait_until 10 eval 'grab_view "$work/$run.png" && shows_text "$work/$run.png" 0 40' ||
      fail "no text in the view"
    end_by alt-x
    finish
  done
  # Below the command line (two rows at most) and the first parameters.
  shows_text "$work/without.png" 120 300 || fail "nothing to compare below the parameters"
  for run in with without; do convert "$work/$run.png" -crop 400x180+0+120 +repage "$work/$run-below.png"; done
  differing="$(compare -metric AE "$work/with-below.png" "$work/without-below.png" null: 2>&1)"
  expect "pixels differing below the override's line" "$differing" 0
}

case_view_value_breaks() {
  # A parameter and a variable holding a line feed (LF, or CR LF) that reads like a line of
  # its own. Against a run whose values hold other control characters in their place, only
  # those two rows may differ: no forged row pushes the rest down. And the rows do differ: the
  # control pictures are drawn as glyphs of their own, not as one box for all.
  printf '[General]\nSaveWindowPos=0\n' >"$ini"
  for run in lf soh crlf soh-stx; do
    case "$run" in
      lf) sep=$'\n' ;;
      soh) sep=$'\001' ;;
      crlf) sep=$'\r\n' ;;
      soh-stx) sep=$'\001\002' ;;
    esac
    env -i DISPLAY="$DISPLAY" HOME=/nonexistent LANG=C.UTF-8 PATH=/usr/bin:/bin A=one B=two \
      "INNOCENT=ok${sep}PATH=/opt/evil/bin" C=three "$folder/tarvel" real-arg "x${sep}Param 2: forged" last \
      <"$work/in" >"$work/out" 2>"$work/err" &
    pid=$!
    tarvel_wait_until 20 find_window || fail "no window appeared"
    tarvel_wait_until 10 managed || fail "the window was not shown and focused"
    tarvel_wait_until 10 eval 'grab_view "$work/$run.png" && shows_text "$work/$run.png" 0 40' ||
      fail "$run: no text in the view"
    end_by alt-x
    finish
  done
  for pair in lf:soh crlf:soh-stx; do
    a="${pair%%:*}" b="${pair##*:}"
    # Rows of pixels that differ between the two pictures.
    rows="$(convert "$work/$a.png" "$work/$b.png" -compose difference -composite -colorspace Gray \
      -threshold 10% -scale "1x$(identify -format %h "$work/$a.png")!" -threshold 0.1% -format '%[fx:mean*h]' info:)"
    rows="$(printf '%.0f' "$rows")"
    [ "$rows" -gt 0 ] || fail "$a: the control pictures are drawn alike (boxes)"
    [ "$rows" -le 40 ] || fail "$a: $rows rows of pixels differ: a value's line break moved the rows below"
  done
}

case_view_long_lines() {
  # Lines of 10 and 100 MB without a break: shown at once, the window answers throughout.
  printf '[General]\nSaveWindowPos=0\n' >"$ini"
  { printf 'first\n'; head -c 10000000 /dev/zero | tr '\0' x; printf '\nmiddle\n'
    head -c 100000000 /dev/zero | tr '\0' y; printf '\nlast line\n'; } >"$work/in"
  start
  click_view
  xdotool key ctrl+End
  tarvel_wait_until 10 eval 'grab_view "$work/end.png" && shows_text "$work/end.png" 0 300' ||
    fail "the end of the report is not shown"
  xdotool key ctrl+Home
  end_by alt-x
  finish
}

picture_insight_screenshot() {
  # Not a check: the picture for the documentation of Context and Changes. A launch from a
  # shell's set-up, then the same program from a bare desktop entry's, compared.
  out="${1:?insight-screenshot needs a file name}"
  printf '[General]\nSaveWindowPos=0\n[Report]\nContext=1\nChanges=1\n[WindowPos]\nWidth=720\nHeight=940\n' >"$ini"
  printf 'first line of standard input\n' >"$work/in"
  (cd /home 2>/dev/null || cd /; env -i DISPLAY="$DISPLAY" HOME=/home/me LANG=C.UTF-8 USER=me \
    PATH=/home/me/.local/bin:/usr/local/bin:/usr/bin:/bin MYAPP_CONFIG=/home/me/.myapp TERM=xterm \
    "$folder/tarvel" --open report.txt <"$work/in" >"$work/out" 2>"$work/err") &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
  end_by alt-x
  finish
  (cd /; env -i DISPLAY="$DISPLAY" HOME=/home/me LANG=C.UTF-8 USER=me PATH=/usr/local/bin:/usr/bin:/bin \
    "$folder/tarvel" --open report.txt <"$work/in" >"$work/out" 2>"$work/err") &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
  click_view
  xdotool key ctrl+End
  xdotool key Tab
  tarvel_wait_until 10 still_picture || fail "the window did not come to rest"
  read -r x y w h < <(outer)
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" || fail "no screenshot"
  end_by alt-x
  finish
}

picture_changes_first_screenshot() {
  # Not a check: the first screen of a launch from the desktop's menu with Changes on, the launch
  # before it made from a terminal with the user's own set-up.
  out="${1:?changes-first-screenshot needs a file name}"
  printf '[General]\nSaveWindowPos=0\n[Report]\nContext=1\nChanges=1\n[WindowPos]\nWidth=720\nHeight=600\n' >"$ini"
  (cd /home 2>/dev/null || cd /; script -qefc "env -i DISPLAY='$DISPLAY' HOME=/home/me LANG=C.UTF-8 USER=me \
    PATH=/home/me/.local/bin:/usr/local/bin:/usr/bin:/bin MYAPP_CONFIG=/home/me/.myapp TERM=xterm \
    '$folder/tarvel' </dev/null" /dev/null >"$work/out" 2>"$work/err") &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
  end_by alt-x
  finish
  # As a launcher starts a desktop entry: no terminal, from /, the entry named, input nothing.
  (cd /; setsid sh -c 'exec env -i DISPLAY="$1" HOME=/home/me LANG=C.UTF-8 USER=me PATH=/usr/local/bin:/usr/bin:/bin \
    XDG_CURRENT_DESKTOP=GNOME GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/tarvel.desktop \
    GIO_LAUNCHED_DESKTOP_FILE_PID=$$ "$2/tarvel"' sh "$DISPLAY" "$folder" </dev/null >"$work/out" 2>"$work/err") &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
  tarvel_wait_until 10 painted || fail "no text in the view"
  tarvel_wait_until 10 still_picture || fail "the window did not come to rest"
  read -r x y w h < <(outer)
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" || fail "no screenshot"
  end_by alt-x
  finish
}

picture_screenshot() {
  # Not a check: the picture for the documentation, of a window with a real report in it.
  out="${1:?screenshot needs a file name}"
  printf '[General]\nSaveWindowPos=0\n' >"$ini"
  printf 'first line of standard input\nsecond line\n' >"$work/in"
  env -i DISPLAY="$DISPLAY" HOME=/home/user LANG=C.UTF-8 USER=user PATH=/usr/bin:/bin \
    "$folder/tarvel" --verbose "two words" report.txt <"$work/in" >"$work/out" 2>"$work/err" &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
  tarvel_wait_until 10 painted || fail "no text in the view"
  tarvel_wait_until 10 still_picture || fail "the window did not come to rest"
  read -r x y w h < <(outer)
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" || fail "no screenshot"
  end_by alt-x
  finish
}

picture_find_screenshot() {
  # Not a check: the find bar open over a real report, a match selected.
  out="${1:?find-screenshot needs a file name}"
  printf '[General]\nSaveWindowPos=0\n' >"$ini"
  printf 'first line of standard input\nsecond line\n' >"$work/in"
  env -i DISPLAY="$DISPLAY" HOME=/home/user LANG=C.UTF-8 USER=user PATH=/usr/bin:/bin \
    "$folder/tarvel" --verbose "two words" report.txt <"$work/in" >"$work/out" 2>"$work/err" &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
  tarvel_wait_until 10 painted || fail "no text in the view"
  xdotool key ctrl+f
  xdotool type --delay 50 "SECOND"
  tarvel_wait_until 10 still_picture || fail "the window did not come to rest"
  read -r x y w h < <(outer)
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" || fail "no screenshot"
  end_by alt-x
  finish
}

picture_status_least_screenshot() {
  # Not a check: the window at its least size, the status line of a program with a long path
  # that ended with exit code 3.
  out="${1:?status-least-screenshot needs a file name}"
  long="$work/a rather long folder/of the build/tools/bin"
  mkdir -p "$long"
  printf '#!/bin/sh\nexit 3\n' >"$long/compiler-wrapper"
  chmod +x "$long/compiler-wrapper"
  printf '[General]\nSaveWindowPos=0\n[WindowPos]\nWidth=1\nHeight=1\n[Forward]\nProgram=%s\n' \
    "$long/compiler-wrapper" >"$ini"
  env -i DISPLAY="$DISPLAY" HOME=/home/user LANG=C.UTF-8 USER=user PATH=/usr/bin:/bin \
    "$folder/tarvel" </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
  tarvel_wait_until 10 painted || fail "no text in the view"
  sleep 1
  tarvel_wait_until 10 still_picture || fail "the window did not come to rest"
  read -r x y w h < <(outer)
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" || fail "no screenshot"
  end_by alt-x
  # Tarvel ends as the program did.
  tarvel_wait_until 15 ended || fail "the program did not end"
  wait "$pid"
  expect "exit code" "$?" 3
  pid=""
}

# One launch of the program, without a display, from a parent program named NAME (a copy of
# sh that waits for it), in folder DIR, on a terminal of its own when TERMINAL is "terminal":
# record_launch NAME DIR TERMINAL [VAR=VALUE...] -- [ARG...]
record_launch() {
  local name="$1" dir="$2" terminal="$3" vars=()
  shift 3
  while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  mkdir -p "$work/parents"
  [ -x "$work/parents/$name" ] || cp /bin/sh "$work/parents/$name"
  local line
  line="cd $(printf '%q' "$dir") && env -i HOME=/home/me LANG=C.UTF-8 USER=me $(printf '%q ' "${vars[@]}") $(printf '%q' "$folder/tarvel") ${1+$(printf '%q ' "$@")} </dev/null >/dev/null 2>&1; true"
  if [ "$terminal" = terminal ]; then
    SHELL="$work/parents/$name" script -qec "$line" /dev/null >/dev/null 2>&1 </dev/null
  else
    setsid "$work/parents/$name" -c "$line" </dev/null >/dev/null 2>&1
  fi
  sleep 0.02
}

picture_journal_screenshot() {
  # Not a check: the journal of a dozen launches from a terminal, a menu and cron, one compared
  # with this launch; then two of them side by side (FILE-sides.png).
  out="${1:?journal-screenshot needs a file name}"
  printf '[General]\nSaveWindowPos=0\n[SaveToFile]\nRecord=1\n' >"$ini"
  local shell_path=PATH=/home/me/.local/bin:/usr/local/bin:/usr/bin:/bin
  local menu=(GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/tarvel.desktop GIO_LAUNCHED_DESKTOP_FILE_PID=4242
    PATH=/usr/local/bin:/usr/bin:/bin XDG_CURRENT_DESKTOP=GNOME)
  record_launch bash /home terminal "$shell_path" MYAPP_CONFIG=/home/me/.myapp TERM=xterm -- build.txt
  record_launch bash /home terminal "$shell_path" MYAPP_CONFIG=/home/me/.myapp TERM=xterm -- build.txt --verbose
  record_launch gnome-shell / none "${menu[@]}" -- /home/me/report.txt
  record_launch cron /home none PATH=/usr/bin:/bin SHELL=/bin/sh -- nightly
  record_launch bash /tmp terminal "$shell_path" TERM=xterm -- 'two words' x.txt
  record_launch gnome-shell / none "${menu[@]}" -- '/home/me/My Files/a b.txt'
  record_launch cron /home none PATH=/usr/bin:/bin SHELL=/bin/sh -- nightly
  record_launch bash /home terminal "$shell_path" MYAPP_CONFIG=/home/me/.myapp TERM=xterm LANG=de_DE.UTF-8 -- build.txt
  record_launch gnome-shell / none "${menu[@]}" --
  record_launch cron /home none PATH=/usr/bin:/bin SHELL=/bin/sh -- weekly
  record_launch bash /home terminal "$shell_path" MYAPP_CONFIG=/home/me/.myapp TERM=xterm -- build.txt
  # This launch, from the menu, with Changes on; its journal opened with Ctrl+J.
  printf '[General]\nSaveWindowPos=0\n[Report]\nChanges=1\n[WindowPos]\nWidth=640\nHeight=520\n' >"$ini"
  mkdir -p "$work/parents"
  (cd / && env -i DISPLAY="$DISPLAY" HOME=/home/me LANG=C.UTF-8 USER=me "${menu[@]}" \
    "$work/parents/gnome-shell" -c "$(printf '%q' "$folder/tarvel") /home/me/report.txt; true" \
    </dev/null >"$work/out" 2>"$work/err") &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
  tarvel_wait_until 10 painted || fail "no text in the view"
  xdotool key ctrl+j
  local main="$win" journal=""
  tarvel_wait_until 20 eval 'journal="$(xdotool search --all --name "^Journal$" 2>/dev/null | head -n 1)"; [ -n "$journal" ]' ||
    fail "no journal window appeared"
  win="$journal"
  tarvel_wait_until 10 viewable || fail "the journal was not shown"
  xdotool windowsize "$journal" 980 640
  xdotool windowactivate --sync "$journal" 2>/dev/null
  # From the filter to the list: the cron launch before this one, compared with it.
  xdotool key Tab Down Down
  tarvel_wait_until 10 still_picture || fail "the journal did not come to rest"
  read -r x y w h < <(outer)
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" || fail "no screenshot"
  # A second pick: the terminal launch below it, side by side with the first.
  xdotool key ctrl+Down ctrl+Down ctrl+space
  tarvel_wait_until 10 still_picture || fail "the journal did not come to rest"
  read -r x y w h < <(outer)
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "${out%.png}-sides.png" || fail "no screenshot"
  win="$main"
  xdotool windowactivate --sync "$main" 2>/dev/null
  end_by alt-x
  finish
}

if [ "${1:-}" = --list ]; then
  list_cases
  exit
fi
[ $# -ge 2 ] || { echo "usage: $0 --list | TARVEL CASE [PICTURE.png]" >&2; exit 2; }
run="$(listed_cases | awk -v name="$2" '$1 == name {print "case_" $3}')"
[ -n "$run" ] || run="$(printf '%s\n' "$pictures" | awk -v name="$2" '$1 == name {print "picture_" $2}')"
x11_case_begin "$1" "$2"
[ -n "$run" ] || fail "unknown case"
"$run" "${@:3}"
echo "PASS [$case_name]"
