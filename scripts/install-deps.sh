#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again: it only calls
# apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libbrotli-dev brotli libcups2-dev libgtest-dev googletest
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  libgl1-mesa-dri
  cups-daemon cups-client cups-filters poppler-utils
  xvfb xauth trayer xdotool dbus dbus-user-session notification-daemon
  # the desktop tests' own notification server, tray watcher and window closer
  python3-dbus python3-gi python3-xlib
  nodejs chromium python3
  # the compressed asset table (build), the icon reduction and the script hashes (tests)
  python3-pil python3-brotli libssl-dev
  # the Windows build of the core and its tests, run under Wine
  g++-mingw-w64-x86-64-posix wine wine64
  # Chinese glyphs for the pages as the browser tests render them
  fonts-wqy-microhei
  # the desktop benchmark's close message to a window (bench/desktop)
  libx11-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
