/*
 * Maps frequencies and levels to chart coordinates and builds what the chart draws. ChartMapping
 * is built from a DisplayScale, narrowed to the zoom window when zoom is on, with log-axis bounds
 * recomputed afterwards; its x and freqAt convert frequency to horizontal position and back. The
 * free functions take a mapping or its fields and produce grid marks, trace polylines, band boxes,
 * peak results, cursor read-outs and cursor moves. Checks of the form !(v >= 0) reject NaN as well
 * as negative values, so bad input yields nullopt or a skipped point instead of a line drawn off
 * the chart.
 */
#include "ChartGeometry.h"

#include "ChartFormat.h"
#include "core/State.h"
#include "core/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {
// Decades from 0.001 MHz up to the largest single-precision value.
constexpr int MaxDecades = 45;
// No level window is tall enough for more grid lines than this.
constexpr int MaxLevelLines = 10000;
}  // namespace

// Candidates d*p run through the digits 1 to 9 of each decade p, starting at 0.001. logStart is
// the digit just below the first candidate above startfreq, or 9 of the decade before when that
// digit is 1. The stop search does not reset p, so it continues from the start's decade upwards.
// Example: start 3.5 and stop 250 give logStart 3, logDecade 1 and logStop 300.
LogAxisBounds ComputeLogAxisBounds(float startfreq, float stopfreq)
{
    LogAxisBounds b;
    b.logStart = 0;
    b.logStop = 0;
    b.logDecade = 0.001f;
    float p = 0.001f;
    // A start at or below 0.002, or NaN, gets the fixed start 0.001 with decade 0.001.
    if (!(startfreq > 0.002f)) {
        b.logStart = 0.001f;
    } else {
        float q = p;
        bool found = false;
        for (int dec = 0; dec < MaxDecades && !found; ++dec) {
            for (int d = 1; d <= 9; ++d) {
                const float cand = float(d) * p;
                if (cand > startfreq) {
                    if (d >= 2) {
                        b.logStart = float(d - 1) * p;
                        b.logDecade = p;
                    } else {
                        b.logStart = 9.0f * q;
                        b.logDecade = q;
                    }
                    found = true;
                    break;
                }
            }
            if (!found) {
                q = p;
                p = p * 10.0f;
            }
        }
    }
    for (int dec = 0; dec < MaxDecades; ++dec) {
        for (int d = 1; d <= 9; ++d) {
            const float cand = float(d) * p;
            if (cand > stopfreq) {
                b.logStop = cand;
                return b;
            }
        }
        p = p * 10.0f;
    }
    return b;  // an undefined or endless stop: logStop stays 0
}

// The window first starts at the later of the two starts. If it would run past stopfreq, it is
// shifted back so that it ends there. Example: start 0, stop 100, zoomStart 80 and span 30 give an
// end of 110, so the window becomes 70 to 100.
ZoomWindow ComputeZoomWindow(float startfreq, float stopfreq, float zoomStart, float zoomSpan)
{
    ZoomWindow z{startfreq, stopfreq, zoomStart};
    if (z.zoomStart > z.startfreq)
        z.startfreq = z.zoomStart;
    else
        z.zoomStart = z.startfreq;
    const float end = z.zoomStart + zoomSpan;
    if (end < z.stopfreq) {
        z.stopfreq = end;
    } else {
        z.zoomStart = z.stopfreq - zoomSpan;
        z.startfreq = z.zoomStart;
    }
    return z;
}

ChartMapping ChartMapping::FromScale(const DisplayScale& s)
{
    ChartMapping m;
    m.startfreq = s.startfreq;
    m.stopfreq = s.stopfreq;
    m.logAxis = s.logAxis == 1;
    if (m.logAxis) {
        const LogAxisBounds b = ComputeLogAxisBounds(m.startfreq, m.stopfreq);
        m.logStart = b.logStart;
        m.logStop = b.logStop;
        m.logDecade = b.logDecade;
    }
    m.grafikmin = s.grafikmin;
    m.grafikmax = s.grafikmax;
    return m;
}

