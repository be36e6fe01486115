#pragma once
// The owner's side of the measurement window: what the user does in the
// window and its panels reaches the procedures here, and the procedures'
// results are shown through the window's and the panels' setters.
class DefinitionsPanel;
class EmcViewPanel;
class Grafik;
class SettingsPanel;
class SidePanel;
class ViewFrame;
struct WindowPlacement;

// Connects what the user does in the window (tabs, chart, closing) and the
// measurement window's hooks, and makes it the chart view; returns g.
Grafik* ConnectGrafik(Grafik* g);
// The panels, connected as the window builds them.
void ConnectSidePanel(SidePanel* side);
void ConnectSettingsPanel(SettingsPanel* settings);
void ConnectEmcViewPanel(EmcViewPanel* view);
void ConnectDefinitionsPanel(DefinitionsPanel* definitions);
void ConnectViewFrame(ViewFrame* frame);

// The load handler: the stored placement and the view ticks.
void LoadGrafik(Grafik* g);
// The arrangement for the mode (ArrangeGrafik); after a resize (fitArea
// false) it only grows the window. Returns at once while it runs already.
void ArrangeGrafik(Grafik* g, bool fitArea);
// The window's placement in the current mode.
void GrafikPlacement(const Grafik* g, WindowPlacement* p);
// Stores the placement into the shared layout (the unload handler).
void StoreGrafikPlacement(const Grafik* g);
