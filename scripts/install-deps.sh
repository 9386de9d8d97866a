#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and a recent enough Node.js
# (scripts/install-node.sh). With --program, only what building and running the program needs.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)

# What the program is built with and runs on.
program_packages=(
  build-essential cmake ninja-build pkg-config
  nlohmann-json3-dev libbrotli-dev libcups2-dev
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  libgl1-mesa-dri
  # the print system it prints on, and lpadmin for scripts/pdf-queue.sh
  cups-daemon cups-client cups-filters
  # the pages' build (Node.js itself may come from scripts/install-node.sh) and the compressed
  # asset table
  nodejs python3 python3-brotli
  # Chinese glyphs for the pages in Chinese
  fonts-wqy-microhei
  # xvfb-run, for trying it on a machine without a display
  xvfb xauth
)

# What only the tests and benchmarks add.
test_packages=(
  libgtest-dev libgmock-dev googletest brotli poppler-utils
  trayer xdotool dbus dbus-user-session notification-daemon
  # the desktop tests' own notification server, tray watcher and window closer
  python3-dbus python3-gi python3-xlib
  # ss, which the desktop tests ask for the ports in use
  iproute2
  chromium
  # the icon reduction and the script hashes
  python3-pil libssl-dev
  # the throwaway certificate authority of the road that checks what node trusts
  openssl
  # the Windows build of the core and its tests, run under Wine
  g++-mingw-w64-x86-64-posix wine wine64
  # the desktop benchmark's close message to a window (bench/desktop)
  libx11-dev
)

packages=("${program_packages[@]}")
[ "${1:-}" = --program ] || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Debian's npm only where there is no npm at all: a Node.js from elsewhere brings its own, which
# Debian's would conflict with.
command -v npm >/dev/null || missing+=(npm)

# apt-get's own progress, from its status lines (fd 3): a line at every further 5 percent of the
# download and of the install, and one at least each minute that a step takes longer (a loaded
# machine can spend many minutes on one), each naming what apt-get is at. Its errors are shown
# as they come.
show_progress() {
  local line kind rest percent what label shown=-5 stage= last=$SECONDS
  while IFS= read -r line || [ -n "$line" ]; do
    kind=${line%%:*}
    what=${line##*:}
    rest=${line%:*}
    percent=${rest##*:}
    percent=${percent%%.*}
    case $kind in
      dlstatus) label=downloading ;;
      pmstatus) label=installing ;;
      dlerror | pmerror) echo "  apt-get: $what" >&2; continue ;;
      *) continue ;;
    esac
    [[ $percent =~ ^[0-9]+$ ]] || continue
    if [ "$label" != "$stage" ]; then
      stage=$label
      shown=-5
    fi
    if [ "$percent" -ge $((shown + 5)) ] || [ $((SECONDS - last)) -ge 60 ]; then
      echo "  $label: $percent% ($what)"
      shown=$((percent - percent % 5))
      last=$SECONDS
    fi
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  echo "Installing: ${missing[*]}"
  echo "  updating the package lists"
  apt-get update -qq
  # How much: the packages to be installed, and the bytes of those not yet downloaded.
  count=$(apt-get install -s -qq --no-install-recommends "${missing[@]}" | grep -c '^Inst ' || true)
  bytes=$(apt-get install -qq --print-uris -y --no-install-recommends "${missing[@]}" |
    awk '$1 ~ /^'"'"'/ { sum += $3 } END { print sum + 0 }')
  echo "  $count packages to install (with what they need), $((bytes / 1000000)) MB to download"
  apt-get install -y -qq --no-install-recommends -o APT::Status-Fd=3 "${missing[@]}" 3>&1 >/dev/null |
    show_progress
  echo "  installed"
fi
bash "$scripts/install-node.sh"
