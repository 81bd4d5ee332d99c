#!/usr/bin/env bash
# The built program on a real X server, driven from outside as a user would: where its window
# appears, its caption and icon, every way of ending it, what it stores, the start without a
# display, and hostile starts: closed handles, an environment aimed at Qt, input that does not
# end, settings it may not write, an X server that dies, a screen it does not have, message
# buses that never answer, variables naming files that are no files. Window cases run inside
# scripts/gui_session.sh (openbox, or --bare for none).
# Usage: window_x11_test.sh TARVEL CASE [SCREENSHOT.png]
set -u
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

# The cases, one list: tests/gui/CMakeLists.txt reads these three lines. Window cases run under
# openbox, bare cases with no window manager, no-display cases outside any X session.
window_cases="view-bidi view-value-breaks view-long-lines placement end-alt-x end-alt-shift-x end-click end-x end-enter end-space end-wm-close end-window-menu keys-stay stored-size cycles maximised auto-exit qt-arguments closed-stdin closed-stdout closed-stderr startup-id qt-environment slow-stdin-wm-close slow-stdin-click slow-stdin-ends terminal-stdin read-only-settings oversized undersized slow-stdout-close silent-buses answering-buses library-files hand-on hand-on-killed slow-stdin-named-temporaries"
bare_cases="bare missing-screen"
no_display_cases="headless-no-display headless-refused qt-platform-no-display x-server-gone x-server-gone-slow-stdin resetting-server"

tarvel="$1"
case_name="$2"
caption="${TARVEL_CAPTION:?the caption comes from the build}"
title="${TARVEL_APPLICATION_TITLE:?the application title comes from the build}"

work="$(mktemp -d "${TMPDIR:-/tmp}/tarvel-x11-test.XXXXXX")" || exit 1
folder="$work/program"
mkdir -p "$folder"
cp "$tarvel" "$folder/tarvel" || exit 1
ini="$folder/Tarvel.ini"
pid=""
win=""
window_pid=""     # whose window to look for; empty: any with the caption
stdin_file="$work/in"
closing=""        # stdin, stdout or stderr: the handle launch_in starts closed
given_env=()      # the environment of the last launch_in
own_x=""          # an X server of the case's own, and its display number
own_display=""
bus_pids=()       # message buses of the case's own
feeder=""         # a writer that keeps standard input flowing

cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  stop_feeder
  kill_own_x
  local bus_pid
  for bus_pid in "${bus_pids[@]}"; do
    kill -CONT "$bus_pid" 2>/dev/null
    kill -9 "$bus_pid" 2>/dev/null
    wait "$bus_pid" 2>/dev/null
  done
  [ -z "${DISPLAY:-}" ] || xprop -root -remove AT_SPI_BUS 2>/dev/null
  rm -rf "$work"
}

kill_own_x() {
  [ -n "$own_x" ] || return 0
  kill -9 "$own_x" 2>/dev/null
  wait "$own_x" 2>/dev/null
  # A killed server leaves its socket behind; once another server has taken the number, the
  # socket answers and is that one's.
  local socket="/tmp/.X11-unix/X$own_display"
  if [ -S "$socket" ] && perl -MIO::Socket::UNIX -e 'exit(IO::Socket::UNIX->new(Peer => $ARGV[0]) ? 1 : 0)' "$socket"; then
    rm -f "$socket"
  fi
  own_x=""
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

stop_feeder() {
  [ -n "$feeder" ] || return 0
  kill "$feeder" 2>/dev/null
  wait "$feeder" 2>/dev/null
  feeder=""
}

# Exit code 77 tells ctest the case was skipped.
skip() {
  echo "SKIP [$case_name]: $*"
  exit 77
}

fail() {
  echo "FAIL [$case_name]: $*" >&2
  if [ -s "$work/err" ]; then
    echo "standard error of the program:" >&2
    head -c 2000 "$work/err" >&2
  fi
  exit 1
}

expect() {  # expect WHAT ACTUAL EXPECTED
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}

# --- the program -----------------------------------------------------------------------------

launch() {  # launch [ARG...]: starts the program without waiting for anything
  # Without XDG_RUNTIME_DIR Qt has a note to make: it must not reach standard error either.
  env -u XDG_RUNTIME_DIR "$folder/tarvel" "$@" <"$stdin_file" >"$work/out" 2>"$work/err" 7>&- &
  pid=$!
  window_pid=$pid
}

# launch_in NAME=VALUE...: starts the program with exactly this environment and no arguments, so
# that report_for knows its whole report.
launch_in() {
  given_env=("$@")
  case "$closing" in
    stdin) env -i "$@" "$folder/tarvel" <&- >"$work/out" 2>"$work/err" 7>&- & ;;
    stdout) env -i "$@" "$folder/tarvel" <"$stdin_file" >&- 2>"$work/err" 7>&- & ;;
    stderr) env -i "$@" "$folder/tarvel" <"$stdin_file" >"$work/out" 2>&- 7>&- & ;;
    *) env -i "$@" "$folder/tarvel" <"$stdin_file" >"$work/out" 2>"$work/err" 7>&- & ;;
  esac
  pid=$!
  window_pid=$pid
}

