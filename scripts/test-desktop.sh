#!/usr/bin/env bash
# Runs the real program on a private X server and drives its pages through the web engine's
# debugging port (tests/e2e). Needs the build: scripts/build.sh. Ends with the line
# "desktop: N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Each file's desktop is its own (display, buses, print system, port), so two files run at once:
# the tests spend most of their time waiting on the program, and one file at a time took the test
# command past half an hour.
exec bash scripts/node-tests.sh desktop --test-concurrency=2 tests/e2e/*.test.mjs
