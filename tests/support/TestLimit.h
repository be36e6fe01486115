#pragma once
// Every test of a binary has a time limit of its own: a test that runs past
// it (a wait that never ends, a lock never given back) ends the binary with
// the test's name, so that a hang fails by name instead of holding a whole
// run until an outer cap cuts it without one. The time between two tests and
// the program's end after the last one have the same limit.
//
// The limit is RK720N_TEST_LIMIT seconds, else DefaultTestLimitSeconds:
// ctest's own limit for one test in scripts/test.sh, where a test of a few
// seconds on an idle machine fits many times over on a busy one.
constexpr int DefaultTestLimitSeconds = 300;

// The limit in force: RK720N_TEST_LIMIT when it is a whole number of seconds
// above 0, else the default.
int TestLimitSeconds();

// Arms the limit for every test that follows; call once, after
// InitGoogleTest.
void LimitEachTest();