report_for() {  # report_for [LINE...]: the exact report of a launch_in start with these input lines
  printf '* Commandline: %s\r\n* Params:\r\nParam 0: %s\r\n* Environment:\r\n' "$folder/tarvel" "$folder/tarvel"
  printf '%s\r\n' "${given_env[@]}"
  printf '* StdIn:\r\n'
  [ $# -eq 0 ] || printf '%s\r\n' "$@"
}

# Holds standard input open with LINE written to it and no end in sight: a FIFO whose writer is
# this script (descriptor 7, which the program does not inherit).
hold_stdin_open() {  # hold_stdin_open [LINE]
  mkfifo "$work/fifo" || fail "no FIFO"
  exec 7<>"$work/fifo"
  [ $# -eq 0 ] || printf '%s\n' "$1" >&7
  stdin_file="$work/fifo"
}

side_file() {  # side_file SUFFIX: the one output file of that kind, or nothing
  local files=("$folder"/*_"$1".txt)
  [ -e "${files[0]}" ] && echo "${files[0]}"
}

temporary_grew() {  # temporary_grew SIZE: a file beside the program under a temporary name has passed SIZE
  [ -n "$(find "$folder" -maxdepth 1 -name '.tarvel-*' -size +"$1")" ]
}

expect_file() {  # expect_file WHAT FILE EXPECTED: FILE holds exactly the bytes of EXPECTED
  [ -n "$2" ] || fail "$1: there is no such file"
  cmp -s "$2" "$3" || fail "$1 differs from what was expected (<) got, (>) expected:
$(diff <(cat -A "$2") <(cat -A "$3") | cut -c 1-200 | head -n 20)"
}

expect_report() {  # expect_report WHAT FILE [LINE...]: the report of the last launch_in
  report_for "${@:3}" >"$work/expected"
  expect_file "$1" "$2" "$work/expected"
}

find_window() {
  win="$(xdotool search --all ${window_pid:+--pid "$window_pid"} --name "^Tarvel - " 2>/dev/null | head -n 1)"
  [ -n "$win" ]
}

viewable() { xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable'; }
framed() { xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ]; }
managed() { viewable && { [ -z "$wm" ] || { framed && active; }; }; }

shown() {  # waits until the window is up and focused
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
}

start() {  # start [ARG...]: starts the program and waits until its window is up and focused
  launch "$@"
  shown
}

ended() { ! kill -0 "$pid" 2>/dev/null; }

# True when bytes wait in the FIFO at PATH, written and not read yet.
pending() {
  python3 -c 'import array, fcntl, os, sys, termios
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
n = array.array("i", [0])
fcntl.ioctl(fd, termios.FIONREAD, n)
sys.exit(0 if n[0] > 0 else 1)' "$1"
}

listening() {  # true while the program holds a listening TCP socket (a VNC server, say)
  local inodes fd link
  inodes=" $(awk '$4 == "0A" {printf "%s ", $10}' /proc/net/tcp /proc/net/tcp6 2>/dev/null)"
  for fd in /proc/"$pid"/fd/*; do
    link="$(readlink "$fd" 2>/dev/null)" || continue
    case "$link" in "socket:["*"]") ;; *) continue ;; esac
    link="${link#socket:[}"
    case "$inodes" in *" ${link%]} "*) return 0 ;; esac
  done
  return 1
}

# The X server's access control, as ListHosts answers it: the mode and the host list, in hex.
# Asked over the socket directly, as xhost would, with nothing but perl-base.
access_control() {
  perl -MIO::Socket::UNIX -e '
    my ($n) = ($ENV{DISPLAY} // "") =~ /^:(\d+)/ or die "no local display\n";
    my $x = IO::Socket::UNIX->new(Peer => "/tmp/.X11-unix/X$n") or die "no connection\n";
    sub take { my ($size, $got) = ($_[0], ""); while (length($got) < $size) {
      read($x, my $more, $size - length($got)) or die "short read\n"; $got .= $more } $got }
    print $x pack("a1 x v v v v x2", "l", 11, 0, 0, 0);
    my ($status, undef, undef, undef, $extra) = unpack("C C v v v", take(8));
    take($extra * 4);
    $status == 1 or die "refused\n";
    print $x pack("C x v", 110, 1);
    my ($type, $mode, undef, $length, $count) = unpack("C C v V v", take(32));
    $type == 1 or die "no reply\n";
    print "mode $mode, $count hosts: ", unpack("H*", take($length * 4)), "\n";'
}

finish() {  # waits for the program to end; fails unless with exit code 0 and a silent stderr
  tarvel_wait_until 15 ended || fail "the program did not end"
  wait "$pid"
  local code=$?
  pid=""
  expect "exit code" "$code" 0
  [ ! -s "$work/err" ] || fail "something was written to standard error"
}

# --- message buses ---------------------------------------------------------------------------

start_bus() {  # start_bus NAME: a message bus of the case's own; its address in $bus, its pid in $bus_pid
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/$1" --print-address=1 \
    >"$work/$1-address" 2>/dev/null </dev/null 7>&- &
  bus_pid=$!
  bus_pids+=("$bus_pid")
  tarvel_wait_until 10 grep -q . "$work/$1-address" || fail "dbus-daemon did not start"
  bus="$(head -n 1 "$work/$1-address")"
}

on_bus() {  # on_bus ADDRESS: true while the program holds a connection to that bus
  local name call=(dbus-send "--bus=$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus)
  for name in $("${call[@]}" org.freedesktop.DBus.ListNames | sed -n 's/.*string "\(:[^"]*\)".*/\1/p'); do
    [ "$("${call[@]}" org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
      awk '/uint32/{print $2}')" = "$pid" ] && return 0
  done
  return 1
}

# --- geometry --------------------------------------------------------------------------------

screen_size() { xwininfo -root | awk '/^  Width:/{w=$2} /^  Height:/{h=$2} END{print w, h}'; }

# "left top width height" of a window, its X border included.
bounds_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4}
    /^  Width:/{w=$2} /^  Height:/{h=$2} /Border width:/{b=$3}
    END{print x-b, y-b, w+2*b, h+2*b}'
}

# The outer bounds: those of the top-level ancestor, the window manager's frame when there is one.
outer() {
  local id="$win" parent
  for _ in 1 2 3 4 5 6 7 8; do
    parent="$(xwininfo -id "$id" -tree | awk '/Parent window id:/{print $4; if (/the root window/) print "root"}')"
    case "$parent" in *root*) break ;; esac
    id="$parent"
  done
  bounds_of "$id"
}

