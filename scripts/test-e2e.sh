#!/usr/bin/env bash
# Runs the end-to-end suite (tests/e2e/roads): the built program on a private X server, session
# bus and CUPS scheduler, its pages driven through the window host's debugging port. Ends with
# the line "e2e: N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The program starts its window host and printer lister and copies its print engine from beside
# itself: without them every road fails, so say what is missing instead.
missing=()
for part in tavelin tavelin-web sm.exe tavelin-printers; do
  [ -x "$root/build/$part" ] || missing+=("build/$part")
done
[ -f "$root/build/resources/Inkjet Printer Nozzle Test Page.pdf" ] || missing+=("build/resources/")
if [ ${#missing[@]} -gt 0 ]; then
  echo "The build is incomplete, missing: ${missing[*]}; run scripts/build.sh." >&2
  echo "e2e: 0 passed, 1 failed"
  exit 1
fi

exec bash "$root/scripts/node-tests.sh" e2e --test-concurrency="${E2E_CONCURRENCY:-2}" \
  "$root"/tests/e2e/roads/*.test.mjs
