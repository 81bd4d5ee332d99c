# Sourced by window_x11_test.sh: what its cases share. Starting the built program and waiting
# for its window, what it stored and wrote, its window's bounds, the ways of ending it, pictures
# of the view, message buses and X servers of a case's own. Every wait is on something a user
# could see or a file could show, bounded; the one hold of a fixed length (stays) is for what
# must not happen.
# Usage: . window_lib.sh; then x11_case_begin TARVEL CASE before anything else.

window_lib_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# x11_case_begin TARVEL CASE: a fresh folder holding a copy of the program beside its settings
# file, the names the build gave the window, and the clean-up at the exit.
x11_case_begin() {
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
  trap cleanup EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  wm=openbox
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || wm=""
  printf 'line one\n' >"$work/in"
}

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
  if [ -S "$socket" ] && ! perl "$window_lib_dir/socket_answers.pl" "$socket"; then
    rm -f "$socket"
  fi
  own_x=""
}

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

# stays SECONDS COMMAND...: COMMAND holds throughout SECONDS (whole), asked every 50 ms; false
# the moment it does not. For what must not happen, which no state announces.
stays() {
  local tries=$(($1 * 20))
  shift
  while [ "$tries" -gt 0 ]; do
    "$@" || return 1
    tries=$((tries - 1))
    sleep 0.05
  done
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
access_control() {
  perl "$window_lib_dir/x11_access_control.pl"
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
      # A slow start (the sanitizer build, a loaded machine) can let the first Alt+Space go
      # astray, past the window manager to the program, where Space would press the focused
      # Exit: the focus in the view first, where it does nothing, then ask again.
      local tries
      click_view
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

painted() { grab_view "$work/painted.png" && shows_text "$work/painted.png" 0 40; }

# True when the window shows the same picture twice, a tenth of a second apart: its painting
# has come to rest.
still_picture() {
  local x y w h
  read -r x y w h < <(outer)
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/still-1.png" 2>/dev/null || return 1
  sleep 0.1
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/still-2.png" 2>/dev/null || return 1
  [ "$(compare -metric AE "$work/still-1.png" "$work/still-2.png" null: 2>&1)" = 0 ]
}

start_clean() {  # start_clean [ARG...]: start with a small, known environment
  env -i DISPLAY="$DISPLAY" HOME=/nonexistent LANG=C.UTF-8 PATH=/usr/bin:/bin A=one B=two C=three \
    D=four E=five F=six G=seven H=eight "$folder/tarvel" "$@" <"$work/in" >"$work/out" 2>"$work/err" &
  pid=$!
  tarvel_wait_until 20 find_window || fail "no window appeared"
  tarvel_wait_until 10 managed || fail "the window was not shown and focused"
}
