#pragma once
// The redraw of the signal window.

// Redraws the whole chart in one call; a call made while drawing returns at once.
void DrawDisplay();