// The log bounds are computed again after the zoom, so a log axis covers the zoomed window and not
// the whole scale. It is zero span only in mode 0 with a span of 0 or less.
ChartMapping ChartMapping::ForState(const DisplayScale& s, int mode, int32_t span)
{
    ChartMapping m = FromScale(s);
    if (s.zoomOn != 0) {
        const ZoomWindow z = ComputeZoomWindow(s.startfreq, s.stopfreq, s.zoomStart, s.zoomSpan);
        m.startfreq = z.startfreq;
        m.stopfreq = z.stopfreq;
    }
    m.zeroSpan = mode == 0 && span <= 0;
    if (m.logAxis) {
        const LogAxisBounds b = ComputeLogAxisBounds(m.startfreq, m.stopfreq);
        m.logStart = b.logStart;
        m.logStop = b.logStop;
        m.logDecade = b.logDecade;
    }
    return m;
}

// On a linear axis the position is truncated toward zero to whole units, while a log axis keeps
// fractions. A zero-width or non-finite axis puts every frequency at 0 and lets NaN through
// unchanged. Log bounds are in MHz and are multiplied by 1000 before Log10, the same scaling as f.
double ChartMapping::x(double f) const
{
    if (!logAxis) {
        const double width = double(stopfreq) - double(startfreq);
        if (width == 0 || !std::isfinite(width))
            return f == f ? 0.0 : f;
        return std::trunc((f - double(startfreq)) * chart::Width / width);
    }
    const double lo = Log10(double(logStart) * 1000.0);
    const double width = Log10(double(logStop) * 1000.0) - lo;
    if (width == 0 || !std::isfinite(width))
        return f == f ? 0.0 : f;
    return (Log10(f * 1000.0) - lo) * chart::Width / width;
}

double ChartMapping::xFirst(double f) const
{
    // On a log axis a frequency of 0 has no logarithm, so it is placed at the left edge.
    if (logAxis && f == 0)
        return 0;
    return x(f);
}

// Inverts x. In zero span every position reads as startfreq. The log path rounds its intermediate
// logs to single precision. Any negative result is clamped to 0.
double ChartMapping::freqAt(double x) const
{
    double f;
    if (zeroSpan) {
        f = startfreq;
    } else if (logAxis) {
        const float l1 = float(Log10(1000.0 * double(logStart)));
        const float l2 = float(Log10(1000.0 * double(logStop)));
        const float rise = float((double(l2) - double(l1)) * x / chart::Width);
        f = std::pow(10.0, double(l1) + double(rise)) / 1000.0;
    } else {
        f = double(startfreq) + x * (double(stopfreq) - double(startfreq)) / chart::Width;
    }
    return f < 0 ? 0.0 : f;
}

double ChartMapping::cursorX(double f) const
{
    // In zero span the cursor's value already is a chart position.
    return zeroSpan ? f : x(f);
}

std::optional<ChartLine> FreqLine(const ChartMapping& m, float f1, double y1, float f2, double y2)
{
    if (!(f1 >= 0) || !(f2 >= 0))
        return std::nullopt;
    const double x1 = m.xFirst(f1);
    const double x2 = m.x(f2);
    if (!(x1 >= 0) || !(x2 >= 0))
        return std::nullopt;
    return ChartLine{x1, y1, x2, y2};
}

// Requires y1 < y2. A stick inside the chart is pulled in to at least the inset from either edge,
// and the inset is capped at half the width so the clamp range never inverts. A stick right of the
// chart is left where it is.
std::optional<ChartLine> FreqStick(const ChartMapping& m, float f, double y1, double y2, double edgeInset)
{
    if (!(f >= 0) || !(y1 < y2))
        return std::nullopt;
    double x = m.xFirst(f);
    if (!(x >= 0))
        return std::nullopt;
    const double inset = std::min(std::max(edgeInset, 0.0), chart::Width / 2);
    if (x <= chart::Width)
        x = std::clamp(x, inset, chart::Width - inset);
    return ChartLine{x, y1, x, y2};
}

