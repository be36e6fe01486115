#pragma once
// The hourglass pointer, shown while the program is busy.
void ShowWaitCursor();
void HideWaitCursor();
