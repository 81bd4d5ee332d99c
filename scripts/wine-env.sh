# Sourced: the Wine settings every Windows run of ours uses, kept inside one build folder.
# Usage: . scripts/wine-env.sh BUILD_DIR; then wine_up before the first run, wine_down at the end.
# Quiet (WINEDEBUG), a prefix and a home of its own (nothing written into the user's home, no
# menu entries), UTF-8 so that argv bytes above 127 pass unmangled.
tarvel_wine_build="$(cd "$1" && pwd)"
tarvel_wine_root="$tarvel_wine_build/wine"
export WINEDEBUG=-all
export WINEPREFIX="$tarvel_wine_root/prefix"
export HOME="$tarvel_wine_root/home"
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
# Wine takes a program's code page from its locale (a child's from its parent's):
# TARVEL_WINE_LANG=ja_JP.UTF-8 runs in code page 932, in a locale of our own made by wine_up.
tarvel_wine_locales="$tarvel_wine_root/locale"
export LANG="${TARVEL_WINE_LANG:-C.UTF-8}"
export LC_ALL="$LANG"
if [ "$LANG" != C.UTF-8 ]; then export LOCPATH="$tarvel_wine_locales"; fi
# Debian's loaders: the 64-bit one runs our programs and tests; named as WINELOADER it finds
# its 32-bit sibling (wine, from wine32) for the 32-bit programs, which run as under WOW64.
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
export WINELOADER="$WINE64"

# Starts a persistent server (each run then takes milliseconds instead of a second and a
# half) and creates the prefix on first use. Windows of ours are never managed by an X window
# manager (none runs in our sessions; a managed exit would wait 2 s), and a crash shows no dialog.
wine_up() {
  mkdir -p "$HOME" "$WINEPREFIX"
  "$WINESERVER" -p
  if [ ! -f "$WINEPREFIX/.tarvel-ready" ]; then
    "$WINE64" wineboot -i </dev/null >/dev/null 2>&1
    "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
    "$WINE64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    # Debian's Wine does not find its own fonts (Marlett draws the title bar's buttons).
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    touch "$WINEPREFIX/.tarvel-ready"
  fi
  if [ ! -f "$tarvel_wine_locales/ja_JP.UTF-8/LC_CTYPE" ]; then
    mkdir -p "$tarvel_wine_locales"
    localedef -i ja_JP -f UTF-8 "$tarvel_wine_locales/ja_JP.UTF-8" </dev/null >/dev/null 2>&1
  fi
  # The first program of a server starts Wine's services, which live as long as the server
  # and keep the standard handles they inherit: give them none of a caller's pipes.
  "$WINE64" wineboot </dev/null >/dev/null 2>&1
}

wine_down() {
  "$WINESERVER" -k 2>/dev/null || true
}

# wine_window_test WORK (with scripts/lib.sh sourced): for the window tests under Wine, a fresh
# WORK with app/ holding the program (as $app), an X server of its own (1024 x 768) as DISPLAY,
# Wine up; at the script's exit the program whose pid is in $pid, Wine and the X server stop.
wine_window_test() {
  work="$1"
  app="$work/app"
  rm -rf "$work"
  mkdir -p "$app"
  pid=""
  trap wine_window_test_end EXIT
  tarvel_xvfb_start 1024x768x24 "$work/xvfb.log"
  export DISPLAY="$tarvel_xvfb_display"
  unset WAYLAND_DISPLAY
  wine_up
  cp "$tarvel_wine_build/tarvel.exe" "$app/"
}

wine_window_test_end() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wine_down
  tarvel_xvfb_stop
}
