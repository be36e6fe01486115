#!/usr/bin/env bash
# Sets up, builds everything and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh tests
cmake --build build -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Each test's time limit (tests/support/TestLimit.h), in both steps: a test
# that runs past it fails by name. ctest's own limit stands behind it.
export RK720N_TEST_LIMIT=${RK720N_TEST_LIMIT:-300}
# Each test binary as one process too (in order and shuffled), before ctest,
# so that ctest's summary stays the last word.
scripts/test-binaries-whole.sh build
cd build
ctest --output-on-failure -j"$(nproc)" --timeout $((RK720N_TEST_LIMIT + 60))
