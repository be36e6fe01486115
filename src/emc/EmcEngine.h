#pragma once
// The EMC test engine: loading the selected test, the run with its passes
// ("Step" on the step timer, "Sweep + Step" inside the Start handler), the
// evaluation and storage of every step, and the run lock.

// ---- entry points for the EMC tab ------------------------------------------
// "Start": loads the selected test and refuses it, before anything is sent,
// when a record it relies on is missing; then connects if needed, locks the
// windows, asks for the "*.emc" file, writes its header and runs the test.
// A Start that connected the analyzer and does not run returns it to local.
// A run never begins before the last ended: given while a stopped run still
// ends, it starts once that run has ended (unless Stop is pressed again);
// ignored while a run goes on.
void StartEmcTest();
// "Stop": the running pass ends at its next check; "Start" is enabled again.
// Also takes back a Start given since, while the run still ends.
void StopEmcTest();
// Makes the test named testName (or the first test) the current one, with
// its configuration, limit lines, unit, detectors and run parameters; with
// testRangeRequest = 1 also its range, view flags and mode.
void LoadEmcTest();
// One step of a stepped pass: the tick of the one-shot Timer2.
void RunNextStep();
// The run lock of the user interface.
void LockControls();
void UnlockControls();

// ---- the pieces of a run, used by the entry points above ---------------------
void StartSteppedPass();
void RunSweepPhase();
void RunStepPhase();
void MarkCriticalFrequencies();
// Evaluates rawTrace at centerfreq and stores it in the file's row of that
// frequency (created when missing).
void EvaluateStep();
