#!/usr/bin/env bash
# Builds the web front end, then runs its unit tests (Vitest) and its browser tests (Debian's
# Chromium driven by playwright-core against the built pages, served on loopback, with a mock
# native side). Screenshots go to ui/artifacts/. Ends with the line "ui: N passed, N failed".
set -uo pipefail

scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$scripts/node-env.sh"
ui="$(cd "$scripts/../ui" && pwd)"

if ! "$scripts/build-ui.sh"; then
  echo "ui: 0 passed, 1 failed"
  exit 1
fi
cd "$ui"

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

npx --no-install vitest run --reporter=default --reporter=json --outputFile.json="$results/unit.json"
unit_rc=$?

if [ ! -x "${CHROMIUM:-/usr/bin/chromium}" ]; then
  echo "Chromium is missing: run scripts/install-deps.sh" >&2
fi
node --test --test-concurrency=2 \
  --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=tap --test-reporter-destination="$results/browser.tap" \
  tests/browser/*.test.js
browser_rc=$?

# A runner that failed without reporting a failing test still counts as one failure.
read -r passed failed < <(node - "$results" "$unit_rc" "$browser_rc" <<'JS'
const { readFileSync } = require('node:fs');
const [dir, unitRc, browserRc] = process.argv.slice(2);
const read = (f) => { try { return readFileSync(`${dir}/${f}`, 'utf8'); } catch { return ''; } };
let unit = { numPassedTests: 0, numFailedTests: 0 };
try { unit = JSON.parse(read('unit.json')); } catch {}
const tap = read('browser.tap');
const tapCount = (word) => Number((tap.match(new RegExp(`^# ${word} (\\d+)$`, 'm')) ?? [])[1] ?? 0);
let passed = unit.numPassedTests + tapCount('pass');
let unitFailed = unit.numFailedTests + (unit.numFailedTestSuites ?? 0);
let browserFailed = tapCount('fail') + tapCount('cancelled');
if (unitRc !== '0' && unitFailed === 0) unitFailed = 1;
if (browserRc !== '0' && browserFailed === 0) browserFailed = 1;
console.log(passed, unitFailed + browserFailed);
JS
)

echo "ui: ${passed:-0} passed, ${failed:-1} failed"
[ "${failed:-1}" -eq 0 ]
