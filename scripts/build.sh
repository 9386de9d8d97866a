#!/usr/bin/env bash
# Builds the web front end (the native build compiles it in), then configures and builds the
# native program and its tests into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build-ui.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)"
