/*
 * Redraws the signal chart and its two scale strips from the shared state G, and handles the mouse
 * moves and keys that move its two cursors. DrawDisplay runs up to eight passes that clear the
 * surfaces, set their scales and draw known bands, grids and limit lines, repeating while a limit
 * line widens the level window. It then draws live or stored traces, and FinishRedraw draws the
 * cursors and ends the painters. Each surface's painter is begun once per redraw, and PaintScope
 * leaves it open within that redraw. Cursor cross-hairs are not-xor lines, erased by drawing them
 * again at their previous position.
 */
#include "Display.h"

#include "ChartFormat.h"
#include "ChartGeometry.h"
#include "ChartPaint.h"
#include "ChartView.h"
#include "KnownBands.h"
#include "LimitLines.h"
#include "StoredTraces.h"
#include "files/MeasurementFile.h"
#include "Neighbours.h"
#include "Surface.h"
#include "core/BusyFlag.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "core/Numbers.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {
// Scale labels are drawn in RGB(5, 0, 0), practically black.
constexpr uint32_t LabelColor = 5;
// Palette colour 5 of the classic 16 colours (magenta) for the zero-span caption.
const QColor ZeroSpanCaptionColor(128, 0, 128);
// Limit lines only ever widen the level window, so passes end; this bounds
// them even if they did not.
constexpr int MaxPasses = 8;

