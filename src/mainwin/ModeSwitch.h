#pragma once
// Switching the user interface between normal mode and EMC mode.
void SwitchToNormalMode();
void SwitchToEmcMode();
// The indicators and views normal mode starts with: "Normal" checked,
// "UNCAL" off, the sample trace only, the panels shown from that.
void ShowNormalModeView();
// Sets up the user interface of the stored mode (normal for 0, EMC otherwise).
void SetupModeUi();
// Places the controls of the measurement window for its size and the mode.
void ArrangeGrafik();
