#!/usr/bin/env bash
# Builds the web front end (the native build compiles it in), then configures and builds the
# native program and its tests into build/. With --program, only the program and what it starts
# from beside itself (the window host, the print engine, the printer lister, the documents); a
# build/ that the full build configured keeps its tests, unbuilt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build-ui.sh"
if [ "${1:-}" = --program ]; then
  [ -f "$root/build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$root/build" -G Ninja -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$root/build" -j "$(nproc)" --target tavelin
  exit 0
fi
cmake -S "$root" -B "$root/build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$root/build" -j "$(nproc)"
