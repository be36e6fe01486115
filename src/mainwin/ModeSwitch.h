#pragma once
// Switching the user interface between normal mode and EMC mode.
void SwitchToNormalMode();
void SwitchToEmcMode();
// Sets up the user interface of the stored mode (normal for 0, EMC otherwise).
void SetupModeUi();
// Places the controls of the measurement window for its size and the mode.
void ArrangeGrafik();