outer_is() { [ "$(outer)" = "$1" ]; }

centred() {  # centred WIDTH HEIGHT: outer bounds of a window that size centred on the screen
  local sw sh
  read -r sw sh < <(screen_size)
  local left=$(((sw - $1) / 2)) top=$(((sh - $2) / 2))
  [ "$left" -ge 0 ] || left=0
  [ "$top" -ge 0 ] || top=0
  echo "$left $top $1 $2"
}

expect_outer() {  # waits a moment for the window to take these outer bounds
  tarvel_wait_until 5 outer_is "$1" || fail "outer bounds: got '$(outer)', expected '$1'"
}

stored() {  # "Left Top Width Height" from the settings file
  local key value out=""
  for key in Left Top Width Height; do
    value="$(tr -d '\r' <"$ini" | sed -n "/^\[WindowPos\]/,/^\[/s/^$key=//p" | head -n 1)"
    out="$out${out:+ }${value:-?}"
  done
  echo "$out"
}

# --- ways of ending it -----------------------------------------------------------------------

menu_open() {
  local id
  for id in $(xwininfo -root -children | awk '/^ +0x/{print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' || continue
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && return 0
  done
  return 1
}

client() {  # "x y width height" of the program's own window inside the frame
  xwininfo -id "$win" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4}
    /^  Width:/{w=$2} /^  Height:/{h=$2} END{print x, y, w, h}'
}

click_exit() {
  local x y w h
  read -r x y w h < <(client)
  # B_Exit sits at 8,8 in the 41 high panel along the bottom; aim at its middle.
  xdotool mousemove $((x + 8 + 37)) $((y + h - 41 + 8 + 12)) click 1
}

click_view() {
  local x y w h
  read -r x y w h < <(client)
  xdotool mousemove $((x + w / 2)) $((y + (h - 41) / 2)) click 1
}

end_by() {
  case "$1" in
    alt-x) xdotool key alt+x ;;
    click) click_exit ;;
    x) xdotool key x ;;
    enter) xdotool key Return ;;
    space) xdotool key space ;;
    alt-shift-x) xdotool key alt+shift+x ;;
    wm-close) wmctrl -i -c "$win" ;;
    window-menu)
      # A slow start (the sanitizer build) can let the first Alt+Space go astray: ask again.
      local tries
      for tries in 1 2 3; do
        xdotool key alt+space
        tarvel_wait_until 3 menu_open && break
        [ "$tries" -lt 3 ] || fail "the window menu did not open"
      done
      xdotool key c ;;
    *) fail "no way of ending called $1" ;;
  esac
}

