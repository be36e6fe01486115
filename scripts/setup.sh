#!/usr/bin/env bash
# Installs what the build needs on Debian (only what is missing), then
# configures and builds into build/. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

# libcups2-dev: paper jobs are handed to the print system directly, since Qt
# does not read its answer. cups-daemon, cups-client: the tests start a print
# server of their own (no system service) with queues that take, refuse and vanish.
packages=(cmake make g++ qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libgl-dev
          libgtest-dev googletest libbenchmark-dev libcups2-dev cups-daemon cups-client)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