double StickEdgeInset(double pxPerUnit, double framePx, double stickPx, double gapPx)
{
    const double px = std::fabs(pxPerUnit);
    if (!(px > 0) || !std::isfinite(px))
        return 0;
    // Converts pixels to chart units. Example: frame 2, gap 1 and stick 2 at 0.5 px per unit give
    // (1 + 1 + 1) / 0.5 = 6 units.
    return (framePx / 2 + gapPx + stickPx / 2) / px;
}

std::optional<ChartBox> FreqBox(const ChartMapping& m, double f1, double f2, double y1, double y2)
{
    const double x1 = m.xFirst(f1);
    const double x2 = m.x(f2);
    if (!(x1 >= 0) || !(x2 >= 0))
        return std::nullopt;
    return ChartBox{x1, y1, x2, y2};
}

std::optional<double> FreqLabelX(const ChartMapping& m, float f)
{
    if (!(f >= 0))
        return std::nullopt;
    const double x = m.x(f);
    if (!(x >= 0))
        return std::nullopt;
    return x;
}

// Gives the nine interior tenths of the span; start 0 and stop 100 give 10, 20, ... 90. The
// arithmetic is done in double and each result is rounded once to float.
std::array<float, 9> LinearGridFreqs(float startfreq, float stopfreq)
{
    std::array<float, 9> f{};
    for (int i = 1; i <= 9; ++i)
        f[size_t(i - 1)] = float((double(stopfreq) - double(startfreq)) * i / 10.0 + double(startfreq));
    return f;
}

LogGrid ComputeLogGrid(const LogAxisBounds& b)
{
    LogGrid g;
    g.labels.push_back(b.logStart);
    float decade = b.logDecade;
    const float stop = b.logStop;
    if (decade > 0 && std::isfinite(decade) && std::isfinite(stop)) {
        // The first digit comes from the single-precision quotient: 9.0000010 /
        // 1.0000001 is a hair below 9 in double precision but 9 in single.
        const float ratio = b.logStart / decade;
        // A quotient of 10 or more, a negative one or NaN gives 10, which skips the digit lines of
        // the first decade.
        int first = ratio >= 0 && ratio < 10 ? int(ratio) : 10;
        float f = b.logStart;
        for (int dec = 0; dec < MaxDecades; ++dec) {
            for (int d = first; d <= 9; ++d) {
                f = decade * float(d);
                if (f < stop)
                    g.lines.push_back({f, false});
            }
            decade = decade * 10.0f;
            if (decade < stop) {
                g.lines.push_back({decade, true});
                g.labels.push_back(decade);
            }
            first = 2;
            // f holds the decade's digit-9 value, so the walk stops once a whole decade lies at or
            // above stop.
            if (!(f < stop))
                break;
        }
    }
    g.labels.push_back(stop);
    return g;
}

std::vector<FreqGridMark> FrequencyGridMarks(const ChartMapping& m)
{
    std::vector<FreqGridMark> marks;
    // A zero-span chart has no frequency grid.
    if (m.zeroSpan)
        return marks;
    if (!m.logAxis) {
        // A negative start gets a zero line instead of a start label.
        if (m.startfreq < 0)
            marks.push_back({FreqGridMark::ZeroLine, 0});
        else
            marks.push_back({FreqGridMark::Label, m.startfreq});
        for (float f : LinearGridFreqs(m.startfreq, m.stopfreq)) {
            marks.push_back({FreqGridMark::Line, f});
            marks.push_back({FreqGridMark::Label, f});
        }
        marks.push_back({FreqGridMark::Label, m.stopfreq});
        return marks;
    }
    // Each decade line comes with its label, so the labels between start and
    // stop run out exactly with the decade lines.
    const LogGrid g = ComputeLogGrid({m.logStart, m.logStop, m.logDecade});
    size_t label = 0;
    marks.push_back({FreqGridMark::Label, g.labels[label++]});
    for (const LogGrid::Line& line : g.lines) {
        marks.push_back({line.decade ? FreqGridMark::DecadeLine : FreqGridMark::Line, line.f});
        if (line.decade && label < g.labels.size())
            marks.push_back({FreqGridMark::Label, g.labels[label++]});
    }
    while (label < g.labels.size())
        marks.push_back({FreqGridMark::Label, g.labels[label++]});
    return marks;
}

