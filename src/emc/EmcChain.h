#pragma once
// The records a run relies on, checked before anything is sent to the
// analyzer: the test with its range, step and bandwidth, its workplace
// configuration with every component it names and their curves over the
// test's range, and its limit lines with their distances.
#include <QString>

// Why the loaded test (LoadEmcTest has run) must not start, in the user's
// words naming the record and what is wrong with it; empty when the chain is
// whole. Reads the definitions database only.
QString RunChainRefusal();
// The title of that refusal: the test's method ("EMC - Stepped", "EMC -
// Sweep + Step"), or "EMC - Start" for a test that has none or could not be
// read by the RunChainRefusal() just before.
QString RunChainTitle();
