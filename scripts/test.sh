#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh tests
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Each test binary as one process too (in order and shuffled), before ctest,
# so that ctest's summary stays the last word.
scripts/test-binaries-whole.sh build
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
