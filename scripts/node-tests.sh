#!/usr/bin/env bash
# Runs node's test runner on the given files and ends with the line "<name>: N passed, N failed",
# counted from its TAP report. Usage: node-tests.sh <name> <node --test options and files...>
# A run that fails without a failed test (a file that cannot load, say) counts as one failure.
set -uo pipefail
source "$(dirname "$0")/node-env.sh"
name=$1
shift
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
node --test --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=tap --test-reporter-destination="$results/report.tap" "$@"
rc=$?

tap_count() { sed -nE "s/^# $1 ([0-9]+)$/\1/p" "$results/report.tap" | tail -n1; }
passed=$(tap_count pass)
fail=$(tap_count fail)
cancelled=$(tap_count cancelled)
failed=$(( ${fail:-0} + ${cancelled:-0} ))
if [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
echo "$name: ${passed:-0} passed, $failed failed"
[ "$failed" -eq 0 ]
