#pragma once
// The hourglass pointer, shown while the program is busy. Each
// HideWaitCursor ends the ShowWaitCursor it pairs with: the hourglass stays
// while any other wait (a print waited on during a trigger wait) still shows it.
void ShowWaitCursor();
void HideWaitCursor();
