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

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
bash "$scripts/install-node.sh"