# --- what the view shows ----------------------------------------------------------------------

# The view's text area as a PNG: the client area above the panel, clear of the scroll bars.
grab_view() {  # grab_view FILE
  local x y w h
  read -r x y w h < <(client)
  import -window root -crop "$((w - 24))x$((h - 41 - 24))+$((x + 2))+$((y + 2))" +repage "$1" ||
    fail "no screenshot"
}

# The panel right of Exit, where a status line shows, as a PNG.
grab_status() {  # grab_status FILE
  local x y w h
  read -r x y w h < <(client)
  import -window root -crop "$((w - 95))x33+$((x + 91))+$((y + h - 37))" +repage "$1" || fail "no screenshot"
}

# True when the part of a picture from TOP down to BOTTOM holds text: pixels near black.
shows_text() {  # shows_text FILE TOP BOTTOM
  local width
  width="$(identify -format %w "$1")"
  local darkest
  darkest="$(convert "$1" -crop "${width}x$(($3 - $2))+0+$2" +repage -colorspace Gray -format '%[fx:minima]' info:)"
  awk -v d="$darkest" 'BEGIN { exit !(d < 0.4) }'
}

start_clean() {  # start_clean [ARG...]: start with a small, known environment
  env -i DISPLAY="$DISPLAY" HOME=/nonexistent LANG=C.UTF-8 PATH=/usr/bin:/bin A=one B=two C=three \
    D=four E=five F=six G=seven H=eight "$folder/tarvel" "$@" <"$work/in" >"$work/out" 2>"$work/err" &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
}

# --- the cases -------------------------------------------------------------------------------

wm=openbox
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || wm=""
printf 'line one\n' >"$work/in"

