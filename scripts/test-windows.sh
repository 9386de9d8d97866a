#!/usr/bin/env bash
# Cross-builds the Windows program's core and its unit tests with mingw-w64 into build/windows/
# and runs the tests under Wine, in a Wine prefix of their own inside that folder, beside a
# private CUPS scheduler whose queues Wine's spooler lists. Central European time, so that the
# clock tests meet real daylight-saving changes. Ends with "windows: N passed, N failed".
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/windows"
results="$build/test-results.json"

finish() {
  echo "windows: $1 passed, $2 failed"
  [ "$2" -eq 0 ]
  exit
}

# Without debug information: it would only make the build and the programs slower.
if ! cmake -S "$root" -B "$build" -G Ninja -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null ||
   ! cmake --build "$build" -j "$(nproc)"; then
  echo "windows: the cross build failed" >&2
  finish 0 1
fi
if [ ! -x "$root/build/tests/cups_session" ]; then
  echo "windows: build/tests/cups_session is missing: build the Linux tests first" >&2
  finish 0 1
fi

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
# No prompt to install Wine's .NET and browser engine: these programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
export TZ="CET-1CEST,M3.5.0,M10.5.0/3"
# Wine names the machine's files in the encoding of the locale it starts in: without a UTF-8 one
# (no LANG at all, as in a container or a cron job) it cannot make the tests' paths that are not
# ASCII. C.UTF-8 is on every Debian.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  export LC_ALL=C.UTF-8
fi
wine=$(command -v wine)

rm -f "$results"
# Wine shows the machine's files as drive Z:; a path without a drive would be taken as relative.
"$root/build/tests/cups_session" Office "Büro-Drucker" "打印机_2" -- \
  "$wine" "$build/tavelin_tests.exe" --gtest_output="json:Z:$results"
# The prefix's server is ours alone; it would otherwise linger for a few seconds.
wineserver -k 2>/dev/null || true

read -r passed failed < <(python3 - "$results" <<'PY'
import json, sys
try:
    report = json.load(open(sys.argv[1], encoding="utf-8"))
except (OSError, ValueError):
    print(0, 1)  # the test program did not finish
    sys.exit()
tests = [t for suite in report["testsuites"] for t in suite["testsuite"]]
failed = sum(1 for t in tests if t.get("failures"))
passed = sum(1 for t in tests if not t.get("failures") and t.get("result") == "COMPLETED")
# This run gives the tests what they would skip without (the zone, the scheduler): a skip here
# means the run is broken, and counts as a failure.
skipped = [f'{t["classname"]}.{t["name"]}' for t in tests if t.get("result") == "SKIPPED"]
if skipped:
    print(f"windows: skipped, though this run should give them what they need: {', '.join(skipped)}",
          file=sys.stderr)
print(passed, failed + len(skipped))
PY
)
finish "${passed:-0}" "${failed:-1}"
