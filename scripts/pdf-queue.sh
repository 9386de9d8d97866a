#!/usr/bin/env bash
# Sets up a printer queue "Tavelin_PDF" on this machine's CUPS that prints into a folder: every
# job lands there as the PDF file it was. For trying Tavelin on a machine without a printer.
#
#   sudo bash scripts/pdf-queue.sh [folder]     create it (default folder /var/spool/tavelin-pdf)
#   sudo bash scripts/pdf-queue.sh --remove     remove the queue and its backend
#
# The queue is a raw queue: CUPS hands the job's bytes unchanged to a small backend that writes
# them to <folder>/job-<id>.pdf. CUPS_BACKEND_DIR names the backend folder of a scheduler whose
# backends are not in the system's (CUPS_SERVER names that scheduler).
set -euo pipefail

queue=Tavelin_PDF
backend_dir=${CUPS_BACKEND_DIR:-/usr/lib/cups/backend}
backend=$backend_dir/tavelin-pdf

command -v lpadmin >/dev/null || { echo "CUPS is not installed: apt-get install cups" >&2; exit 1; }
# Said plainly here, since lpadmin's own failure names only a socket error. lpstat answers in
# English under the C locale.
if [ "$(LC_ALL=C lpstat -r 2>/dev/null)" != "scheduler is running" ]; then
  echo "CUPS is not running${CUPS_SERVER:+ at $CUPS_SERVER}: start it (service cups start, or systemctl start cups) and try again." >&2
  exit 1
fi

if [ "${1:-}" = "--remove" ]; then
  lpadmin -x "$queue" 2>/dev/null || true
  rm -f "$backend"
  echo "Removed the queue $queue."
  exit 0
fi

folder=${1:-/var/spool/tavelin-pdf}
mkdir -p "$folder"
chmod 755 "$folder"

cat >"$backend" <<'BACKEND'
#!/bin/sh
# CUPS backend "tavelin-pdf:<folder>": writes each job's bytes to <folder>/job-<id>.pdf.
if [ $# -eq 0 ]; then
  echo 'direct tavelin-pdf "Unknown" "Tavelin PDF folder"'
  exit 0
fi
folder=${DEVICE_URI#tavelin-pdf:}
partial="$folder/.job-$1.part"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi >"$partial" || exit 1
chmod 644 "$partial"
mv "$partial" "$folder/job-$1.pdf"
BACKEND
# Only root may read it, so that CUPS runs it as root and it may write into any folder.
chmod 700 "$backend"

lpadmin -p "$queue" -E -v "tavelin-pdf:$folder" -m raw -D "Tavelin PDF folder"
echo "Queue $queue ready: its jobs land in $folder."
