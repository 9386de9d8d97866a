#!/usr/bin/env bash
# Builds the web front end into ui/dist/. Installs the npm packages from the lock file when they
# are missing or older than it, and skips the build when nothing it reads has changed.
set -euo pipefail

scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$scripts/node-env.sh"
ui="$(cd "$scripts/../ui" && pwd)"
cd "$ui"

# npm ci says nothing until it has fetched and unpacked every package, minutes on a loaded machine
# or a slow line: a line each 30 seconds says how many of this machine's packages are in place.
install_packages() {
  local wanted
  wanted=$(node -e '
    const fits = (list, value) => !list ||
      (list.some((x) => !x.startsWith("!")) ? list.includes(value) : !list.includes("!" + value));
    for (const [path, meta] of Object.entries(require("./package-lock.json").packages)) {
      const libc = !meta.libc || meta.libc.includes("glibc");
      if (path && libc && fits(meta.os, process.platform) && fits(meta.cpu, process.arch)) console.log(path);
    }')
  local total
  total=$(grep -c . <<<"$wanted")
  echo "ui: installing $total npm packages from package-lock.json (npm ci)"
  (
    # Its wait ends with it, so that nothing of it is left holding the output.
    pause=
    trap 'kill "$pause" 2>/dev/null; exit 0' TERM
    while :; do
      sleep 30 >/dev/null 2>&1 &
      pause=$!
      wait "$pause"
      local in_place=0 path
      while IFS= read -r path; do [ -f "$path/package.json" ] && in_place=$((in_place + 1)); done <<<"$wanted"
      echo "ui: npm ci: $in_place of $total packages in place"
    done
  ) &
  local progress=$!
  local status=0
  npm ci --no-audit --no-fund --loglevel=error || status=$?
  kill "$progress" 2>/dev/null
  wait "$progress" 2>/dev/null || true
  return "$status"
}

if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  install_packages
fi

# Kept outside dist/, which must hold only what the program carries. It records which print
# documents went in, so that one added or removed at the repository root is noticed too.
stamp=node_modules/.tavelin-ui-build-stamp
documents="$(cd .. && ls -l resources/*.pdf 2>/dev/null || true)"
inputs=(src public index.html settings.html vite.config.js package-lock.json)
[ -d ../resources ] && inputs+=(../resources)
if [ -f "$stamp" ] && [ -f dist/index.html ] && [ "$(cat "$stamp")" = "$documents" ] &&
  [ -z "$(find "${inputs[@]}" -newer "$stamp" -print -quit)" ]; then
  echo "ui: dist/ is up to date"
  exit 0
fi

npx --no-install vite build --logLevel warn
printf '%s' "$documents" > "$stamp"
echo "ui: built into $ui/dist"
