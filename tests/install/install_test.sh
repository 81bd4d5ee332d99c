#!/usr/bin/env bash
# The install puts exactly the binary, the desktop entry and the icons in the freedesktop
# places, the manual page and the package's documents in Debian's; the .deb holds the same files
# and installs and removes cleanly (into a private root).
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"; source="$2"
work="$(mktemp -d /tmp/tarvel-install-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

expected="$(printf '%s\n' usr/bin/tarvel usr/share/applications/tarvel.desktop \
  usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/tarvel.png \
  usr/share/icons/hicolor/scalable/apps/tarvel.svg usr/share/man/man1/tarvel.1.gz \
  usr/share/doc/tarvel/copyright usr/share/doc/tarvel/changelog.gz | sort)"

desktop-file-validate "$build/generated/tarvel.desktop" || fail "desktop entry does not validate"
grep -qx 'Exec=tarvel %U' "$build/generated/tarvel.desktop" || fail "desktop entry must pass every URL on"

DESTDIR="$work/dest" cmake --install "$build" --prefix /usr >/dev/null
installed="$(cd "$work/dest" && find . -type f | sed 's|^\./||' | sort)"
[ "$installed" = "$expected" ] || fail "cmake --install wrote: $installed"
[ -x "$work/dest/usr/bin/tarvel" ] || fail "installed binary is not executable"

# The manual page: what man and whatis read, formatted without a single warning, and in ASCII
# (every other character as an escape), so no formatter's guess at an encoding matters.
page="$work/dest/usr/share/man/man1/tarvel.1.gz"
zcat "$page" | sed -n 2,3p | tr '\n' ' ' | grep -q '^\.SH NAME tarvel \\- ' || fail "manual page has no NAME line"
! zcat "$page" | LC_ALL=C grep -q '[^ -~]' || fail "manual page holds bytes beyond ASCII"
warnings="$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)"
[ -z "$warnings" ] || fail "manual page formats with warnings: $warnings"
# The copyright file in Debian's machine-readable format, naming the holder the program names.
copyright="$work/dest/usr/share/doc/tarvel/copyright"
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright file is not in the machine-readable format"
holder="$(grep -o 'Copyright (c) [^"]*' "$build/generated/tarvel_version.h" | head -n1 | sed 's/^Copyright (c) //')"
[ -n "$holder" ] && grep -qx "Copyright: $holder" "$copyright" || fail "copyright file does not name $holder"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
deb="$(ls "$work"/pkg/tarvel_*.deb)"
listed="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./||' | sort)"
[ "$listed" = "$expected" ] || fail ".deb holds: $listed"
# The X11 platform plugin comes with libqt6gui6 on Debian 12.
for library in libqt6widgets6 libqt6gui6 libqt6core6; do
  dpkg-deb -f "$deb" Depends | grep -q "$library" || fail ".deb must depend on $library: the window's part needs it"
done
dpkg-deb -f "$deb" Depends | grep -q 'fonts-freefont-ttf' || fail ".deb must depend on a font with the control pictures"
# The changelog's newest entry is this version: the manual page's date and version come from it.
version="$(dpkg-deb -f "$deb" Version)"
zcat "$work/dest/usr/share/doc/tarvel/changelog.gz" | head -n1 | grep -q "^tarvel ($version) " ||
  fail "changelog's newest entry is not version $version"

root="$work/root"; admin="$work/admin"
mkdir -p "$root" "$admin/info" "$admin/updates"; : > "$admin/status"
dpkg_private() { dpkg --instdir="$root" --admindir="$admin" --force-depends --force-script-chrootless --no-triggers "$@"; }
dpkg_private -i "$deb" >/dev/null 2>&1 || fail "dpkg -i failed"
for f in $expected; do [ -f "$root/$f" ] || fail "not installed: $f"; done
dpkg_private -r tarvel >/dev/null 2>&1 || fail "dpkg -r failed"
left="$(find "$root" -mindepth 1 | head)"
[ -z "$left" ] || fail "left behind after removal: $left"
echo "install: ok"
