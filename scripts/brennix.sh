#!/usr/bin/env bash
# Set-up, build and start of Brennix on Debian 12.
#   bash scripts/brennix.sh run    install what is missing, build, start Brennix
#   bash scripts/brennix.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BRENNIX_BUILD_DIR:-$ROOT/build}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev qt6-translations-l10n
  libsodium-dev libsqlite3-dev
  fonts-arphic-ukai fonts-arphic-uming fonts-wqy-zenhei fontconfig)
TEST_PACKAGES=(cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils xvfb xauth)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRENNIX_WERROR="${BRENNIX_WERROR:-OFF}" >/dev/null
  cmake --build "$BUILD" -j "$(nproc)"
}

case "${1:-run}" in
  run)
    install_missing "${PACKAGES[@]}"
    build
    cd "$BUILD"
    exec ./brennix
    ;;
  test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    if [ -x "$ROOT/scripts/setup-test-printer.sh" ]; then
      bash "$ROOT/scripts/setup-test-printer.sh"
    fi
    build
    cd "$BUILD"
    ctest --output-on-failure -j "$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
