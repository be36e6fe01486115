#!/usr/bin/env bash
# Installs what the build needs on Debian (only what is missing), then
# configures build/. Safe to run again.
#
# Usage: scripts/setup.sh program|tests
#   program  what the program and the simulator need (scripts/run.sh)
#   tests    that and what the tests need as well (scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-}
case "$what" in
  program | tests) ;;
  *) echo "Usage: scripts/setup.sh program|tests" >&2; exit 2 ;;
esac

# libcups2-dev: paper jobs are handed to the print system directly, since Qt
# does not read its answer. libqt6sql6-sqlite: the definitions database, and
# the build makes its template "RK720.mdb" with it. libgl-dev: Qt's GUI
# module needs it to be found. qt6-base-private-dev: the program tells a
# screen reader where the focus is through Qt's platform interface.
packages=(cmake make g++ qt6-base-dev qt6-base-private-dev qt6-serialport-dev libqt6sql6-sqlite libgl-dev
          libcups2-dev)
if [ "$what" = tests ]; then
  # cups-daemon, cups-client: the tests start a print server of their own (no
  # system service) with queues that take, refuse and vanish. locales: a
  # locale with a decimal comma (de_DE.UTF-8) for the tests that check the
  # program on such a desktop. libbenchmark-dev: the benchmarks under tools/.
  # libsqlite3-dev: a test's writer that stops inside its commit writes
  # through SQLite itself.
  packages+=(libgtest-dev googletest libbenchmark-dev cups-daemon cups-client locales libsqlite3-dev)
fi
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
if [ "$what" = tests ] && ! locale -a 2>/dev/null | grep -ix 'de_DE\.utf-\?8' >/dev/null; then
  echo "Making the locale de_DE.UTF-8"
  if grep -q '^# *de_DE\.UTF-8 UTF-8 *$' /etc/locale.gen 2>/dev/null; then
    $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\) *$/\1/' /etc/locale.gen
  elif ! grep -q '^de_DE\.UTF-8 UTF-8 *$' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo /usr/sbin/locale-gen
fi

# For the program the tests are configured only where their packages are
# there (AUTO); for the tests a missing one stops the configuration (ON).
tests=AUTO
[ "$what" = tests ] && tests=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRK720N_TESTS=$tests
