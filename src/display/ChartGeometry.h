#pragma once
// The chart geometry shared by the signal window, the print preview and the
// printed report: pure functions over plain values, no painter, no window.
//
// Chart coordinates: x runs 0 .. 1,000,000 across the frequency axis, y is in
// level units (0.4 dB, dBm x 2.5) between grafikmin (bottom) and grafikmax (top).
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

struct DisplayScale;

namespace chart {
constexpr double Width = 1000000.0;
constexpr int32_t WidthUnits = 1000000;
// A cursor is picked up by the mouse within this many chart units.
constexpr int32_t CursorCatch = 10000;
// The keys move a cursor across the axis to one of 2001 places (as many as a
// sweep has points), or with Shift to one of 101; up and down by one level
// unit (0.4 dB), or with Shift by 25 (10 dB).
constexpr int32_t CursorKeyStep = 500;
constexpr int32_t CursorFastKeyStep = 10000;
constexpr int32_t CursorKeyLevelStep = 1;
constexpr int32_t CursorFastKeyLevelStep = 25;
}  // namespace chart

struct LogAxisBounds {
    float logStart = 0;
    float logStop = 0;
    float logDecade = 0.001f;
};
// The grid values d x 10^k just below the start and just above the stop, in
// single precision as the axis has always been computed.
LogAxisBounds ComputeLogAxisBounds(float startfreq, float stopfreq);

// The axis shown while zoom is on: the zoom window, its start moved up to the
// axis start when it lies below it, and the whole window moved back when it
// reaches beyond the stop (zoomStart is where the window ends up).
struct ZoomWindow {
    float startfreq = 0;
    float stopfreq = 0;
    float zoomStart = 0;
};
ZoomWindow ComputeZoomWindow(float startfreq, float stopfreq, float zoomStart, float zoomSpan);

// One frequency axis and level window, built once per redraw, print or hit
// test and passed to every drawing and every reading of a chart position.
struct ChartMapping {
    float startfreq = 0;  // the axis shown (the zoom window while zoom is on)
    float stopfreq = 0;
    bool logAxis = false;
    float logStart = 0;
    float logStop = 0;
    float logDecade = 0.001f;
    int16_t grafikmin = 0;
    int16_t grafikmax = 0;
    // Normal mode at span 0 or less: the chart runs over time at startfreq.
    bool zeroSpan = false;

    // The scale as it stands (no zoom, no zero span).
    static ChartMapping FromScale(const DisplayScale& s);
    // The axis a redraw or a print shows: the zoom window while zoom is on,
    // zero span in normal mode at span 0 or less, and the bounds of the
    // logarithmic axis from the axis shown.
    static ChartMapping ForState(const DisplayScale& s, int mode, int32_t span);

    // Chart x of a frequency in MHz: linear truncated toward zero, logarithmic
    // fractional. An axis of zero width puts everything at 0 and NaN stays
    // NaN there and on the linear axis; on the logarithmic axis NaN, like 0
    // and below, lands far left at the floor of Log10.
    double x(double f) const;
    // The first end of a line or box and a stick: on the logarithmic axis
    // exactly 0 MHz maps to the left edge instead of far left of it.
    double xFirst(double f) const;
    // The frequency shown at chart x, the only inverse of x(): the start in
    // zero span, never below 0. The logarithmic axis keeps the single-
    // precision steps its read-outs have always shown.
    double freqAt(double x) const;
    // Where a cursor shows frequency f; in zero span f is already a chart x.
    double cursorX(double f) const;
};

struct ChartLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct ChartBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The primitives' skip rules: an element with a negative (or undefined) x at
// any end is left out whole; nothing is clipped at the right.
std::optional<ChartLine> FreqLine(const ChartMapping& m, float f1, double y1, float f2, double y2);
// A stick at an edge of the chart (the start or the stop of the axis) is
// moved in by `edgeInset` chart units, so each surface can keep it off its
// frame line or inside its last pixel column; further in it stays.
std::optional<ChartLine> FreqStick(const ChartMapping& m, float f, double y1, double y2,
                                   double edgeInset = 0);
// The inset that keeps a stick of `stickPx` device pixels clear of a frame
// line of `framePx` drawn on the chart's edge, with a gap of `gapPx` between
// them, on a surface of `pxPerUnit` device pixels per chart x unit.
double StickEdgeInset(double pxPerUnit, double framePx, double stickPx, double gapPx);
std::optional<ChartBox> FreqBox(const ChartMapping& m, double f1, double f2, double y1, double y2);
// x of a frequency label, or nothing when the label is left out.
std::optional<double> FreqLabelX(const ChartMapping& m, float f);

// Frequency grid -----------------------------------------------------------

// The nine inner lines of the linear axis (the edges get none).
std::array<float, 9> LinearGridFreqs(float startfreq, float stopfreq);

struct LogGrid {
    struct Line {
        float f = 0;
        bool decade = false;  // a power of ten: drawn in the decade-marker colour
    };
    std::vector<Line> lines;    // in drawing order; none at or beyond the stop
    std::vector<float> labels;  // start, each decade inside the axis, stop
};
LogGrid ComputeLogGrid(const LogAxisBounds& b);

