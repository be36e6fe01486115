#pragma once
// The signal display: the redraw of the chart of the measurement window, the
// drawing procedures it is made of, and the two cursors with their read-outs.
// Everything is drawn on the surfaces of the registered ChartView
// (ChartView.h); the geometry behind it is in ChartGeometry.h.
#include <QtCore/qnamespace.h>
#include <cstdint>

struct ChartMapping;

class Surface;

// Redraws the whole chart in one call; a call made while drawing returns at once.
void DrawDisplay();
// The live traces, their peak and the caption with their read times (part of
// the redraw when no measurement file is shown).
void DrawLiveTraces(const ChartMapping& m);
// The common end of a redraw: cursors, level meter, preview, zoom boxes.
void FinishRedraw(const ChartMapping& m);

// The mapping of the chart as the state stands: the zoom window while zoom
// is on, zero span, the logarithmic bounds of the axis shown. Redraws, prints
// and every reading of a chart position build theirs here.
ChartMapping CurrentChartMapping();
// Moves the zoom window into the axis (zoomStart), as a redraw or a print
// shows it and the zoom boxes then say.
void ApplyZoomWindow();
// The chart x of a frequency on the current axis (ChartMapping::x).
double FreqToChartX(double f);

// Drawing primitives on the chart and its scales; colours are 0x00BBGGRR.
void DrawFreqLine(const ChartMapping& m, float f1, int16_t y1, float f2, int16_t y2, uint32_t color);
void DrawFreqStick(const ChartMapping& m, float f, int16_t y1, int16_t y2, uint32_t color);
void DrawFreqBox(const ChartMapping& m, double f1, double f2, double y1, double y2, uint32_t color);
void DrawFreqLabel(const ChartMapping& m, float f, uint32_t color);
void DrawLevelLabel(float y, uint32_t color);
// The level scales of the limit-line and loss/gain previews (0 .. 10 wide,
// dB vertically), drawn by their editors on their own surfaces.
void DrawLimitLevelLabel(Surface& scale, float y, uint32_t color);
void DrawLossGainLevelLabel(Surface& scale, float y, uint32_t color);

// Draws cursors A and B (erasing their last lines unless the chart was just
// redrawn) and fills the six read-outs.
void DrawCursors();
void DrawCursors(const ChartMapping& m);
// A mouse move over the chart at (x, y) in chart units: drags cursor A or B.
// Returns true when the pointer is over (or dragging) a cursor, so the window
// shows the drag pointer.
bool ChartMouseMove(Qt::MouseButtons buttons, double x, double y);
// A key pressed on the chart (CursorKeyFor): moves the cursor the keys move,
// drawn and read out as a drag with the mouse, or chooses that cursor. Keys
// are ignored when the mouse is (during a redraw or an EMC run).
void ChartCursorKey(int key, Qt::KeyboardModifiers modifiers);
// "CA -> PK": cursor A onto the peak of the last redraw.
void CursorToPeak();