// Lines start at the reference r and run up to grafikmax, then from r - s down to grafikmin; a
// reference above the window starts at grafikmax and runs down. Example: r -10, s 10 and window
// -40 to 20 give -10, 0, 10, 20, -20, -30, -40. Each walk is capped at MaxLevelLines.
std::vector<float> LevelGridLevels(double r, double s, int16_t grafikmin, int16_t grafikmax,
                                   bool belowWindow)
{
    std::vector<float> ys;
    if (!(s > 0) || !std::isfinite(s) || !std::isfinite(r))
        return ys;
    const float step = float(s);
    auto walk = [&](float y, float dir, auto&& more) {
        for (int n = 0; n < MaxLevelLines && more(y); ++n) {
            ys.push_back(y);
            const float next = y + dir * step;
            if (next == y)
                break;  // the step vanished in single precision
            y = next;
        }
    };
    if (r <= grafikmax) {
        float y = float(r);
        // Lines below the window are never seen; start at the first one inside.
        if (y < grafikmin && !belowWindow)
            y = float(r + std::ceil((double(grafikmin) - r) / s) * s);
        walk(y, 1.0f, [&](float v) { return v <= grafikmax; });
        walk(float(r) - step, -1.0f, [&](float v) { return v >= grafikmin; });
    } else {
        walk(float(grafikmax), -1.0f, [&](float v) { return v >= grafikmin; });
    }
    return ys;
}

bool BandEndsScan(double rowStart, float stopfreq)
{
    return float(rowStart) > stopfreq;
}

// The scan stops at the first row whose start lies past stopfreq, so later rows are never looked
// at. Row levels are multiplied by the same 2.5 that ComputeCursorReadout divides by. Clipping
// happens before the paint-mode filter: mode 1 keeps only hor rows and mode 2 only ver rows.
std::vector<BandBox> KnownBandBoxes(const std::vector<KnownBandRow>& rows, float startfreq,
                                    float stopfreq, int16_t grafikmin, int16_t grafikmax,
                                    int paintMode)
{
    std::vector<BandBox> boxes;
    for (const KnownBandRow& row : rows) {
        double fs = row.startfreq;
        double fe = row.stopfreq;
        double lo = row.minLevel * 2.5;
        double hi = row.maxLevel * 2.5;
        if (float(fe) < startfreq)
            continue;
        if (BandEndsScan(fs, stopfreq))
            break;
        if (float(fs) < startfreq)
            fs = startfreq;
        if (float(fe) > stopfreq)
            fe = stopfreq;
        if (lo < grafikmin)
            lo = grafikmin;
        if (hi > grafikmax)
            hi = grafikmax;
        if (paintMode == 1 && !row.hor)
            continue;
        if (paintMode == 2 && !row.ver)
            continue;
        boxes.push_back({fs, fe, lo, hi, row.color});
    }
    return boxes;
}

int TraceLoopCount(int32_t pointCount)
{
    // Keeps the low 16 bits as a signed value: 70000 becomes 4464, and 40000 becomes -25536, so
    // loops over that count do not run.
    return int(int16_t(uint16_t(uint32_t(pointCount))));
}

float TracePointFreq(float startfreq, float stopfreq, int n, int j)
{
    // j counts from 1: j = 1 is startfreq. Example: start 0, stop 100 and n 100 put j 51 at 50.
    return float(double(startfreq) + (double(stopfreq) - double(startfreq)) / n * (j - 1));
}

float ZeroSpanPointX(int n, int j)
{
    // The product is formed in 32-bit integers before the division.
    const int32_t product = (j - 1) * chart::WidthUnits;
    return float(double(product) / n);
}

