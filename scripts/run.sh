#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it: build/tavelin, with the window host
# tavelin-web, the print engine sm.exe, the printer lister tavelin-printers and the folder
# resources/ beside it. The tests are left to scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" --program
# Checked after the install, which brings xvfb-run, so that the hint below works at once.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # The command as it was started (from whatever folder, by whatever path), quoted for the shell.
  echo "Tavelin needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set); to try it without one: xvfb-run -a bash$(printf ' %q' "$0" "$@")" >&2
  exit 1
fi
bash "$root/scripts/build.sh" --program
exec "$root/build/tavelin" "$@"
