#!/usr/bin/env bash
# Builds the web front end into ui/dist/. Installs the npm packages from the lock file when they
# are missing or older than it, and skips the build when nothing it reads has changed.
set -euo pipefail

scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$scripts/node-env.sh"
ui="$(cd "$scripts/../ui" && pwd)"
cd "$ui"

if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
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
