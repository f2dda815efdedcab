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
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev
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

# The record list's worker threads and its compact rows under AddressSanitizer
# (leaks included) and UndefinedBehaviorSanitizer: a second build of those tests.
sanitized_tests() {
  local tree="$BUILD-sanitize"
  cmake -S "$ROOT" -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DBRENNIX_SANITIZE=ON \
    -DBRENNIX_WERROR="${BRENNIX_WERROR:-OFF}" >/dev/null
  cmake --build "$tree" -j "$(nproc)" --target databases desk_tst_recordlistfill desk_tst_recordlist \
    search_tst_receiptquery update_tst_versioncheck updater_tst_vantrel signrelease app_tst_dailysnapshot
  (cd "$tree" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure \
      -R '^(desk_tst_recordlist(fill)?|search_tst_receiptquery|update_tst_versioncheck|updater_tst_vantrel|app_tst_dailysnapshot)$')
}

# A value for the desktop entry's Exec key: one argument in double quotes, with
# the characters the desktop-entry format reserves escaped.
desktop_exec_arg() {
  local v=$1
  v=${v//\\/\\\\\\\\}   # a backslash: escaped for the quoting, then for the string
  v=${v//\"/\\\\\"}
  v=${v//\`/\\\\\`}
  v=${v//\$/\\\\\$}
  v=${v//%/%%}
  printf '"%s"' "$v"
}

# A plain string value of the desktop entry (Path, Icon).
desktop_string() {
  local v=$1
  printf '%s' "${v//\\/\\\\}"
}

# The desktop menu entry of the user who runs Brennix: "收款收据" under Office,
# with the program's icon, starting the built program in its program folder.
# Failing to write it does not stop the start.
install_desktop_entry() {
  local data=${XDG_DATA_HOME:-$HOME/.local/share}
  local apps="$data/applications"
  local icons="$data/icons/hicolor/64x64/apps"
  local dir exe
  dir=$(cd "$BUILD" && pwd) || return 1
  exe="$dir/brennix"
  [ -x "$exe" ] || return 1
  case "$dir$data" in
    *[[:cntrl:]]*) echo "Program or data folder name unusable in a menu entry; none made." >&2; return 1 ;;
  esac
  mkdir -p "$apps" "$icons" || return 1
  install -m 0644 "$ROOT/res/brennix.png" "$icons/brennix.png" || return 1
  local tmp
  tmp=$(mktemp "$apps/.brennix.desktop.XXXXXX") || return 1
  {
    echo "[Desktop Entry]"
    echo "Type=Application"
    echo "Version=1.4"
    echo "Name=收款收据"
    echo "Name[zh_CN]=收款收据"
    echo "GenericName=Rent receipts"
    echo "GenericName[zh_CN]=房租收据"
    echo "Comment=Issue, print and keep rent receipts"
    echo "Comment[zh_CN]=开具、打印和保存房租收款收据"
    echo "Icon=$(desktop_string "$icons/brennix.png")"
    echo "Exec=$(desktop_exec_arg "$exe")"
    echo "Path=$(desktop_string "$dir")"
    echo "Terminal=false"
    echo "Categories=Office;"
  } >"$tmp" && chmod 0644 "$tmp" && mv -f "$tmp" "$apps/brennix.desktop" || { rm -f "$tmp"; return 1; }
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$apps" 2>/dev/null || true
  fi
  echo "Menu entry: $apps/brennix.desktop"
}

case "${1:-run}" in
  run)
    install_missing "${PACKAGES[@]}"
    build
    install_desktop_entry || echo "No desktop menu entry was made." >&2
    cd "$BUILD"
    exec ./brennix
    ;;
  test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    if [ -x "$ROOT/scripts/setup-test-printer.sh" ]; then
      bash "$ROOT/scripts/setup-test-printer.sh"
    fi
    build
    (cd "$BUILD" && ctest --output-on-failure -j "$(nproc)")
    sanitized_tests
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