// The trace is indexed 1 to last, so trace[0] is never read. A point that fails the checks ends
// the current run, and the next good pair starts a new run at its first point.
ChartPolyline TracePolyline(const int16_t* trace, int32_t pointCount, const ChartMapping& m,
                            bool zeroSpan)
{
    ChartPolyline runs;
    const int n = TraceLoopCount(pointCount);
    const int last = std::min(n, TraceLastIndex);
    if (last < 2)
        return runs;
    if (zeroSpan) {
        runs.emplace_back();
        auto& run = runs.back();
        run.reserve(size_t(last));
        for (int j = 1; j <= last; ++j)
            run.push_back({double(ZeroSpanPointX(n, j)), double(trace[j])});
        return runs;
    }
    // Both arrays are sized last + 1 so they can be indexed from 1 like the trace.
    std::vector<double> xs(size_t(last) + 1);
    std::vector<float> fs(size_t(last) + 1);
    for (int j = 1; j <= last; ++j) {
        fs[size_t(j)] = TracePointFreq(m.startfreq, m.stopfreq, n, j);
        xs[size_t(j)] = m.x(fs[size_t(j)]);
    }
    bool open = false;
    for (int i = 2; i <= last; ++i) {
        const float f1 = fs[size_t(i - 1)];
        const float f2 = fs[size_t(i)];
        const double x1 = (m.logAxis && f1 == 0) ? 0.0 : xs[size_t(i - 1)];
        const double x2 = xs[size_t(i)];
        if (!(f1 >= 0) || !(f2 >= 0) || !(x1 >= 0) || !(x2 >= 0)) {
            open = false;
            continue;
        }
        // A new run also starts when the previous run did not end at x1, which happens when a
        // log-axis frequency of 0 was put at 0.
        if (!open || runs.back().back()[0] != x1) {
            runs.emplace_back();
            runs.back().reserve(size_t(last - i + 2));
            runs.back().push_back({x1, double(trace[i - 1])});
        }
        runs.back().push_back({x2, double(trace[i])});
        open = true;
    }
    return runs;
}

// The search starts at point 2 and compares with a strict >, so on a tie the earlier point and the
// earlier trace keep the peak. Passing the last result as start lets a search continue from it.
PeakResult FindPeak(const std::array<PeakSearchTrace, 4>& traces, int32_t pointCount,
                    float startfreq, float stopfreq, bool zeroSpan, PeakResult start)
{
    PeakResult peak = start;
    const int n = TraceLoopCount(pointCount);
    const int last = std::min(n, TraceLastIndex);
    for (int i = 2; i <= last; ++i) {
        for (const PeakSearchTrace& t : traces) {
            if (!t.shown || !t.levels)
                continue;
            const int16_t level = t.levels[i];
            if (level > peak.level) {
                peak.level = level;
                peak.freq = zeroSpan ? ZeroSpanPointX(n, i) : TracePointFreq(startfreq, stopfreq, n, i);
            }
        }
    }
    return peak;
}

int32_t ClampCursorX(int32_t x)
{
    return std::clamp<int32_t>(x, 0, chart::WidthUnits);
}

int32_t ClampCursorY(int32_t y, int16_t grafikmin, int16_t grafikmax)
{
    if (y < grafikmin)
        return grafikmin;
    if (y > grafikmax)
        return grafikmax;
    return y;
}

int32_t StoredCursorY(int32_t y, int16_t grafikmin, int16_t grafikmax)
{
    // Without a level window (the traces erased) the clamp would move the
    // cursor to one end or the other by turns, and its level after the next
    // load would depend on how often the empty chart was drawn in between.
    return grafikmin < grafikmax ? ClampCursorY(y, grafikmin, grafikmax) : y;
}

