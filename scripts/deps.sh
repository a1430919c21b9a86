#!/usr/bin/env bash
# Installs the Debian packages lawdesk needs to build, run and test, when they are missing.
set -euo pipefail
packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev googletest libbenchmark-dev
  tmux python3 python3-dbfread python3-dbf clang libclang-rt-14-dev sqlite3 libsqlite3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
