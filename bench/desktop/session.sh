#!/usr/bin/env bash
# Inside run.sh's display and private session bus: starts the notification server, the tray host
# and a private CUPS scheduler, runs the measurements, and stops what it started by process id.
set -euo pipefail
if [ -n "${BENCH_STDERR_FD:-}" ]; then exec 2>&"$BENCH_STDERR_FD"; fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/node-env.sh"
logs="$BENCH_LOGS"

pids=()
finish() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap finish EXIT

# Without this the notification server's toolkit starts an accessibility bus in the session.
NO_AT_BRIDGE=1 /usr/lib/notification-daemon/notification-daemon >"$logs/notification-daemon.log" 2>&1 &
pids+=($!)

trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
  >"$logs/trayer.log" 2>&1 &
pids+=($!)
# A tray icon made before the tray host holds the tray is shown nowhere.
for _ in $(seq 100); do xdotool search --classname trayer >/dev/null 2>&1 && break; sleep 0.1; done

"$BENCH_BUILD/bench/bench_private_cups" >"$BENCH_WORK/cups.txt" 2>"$logs/cups.log" &
pids+=($!)
for _ in $(seq 200); do grep -q '^output ' "$BENCH_WORK/cups.txt" 2>/dev/null && break; sleep 0.1; done
grep -q '^output ' "$BENCH_WORK/cups.txt" || { echo "the private CUPS scheduler did not start" >&2; exit 1; }
CUPS_SERVER=$(sed -n 's/^socket //p' "$BENCH_WORK/cups.txt")
BENCH_PRINTED_FOLDER=$(sed -n 's/^output //p' "$BENCH_WORK/cups.txt")
export CUPS_SERVER BENCH_PRINTED_FOLDER

node "$here/measure.mjs" "$@"
