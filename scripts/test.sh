#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the native unit tests (CTest),
# the Windows build's unit tests under Wine, then the pages' tests. Ends with one line per part
# and their total. Exits non-zero when any fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0

set +e
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)") 2>&1 | tee "$logs/native"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
bash "$root/scripts/test-windows.sh" 2>&1 | tee "$logs/windows"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
bash "$root/scripts/test-desktop.sh" 2>&1 | tee "$logs/desktop"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
if [ -f "$root/scripts/test-ui.sh" ]; then
  bash "$root/scripts/test-ui.sh" 2>&1 | tee "$logs/ui"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fi
set -e

# CTest says "N% tests passed, F tests failed out of T"; the others end with "part: P passed, F failed".
native=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$logs/native" | tail -1)
read -r native_failed native_total <<<"${native:-1 1}"
summary=("native: $((native_total - native_failed)) passed, $native_failed failed")
# Node's test runner ends with "# pass P" and "# fail F".
desktop_passed=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$logs/desktop" | tail -1)
desktop_failed=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$logs/desktop" | tail -1)
summary+=("desktop: ${desktop_passed:-0} passed, ${desktop_failed:-1} failed")
for part in windows ui; do
  [ -f "$logs/$part" ] || continue
  line=$(grep -E "^$part: [0-9]+ passed, [0-9]+ failed$" "$logs/$part" | tail -1)
  summary+=("${line:-$part: 0 passed, 1 failed}")
done

passed=0
failed=0
echo
for line in "${summary[@]}"; do
  echo "$line"
  read -r p f < <(sed -E 's/^[a-z]+: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/' <<<"$line")
  passed=$((passed + p))
  failed=$((failed + f))
done
echo "total: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status
