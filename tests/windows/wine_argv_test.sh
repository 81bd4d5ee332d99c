#!/usr/bin/env bash
# What Wine makes of a Linux argument vector: the raw line it builds for a Windows program
# (the program's Windows path quoted; arguments with spaces or tabs, and empty ones, wrapped in
# quotes; quotes escaped with backslashes, and backslashes before them doubled) and how
# tarvel.exe then splits that line by its own rules, which know no escapes.
# Usage: wine_argv_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh" "$build"
trap wine_down EXIT
wine_up

dir="$build/wine-argv-test"
rm -rf "$dir"
mkdir -p "$dir"
cp "$build/tarvel.exe" "$dir/"
printf '[General]\r\nAutoExit=1\r\n[LogTo]\r\nScreen=0\r\nStdOut=1\r\n' >"$dir/Tarvel.ini"
exe="Z:$(printf '%s' "$dir/tarvel.exe" | tr / '\\')"

tab=$'\t'
out="$(env -u DISPLAY "$WINE64" "$dir/tarvel.exe" 'a b' 'c"d' '' 'e\f' "tab${tab}x" 'q\"r' 'trail\' 'sp ace\' </dev/null)"
# The report up to the environment: the line Wine built and what our rules make of it.
got="$(printf '%s' "$out" | sed -n '1,/^\* Environment:/p')"
expected="$(printf '%s\r\n' \
  "* Commandline: \"$exe\" \"a b\" c\\\"d \"\" e\\f \"tab${tab}x\" q\\\\\\\"r trail\\ \"sp ace\\\\\"" \
  '* Params:' \
  "Param 0: $exe" \
  'Param 1: a b' \
  "Param 2: c\\d  e\\f tab" \
  'Param 3: x q\\\r' \
  'Param 4: trail\' \
  'Param 5: sp ace\\' \
  '* Environment:')"
if [ "$got" != "$expected" ]; then
  echo "wine_argv_test: FAILED" >&2
  diff <(printf '%s\n' "$expected" | od -c) <(printf '%s\n' "$got" | od -c) >&2 || true
  exit 1
fi
rm -rf "$dir"
echo "wine_argv_test: passed"
