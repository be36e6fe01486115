#!/usr/bin/env bash
# Sets up, builds and starts the program. Without an analyzer it starts offline.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/bin/rk720n "$@"
