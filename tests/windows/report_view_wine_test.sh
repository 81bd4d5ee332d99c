#!/usr/bin/env bash
# The Windows report view under Wine, driven from outside in an X server of its own: any bytes
# and any size shown at once, copy, WM_GETTEXT and the accessible value giving the text as shown, Tab in and out
# without selecting, a right-to-left override kept in its line, Alt+X while lines are still
# being found. view_probe.exe reads the view, the clipboard and the focus as other programs do.
# Usage: report_view_wine_test.sh BUILD_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh" "$build"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

wine_window_test "$build/view-test"

probe="$build/tests/windows/view_probe.exe"
failures=0
fail() {
  echo "report_view_wine_test: FAILED: $*" >&2
  failures=$((failures + 1))
}

# The view in process, through the messages the system sends it.
(cd "$work" && "$WINE64" "$build/tests/windows/tarvel_view_win32_tests.exe" --gtest_brief=1 >"$work/in_process.log" 2>&1) ||
  fail "the view in process: $(grep -E 'FAILED|Failure' -A4 "$work/in_process.log" | head -20)"

# A tall window, so that a short report shows whole; the log file marks the report shown.
printf '[LogTo]\r\nFile=1\r\n[WindowPos]\r\nWidth=600\r\nHeight=760\r\n' >"$app/Tarvel.ini"

extra_env=()  # more variables for the next start

