#pragma once
// Procedures of the EMC definitions, the definition editors, the EMC test
// engine's loader and the printer windows that the main window calls but
// that are built elsewhere; until then they do nothing.
namespace notyet {
inline void ShowEmcTest() {}
inline void LoadEmcTest() {}
inline void ShowLossGain() {}
inline void ShowLimit() {}
inline void ShowConfiguration() {}
inline void ShowKnownSignal() {}
inline void RefreshEditorData() {}
inline void OpenNewDialog(int) {}
inline void OpenDeleteDialog(int) {}
inline void OpenPrinterSettings() {}
inline void OpenNotes() {}
// Opens the notes window prepared for a support question: caption "My
// question", no "&OK", an empty text, and the "Print/Fax" button (or
// "Send as e-mail" when byEmail) shown.
inline void OpenSupportRequest(bool /*byEmail*/) {}
}  // namespace notyet
