#!/usr/bin/env bash
# Runs each test binary that ctest knows as one process, headless: once in
# the order written and once shuffled. ctest starts one process per test, so
# a helper (timer, thread, lambda) or a state that outlives its test, or a
# test that needs another to run first, shows only here.
#
# Each test has a time limit of its own (tests/support/TestLimit.h): a test
# that runs past it ends its binary, and the failure names it. A run of a
# whole binary is bounded only by its own tests' limits added up, so a busy
# machine, which makes every test slower, never fails a run that passes.
#
# Usage: scripts/test-binaries-whole.sh [build folder]
#   GTEST_SEED=n  repeats the shuffled order of an earlier run (the seed is printed)
#   WHOLE_JOBS=n  how many runs at once (default: the number of cores)
#   RK720N_TEST_LIMIT=s  each test's time limit in seconds (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
export QT_QPA_PLATFORM=offscreen
seed=${GTEST_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}
jobs=${WHOLE_JOBS:-$(nproc)}
export RK720N_TEST_LIMIT=${RK720N_TEST_LIMIT:-300}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One line per test: the binary that runs it.
(cd "$build" && ctest -N -V) | sed -n 's/^.*Test command: \([^ ]*\) "--gtest_filter=.*/\1/p' >"$logs/tests"
mapfile -t binaries < <(sort -u "$logs/tests")
if [ ${#binaries[@]} -eq 0 ]; then
  echo "No test binaries found in $build" >&2
  exit 1
fi
echo "Running ${#binaries[@]} test binaries whole, in order and shuffled (GTEST_SEED=$seed)," \
  "each test within ${RK720N_TEST_LIMIT} s"

# One run: binary and order ("ordered" or "shuffled"). Each runs in a folder
# of its own, so that nothing a test leaves in its working folder meets another.
run() {
  local bin=$1 order=$2 name dir args start rc tests
  name=$(basename "$bin")
  # The outer bound: every test's limit, and one more for the start and the
  # end. A test that hangs is ended by its own limit long before.
  tests=$(grep -cxF "$bin" "$logs/tests")
  dir="$logs/$name.$order"
  mkdir -p "$dir"
  args=(--gtest_also_run_disabled_tests)
  [ "$order" = shuffled ] && args+=(--gtest_shuffle "--gtest_random_seed=$seed")
  start=$(date +%s)
  rc=0
  (cd "$dir" && timeout $(((tests + 1) * RK720N_TEST_LIMIT)) "$bin" "${args[@]}") >"$dir.log" 2>&1 || rc=$?
  echo "$rc $name $order $(($(date +%s) - start))" >"$dir.rc"
}
export -f run
export logs seed

for bin in "${binaries[@]}"; do
  printf '%s ordered\n%s shuffled\n' "$bin" "$bin"
done | xargs -P "$jobs" -L 1 bash -c 'run "$@"' _

failed=0
for f in "$logs"/*.rc; do
  read -r rc name order secs <"$f"
  if [ "$rc" -eq 0 ]; then
    echo "  passed  $name ($order, ${secs} s)"
  else
    failed=$((failed + 1))
    echo "  FAILED  $name ($order, exit $rc, ${secs} s)"
    # The failures and the tests that failed; the whole output stays too long to read here.
    grep -E -A12 ': Failure$|^\[  FAILED  \]|Segmentation|Aborted|terminate called' "${f%.rc}.log" | head -200 || true
    tail -5 "${f%.rc}.log"
  fi
done
if [ "$failed" -gt 0 ]; then
  echo "$failed whole-binary runs failed (shuffled with GTEST_SEED=$seed)"
  exit 1
fi
echo "Every test binary passed whole, in order and shuffled (GTEST_SEED=$seed)"
