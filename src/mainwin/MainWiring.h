#pragma once
// The owner's side of the main window: what the user does in its menus and
// toolbar and the ticks of its timers reach the procedures here, and the
// window only shows the outcome.
#include <functional>

class MDI;
struct FileDialogSpec;

// Connects what the user does in the window and its timers' ticks, fills in
// the hooks the logic asks the windows through, and makes it the main window
// (the dialogs' parent).
void ConnectMainWindow(MDI* m);
// Start-up; false when the program has to end at once (no main window).
bool MDIForm_Load(MDI* m);
// Called once the closed main window's unload has run, which waits for the
// exchange the close came in (the analyzer is returned to local first): the
// program's event loop ends there, not when the window closes.
void WhenProgramEnds(std::function<void()> end);

// The file dialogs of loading and saving a measurement; loading offers the
// filter of the current mode first.
FileDialogSpec MeasurementOpenSpec(int mode);
FileDialogSpec MeasurementSaveSpec();
