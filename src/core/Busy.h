#pragma once
// The hourglass and the busy flag of the shared state.
void SetBusy();
void ClearBusy();
