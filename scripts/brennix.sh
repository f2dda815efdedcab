#!/usr/bin/env bash
# Set-up, build and start of Brennix on Debian 12.
#   bash scripts/brennix.sh run    install what is missing, build, start Brennix
#   bash scripts/brennix.sh test   install what is missing, build, run every test
#   bash scripts/brennix.sh format          format every tracked .cpp/.h file in place
#   bash scripts/brennix.sh format-check    list the files the formatter would change; fail if any
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BRENNIX_BUILD_DIR:-$ROOT/build}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev
  libsodium-dev libsqlite3-dev libpq-dev libqt6sql6-psql
  fonts-arphic-ukai fonts-arphic-uming fonts-wqy-zenhei fontconfig)
TEST_PACKAGES=(postgresql-15 cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils xvfb xauth clang-format-14)
# The one formatter version the tree is formatted with: other versions place some lines differently.
CLANG_FORMAT=clang-format-14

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
  cmake --build "$tree" -j "$(nproc)" --target databases desk_tst_recordlistfill desk_tst_recordlist desk_tst_recordsums desk_tst_livelist \
    search_tst_receiptquery update_tst_versioncheck updater_tst_vantrel signrelease app_tst_dailysnapshot \
    month_tst_monthboard
  (cd "$tree" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure \
      -R '^(desk_tst_record(list|listfill|sums)|desk_tst_livelist|search_tst_receiptquery|update_tst_versioncheck|updater_tst_vantrel|app_tst_dailysnapshot|month_tst_monthboard)$')
}

# The test run's PostgreSQL server: a throwaway cluster in a temporary folder,
# stopped and removed whenever this script ends. A server already named in
# BRENNIX_TEST_PG_HOST (with _PORT, _USER, _PASSWORD) is used instead.
PG_CLUSTER_DIR=""
stop_test_server() {
  if [ -n "$PG_CLUSTER_DIR" ]; then
    bash "$ROOT/scripts/pg-cluster.sh" stop "$PG_CLUSTER_DIR" || true
    PG_CLUSTER_DIR=""
  fi
}
start_test_server() {
  if [ -n "${BRENNIX_TEST_PG_HOST:-}" ]; then
    echo "Test server: $BRENNIX_TEST_PG_HOST:${BRENNIX_TEST_PG_PORT:-5432} (given)"
    return 0
  fi
  PG_CLUSTER_DIR=$(mktemp -d "${TMPDIR:-/tmp}/brennix-pg.XXXXXX")
  trap stop_test_server EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  local settings
  settings=$(bash "$ROOT/scripts/pg-cluster.sh" start "$PG_CLUSTER_DIR")
  eval "$settings"
  export BRENNIX_TEST_PG_HOST BRENNIX_TEST_PG_PORT BRENNIX_TEST_PG_USER BRENNIX_TEST_PG_PASSWORD
  echo "Test server: $BRENNIX_TEST_PG_HOST:$BRENNIX_TEST_PG_PORT (throwaway cluster)"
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

# The tracked C++ sources and headers: never build folders or generated files.
source_files() {
  git -C "$ROOT" ls-files -z -- '*.cpp' '*.h'
}

need_formatter() {
  command -v "$CLANG_FORMAT" >/dev/null 2>&1 && return 0
  install_missing "$CLANG_FORMAT"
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
    start_test_server
    (cd "$BUILD" && ctest --output-on-failure -j "$(nproc)")
    sanitized_tests
    ;;
  format)
    need_formatter
    source_files | xargs -0 -r "$CLANG_FORMAT" -i --style=file
    ;;
  format-check)
    need_formatter
    # --dry-run --Werror names every place that differs; the list of files follows.
    if ! out=$(source_files | xargs -0 -r "$CLANG_FORMAT" --dry-run --Werror --style=file 2>&1); then
      printf '%s\n' "$out" >&2
      echo "Files not formatted (bash scripts/brennix.sh format fixes them):" >&2
      printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/  \1/p' | sort -u >&2
      exit 1
    fi
    echo "Formatting: every file as $CLANG_FORMAT writes it."
    ;;
  *)
    echo "usage: $0 run|test|format|format-check" >&2
    exit 2
    ;;
esac