# start INPUT [ARG...]: starts tarvel.exe with a small fixed environment, the ARGs (a "b c"
# when none) and INPUT as standard input; waits up to 60 s for the window and the report in it.
# Sets pid, win and log.
start() {
  local input="$1"
  shift
  [ $# -gt 0 ] || set -- a "b c"
  rm -f "$app"/*_LOG.txt
  (cd "$app" && exec env -i HOME="$HOME" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all \
    LANG=C.UTF-8 PATH=/usr/bin:/bin "${extra_env[@]}" "$WINE64" "$app/tarvel.exe" "$@" <"$input" >/dev/null 2>&1) &
  pid=$!
  win=""
  log=""
  for _ in $(seq 600); do
    [ -n "$win" ] || win="$(xdotool search --onlyvisible --name '^Tarvel - Lumedra' 2>/dev/null | head -n 1)"
    log="$(compgen -G "$app/*_LOG.txt" | head -n 1)"
    [ -n "$win" ] && [ -n "$log" ] && break
    sleep 0.1
  done
  sleep 0.3
}

# Ends the started program with Alt+X; true when it ended (within 30 s: generous, for a loaded
# machine; a program that waits for its work to finish takes far longer on the largest inputs).
stop() {
  xdotool key alt+x
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; pid=""; return 0; }
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=""
  return 1
}

probe() { "$WINE64" "$probe" "$1" "Z:$(printf '%s' "$work/probe" | tr / '\\')" >/dev/null 2>&1 && cat "$work/probe"; }

# focus_on CLASS: true when the window class CLASS has the keyboard focus.
focus_on() { [ "$(probe focus)" = "$1" ]; }

# probes_as WHAT FILE: true when probe WHAT gives exactly the bytes of FILE.
probes_as() { probe "$1" | cmp -s - "$2"; }

bounds() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}'
}

# The view's text area on screen (inside its edge, left of its scroll bar), as a PNG file.
shoot() {
  local x y w h
  read -r x y w h <<<"$(bounds "$win")"
  import -window root -crop "$((w - 40))x$((h - 110))+$((x + 8))+$((y + 30))" +repage "$1"
}

# True when the picture holds dark pixels: text is painted.
has_text() { [ "$(convert "$1" -colorspace gray -format '%[fx:minima < 0.4]' info:)" = 1 ]; }

# The log as the view shows it: NUL as U+2400, each byte that is not UTF-8 as its character
# in the system's code page (U+FFFD when it is UTF-8 or has none), the right-to-left override
# as U+2426.
shown() {
  python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
codepage = sys.argv[2]
def stray(b):
    if codepage in ("65001", "932", "936", "949", "950"):
        return "\ufffd"
    try:
        return bytes([b]).decode("cp" + codepage)
    except (UnicodeDecodeError, LookupError):
        return "\ufffd"
out = []
i = 0
while i < len(data):
    c = None
    for n in (1, 2, 3, 4):
        try:
            c = data[i:i + n].decode("utf-8")
            break
        except UnicodeDecodeError:
            pass
    if c is None:
        out.append(stray(data[i])); i += 1; continue
    out.append({"\0": "\u2400", "\u202e": "\u2426"}.get(c, c)); i += n
sys.stdout.write("".join(out))' "$1" "$codepage"
}

# NUL and bytes that are not UTF-8: WM_GETTEXT and a copy of everything give the text as shown
# with CR LF line ends; CF_TEXT gives the report's own bytes.
codepage="$(probe codepage)"
printf 'first\r\nsec\0ond \xff\xfe end\r\n\xe2\x80\xaeRLO\r\n' >"$work/odd"
start "$work/odd"
if [ -z "$win" ] || [ -z "$log" ]; then
  fail "odd bytes: no window or no report"
else
  shown "$log" >"$work/expected"
  cp "$log" "$work/odd_log"
  probe text >"$work/text" || fail "odd bytes: no WM_GETTEXT"
  cmp -s "$work/text" "$work/expected" || fail "odd bytes: WM_GETTEXT differs: $(cmp "$work/text" "$work/expected")"
  # A screen reader in another process asks the accessible object: a name, and the text.
  { printf 'Report\n'; cat "$work/expected"; } | cmp -s - <(probe msaa) || fail "odd bytes: accessible name and value: $(probe msaa | head -c 60)"
  read -r x y w h <<<"$(bounds "$win")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  xdotool key ctrl+a ctrl+c
  tarvel_wait_until 20 probes_as unicode "$work/expected"
  probe unicode >"$work/unicode" || fail "select all and copy: no CF_UNICODETEXT"
  cmp -s "$work/unicode" "$work/expected" || fail "select all and copy: CF_UNICODETEXT differs: $(cmp "$work/unicode" "$work/expected")"
  probe ansi >"$work/ansi" || fail "select all and copy: no CF_TEXT"
  tr '\0' '?' <"$log" | cmp -s - "$work/ansi" || fail "select all and copy: CF_TEXT is not the report's bytes"
fi
stop || fail "odd bytes: Alt+X did not end the program"

# A line break inside a parameter or a variable (LF, CR LF) shows as its symbols in its own
# row: no row of the view starts with what follows it.
printf 'input\r\n' >"$work/small"
for sep in $'\n' $'\r\n'; do
  extra_env=("INNOCENT=ok${sep}PATH=/opt/evil/bin")
  start "$work/small" real-arg "x${sep}Param 2: forged"
  extra_env=()
  if [ -z "$win" ] || [ -z "$log" ]; then
    fail "a value's line break: no window or no report"
  else
    probe text >"$work/text" || fail "a value's line break: no WM_GETTEXT"
    grep -qaE "x($(printf '\xe2\x90\x8d'))?$(printf '\xe2\x90\x8a')Param 2: forged" "$work/text" ||
      fail "a value's line break: not shown as its symbols in the parameter's row: $(grep -a 'Param' "$work/text" | head -5)"
    ! grep -qa -e '^Param 2: forged' -e '^PATH=/opt/evil' "$work/text" ||
      fail "a value's line break made a row of its own: $(grep -a -e '^Param 2' -e '^PATH=/opt' "$work/text")"
  fi
  stop || fail "a value's line break: Alt+X did not end the program"
done

# Tab from Exit into the view selects nothing: typing inserts at the caret. Tab leaves it for
# Exit, and the next Tab comes back to the same caret.
printf 'input\r\n' >"$work/small"
start "$work/small"
shown "$log" >"$work/expected"
xdotool key Tab
tarvel_wait_until 20 focus_on TarvelReportView || fail "Tab: the view does not have the focus"
xdotool key x
{ printf x; cat "$work/expected"; } >"$work/typed"
tarvel_wait_until 20 probes_as text "$work/typed" || fail "Tab then x: the report was replaced ($(probe text | head -c 60))"
xdotool key Tab
tarvel_wait_until 20 focus_on Button || fail "Tab out of the view: focus on $(probe focus)"
xdotool key Tab y
{ printf xy; cat "$work/expected"; } >"$work/typed"
tarvel_wait_until 20 probes_as text "$work/typed" || fail "Tab back, then y: $(probe text | head -c 60)"
stop || fail "Tab: Alt+X did not end the program"

# A right-to-left override changes its own row only: two starts whose input differs only by it
# differ on screen within one row's height.
for variant in with without; do
  if [ "$variant" = with ]; then printf 'A\xe2\x80\xaeBCD\r\nafter one\r\nafter two\r\n' >"$work/rtl"
  else printf 'ABCD\r\nafter one\r\nafter two\r\n' >"$work/rtl"; fi
  start "$work/rtl"
  # At the end of the report, the focus back on Exit: no caret in the picture.
  read -r x y w h <<<"$(bounds "$win")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  xdotool key ctrl+End Tab
  sleep 0.3
  shoot "$work/rtl_$variant.png"
  stop || fail "right-to-left: Alt+X did not end the program"
done
box="$(convert "$work/rtl_with.png" "$work/rtl_without.png" -compose difference -composite -colorspace gray \
  -threshold 10% -format '%@' info: 2>/dev/null)"
height="$(printf '%s' "$box" | sed -n 's/^[0-9]*x\([0-9]*\)+.*/\1/p')"
if [ -z "$height" ] || [ "$height" -le 0 ] || [ "$height" -gt 20 ]; then
  fail "right-to-left: the pictures differ in \"$box\", not within one row"
fi

# Copy as command where the raw line holds a line break (Wine passes an argument's LF as it
# is): the copy is a comment that runs nothing, never a line whose rest cmd would run.
printf '[LogTo]\r\nFile=1\r\n[Report]\r\nContext=1\r\n[WindowPos]\r\nWidth=600\r\nHeight=760\r\n' >"$app/Tarvel.ini"
start "$work/small" a $'x\ncalc.exe'
if [ -z "$win" ] || [ -z "$log" ]; then
  fail "copy as command: no window or no report"
else
  read -r x y w h <<<"$(bounds "$win")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  xdotool key ctrl+shift+c
  sleep 0.3
  copied="$(probe ansi | tr -d '\0')"
  [ "$copied" = "rem This launch cannot be repeated from cmd: its command line holds a line break" ] ||
    fail "copy as command with a line break: copied $(printf '%q' "$copied")"
fi
stop || fail "copy as command: Alt+X did not end the program"
printf '[LogTo]\r\nFile=1\r\n[WindowPos]\r\nWidth=600\r\nHeight=760\r\n' >"$app/Tarvel.ini"

# A 100 MB line without a break opportunity shows at once, at its start and at its end.
{ head -c 100000000 /dev/zero | tr '\0' 'x'; printf '\r\n'; } >"$work/line100"
start "$work/line100"
if [ -z "$log" ]; then
  fail "100 MB line: no report"
else
  shoot "$work/line_top.png"
  has_text "$work/line_top.png" || fail "100 MB line: nothing painted"
  read -r x y w h <<<"$(bounds "$win")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  xdotool key ctrl+End
  # The end painted: text, and not the picture of the start.
  tarvel_wait_until 20 eval 'shoot "$work/line_end.png" && has_text "$work/line_end.png" &&
    ! cmp -s "$work/line_top.png" "$work/line_end.png"'
  has_text "$work/line_end.png" || fail "100 MB line: nothing painted at the end"
  cmp -s "$work/line_top.png" "$work/line_end.png" && fail "100 MB line: Ctrl+End did not move"
fi
stop || fail "100 MB line: Alt+X did not end the program"
rm -f "$work/line100"

# Alt+X while the lines of 100 MiB are still being found ends the program at once.
yes 'The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor' | head -c $((100 << 20)) >"$work/in100"
start "$work/in100"
[ -n "$log" ] || fail "100 MiB: no report"
stop || fail "100 MiB: Alt+X during layout did not end the program"
rm -f "$work/in100"

wine_down
if [ "$failures" -gt 0 ]; then
  echo "report_view_wine_test: $failures failure(s)" >&2
  exit 1
fi
echo "report_view_wine_test: passed"
