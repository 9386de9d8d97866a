#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Exits non-zero when any fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

status=0
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)") || status=1
bash "$root/scripts/test-desktop.sh" || status=1
if [ -f "$root/scripts/test-ui.sh" ]; then
  bash "$root/scripts/test-ui.sh" || status=1
fi
exit $status
