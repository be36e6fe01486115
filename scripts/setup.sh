#!/usr/bin/env bash
# Installs what the build needs on Debian (only what is missing), then
# configures and builds into build/. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

# libcups2-dev: paper jobs are handed to the print system directly, since Qt
# does not read its answer. cups-daemon, cups-client: the tests start a print
# server of their own (no system service) with queues that take, refuse and vanish.
# locales: a locale with a decimal comma (de_DE.UTF-8) for the tests that
# check the program on such a desktop. qt6-base-private-dev: the tests hand a
# click to the window system's queue, as a user's arrives, to see when it is taken.
packages=(cmake make g++ qt6-base-dev qt6-base-private-dev qt6-serialport-dev libqt6sql6-sqlite libgl-dev
          libgtest-dev googletest libbenchmark-dev libcups2-dev cups-daemon cups-client locales)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  # env passes the setting through sudo, which clears the environment.
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# Named in /etc/locale.gen, so that a later locale-gen keeps it too.
if ! locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then
  echo "Making the locale de_DE.UTF-8"
  if grep -q '^# *de_DE\.UTF-8 UTF-8 *$' /etc/locale.gen 2>/dev/null; then
    $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\) *$/\1/' /etc/locale.gen
  elif ! grep -q '^de_DE\.UTF-8 UTF-8 *$' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo /usr/sbin/locale-gen
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
