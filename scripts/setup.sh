#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine; quiet when all is there.
# Extra groups by name: bench (the benchmarks' peers), windows (the
# cross compiler and Wine).
# Usage: setup.sh [bench] [windows]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  libgtest-dev googletest
  xvfb xauth openbox xdotool wmctrl x11-utils imagemagick dbus-daemon dbus-bin
  clang-14 libclang-rt-14-dev
  desktop-file-utils dpkg-dev
)
for group in "$@"; do
  case "$group" in
    bench) packages+=(zenity time x11-apps) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix wine64 wine fonts-wine fonts-liberation) ;;
    *) echo "setup.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
