#!/usr/bin/env bash
# Sets up, builds and starts the program. Without an analyzer it starts offline.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh program
# Only what the program needs: the program (with the template "RK720.mdb" it
# depends on) and the simulator; scripts/test.sh builds the rest.
cmake --build build -j"$(nproc)" --target rk720n rk720sim_main
exec build/bin/rk720n "$@"
