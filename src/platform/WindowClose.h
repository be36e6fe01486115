#pragma once
// The user's request to close the program's main window, as the window
// system gives it: a wait that holds the user's input holds it too, and a
// wait that must not hold the close up looks for it.

// The window system asks to close the program's main window, and the request
// waits with the rest of the input held.
bool MainWindowCloseWaits();
