#pragma once
// The busy flag of the shared state, and the hourglass that shows it.
void SetBusy();
void ClearBusy();
