#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build-ui.sh"
bash "$root/scripts/build.sh"
if [ ! -x "$root/build/tavelin" ]; then
  echo "Built the program's core and its tests. The desktop shell (windows, tray, web pages) is not"
  echo "built yet, so there is no program to start: run scripts/test.sh to exercise what exists."
  exit 0
fi
exec "$root/build/tavelin" "$@"
