#pragma once
#include <QString>
// Opening the port, finding and identifying the analyzer, remote and local
// mode, the port search and the UNCAL read-back. Callers test linkOnline
// (1 = connected) or serialErrorFlag afterwards.

// The port comPort opened at baudRate; " Can not open com. port" and the
// port's reason on failure.
void OpenSerialPort();
// The "#KV" probe: analyzerIdentified, and for a known model maxFrequency and
// trackingGeneratorPresent.
void IdentifyAnalyzer();
// Finds the analyzer at the stored or a searched rate, switches it to
// baudRate, remote mode, reads model and firmware, updates the main window.
// True while the analyzer is connected (linkOnline).
bool AnalyzerOnline();
void ConnectAnalyzer();
// "#kl0": the analyzer back to local operation, caption "Offline".
void DisconnectAnalyzer();
// The analyzer is in local operation (the program sent "#kl0", or its LOCAL
// key was pressed): offline, "Remote" and "Auto" unticked, caption "Offline".
void GoOfflineInLocalMode();
// Tries ports 1 to 4; reports the port found, or "Unit not found" and keeps
// the port set before.
void AutosearchPort();
// "#uc" for firmware above 1.38: uncal and the "UNCAL" indicator.
void QueryUncal();

// Main window caption while connected.
QString ConnectedCaption();