CursorReadout ComputeCursorReadout(int32_t ax, int32_t ay, int32_t bx, int32_t by,
                                   const ChartMapping& m, float unitoffset)
{
    CursorReadout r;
    const int16_t grafikmin = m.grafikmin, grafikmax = m.grafikmax;
    const double fa = m.freqAt(ax);
    const double fb = m.freqAt(bx);
    r.freqA = float(fa);
    r.texts.freqa = FormatCursorFreq(float(fa));
    r.texts.freqb = FormatCursorFreq(float(fb));
    // The difference is taken between the frequencies already rounded to float, so it matches the
    // two texts shown.
    r.texts.freqab = FormatCursorFreq(std::fabs(double(float(fb)) - double(float(fa))));
    // Without a level window no level can be read, so each level text is "---".
    if (grafikmin >= grafikmax) {
        r.levelValid = false;
        r.texts.leva = r.texts.levb = r.texts.levab = QStringLiteral("---");
        return r;
    }
    r.levelValid = true;
    // Cursor y is in level units times 2.5; unitoffset then shifts the result into the display
    // unit.
    r.levelA = float(ay / 2.5 + double(unitoffset));
    const float levelB = float(by / 2.5 + double(unitoffset));
    r.texts.leva = FormatLevel(r.levelA);
    r.texts.levb = FormatLevel(levelB);
    r.texts.levab = FormatLevel(double(r.levelA) - double(levelB));
    return r;
}

// A cursor being dragged (1 for A, 2 for B) stays chosen whatever the mouse is near. When both
// cursors are within CursorCatch and neither is dragged, A wins. The catch window is open at both
// ends, around the truncated x.
int CursorUnderMouse(double x, int32_t ax, int32_t bx, int dragging)
{
    const double whole = std::trunc(x);
    const bool nearA = whole > double(ax) - chart::CursorCatch && whole < double(ax) + chart::CursorCatch;
    const bool nearB = whole > double(bx) - chart::CursorCatch && whole < double(bx) + chart::CursorCatch;
    if ((nearA || dragging == 1) && dragging != 2)
        return 1;
    if (nearB || dragging == 2)
        return 2;
    return 0;
}

std::optional<CursorKey> CursorKeyFor(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is ignored, so the arrow keys on the number pad act like the others. Only no
    // modifier or Shift is accepted.
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
        return std::nullopt;
    const bool fast = mods == Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Left: return CursorKey{CursorKey::Along, -1, fast};
    case Qt::Key_Right: return CursorKey{CursorKey::Along, 1, fast};
    case Qt::Key_Down: return CursorKey{CursorKey::UpDown, -1, fast};
    case Qt::Key_Up: return CursorKey{CursorKey::UpDown, 1, fast};
    default: break;
    }
    // Shift only speeds up the arrows; with Shift, no other key is a cursor key.
    if (fast)
        return std::nullopt;
    switch (key) {
    case Qt::Key_Home: return CursorKey{CursorKey::ToStart};
    case Qt::Key_End: return CursorKey{CursorKey::ToEnd};
    case Qt::Key_A: return CursorKey{CursorKey::ChooseA};
    case Qt::Key_B: return CursorKey{CursorKey::ChooseB};
    case Qt::Key_Space: return CursorKey{CursorKey::Switch};
    default: return std::nullopt;
    }
}

int32_t CursorKeyX(int32_t x, int direction, bool fast)
{
    const int32_t step = fast ? chart::CursorFastKeyStep : chart::CursorKeyStep;
    const int32_t at = ClampCursorX(x);
    // A cursor the mouse left between two places goes to the nearer one in that direction.
    const int32_t below = at / step * step;
    // Example: with step 10, a cursor at 37 moves right to 40 or left to 30, and one at 40 moves
    // left to 30.
    const int32_t next = direction > 0 ? below + step : (below == at ? at - step : below);
    return ClampCursorX(next);
}

int32_t CursorKeyY(int32_t y, int direction, bool fast, int16_t grafikmin, int16_t grafikmax)
{
    // Without a level window y is returned unchanged and is never clamped.
    if (grafikmin >= grafikmax)
        return y;
    const int32_t step = fast ? chart::CursorFastKeyLevelStep : chart::CursorKeyLevelStep;
    return ClampCursorY(ClampCursorY(y, grafikmin, grafikmax) + direction * step, grafikmin, grafikmax);
}
