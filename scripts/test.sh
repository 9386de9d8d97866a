#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the native unit tests (CTest),
# the pages' unit and browser tests, the Windows build's tests under Wine,
# the real program's desktop tests and the end-to-end roads. Ends with one line
# "N passed, N failed" over all of them and exits non-zero when any test failed or a runner could
# not run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if ! bash "$root/scripts/install-deps.sh"; then
  echo "The Debian packages the tests need could not be installed." >&2
  echo "0 passed, 1 failed"
  exit 1
fi
if ! bash "$root/scripts/build.sh"; then
  echo "The build failed; no test ran." >&2
  echo "0 passed, 1 failed"
  exit 1
fi

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
total_passed=0
total_failed=0

# Adds one runner's counts. Each runner's output is shown as it runs and kept to read its counts;
# a runner that fails without counting a failed test counts as one failure.
count() {
  local name=$1 rc=$2 passed=$3 failed=$4
  if [ -z "$passed" ] || [ -z "$failed" ]; then
    echo "$name: gave no counts" >&2
    passed=${passed:-0}
    failed=1
  elif [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ]; then
    failed=1
  fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
}

# CTest: "NN% tests passed, F tests failed out of T".
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)") 2>&1 | tee "$log/ctest"
rc=${PIPESTATUS[0]}
read -r failed all < <(sed -nE 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log/ctest" | tail -n1)
count ctest "$rc" "${all:+$((all - failed))}" "${failed:-}"

# Every other runner ends with "<name>: N passed, N failed".
for runner in test-windows.sh test-desktop.sh test-e2e.sh test-ui.sh; do
  [ -f "$root/scripts/$runner" ] || continue
  bash "$root/scripts/$runner" 2>&1 | tee "$log/$runner"
  rc=${PIPESTATUS[0]}
  read -r passed failed < <(sed -nE 's/^[a-z0-9-]+: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/p' "$log/$runner" | tail -n1)
  count "$runner" "$rc" "${passed:-}" "${failed:-}"
done

echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
