#!/usr/bin/env bash
# Takes the README's picture, docs/screenshot.png: the window with a real report, under Xvfb
# and openbox.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" </dev/null
cd "$root"
cmake --preset release >/dev/null </dev/null
cmake --build --preset release --target tarvel >/dev/null </dev/null
TARVEL_CAPTION="$(sed -n 's/.*kCaption\[\] = "\(.*\)";/\1/p' build/generated/tarvel_version.h)" \
  "$root/scripts/gui_session.sh" "$root/tests/gui/window_x11_test.sh" "$root/build/tarvel" screenshot "$root/docs/screenshot.png"
