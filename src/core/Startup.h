#pragma once
// The steps of start-up and shut-down that need no window. The main window
// runs them in order from its load and unload handlers.

// False when the database runtime (the SQLite driver of Qt) is missing; the
// user has then been told which package to install and the program must end.
bool CheckDatabaseRuntime();
// False when nothing can be written in the program folder; the user has
// then been told which folder, why, and how to choose another: the program
// must end, since its database, settings and stores all live there.
bool CheckProgramFolder();
// Copies the template "RK720.mdb" to "default.mdb" when the latter is missing;
// a missing template or a failed copy is named by the database step.
void ProvideDefaultDatabase();
// Zeroes the shared state and gives every field its default.
void InitSharedState();
// Removes the hidden temporary files that writes killed midway left in the
// program folder (the definitions database, and the automatic storage,
// which begins there at every start), when their writer is gone; a file
// another running instance still writes stays. A folder chosen for the
// automatic storage later is cleaned by its first store.
void RemoveLeftoverTemporaryFiles();
// Opens the serial port of the main window at "4800,N,8,1" without sending.
void OpenSerialPortAtStartup();
// Saves the settings (after asking), closes every database and the port.
void RunShutdown();

// Clears the trace arrays and the level window and requests a redraw.
void EraseTraces();
