#pragma once
// The EMC test engine.

// One step of a stepped EMC measurement (the one-shot tick of Timer2).
void RunNextStep();
