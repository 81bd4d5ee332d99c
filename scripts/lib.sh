# Sourced by every script of ours (scripts/, bench/, the shell tests): the root folder, the
# set-up, building a preset, the parallel jobs, a private Xvfb and the names the build gives the
# window. Defines functions and tarvel_root only; changes no shell option of the caller.
# Usage: . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"   (or ../scripts/lib.sh from elsewhere)

tarvel_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Parallel build and test jobs: TARVEL_JOBS, default 2 (the machine is shared).
tarvel_jobs() { echo "${TARVEL_JOBS:-2}"; }

# tarvel_setup [bench] [windows]: installs what building and testing need on a fresh Debian 12
# machine, and the named extra groups: bench (the benchmarks' peers and tools), windows (the
# mingw-w64 cross compiler, -posix because GoogleTest needs std::mutex, and Wine 8 with its
# fonts, without recommends: with them Wine pulls some ninety packages; glibc's locale sources,
# for a Japanese locale under Wine). Quiet when all is there.
tarvel_setup() {
  local packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
    libgtest-dev googletest
    xvfb xauth openbox xdotool wmctrl x11-utils imagemagick dbus-daemon dbus-bin
    weston qt6-wayland
    clang-14 libclang-rt-14-dev
    desktop-file-utils dpkg-dev groff-base
    fonts-freefont-ttf busybox
  )
  local group p
  for group in "$@"; do
    case "$group" in
      bench) packages+=(zenity time x11-apps python3) ;;
      windows) packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine32:i386 wine fonts-wine
                          fonts-liberation locales) ;;
      *) echo "setup: unknown group $group" >&2; return 2 ;;
    esac
  done
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  # A package of another architecture (wine32:i386) needs that architecture known first.
  for p in "${missing[@]}"; do
    case "$p" in
      *:*) dpkg --print-foreign-architectures | grep -qx "${p#*:}" || $sudo dpkg --add-architecture "${p#*:}" ;;
    esac
  done
  $sudo apt-get update -qq </dev/null || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" </dev/null >/dev/null
}

# tarvel_build PRESET [TARGET...]: configures and builds one preset of CMakePresets.json (all
# targets when none is named). Quiet unless it fails, then its output goes to standard error;
# TARVEL_VERBOSE=1 shows everything.
tarvel_build() {
  local preset="$1"
  shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  if [ "${TARVEL_VERBOSE:-0}" = 1 ]; then
    (cd "$tarvel_root" && cmake --preset "$preset" </dev/null &&
      cmake --build --preset "$preset" --parallel "$(tarvel_jobs)" "${targets[@]}" </dev/null)
    return
  fi
  local log
  log="$(mktemp "${TMPDIR:-/tmp}/tarvel-build.XXXXXX")" || return 1
  if (cd "$tarvel_root" && cmake --preset "$preset" </dev/null &&
      cmake --build --preset "$preset" --parallel "$(tarvel_jobs)" "${targets[@]}" </dev/null) >"$log" 2>&1; then
    rm -f "$log"
    return 0
  fi
  echo "building the $preset preset failed:" >&2
  tail -n 60 "$log" >&2
  rm -f "$log"
  return 1
}

# tarvel_xvfb_start SCREEN [LOG]: starts an Xvfb of its own (SCREEN as WxHxD) on a display
# number it picks itself, local connections only, and waits until it accepts clients. Sets
# tarvel_xvfb_pid and tarvel_xvfb_display (":N"); DISPLAY is left to the caller. Returns 1
# when no server came up within 10 s (none is left running then).
tarvel_xvfb_start() {
  local screen="$1" log="${2:-/dev/null}" numbers
  tarvel_xvfb_pid=""
  tarvel_xvfb_display=""
  numbers="$(mktemp "${TMPDIR:-/tmp}/tarvel-display.XXXXXX")" || return 1
  # -displayfd: the server writes its number once it accepts clients.
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" 3>"$numbers" >"$log" 2>&1 </dev/null &
  local pid=$!
  local _
  for _ in $(seq 100); do
    grep -q '^[0-9]' "$numbers" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^[0-9]' "$numbers" 2>/dev/null; then
    rm -f "$numbers"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
  fi
  tarvel_xvfb_display=":$(head -n 1 "$numbers")"
  tarvel_xvfb_pid=$pid
  rm -f "$numbers"
}

# tarvel_wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds, for at most
# SECONDS; false when it never did. Tests wait so for what they check, with generous bounds.
tarvel_wait_until() {
  local tries=$(($1 * 20))
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

# tarvel_stop PID...: stops each of this shell's background processes (a server, a window
# manager): asked first, killed when still there after 5 s, then waited for. An empty pid or
# one already gone is passed over; never fails, so it is safe under set -e.
tarvel_stop() {
  local pid _
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    if kill "$pid" 2>/dev/null; then
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
}

# tarvel_xvfb_stop: stops the server tarvel_xvfb_start started, if any, and waits for it.
tarvel_xvfb_stop() {
  local pid="${tarvel_xvfb_pid:-}"
  tarvel_xvfb_pid=""
  tarvel_stop "$pid"
}

# tarvel_build_name BUILD_DIR NAME: a name the build gives the program (kCaption, the window's
# caption, or kApplicationTitle), read from the header it generated.
tarvel_build_name() {
  sed -n "s/.*$2\\[\\] = \"\\(.*\\)\";/\\1/p" "$1/generated/tarvel_version.h"
}
tarvel_caption() { tarvel_build_name "$1" kCaption; }
tarvel_application_title() { tarvel_build_name "$1" kApplicationTitle; }
