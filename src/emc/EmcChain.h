#pragma once
// The records a run relies on, checked before anything is sent to the
// analyzer: the test with its range, step and the values it sends to the
// analyzer, its workplace configuration with every component it names and
// their curves over the range the run stores, and its limit lines with
// their distances and the active line over that range.
#include <QString>

// Why the loaded test (LoadEmcTest has run) must not start, in the user's
// words naming the record and what is wrong with it; empty when the chain is
// whole. Reads the definitions database only. The range the run stores ends
// at the analyzer's highest frequency: while the analyzer is offline, a test
// reaching above what every model measures is checked only against what
// does not depend on the model; call it again once the analyzer is online.
QString RunChainRefusal();
// The title of that refusal: the test's method ("EMC - Stepped", "EMC -
// Sweep + Step"), or "EMC - Start" for a test that has none or could not be
// read by the RunChainRefusal() just before.
QString RunChainTitle();