// The frequency grid of an axis as the window and the printed page draw it,
// in drawing order: on the linear axis the start label (or, for a start
// below 0, a double-width line at 0 in colour 0), the nine inner lines each
// with its label, the stop label; on the logarithmic axis the start label,
// the lines with each decade line followed by its label, the stop label.
// Nothing in zero span: each surface writes its own caption there.
struct FreqGridMark {
    enum Kind { ZeroLine, Line, DecadeLine, Label };
    Kind kind = Line;
    float f = 0;
};
std::vector<FreqGridMark> FrequencyGridMarks(const ChartMapping& m);

// Level grid: lines on the reference level r, one per step s (both level units),
// as far as the window reaches; from the top edge when r lies above the window.
// A step of 0 or less (or undefined) gives no lines. The window skips lines
// below its bottom; a printed page (belowWindow) draws them, under the chart.
std::vector<float> LevelGridLevels(double r, double s, int16_t grafikmin, int16_t grafikmax,
                                   bool belowWindow = false);

// Known frequency bands -----------------------------------------------------

struct KnownBandRow {
    double startfreq = 0, stopfreq = 0;  // MHz
    double minLevel = 0, maxLevel = 0;   // dBm
    bool hor = false, ver = false;
    uint32_t color = 0;                  // 0x00BBGGRR
    QString name;                        // the signal's name
};
struct BandBox {
    double f1 = 0, f2 = 0;  // MHz, clipped to the axis
    double y1 = 0, y2 = 0;  // level units, clipped to the window
    uint32_t color = 0;
};
// Rows in ascending start frequency; the scan ends at the first band that
// starts above the axis. paintMode 1 keeps horizontal bands, 2 vertical ones.
std::vector<BandBox> KnownBandBoxes(const std::vector<KnownBandRow>& rows, float startfreq,
                                    float stopfreq, int16_t grafikmin, int16_t grafikmax,
                                    int paintMode);
// True once a row starts above the axis: no later row can be visible.
bool BandEndsScan(double rowStart, float stopfreq);

// Live traces -----------------------------------------------------------------

// Points per trace as the loops count them (16-bit) and the last index that
// exists in the trace arrays.
int TraceLoopCount(int32_t pointCount);
constexpr int TraceLastIndex = 2048;

// Frequency of point j (1-based) of an N-point sweep: point 1 on the start,
// point N one step short of the stop.
float TracePointFreq(float startfreq, float stopfreq, int n, int j);
// Zero span: chart x of point j, one sweep across the width.
float ZeroSpanPointX(int n, int j);

// Runs of connected points in chart coordinates; a segment whose end falls
// left of the axis breaks the run.
using ChartPolyline = std::vector<std::vector<std::array<double, 2>>>;
ChartPolyline TracePolyline(const int16_t* trace, int32_t pointCount, const ChartMapping& m,
                            bool zeroSpan);

struct PeakSearchTrace {
    const int16_t* levels = nullptr;  // indices 0..2048
    bool shown = false;
};
struct PeakResult {
    float freq = 0;        // MHz, or chart x in zero span
    int16_t level = -1000;
};
// Highest of points 2..N of the shown traces, strictly greater than the start
// level; the lowest index wins, then the earlier trace. `start` is kept when
// nothing exceeds it.
PeakResult FindPeak(const std::array<PeakSearchTrace, 4>& traces, int32_t pointCount,
                    float startfreq, float stopfreq, bool zeroSpan, PeakResult start);

// Cursors ---------------------------------------------------------------------

int32_t ClampCursorX(int32_t x);
int32_t ClampCursorY(int32_t y, int16_t grafikmin, int16_t grafikmax);
// The level a cursor keeps after it is drawn: clamped into the level window,
// or left as it is when there is no window (grafikmin >= grafikmax), where it
// is only drawn at the clamped place.
int32_t StoredCursorY(int32_t y, int16_t grafikmin, int16_t grafikmax);

struct CursorTexts {
    QString freqa, freqb, freqab, leva, levb, levab;
};
struct CursorReadout {
    CursorTexts texts;
    float freqA = 0;
    bool levelValid = false;  // false: no level window, cursorALevel keeps its value
    float levelA = 0;
};
// The six read-outs for cursors at chart positions (already clamped).
CursorReadout ComputeCursorReadout(int32_t ax, int32_t ay, int32_t bx, int32_t by,
                                   const ChartMapping& m, float unitoffset);

// Which cursor a mouse move over the chart takes: 0 none, 1 A, 2 B.
int CursorUnderMouse(double x, int32_t ax, int32_t bx, int dragging);

// What a key pressed on the chart does to the cursor the keys move: the
// arrows move it (Shift: the larger step), Home and End put it at the ends of
// the axis, "A" and "B" choose that cursor and Space the other one. None for
// any other key or with Ctrl or Alt.
struct CursorKey {
    enum Action { Along, UpDown, ToStart, ToEnd, ChooseA, ChooseB, Switch } action = Along;
    int direction = 0;  // Along: -1 left, +1 right; UpDown: -1 down, +1 up
    bool fast = false;
};
std::optional<CursorKey> CursorKeyFor(int key, Qt::KeyboardModifiers modifiers);
// Where an arrow takes a cursor at x: the next place of its step in that
// direction, on the chart.
int32_t CursorKeyX(int32_t x, int direction, bool fast);
// Where Up or Down takes a cursor at level y: its step further, within the
// level window; without a window (grafikmin >= grafikmax) it stays.
int32_t CursorKeyY(int32_t y, int direction, bool fast, int16_t grafikmin, int16_t grafikmax);