case "$case_name" in
  placement)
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
    ;;

  hand-on|hand-on-killed)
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
    ;;

  bare)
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
    ;;

  end-alt-x | end-alt-shift-x | end-click | end-x | end-enter | end-space | end-wm-close | end-window-menu)
    printf '[General]\nSaveWindowPos=1\n' >"$ini"
    start
    expect_outer "$(centred 470 470)"
    end_by "${case_name#end-}"
    finish
    expect "stored bounds" "$(stored)" "$(centred 470 470)"
    ;;

  keys-stay)
    printf '[General]\nSaveWindowPos=0\n' >"$ini"
    start
    xdotool key Escape
    click_view
    xdotool key x Return Escape
    # Find: the field opens, finds, and Escape closes it; a second Escape does nothing.
    xdotool key ctrl+f
    xdotool type line
    xdotool key F3 shift+F3 Return Escape Escape
    sleep 0.5
    viewable || fail "a key that should do nothing ended the program"
    end_by alt-x
    finish
    ;;

  stored-size)
    printf '[General]\nSaveWindowPos=1\n[WindowPos]\nTop=3\nLeft=4\nHeight=400\nWidth=600\n' >"$ini"
    start
    expect_outer "$(centred 600 400)"
    end_by wm-close
    finish
    expect "stored bounds" "$(stored)" "$(centred 600 400)"
    ;;

  cycles)
    printf '[General]\nSaveWindowPos=1\n' >"$ini"
    for way in alt-x wm-close click x alt-x; do
      start
      expect_outer "$(centred 470 470)"
      end_by "$way"
      finish
      expect "stored bounds after closing by $way" "$(stored)" "$(centred 470 470)"
    done
    ;;

  maximised)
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
    ;;

  auto-exit)
    contents=$'[General]\r\nAutoExit=1\r\nSaveWindowPos=1\r\n[LogTo]\r\nStdOut=1\r\n'
    printf '%s' "$contents" >"$ini"
    launch
    finish
    expect "settings file" "$(od -c "$ini")" "$(printf '%s' "$contents" | od -c)"
    head -n 1 "$work/out" | grep -q '^\* Commandline: ' || fail "no report on standard output"
    ;;

  qt-arguments)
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
    ;;

  headless-no-display | headless-refused)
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
    ;;

  closed-stdin | closed-stdout | closed-stderr)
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
    ;;

  startup-id)
    # Qt takes these out of the environment; the report still shows what the launcher passed.
    printf '[General]\nSaveWindowPos=0\n[LogTo]\nFile=1\n' >"$ini"
    launch_in "DISPLAY=$DISPLAY" DESKTOP_STARTUP_ID=some-id XDG_ACTIVATION_TOKEN=tok "HOME=$work"
    shown
    tarvel_wait_until 10 side_file LOG >/dev/null || fail "no log file was written"
    expect_report "the log file" "$(side_file LOG)" "line one"
    end_by alt-x
    finish
    ;;

  qt-environment)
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
    ;;

  qt-platform-no-display)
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
    ;;

  slow-stdin-wm-close | slow-stdin-click)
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
    ;;

  slow-stdin-named-temporaries)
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
    ;;

  slow-stdin-ends)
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
    ;;

  terminal-stdin)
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
    ;;

  read-only-settings)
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
    ;;

  oversized)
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
    ;;

  resetting-server)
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
    ;;

  x-server-gone | x-server-gone-slow-stdin)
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
      sleep 0.5
      ended && fail "the program ended with the display, before its input did"
      printf 'second\n' >&7
      exec 7>&-
      finish
      expect_report "the log file" "$(side_file LOG)" first second
      expect_report "standard output" "$work/out" first second
      printf 'first\r\nsecond\r\n' >"$work/sin"
      expect_file "the standard-input file" "$(side_file SIN)" "$work/sin"
    fi
    ;;

  undersized)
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
    ;;

  slow-stdout-close)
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
    ;;

  missing-screen)
    # A screen the server does not have is no display: the headless report, no window.
    printf '[General]\nSaveWindowPos=1\n' >"$ini"
    launch_in "DISPLAY=$DISPLAY.5"
    finish
    expect_report "standard output" "$work/out" "line one"
    find_window && fail "a window appeared"
    grep -q '^\[WindowPos\]' "$ini" && fail "the headless run stored a placement"
    ;;

  silent-buses)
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
    ;;

  answering-buses)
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
    ;;

  library-files)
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
    ;;

  view-bidi)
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
    ;;

  view-value-breaks)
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
    ;;

  view-long-lines)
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
    ;;

  insight-screenshot)
    # Not a check: the picture for the documentation of Context and Changes. A launch from a
    # shell's set-up, then the same program from a bare desktop entry's, compared.
    out="${3:?insight-screenshot needs a file name}"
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
    sleep 1
    read -r x y w h < <(outer)
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" || fail "no screenshot"
    end_by alt-x
    finish
    ;;

  screenshot)
    # Not a check: the picture for the documentation, of a window with a real report in it.
    out="${3:?screenshot needs a file name}"
    printf '[General]\nSaveWindowPos=0\n' >"$ini"
    printf 'first line of standard input\nsecond line\n' >"$work/in"
    env -i DISPLAY="$DISPLAY" HOME=/home/user LANG=C.UTF-8 USER=user PATH=/usr/bin:/bin \
      "$folder/tarvel" --verbose "two words" report.txt <"$work/in" >"$work/out" 2>"$work/err" &
    pid=$!
    tarvel_wait_until 20 find_window || fail "no window appeared"
    tarvel_wait_until 10 managed || fail "the window was not shown and focused"
    sleep 1
    read -r x y w h < <(outer)
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" || fail "no screenshot"
    end_by alt-x
    finish
    ;;

  find-screenshot)
    # Not a check: the find bar open over a real report, a match selected.
    out="${3:?find-screenshot needs a file name}"
    printf '[General]\nSaveWindowPos=0\n' >"$ini"
    printf 'first line of standard input\nsecond line\n' >"$work/in"
    env -i DISPLAY="$DISPLAY" HOME=/home/user LANG=C.UTF-8 USER=user PATH=/usr/bin:/bin \
      "$folder/tarvel" --verbose "two words" report.txt <"$work/in" >"$work/out" 2>"$work/err" &
    pid=$!
    tarvel_wait_until 20 find_window || fail "no window appeared"
    tarvel_wait_until 10 managed || fail "the window was not shown and focused"
    sleep 1
    xdotool key ctrl+f
    xdotool type --delay 50 "SECOND"
    sleep 1
    read -r x y w h < <(outer)
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out" || fail "no screenshot"
    end_by alt-x
    finish
    ;;

  *)
    fail "unknown case"
    ;;
esac
echo "PASS [$case_name]"
