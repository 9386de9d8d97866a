#!/usr/bin/env bash
# The desktop benchmark (not a test): the real program against bare Qt programs of ours, side by
# side in one run. It starts everything it needs itself (an X server, a private session bus, a
# notification server, a tray host, a private CUPS scheduler) with a temporary HOME and XDG
# folders, and stops each by its process id at the end.
#
#   bash bench/desktop/run.sh [--keep-logs] [--runs N] [--idle-seconds N] [--print-runs N]
#                             [--settle-seconds N] [--cycles N]
#
# Defaults: 5 runs, a minute of idle CPU, 10 prints, 3 s for memory to settle, 20 show/close
# cycles. The logs of every program it started are kept, in a folder it names, when something
# fails or with --keep-logs.
set -euo pipefail
keep_logs=false
if [ "${1:-}" = --keep-logs ]; then keep_logs=true; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build"

# A build/ that scripts/run.sh configured for the program alone has no benchmark targets.
if grep -qs '^BUILD_TESTING:BOOL=ON' "$build/CMakeCache.txt" && [ -d "$root/ui/node_modules/playwright-core" ]; then
  cmake --build "$build" --target tavelin tavelin_web tavelin_engine tavelin_resources bench_print \
    bench_bare_web bench_bare_tray bench_close_window bench_private_cups >/dev/null
else
  bash "$root/scripts/install-deps.sh"
  bash "$root/scripts/build.sh"
fi
# The pages of a program file just written stay dirty in the page cache until they reach the disk,
# and the kernel counts them as the dirty memory of every process that maps them.
sync

work=$(mktemp -d "${TMPDIR:-/tmp}/tavelin-bench.XXXXXX")
xvfb_pid=
finish() {
  local code=$?
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ "$code" -ne 0 ]; then
    echo "the benchmark failed; logs kept in $work/logs" >&2
  elif $keep_logs; then
    echo "logs kept in $work/logs"
  else
    rm -rf "$work"
  fi
}
trap finish EXIT

# Nothing of the machine's user is read or written: every per-user folder is a fresh one.
mkdir -p "$work"/{home,config,data,cache,state,runtime,tmp,logs}
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" \
  TMPDIR="$work/tmp"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb
# The web engine's sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

# The X server picks a free display and writes its number when it is ready.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/logs/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

export BENCH_BUILD="$build" BENCH_LOGS="$work/logs" BENCH_WORK="$work"
# The bus daemon's own chatter goes to its log; the session script takes its standard error back.
exec {terminal_err}>&2
BENCH_STDERR_FD=$terminal_err dbus-run-session -- bash "$here/session.sh" "$@" 2>"$work/logs/session-bus.log"