// Opens a surface's painter for one drawing and closes it again only if this
// drawing opened it, so a redraw keeps one painter for all its steps.
class PaintScope {
public:
    // Records whether the surface was already painting when the scope opened; only if it was not
    // does the destructor end it.
    explicit PaintScope(Surface* s) : s_(s), owner_(s && !s->painting()) {}
    ~PaintScope()
    {
        if (owner_)
            s_->end();
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    Surface* s_;
    bool owner_;
};

// A surface without a size (its widget not laid out yet) has no picture:
// nothing is painted on it, or its painter would never begin.
Surface* Paintable(Surface* s)
{
    return s && !s->isNull() ? s : nullptr;
}

Surface* ChartSurface()
{
    ChartView* v = CurrentChartView();
    return v ? Paintable(v->chart()) : nullptr;
}

int32_t RoundToLong(double v)
{
    // NaN gives 0, and values beyond the int32 range saturate at its ends.
    if (!(v == v))
        return 0;
    // With the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(v);  // halves to even
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

void ChartLineOnSurface(Surface* s, const ChartLine& l, const QColor& c)
{
    if (!s)
        return;
    PaintScope scope(s);
    // The surface's current drawWidth and drawStyle shape the pen, so callers set them before
    // drawing.
    PaintLine(s->painter(), FrameOf(*s), l, ChartPen(c, s->drawWidth, s->drawStyle));
}

void LevelLabelOn(Surface& s, double y, double shown, uint32_t color)
{
    if (!Paintable(&s))
        return;
    PaintScope scope(&s);
    PaintLevelLabel(s.painter(), FrameOf(s), y, shown, FromRgbValue(color), s.font);
}

// Clearing and scales of one pass.
void PrepareSurfaces(ChartView* v)
{
    if (!v)
        return;
    Surface* p1 = v->chart();
    Surface* p2 = v->levelScale();
    Surface* p3 = v->freqScale();
    // Begins the painter of each paintable surface once for the whole pass; the PaintScopes inside
    // the pass then leave it open until FinishRedraw ends it.
    for (Surface* s : {p1, p2, p3})
        if (Paintable(s))
            s->painter();
    p1->clear();
    p3->clear();
    p2->clear();
    p1->drawMode = drawmode::CopyPen;
    // Usually negative, since grafikmin lies below grafikmax, so chart y grows upward: with
    // grafikmin -250 and grafikmax 0 the chart runs from 0 at the top to -250 at the bottom.
    const double windowHeight = double(G.scale.grafikmin) - double(G.scale.grafikmax);
    p1->setScale(0, G.scale.grafikmax, chart::Width, windowHeight);
    const double h1 = p1->size().height();
    // The level strip's height is scaled by the ratio of the two pixel heights, so its level units
    // match the chart's per pixel; a chart of zero height uses ratio 1.
    const double ratio2 = h1 > 0 ? p2->size().height() / h1 : 1.0;
    p2->setScale(0, G.scale.grafikmax, 10, ratio2 * windowHeight);
    const double w1 = p1->size().width();
    const double ratio3 = w1 > 0 ? p3->size().width() / w1 : 1.0;
    // The frequency strip's x keeps the chart's units per pixel over its own width, and its y runs
    // from 10 at the top to -1 at the bottom, as PaintFreqLabel expects.
    p3->setScale(0, 10, chart::Width * ratio3, -11);
    p1->drawWidth = 1;
}

// The logarithmic axis needs a decade at least on the axis shown.
void CheckLogAllowed(ChartView* v, const ZoomWindow& axis)
{
    // Start 10 and stop 50 give 100 > 50, so the log axis is turned off and unchecked; otherwise
    // the Log control is only enabled and its check is left as it is.
    if (float(10.0 * double(axis.startfreq)) > axis.stopfreq) {
        G.scale.logAxis = 0;
        if (v) {
            v->setLogEnabled(false);
            v->setLogChecked(false);
        }
    } else if (v) {
        v->setLogEnabled(true);
    }
}

void DistanceCaption(ChartView* v)
{
    if (!v)
        return;
    const float configdist = G.workplace.configdist;
    // Hidden unless correction is on and the distance is positive; a NaN distance also hides it.
    if (G.workplace.correctionon != 1 || !(configdist > 0)) {
        v->setDistanceVisible(false);
        return;
    }
    v->setDistanceVisible(true);
    const float lmaxdist = G.limits.lmaxdist;
    QString text = QStringLiteral("Distance from DUT: ") + BasicStr(configdist) + QStringLiteral("m");
    // Configured 3 m and lmaxdist 10 m give -20 log10(10/3), about -10.5 dB.
    if (lmaxdist > 0 && lmaxdist != configdist)
        text += QStringLiteral(" offset ")
                + FormatFixed(-20.0 * Log10(double(lmaxdist) / double(configdist)), 1)
                + QStringLiteral("dB");
    v->setDistanceCaption(text);
}

void KnownBandsStep(const ChartMapping& m)
{
    if (G.displayOptions.knownBandsVisible == 0)
        return;
    const KnownBandRead read = ReadKnownBands(MainDb(), m.stopfreq);
    if (!read.ok)
        return;  // a failed query draws no bands
    // Bands are drawn before the grid, which the next step paints on top of them.
    const auto boxes = KnownBandBoxes(read.rows, m.startfreq, m.stopfreq, m.grafikmin, m.grafikmax,
                                      G.displayOptions.paintMode);
    for (const BandBox& b : boxes)
        DrawFreqBox(m, b.f1, b.f2, b.y1, b.y2, b.color);
}

void FrequencyGrid(ChartView* v, const ChartMapping& s)
{
    const uint32_t grid = G.colors.screen(ColorTable::Grid);
    // Zero span draws no grid; the caption is written at x 1000, y 10 of the frequency strip, its
    // top edge.
    if (s.zeroSpan) {
        Surface* p3 = v ? Paintable(v->freqScale()) : nullptr;
        if (!p3)
            return;
        PaintScope scope(p3);
        p3->foreColor = ZeroSpanCaptionColor;
        PaintText(p3->painter(), FrameOf(*p3), 1000, 10,
                  QStringLiteral("Zerospan / Freq: ") + FormatZeroSpanFreq(s.startfreq),
                  ZeroSpanCaptionColor, p3->font);
        return;
    }
    const uint32_t decade = G.colors.screen(ColorTable::DecadeMarker);
    for (const FreqGridMark& k : FrequencyGridMarks(s)) {
        switch (k.kind) {
        case FreqGridMark::ZeroLine:
            // The line at 0 MHz, drawn when the start is below 0, is two pixels wide in colour 0;
            // the chart's width is then set back to 1.
            if (Surface* p1 = ChartSurface())
                p1->drawWidth = 2;
            DrawFreqLine(s, 0, s.grafikmin, 0, s.grafikmax, 0);
            if (Surface* p1 = ChartSurface())
                p1->drawWidth = 1;
            break;
        case FreqGridMark::Line:
        case FreqGridMark::DecadeLine:
            DrawFreqLine(s, k.f, s.grafikmin, k.f, s.grafikmax,
                         k.kind == FreqGridMark::DecadeLine ? decade : grid);
            break;
        case FreqGridMark::Label:
            DrawFreqLabel(s, k.f, LabelColor);
            break;
        }
    }
}

void LevelGrid()
{
    Surface* p1 = ChartSurface();
    // Reference level plus attenuation, in level units of 0.4 dB: reflevel -20 and attenuator 10
    // give -25, and 10 dB per division gives a step of 25.
    const double r = double(G.analyzer.reflevel + G.analyzer.attenuator) * 2.5;
    const double step = G.analyzer.dbPerDiv * 2.5;
    const QColor grid = FromRgbValue(G.colors.screen(ColorTable::Grid));
    for (float y : LevelGridLevels(r, step, G.scale.grafikmin, G.scale.grafikmax)) {
        ChartLineOnSurface(p1, ChartLine{0, y, chart::Width, y}, grid);
        DrawLevelLabel(y, LabelColor);
    }
}

// The shown result as this redraw reads it: once, so its limit lines and its
// traces come from one state of one file, and only while that file still is
// the result loaded (or the run's own); `lost` says why not.
struct RedrawSource {
    ShownResultData data;
    QString lost;
};
// Points at the local RedrawSource of the running DrawDisplay and is null at other times; limit
// lines read from a file then come out empty.
RedrawSource* redrawSource = nullptr;

// The points of limit line 1 or 2 from the shown source: the measurement file
// while one is shown, else the definitions database.
std::vector<CurvePoint> LimitSource(int line)
{
    if (G.display.displayFromFile == 1) {
        if (!redrawSource)
            return {};
        return line == 1 ? redrawSource->data.limitLine1 : redrawSource->data.limitLine2;
    }
    return LimitPoints(line == 1 ? G.limits.maxholdLimitNr : G.limits.averageLimitNr);
}

// Limit lines are drawn here; they may widen the level window, which asks for
// another pass (the extremes start afresh with each pass).
bool LimitLinesWidened(const ChartMapping& m)
{
    Surface* p1 = ChartSurface();
    if (p1) {
        // Limit lines are drawn two pixels wide with the copy pen.
        p1->drawMode = drawmode::CopyPen;
        p1->drawWidth = 2;
    }
    LimitExtremes extremes;
    const LimitAxis axis{m.startfreq, m.stopfreq, m.logAxis, m.zeroSpan};
    struct Line {
        int nr;
        bool shown;
        bool log;
        ColorTable::Index color;
    } lines[] = {{1, G.view.viewlimitmax > 0, G.limits.lmaxlog != 0, ColorTable::Maxhold},
                 {2, G.view.viewlimitave > 0, G.limits.lavelog != 0, ColorTable::Average}};
    for (const Line& line : lines) {
        // Skipped when the line is not shown or when grafikmin is 1000 or more.
        if (!line.shown || G.scale.grafikmin >= 1000)
            continue;
        const LimitDrawing d = ComputeLimitLine(LimitSource(line.nr), axis, line.log);
        const uint32_t color = G.colors.screen(line.color);
        for (const LimitPiece& piece : d.pieces)
            DrawFreqLine(m, piece.f1, piece.y1, piece.f2, piece.y2, color);
        if (d.horizontalY)
            ChartLineOnSurface(p1, ChartLine{0, *d.horizontalY, chart::Width, *d.horizontalY},
                               FromRgbValue(color));
        extremes.take(d.compared);
        if (extremes.widen(G.scale.grafikmin, G.scale.grafikmax))
            return true;
    }
    return false;
}

// A loaded measurement file (or the file of a running EMC test) is drawn here,
// read afresh through a connection of its own so rows just written are seen.
void DrawStoredTraces(const ChartMapping& m)
{
    ChartView* v = CurrentChartView();
    if (v) {
        v->setLiveButtonsEnabled(false);
        v->setCaption(QStringLiteral("Measure date: ") + FormatGeneralDate(G.traces.dat));
        v->setLegendCaption(2, StoredLegendMemory(G.modeState.mode));
    }
    Surface* p1 = ChartSurface();
    if (p1)
        p1->drawWidth = 1;
    // Without a source that was read, only the caption and the legend are set.
    if (!redrawSource || !redrawSource->data.read)
        return;
    StoredParams params = StoredParamsFromState();
    params.stopfreq = m.stopfreq;
    const StoredDrawing d = ComputeStoredTraces(redrawSource->data.rows, params);
    // byChartX lines are already in chart coordinates and go straight to the chart without the
    // frequency mapping; sticks are not drawn in that case.
    if (d.byChartX) {
        if (!p1)
            return;
        for (const StoredLine& l : d.lines)
            ChartLineOnSurface(p1, ChartLine{l.x1, double(l.y1), l.x2, double(l.y2)},
                               FromRgbValue(G.colors.screen(ColorTable::Index(l.colorIndex))));
        return;
    }
    for (const StoredLine& l : d.lines)
        DrawFreqLine(m, l.x1, l.y1, l.x2, l.y2, G.colors.screen(ColorTable::Index(l.colorIndex)));
    for (const StoredStick& st : d.sticks)
        DrawFreqStick(m, st.f, st.y1, st.y2, G.colors.screen(ColorTable::Index(st.colorIndex)));
}

struct TraceRow {
    const TraceArray* levels;
    bool shown;
    ColorTable::Index color;
    const char* tag;
    const QDateTime* time;
};

std::array<TraceRow, 4> TraceTable()
{
    const auto& t = G.traces;
    const auto& v = G.view;
    // The memory trace is shown when either viewb or viewab is set.
    return {{
        {&t.sampleTrace, v.viewsample == 1, ColorTable::Sample, "   Sam:", &t.sampleTime},
        {&t.averageTrace, v.viewaverage == 1, ColorTable::Average, "   Ave:", &t.averageTime},
        {&t.maxholdTrace, v.viewmaxhold == 1, ColorTable::Maxhold, "   Max:", &t.maxholdTime},
        {&t.memoryTrace, v.viewb == 1 || v.viewab == 1, ColorTable::Memory, "   Mem:", &t.memoryTime},
    }};
}

// A cursor's cross-hair with the not-xor pen.
void DrawCursorLines(QImage& image, const ChartFrame& f, const ChartMapping& m, int32_t x, int32_t y,
                     const QColor& c, int style)
{
    // The vertical line spans the level window at x; the horizontal one spans the full width at y.
    NotXorAxisLine(image, f, ChartLine{double(x), double(m.grafikmin), double(x), double(m.grafikmax)}, c, style);
    NotXorAxisLine(image, f, ChartLine{0, double(y), chart::Width, double(y)}, c, style);
}
}  // namespace

ChartMapping CurrentChartMapping()
{
    // Built afresh from G on every call, so it reflects any zoom or level window change made since
    // the last call.
    return ChartMapping::ForState(G.scale, G.modeState.mode, G.analyzer.span);
}

void ApplyZoomWindow()
{
    auto& s = G.scale;
    // Only the moved start is written back: a zoom window below the axis start or beyond its stop
    // is shifted into the axis in the state itself.
    if (s.zoomOn != 0)
        s.zoomStart = ComputeZoomWindow(s.startfreq, s.stopfreq, s.zoomStart, s.zoomSpan).zoomStart;
}

double FreqToChartX(double f)
{
    return CurrentChartMapping().x(f);
}

void DrawFreqLine(const ChartMapping& m, float f1, int16_t y1, float f2, int16_t y2, uint32_t color)
{
    Surface* s = ChartSurface();
    if (!s)
        return;
    if (auto l = FreqLine(m, f1, y1, f2, y2))
        ChartLineOnSurface(s, *l, FromRgbValue(color));
}

void DrawFreqStick(const ChartMapping& m, float f, int16_t y1, int16_t y2, uint32_t color)
{
    Surface* s = ChartSurface();
    if (!s)
        return;
    // A stick on the chart's edge stays within its last pixel column: the
    // stop frequency's result is drawn like any other.
    const double inset = StickEdgeInset(s->transform().m11(), 0, std::max(s->drawWidth, 1), 0);
    if (auto l = FreqStick(m, f, y1, y2, inset))
        ChartLineOnSurface(s, *l, FromRgbValue(color));
}

void DrawFreqBox(const ChartMapping& m, double f1, double f2, double y1, double y2, uint32_t color)
{
    Surface* s = ChartSurface();
    if (!s)
        return;
    if (auto b = FreqBox(m, f1, f2, y1, y2)) {
        PaintScope scope(s);
        PaintBox(s->painter(), FrameOf(*s), *b, FromRgbValue(color));
    }
}

void DrawFreqLabel(const ChartMapping& m, float f, uint32_t color)
{
    ChartView* v = CurrentChartView();
    if (!v)
        return;
    Surface* p3 = Paintable(v->freqScale());
    if (!p3)
        return;
    if (auto x = FreqLabelX(m, f)) {
        PaintScope scope(p3);
        p3->foreColor = FromRgbValue(color);
        PaintFreqLabel(p3->painter(), FrameOf(*p3), *x, f, p3->foreColor, p3->font);
    }
}

void DrawLevelLabel(float y, uint32_t color)
{
    ChartView* v = CurrentChartView();
    if (!v)
        return;
    // Level units are shown in the display unit: y -25 with unitoffset 107 shows -10 + 107 = 97.
    LevelLabelOn(*v->levelScale(), y, double(y) / 2.5 + double(G.analyzer.unitoffset), color);
}

void DrawLimitLevelLabel(Surface& scale, float y, uint32_t color)
{
    // Unlike DrawLevelLabel, y is shown as it is plus the offset, with no 2.5 scaling.
    LevelLabelOn(scale, y, double(float(G.defEdit.limitUnitOffset) + y), color);
}

void DrawLossGainLevelLabel(Surface& scale, float y, uint32_t color)
{
    // The value shown is y times lossGainSign.
    LevelLabelOn(scale, y, double(float(G.defEdit.lossGainSign) * y), color);
}

void DrawDisplay()
{
    // A redraw started while another is running is dropped; FinishRedraw clears the flag.
    if (G.display.displayBusy == 1)
        return;
    G.display.displayBusy = 1;
    SetBusy();
    ApplyZoomWindow();
    ChartView* v = CurrentChartView();
    RedrawSource source;
    // The shown result is read once, before any pass, so every pass and the trace step see the
    // same data.
    if (G.display.displayFromFile == 1)
        source.data = ReadShownResult(&source.lost);
    // redrawSource points at this local until just before FinishRedraw.
    redrawSource = &source;

    ChartMapping m;
    for (int pass = 0; pass < MaxPasses; ++pass) {
        // The peak level restarts at -1000 on each pass, so the peak search in the trace step
        // begins afresh.
        G.peak.peakLevel = -1000;
        PrepareSurfaces(v);
        const auto& s = G.scale;
        // The log check uses the zoom window computed from the state without storing it, or the
        // whole axis when zoom is off.
        CheckLogAllowed(v, s.zoomOn != 0 ? ComputeZoomWindow(s.startfreq, s.stopfreq, s.zoomStart, s.zoomSpan)
                                          : ZoomWindow{s.startfreq, s.stopfreq, s.zoomStart});
        // The level window of this pass, which limit lines may widen.
        m = CurrentChartMapping();
        if (Surface* p1 = ChartSurface())
            p1->drawWidth = 1;
        DistanceCaption(v);
        KnownBandsStep(m);
        FrequencyGrid(v, m);
        if (v)
            v->setUnitCaption(G.analyzer.unitName.trimmed());
        LevelGrid();
        // A widened level window makes the loop repeat every step with it, for at most MaxPasses
        // passes.
        if (!LimitLinesWidened(m))
            break;
    }
    // Read again after the passes, so traces and cursors use the level window as the limit lines
    // left it.
    m = CurrentChartMapping();

    if (Surface* p1 = ChartSurface())
        p1->drawWidth = 1;
    // The caption is cleared here; each trace step writes its own.
    if (v)
        v->setCaption(QString());
    if (G.display.displayFromFile == 0)
        DrawLiveTraces(m);
    else
        DrawStoredTraces(m);
    // Cleared before FinishRedraw, so nothing after the trace step can read the local source.
    redrawSource = nullptr;
    FinishRedraw(m);
    // Told once the chart is whole and the window free again.
    TellShownResultLost(source.lost);
}

void DrawLiveTraces(const ChartMapping& m)
{
    ChartView* v = CurrentChartView();
    Surface* p1 = ChartSurface();
    if (v)
        v->setLiveButtonsEnabled(true);
    if (p1)
        p1->drawWidth = 1;

    // At span 0 or less the traces run over time across the chart.
    const bool zeroSpan = G.analyzer.span <= 0;
    const auto table = TraceTable();
    if (p1) {
        PaintScope scope(p1);
        QPainter& p = p1->painter();
        // Antialiasing is off, so each trace is drawn in whole pixels.
        p.setRenderHint(QPainter::Antialiasing, false);
        const ChartFrame frame = FrameOf(*p1);
        for (const TraceRow& row : table) {
            if (!row.shown)
                continue;
            const ChartPolyline line = TracePolyline(row.levels->data(), G.traces.pointCount, m, zeroSpan);
            PaintPolyline(p, frame, line, ChartPen(FromRgbValue(G.colors.screen(row.color)), 1));
        }
    }

    std::array<PeakSearchTrace, 4> search{};
    for (size_t i = 0; i < table.size(); ++i)
        search[i] = {table[i].levels->data(), table[i].shown};
    // The search starts from the stored peak. Since DrawDisplay set peakLevel to -1000, any point
    // above -1000 wins; with no trace shown, the old frequency stays with level -1000.
    const PeakResult peak = FindPeak(search, G.traces.pointCount, m.startfreq, m.stopfreq, zeroSpan,
                                     {G.peak.peakFreq, G.peak.peakLevel});
    G.peak.peakFreq = peak.freq;
    G.peak.peakLevel = peak.level;

    if (v) {
        QString caption;
        for (const TraceRow& row : table) {
            if (row.shown)
                caption = caption.trimmed() + QLatin1String(row.tag) + FormatLongTime(*row.time);
        }
        v->setCaption(caption);
    }
}

void FinishRedraw(const ChartMapping& m)
{
    // Tells DrawCursors the chart was just cleared, so the old cross-hairs are already gone and
    // must not be erased by drawing them again.
    G.cursor.chartRedrawn = 1;
    DrawCursors(m);
    if (G.ui.levelmeterOpen != 0)
        neighbours::DrawLevelMeter();
    if (G.display.previewOpen == 1)
        neighbours::PreviewReport();
    // The busy flag is cleared before the controls are updated and the painters of all three
    // surfaces are ended.
    G.display.displayBusy = 0;
    ChartView* v = CurrentChartView();
    if (v) {
        v->setZoomChecked(G.scale.zoomOn != 0);
        v->setZoomTexts(FormatFixed(G.scale.zoomStart, 3), FormatFixed(G.scale.zoomSpan, 3));
        v->setKnownBandsChecked(G.displayOptions.knownBandsVisible != 0);
        v->chart()->end();
        v->levelScale()->end();
        v->freqScale()->end();
    }
    ClearBusy();
}

void DrawCursors()
{
    DrawCursors(CurrentChartMapping());
}

void DrawCursors(const ChartMapping& s)
{
    ChartView* v = CurrentChartView();
    Surface* p1 = v ? v->chart() : nullptr;
    auto& c = G.cursor;

    // Only the draw mode is saved and restored at the end; width and style are simply set back to
    // 1 and solid.
    const int savedMode = p1 ? p1->drawMode : drawmode::CopyPen;
    if (p1) {
        p1->drawMode = drawmode::NotXorPen;
        p1->drawWidth = 1;
        p1->drawStyle = drawstyle::Dash;
    }

    c.cursorAX = ClampCursorX(c.cursorAX);
    c.cursorBX = ClampCursorX(c.cursorBX);
    const int32_t ay = ClampCursorY(c.cursorAY, s.grafikmin, s.grafikmax);
    const int32_t by = ClampCursorY(c.cursorBY, s.grafikmin, s.grafikmax);
    // The drawn y is clamped into the window, while the stored y follows StoredCursorY, so without
    // a level window the cursor keeps its level.
    c.cursorAY = StoredCursorY(c.cursorAY, s.grafikmin, s.grafikmax);
    c.cursorBY = StoredCursorY(c.cursorBY, s.grafikmin, s.grafikmax);

    {
        QImage* image = p1 ? p1->pixels() : nullptr;
        const ChartFrame frame = p1 ? FrameOf(*p1) : ChartFrame{};
        const QColor colorA = FromRgbValue(G.colors.screen(ColorTable::CursorA));
        const QColor colorB = FromRgbValue(G.colors.screen(ColorTable::CursorB));
        // Not-xor undoes itself: drawing the previous cross-hair again erases it, unless the chart
        // was just redrawn and the old lines are already gone. A is dashed and B dotted.
        const bool erase = c.chartRedrawn != 1;
        c.chartRedrawn = 0;
        if (image) {
            if (erase)
                DrawCursorLines(*image, frame, s, c.cursorAPrevX, c.cursorAPrevY, colorA, drawstyle::Dash);
            DrawCursorLines(*image, frame, s, c.cursorAX, ay, colorA, drawstyle::Dash);
            if (erase)
                DrawCursorLines(*image, frame, s, c.cursorBPrevX, c.cursorBPrevY, colorB, drawstyle::Dot);
            DrawCursorLines(*image, frame, s, c.cursorBX, by, colorB, drawstyle::Dot);
            // The painter is ended after the pixels have been written directly.
            p1->end();
        }
        // The positions just computed become the previous ones, even when there was no image to
        // draw on.
        c.cursorAPrevX = c.cursorAX;
        c.cursorAPrevY = ay;
        c.cursorBPrevX = c.cursorBX;
        c.cursorBPrevY = by;
    }

    const CursorReadout r = ComputeCursorReadout(c.cursorAX, ay, c.cursorBX, by, s, G.analyzer.unitoffset);
    c.cursorAFreq = r.freqA;
    // Without a level window, cursor A's level keeps its old value.
    if (r.levelValid)
        c.cursorALevel = r.levelA;
    if (v)
        v->setReadouts(r.texts);

    if (p1) {
        p1->drawMode = savedMode;
        p1->drawWidth = 1;
        p1->drawStyle = drawstyle::Solid;
    }
}

bool ChartMouseMove(Qt::MouseButtons buttons, double x, double y)
{
    if (G.display.displayBusy == 1 || G.ui.emcRunning != 0)
        return false;
    auto& c = G.cursor;
    // Only the left button alone counts; any other combination ends a drag.
    const bool left = buttons == Qt::LeftButton;
    if (!left)
        c.cursorDrag = 0;
    const int which = CursorUnderMouse(x, c.cursorAX, c.cursorBX, c.cursorDrag);
    // Returns false when the mouse is not over a cursor, and true without moving anything when it
    // is over one but the left button is not held.
    if (which == 0)
        return false;
    if (!left)
        return true;
    c.cursorDrag = uint8_t(which);
    c.keyCursor = uint8_t(which);
    // The mouse position in chart units is rounded here; clamping happens in DrawCursors.
    const int32_t nx = RoundToLong(x);
    const int32_t ny = RoundToLong(y);
    if (which == 1) {
        c.cursorAX = nx;
        c.cursorAY = ny;
        // Redrawn only when the position differs from the one last drawn; the level meter follows
        // cursor A only.
        if (nx != c.cursorAPrevX || ny != c.cursorAPrevY) {
            DrawCursors();
            if (G.ui.levelmeterOpen != 0)
                neighbours::DrawLevelMeter();
        }
    } else {
        c.cursorBX = nx;
        c.cursorBY = ny;
        if (nx != c.cursorBPrevX || ny != c.cursorBPrevY)
            DrawCursors();
    }
    return true;
}

void ChartCursorKey(int key, Qt::KeyboardModifiers modifiers)
{
    const std::optional<CursorKey> k = CursorKeyFor(key, modifiers);
    if (!k || G.display.displayBusy == 1 || G.ui.emcRunning != 0)
        return;
    auto& c = G.cursor;
    switch (k->action) {
    case CursorKey::ChooseA: c.keyCursor = 1; return;
    case CursorKey::ChooseB: c.keyCursor = 2; return;
    // Switch makes B into A and anything else into B; choosing or switching a cursor draws
    // nothing.
    case CursorKey::Switch: c.keyCursor = c.keyCursor == 2 ? 1 : 2; return;
    default: break;
    }
    // Any keyCursor other than 2 moves cursor A.
    const bool a = c.keyCursor != 2;
    int32_t& x = a ? c.cursorAX : c.cursorBX;
    int32_t& y = a ? c.cursorAY : c.cursorBY;
    const ChartMapping m = CurrentChartMapping();
    switch (k->action) {
    case CursorKey::Along: x = CursorKeyX(x, k->direction, k->fast); break;
    case CursorKey::UpDown: y = CursorKeyY(y, k->direction, k->fast, m.grafikmin, m.grafikmax); break;
    case CursorKey::ToStart: x = 0; break;
    case CursorKey::ToEnd: x = chart::WidthUnits; break;
    default: break;
    }
    // Nothing is drawn when the key leaves the cursor where it was last drawn, as at an end of the
    // chart.
    if (x == (a ? c.cursorAPrevX : c.cursorBPrevX) && y == (a ? c.cursorAPrevY : c.cursorBPrevY))
        return;
    DrawCursors(m);
    if (a && G.ui.levelmeterOpen != 0)
        neighbours::DrawLevelMeter();
}

void CursorToPeak()
{
    // In zero span peakFreq is already a chart x, which cursorX passes on; the peak level becomes
    // cursor A's level as it is.
    G.cursor.cursorAX = RoundToLong(CurrentChartMapping().cursorX(G.peak.peakFreq));
    G.cursor.cursorAY = G.peak.peakLevel;
    DrawCursors();
}
