#!/usr/bin/env bash
# Makes a local CUPS scheduler with the PDF queue "ReceiptPDF" available for the
# printing tests. Starts cupsd directly when it is not running (no systemd in CI)
# and adds the cups-pdf queue once. Safe to run again. Needs root (or sudo).
set -euo pipefail

QUEUE=${BRENNIX_TEST_QUEUE:-ReceiptPDF}
PPD_NAME=lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd
PPD_FILE=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ! command -v cupsd >/dev/null 2>&1 || ! command -v lpadmin >/dev/null 2>&1; then
  echo "setup-test-printer: CUPS is not installed; the spooler tests will be skipped" >&2
  exit 0
fi

scheduler_up() { lpstat -r 2>/dev/null | grep -q "is running"; }

if ! scheduler_up; then
  $SUDO mkdir -p /run/cups /var/spool/cups /var/cache/cups /var/log/cups
  # cupsd forks into the background and returns at once.
  $SUDO cupsd
  for _ in $(seq 1 50); do
    scheduler_up && break
    sleep 0.2
  done
fi
if ! scheduler_up; then
  echo "setup-test-printer: the CUPS scheduler did not start" >&2
  exit 1
fi

if ! lpstat -p "$QUEUE" >/dev/null 2>&1; then
  # The driver name as the scheduler lists it; the PPD file itself as the fall-back.
  $SUDO lpadmin -p "$QUEUE" -E -v cups-pdf:/ -m "$PPD_NAME" 2>/dev/null \
    || $SUDO lpadmin -p "$QUEUE" -E -v cups-pdf:/ -P "$PPD_FILE"
fi
$SUDO cupsenable "$QUEUE" 2>/dev/null || true
$SUDO cupsaccept "$QUEUE" 2>/dev/null || true

# A default printer is what a fresh installation falls back to.
if ! lpstat -d 2>/dev/null | grep -q "^system default destination"; then
  $SUDO lpadmin -d "$QUEUE"
fi

echo "setup-test-printer: queue $QUEUE ready ($(lpstat -v "$QUEUE" 2>/dev/null))"
