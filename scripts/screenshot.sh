#!/usr/bin/env bash
# Takes the README's picture, docs/screenshot.png: the window with a real report, under Xvfb
# and openbox.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" </dev/null
cd "$root"
cmake --preset release >/dev/null </dev/null
cmake --build --preset release --target tarvel >/dev/null </dev/null
names="$root/build/generated/tarvel_version.h"
TARVEL_CAPTION="$(sed -n 's/.*kCaption\[\] = "\(.*\)";/\1/p' "$names")" \
TARVEL_APPLICATION_TITLE="$(sed -n 's/.*kApplicationTitle\[\] = "\(.*\)";/\1/p' "$names")" \
  "$root/scripts/gui_session.sh" "$root/tests/gui/window_x11_test.sh" "$root/build/tarvel" screenshot "$root/docs/screenshot.png"
