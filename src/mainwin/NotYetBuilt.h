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
}  // namespace notyet
