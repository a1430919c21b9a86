#!/usr/bin/env bash
# Installs the Debian packages lawdesk needs, when they are missing:
#   deps.sh run    what building and running the program need
#   deps.sh test   that, and what the tests, benchmarks and fuzz targets add
# (no argument: test).  Add a package as one line to its list below.
set -euo pipefail
need="${1:-test}"

run_packages=(
  g++
  cmake
  make
  pkg-config
  libncurses-dev
  libical-dev
  libcairo2-dev
  fonts-dejavu-core
  libcsv-dev
)
test_packages=(
  libgtest-dev
  googletest
  libbenchmark-dev
  tmux
  python3
  python3-dbfread
  postgresql
  python3-dbf
  python3-pyte
  python3-icalendar
  calcurse
  clang
  clang-format
  sqlite3
  libsqlite3-dev
  poppler-utils
  libdbd-xbase-perl
  qpdf
  cups-daemon
  cups-client
  cups-filters-core-drivers
  faketime
  groff-base
)

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  # As root apt-get runs as it is; otherwise through sudo, and a user with
  # neither is told what to run (nothing is installed).
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "deps.sh: these Debian packages are missing: ${missing[*]}" >&2
      echo "deps.sh: install them as root (this user is not root and has no sudo):" >&2
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  ${sudo[@]+"${sudo[@]}"} apt-get update -qq
  ${sudo[@]+"${sudo[@]}"} apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

case "$need" in
  run) install_missing "${run_packages[@]}" ;;
  test)
    install_missing "${run_packages[@]}" "${test_packages[@]}"
    # The sanitizer and fuzzer runtime of the clang that is installed: its
    # package name carries clang's major version (libclang-rt-14-dev, ...).
    clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
    [ -n "$clang_major" ] || { echo "deps.sh: cannot tell the version of clang" >&2; exit 1; }
    install_missing "libclang-rt-${clang_major}-dev"
    ;;
  *)
    echo "usage: deps.sh [run|test]" >&2
    exit 2
    ;;
esac
