#!/usr/bin/env bash
# Runs the real program on a private X server and drives its pages through the web engine's
# debugging port (tests/e2e). Needs the build: scripts/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
node --test --test-concurrency=1 tests/e2e/*.test.mjs
