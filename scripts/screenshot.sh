#!/usr/bin/env bash
# Takes the README's picture, docs/screenshot.png: the window with a real report, under Xvfb
# and openbox; with "insight", docs/screenshot-insight.png: Context and Changes; with
# "changes-first", docs/screenshot-changes-first.png: the first screen of a menu launch with Changes.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
tarvel_setup
tarvel_build release tarvel
build="$tarvel_root/build"
TARVEL_CAPTION="$(tarvel_caption "$build")" TARVEL_APPLICATION_TITLE="$(tarvel_application_title "$build")" \
  "$tarvel_root/scripts/gui_session.sh" "$tarvel_root/tests/gui/window_x11_test.sh" "$build/tarvel" \
  "${1:+$1-}screenshot" "$tarvel_root/docs/screenshot${1:+-$1}.png"
