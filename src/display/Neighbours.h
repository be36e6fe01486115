#pragma once
// Procedures of other windows that the chart redraw calls. They are reached
// through the hooks that those windows install, so the display builds and
// tests without them; an empty hook does nothing.
namespace neighbours {
// Redraws the open print preview from the shared state.
void PreviewReport();
// Redraws the open level meter for cursor A.
void DrawLevelMeter();
}  // namespace neighbours
