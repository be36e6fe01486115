// Chart mapping, logarithmic bounds, grids, known bands and traces: pure values.
#include "display/ChartFormat.h"
#include "display/ChartGeometry.h"
#include "core/KeyFilter.h"
#include "core/State.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

class CLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

ChartMapping Linear(float start, float stop)
{
    ChartMapping m;
    m.startfreq = start;
    m.stopfreq = stop;
    return m;
}

ChartMapping Log(float start, float stop)
{
    const LogAxisBounds b = ComputeLogAxisBounds(start, stop);
    ChartMapping m = Linear(start, stop);
    m.logAxis = true;
    m.logStart = b.logStart;
    m.logStop = b.logStop;
    return m;
}

struct XCase {
    float start, stop, f;
    double x;
};

// The chart mapping of a redraw, a print or a click, both ways: frequency to
// chart x and chart x back to the frequency shown there.
TEST(ChartMapping, ZoomZeroSpanAndLogarithmicAxisBothWays)
{
    struct Case {
        const char* what;
        float start, stop;
        bool log;
        bool zoom;
        float zoomStart, zoomSpan;
        int mode, span;
        double f;   // shown at x ...
        double x;   // ... and back
        double shownAtX;
    };
    const Case cases[] = {
        {"linear", 0, 1000, false, false, 0, 0, 0, 1000, 250, 250000, 250},
        {"linear, axis below 0 MHz", -5, 95, false, false, 0, 0, 0, 100, 0, 50000, 0},
        {"logarithmic, 0.1 .. 1000 MHz", 0.15f, 999, true, false, 0, 0, 0, 1000, 10, 500000, 10},
        {"logarithmic left edge", 0.15f, 999, true, false, 0, 0, 0, 1000, 0.1, 0, 0.1},
        {"zoom window", 0, 1000, false, true, 100, 10, 0, 1000, 105, 500000, 105},
        {"zoom start below the axis", 50, 1000, false, true, 20, 10, 0, 1000, 55, 500000, 55},
        {"zoom beyond the stop", 0, 1000, false, true, 995, 10, 0, 1000, 995, 500000, 995},
        {"EMC mode at span 0", 0, 1000, false, false, 0, 0, 1, 0, 500, 500000, 500},
    };
    for (const Case& c : cases) {
        DisplayScale s;
        s.startfreq = c.start;
        s.stopfreq = c.stop;
        s.logAxis = c.log ? 1 : 0;
        s.zoomOn = c.zoom ? -1 : 0;
        s.zoomStart = c.zoomStart;
        s.zoomSpan = c.zoomSpan;
        s.grafikmin = -300;
        s.grafikmax = 0;
        const ChartMapping m = ChartMapping::ForState(s, c.mode, c.span);
        // The logarithmic bounds are singles: a hundredth of a chart unit off.
        EXPECT_NEAR(m.x(c.f), c.x, 0.02) << c.what;
        EXPECT_NEAR(m.freqAt(c.x), c.shownAtX, 1e-6) << c.what;
        EXPECT_NEAR(m.cursorX(c.f), c.x, 0.02) << c.what;
    }
    // Zero span: every x shows the start; a cursor position is a chart x already.
    DisplayScale s;
    s.startfreq = 0.15f;
    s.stopfreq = 0.15f;
    s.logAxis = 1;
    const ChartMapping zero = ChartMapping::ForState(s, 0, 0);
    EXPECT_TRUE(zero.zeroSpan);
    for (double x : {0.0, 123456.0, 1000000.0})
        EXPECT_DOUBLE_EQ(zero.freqAt(x), double(0.15f)) << x;
    EXPECT_EQ(zero.cursorX(999500), 999500);
}

TEST(ZoomWindow, MovesIntoTheAxis)
{
    struct Case {
        float start, stop, zoomStart, zoomSpan;
        float shownStart, shownStop, movedZoomStart;
    };
    const Case cases[] = {
        {0, 1000, 100, 10, 100, 110, 100},
        {50, 1000, 20, 10, 50, 60, 50},    // up to the start
        {0, 1000, 995, 10, 990, 1000, 990},  // back from the stop
        {0, 100, 0, 500, -400, 100, -400},   // wider than the axis: ends at the stop
    };
    for (const Case& c : cases) {
        const ZoomWindow z = ComputeZoomWindow(c.start, c.stop, c.zoomStart, c.zoomSpan);
        EXPECT_EQ(z.startfreq, c.shownStart) << c.zoomStart;
        EXPECT_EQ(z.stopfreq, c.shownStop) << c.zoomStart;
        EXPECT_EQ(z.zoomStart, c.movedZoomStart) << c.zoomStart;
    }
}

TEST(FreqToChartX, LinearAxisTruncatesTowardZeroAndDoesNotClipRight)
{
    const XCase cases[] = {
        {0, 1000, 500, 500000},      {0, 1000, 0.0004f, 0},      {0, 1000, 1200, 1200000},
        {100, 200, 99, -10000},      {100, 200, 101, 10000},     {100, 200, 150, 500000},
        {100, 200, 250, 1500000},    {100, 200, 99.99995f, 0},   {-5, 95, 0, 50000},
        {100, 100, 100, 0},          {100, 100, 5000, 0},
    };
    for (const XCase& c : cases)
        EXPECT_EQ(Linear(c.start, c.stop).x(c.f), c.x) << c.start << ".." << c.stop << " f=" << c.f;
}

TEST(FreqToChartX, LogarithmicAxisIsFractionalAndZeroOnlyCountsAsFirstEnd)
{
    const ChartMapping m = Log(0.15f, 1000);  // 0.1 .. 1000.00006
    ASSERT_FLOAT_EQ(m.logStart, 0.1f);
    const double x1 = m.x(1);
    EXPECT_NEAR(x1, 250000, 1);
    EXPECT_NE(x1, std::trunc(x1));
    EXPECT_LT(m.x(0.0999f), 0);
    EXPECT_EQ(m.xFirst(0), 0);
    EXPECT_LT(m.x(0), 0);

    EXPECT_TRUE(FreqLine(m, 0, -10, 1, -10).has_value());  // starts at the left edge
    EXPECT_FALSE(FreqLine(m, 1, -10, 0, -10).has_value());  // ends far left: left out
    EXPECT_FALSE(FreqLabelX(m, 0).has_value());
    EXPECT_FALSE(FreqLine(m, 0.0999f, 0, 1, 0).has_value());
    EXPECT_TRUE(FreqStick(m, 0, -10, 10).has_value());
}

TEST(FreqToChartX, PrimitivesSkipNegativeOrUndefinedEnds)
{
    const ChartMapping lin = Linear(100, 200);
    EXPECT_FALSE(FreqLine(lin, 99, 0, 101, 0).has_value());  // x -10,000 .. 10,000: not at all
    const auto l = FreqLine(lin, 150, 0, 250, 0);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->x1, 500000);
    EXPECT_EQ(l->x2, 1500000);
    for (const ChartMapping& m : {Linear(-100, 100), Log(0.15f, 1000)}) {
        EXPECT_FALSE(FreqLine(m, -1, 0, 50, 0).has_value());
        EXPECT_FALSE(FreqLine(m, 50, 0, -1, 0).has_value());
    }
    // Sticks need y1 strictly below y2.
    EXPECT_FALSE(FreqStick(lin, 150, 10, 10).has_value());
    EXPECT_FALSE(FreqStick(lin, 150, 20, 10).has_value());
    EXPECT_TRUE(FreqStick(lin, 150, 10, 20).has_value());
    // Undefined frequencies draw nothing, endless ones never pass the mapping on as a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(FreqLine(lin, nan, 0, 150, 0).has_value());
    EXPECT_FALSE(FreqLabelX(lin, nan).has_value());
    EXPECT_FALSE(FreqBox(lin, nan, 150, 0, 10).has_value());
    EXPECT_FALSE(std::isfinite(lin.x(inf)) && lin.x(inf) < 2e6);
    // Axis of zero width: everything that passes its tests sits at x = 0.
    const ChartMapping flat = Linear(100, 100);
    EXPECT_EQ(FreqLine(flat, 100, 0, 300, 0)->x2, 0);
    EXPECT_EQ(FreqStick(flat, 100, 0, 5)->x1, 0);
    EXPECT_EQ(FreqBox(flat, 90, 110, 0, 5)->x1, 0);
    EXPECT_EQ(*FreqLabelX(flat, 50), 0);
}

// A stick at the start or the stop of the axis is moved in by the inset,
// one further in stays where it is; one left of the axis is still left out.
TEST(FreqToChartX, SticksAtTheEdgesStandInsideByTheInset)
{
    const ChartMapping lin = Linear(30, 1000);
    const ChartMapping log = Log(30, 1000);
    const double inset = 500;  // chart units
    struct Case {
        const ChartMapping& m;
        float f;
        double inset;
        std::optional<double> x;
    } cases[] = {
        {lin, 1000, inset, chart::Width - inset},  // the stop
        {lin, 1000, 0, chart::Width},
        {lin, 999.6f, inset, chart::Width - inset},  // x 999,587: within the inset of the stop
        {lin, 999.4f, inset, lin.x(999.4f)},         // x 999,381: further in
        {lin, 30, inset, inset},                     // the start
        {lin, 30, 0, 0},
        {lin, 30.2f, inset, inset},                  // x 206: within the inset of the start
        {lin, 30.6f, inset, lin.x(30.6f)},           // x 618: further in
        {lin, 29.9f, inset, std::nullopt},           // left of the axis
        {lin, 1001, inset, lin.x(1001)},             // right of it: left to the clipping
        {log, 1000, inset, chart::Width - inset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << " inset " << c.inset);
        const auto l = FreqStick(c.m, c.f, -10, 10, c.inset);
        ASSERT_EQ(l.has_value(), c.x.has_value());
        if (l) {
            EXPECT_NEAR(l->x1, *c.x, 1e-6);
            EXPECT_EQ(l->x2, l->x1);
        }
    }
    // Half a frame of 4, a gap of 6 and half a stick of 3 device pixels at
    // 0.001 pixels per unit; nothing on a surface that maps nothing.
    EXPECT_DOUBLE_EQ(StickEdgeInset(0.001, 4, 3, 6), 9500);
    EXPECT_DOUBLE_EQ(StickEdgeInset(-0.001, 0, 1, 0), 500);
    EXPECT_DOUBLE_EQ(StickEdgeInset(0, 4, 3, 6), 0);
}

struct BoundsCase {
    float start;
    float logStart;
    float logDecade;
};

TEST(CalcLogAxisBounds, StartStepsBackToTheGridValueBelow)
{
    const BoundsCase cases[] = {
        {0, 0.001f, 0.001f},   {0.002f, 0.001f, 0.001f}, {0.0025f, 0.002f, 0.001f},
        {0.009f, 0.008f, 0.001f}, {0.15f, 0.1f, 0.1f},   {1, 0.9f, 0.1f},
        {9.5f, 9, 1},          {10, 9, 1},               {29.9f, 20, 10},
        {30, 20, 10},          {31, 30, 10},             {100, 90, 10},
    };
    for (const BoundsCase& c : cases) {
        const LogAxisBounds b = ComputeLogAxisBounds(c.start, 3000);
        EXPECT_FLOAT_EQ(b.logStart, c.logStart) << "start " << c.start;
        EXPECT_FLOAT_EQ(b.logDecade, c.logDecade) << "start " << c.start;
        EXPECT_GT(b.logStop, 3000);
    }
}

TEST(CalcLogAxisBounds, StopOnAGridValueStaysJustAboveIt)
{
    const std::pair<float, float> cases[] = {
        {30, 30.000004f}, {100, 100.00001f}, {1000, 1000.00006f}, {1050, 2000.0001f}, {3050, 4000.0002f},
    };
    for (const auto& [stop, logStop] : cases) {
        const LogAxisBounds b = ComputeLogAxisBounds(0, stop);
        EXPECT_EQ(b.logStop, logStop) << "stop " << stop;
        EXPECT_GT(b.logStop, stop);
    }
    // The stop search starts in the start's decade.
    EXPECT_EQ(ComputeLogAxisBounds(30, 1000).logStop, 1000.00006f);
}

TEST(CalcLogAxisBounds, UndefinedOrEndlessInputEndsWithoutHanging)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FLOAT_EQ(ComputeLogAxisBounds(nan, 100).logStart, 0.001f);
    EXPECT_EQ(ComputeLogAxisBounds(0, nan).logStop, 0);
    EXPECT_EQ(ComputeLogAxisBounds(0, inf).logStop, 0);
    EXPECT_EQ(ComputeLogAxisBounds(inf, inf).logStop, 0);
    EXPECT_EQ(ComputeLogAxisBounds(-5, 1000).logStart, 0.001f);
}

TEST_F(CLocale, FrequencyLabelsSwitchUnitByValueNotByRounding)
{
    const std::pair<double, const char*> cases[] = {
        {0.15, "150.0K"}, {0.009, "9.0K"},     {30, "30.00M"},       {1, "1.00M"},
        {1000, "1.000G"}, {3050, "3.050G"},    {0.99999, "1000.0K"}, {999.999, "1000.00M"},
    };
    for (const auto& [f, text] : cases)
        EXPECT_EQ(FormatFreqLabel(f), QString::fromLatin1(text)) << f;
    EXPECT_EQ(FormatZeroSpanFreq(0.15), QStringLiteral("150.0K"));
    EXPECT_EQ(FormatZeroSpanFreq(500), QStringLiteral("500.00M"));
    EXPECT_EQ(FormatZeroSpanFreq(1500), QStringLiteral("1.50G"));
    EXPECT_EQ(FormatCursorFreq(123.4567), QStringLiteral("123.457M"));
    EXPECT_EQ(FormatLevel(-75 / 2.5 + 0), QStringLiteral("-30.0"));
    EXPECT_EQ(FormatLevel(-75 / 2.5 + 107), QStringLiteral("77.0"));
    EXPECT_EQ(FormatLevel(-0.01), QStringLiteral("0.0"));
    EXPECT_EQ(FormatFixed(0.5, 3), QStringLiteral("0.500"));
    EXPECT_EQ(FormatFixed(12345.5, 1), QStringLiteral("12345.5"));  // no grouping
    EXPECT_EQ(BasicStr(3), QStringLiteral(" 3"));
    EXPECT_EQ(BasicStr(2.5f), QStringLiteral(" 2.5"));
    EXPECT_EQ(BasicStr(0.5f), QStringLiteral(" .5"));
}

TEST(ChartFormat, ShownNumbersUseTheUsersDecimalSeparator)
{
    G.ui.decimalSeparator = uint8_t(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)).unicode());
    EXPECT_EQ(FormatFreqLabel(30), QStringLiteral("30,00M"));
    EXPECT_EQ(FormatLevel(-1234.56), QStringLiteral("-1234,6"));
    EXPECT_EQ(BasicStr(2.5f), QStringLiteral(" 2.5"));  // the distance caption keeps "."
    G.ui.decimalSeparator = '.';
}

TEST(FrequencyGrid, LinearHasNineInnerLines)
{
    const auto f = LinearGridFreqs(-5, 95);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(f[size_t(i)], 5.0f + 10.0f * i);
    // Below 0 MHz the lines fall left of the axis and are left out by the primitive.
    EXPECT_FALSE(FreqLine(Linear(-25, 75), LinearGridFreqs(-25, 75)[0], 0, LinearGridFreqs(-25, 75)[0], 0)
                     .has_value());
}

TEST(FrequencyGrid, LogarithmicMarksEachDecadeAndLabelsStartDecadesStop)
{
    const LogGrid g = ComputeLogGrid(ComputeLogAxisBounds(0.15f, 1000));  // 0.1 .. 1000.00006
    ASSERT_EQ(g.labels.size(), 5u);
    EXPECT_FLOAT_EQ(g.labels[0], 0.1f);
    EXPECT_FLOAT_EQ(g.labels[1], 1);
    EXPECT_FLOAT_EQ(g.labels[2], 10);
    EXPECT_FLOAT_EQ(g.labels[3], 100);
    EXPECT_FLOAT_EQ(g.labels[4], 1000.00006f);
    int decades = 0, grid = 0;
    for (const auto& l : g.lines) {
        (l.decade ? decades : grid)++;
        EXPECT_LT(l.f, 1000.00006f);
    }
    EXPECT_EQ(decades, 3);  // 1, 10, 100
    EXPECT_EQ(grid, 9 + 8 + 8 + 8);  // the start 1 x 10^k gets a grid line too
    EXPECT_FLOAT_EQ(g.lines.front().f, 0.1f);
    EXPECT_FALSE(g.lines.front().decade);

    // A start of 20 MHz: the first decade starts at digit 2.
    const LogGrid g2 = ComputeLogGrid(ComputeLogAxisBounds(30, 1000));
    EXPECT_FLOAT_EQ(g2.lines.front().f, 20);
    // A start of 9 x 10^k: the first line is on the start itself, none left of the axis.
    for (float start : {9.5f, 10.f, 100.f, 0.09f}) {
        const LogAxisBounds b = ComputeLogAxisBounds(start, 3000);
        EXPECT_EQ(ComputeLogGrid(b).lines.front().f, b.logStart) << "start " << start;
    }
    // Bounds that make no axis still end and give the two end labels.
    EXPECT_EQ(ComputeLogGrid({0.1f, 0, 0}).labels.size(), 2u);
    EXPECT_EQ(ComputeLogGrid({0.1f, std::numeric_limits<float>::infinity(), 0.1f}).labels.size(), 2u);
}

TEST(LevelGrid, StandsOnTheReferenceLevel)
{
    // Reference -20 dBm (-50 units), 10 dB per division (25 units), window -300 .. 0.
    const auto ys = LevelGridLevels(-50, 25, -300, 0);
    const std::vector<float> expected = {-50, -25, 0, -75, -100, -125, -150, -175, -200, -225, -250, -275, -300};
    EXPECT_EQ(ys, expected);
    // Reference above the window: from the top edge down.
    const std::vector<float> fromTop = {0, -25, -50, -75, -100, -125, -150, -175, -200, -225, -250, -275, -300};
    EXPECT_EQ(LevelGridLevels(100, 25, -300, 0), fromTop);
}

TEST(LevelGrid, NoStepOrNoWindowDrawsNothingAndNeverLoopsWithoutEnd)
{
    EXPECT_TRUE(LevelGridLevels(-50, 0, -300, 0).empty());
    EXPECT_TRUE(LevelGridLevels(-50, -25, -300, 0).empty());
    EXPECT_TRUE(LevelGridLevels(-50, std::nan(""), -300, 0).empty());
    EXPECT_TRUE(LevelGridLevels(std::nan(""), 25, -300, 0).empty());
    EXPECT_TRUE(LevelGridLevels(-50, 25, 1000, -1000).empty());    // window unset
    EXPECT_TRUE(LevelGridLevels(-1100, 25, 1000, -1000).empty());
    EXPECT_EQ(LevelGridLevels(-1e12, 25, -300, 0).size(), 13u);   // far below: no long walk
    EXPECT_EQ(LevelGridLevels(-50, 25, 0, 0), std::vector<float>{0});  // zero height
    EXPECT_EQ(LevelGridLevels(100, 25, 0, 0), std::vector<float>{0});
}

TEST(KnownBands, SkippedClippedFilteredAndScanEndsAboveTheAxis)
{
    std::vector<KnownBandRow> rows = {
        {10, 40, -90, -20, true, true, 1, {}},    // ends below the start: skipped
        {45, 60, -200, 200, true, false, 2, {}},  // clipped at the start and to the window
        {70, 80, -80, -30, false, true, 3, {}},
        {90, 300, -80, -30, true, true, 4, {}},   // clipped at the stop
        {250, 260, -80, -30, true, true, 5, {}},  // starts above: the scan ends
    };
    auto all = KnownBandBoxes(rows, 50, 200, -300, 0, 0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].color, 2u);
    EXPECT_DOUBLE_EQ(all[0].f1, 50);
    EXPECT_DOUBLE_EQ(all[0].y1, -300);
    EXPECT_DOUBLE_EQ(all[0].y2, 0);
    EXPECT_DOUBLE_EQ(all[1].y1, -200);
    EXPECT_DOUBLE_EQ(all[1].y2, -75);
    EXPECT_DOUBLE_EQ(all[2].f2, 200);
    auto hor = KnownBandBoxes(rows, 50, 200, -300, 0, 1);
    ASSERT_EQ(hor.size(), 2u);
    EXPECT_EQ(hor[1].color, 4u);
    auto ver = KnownBandBoxes(rows, 50, 200, -300, 0, 2);
    ASSERT_EQ(ver.size(), 2u);
    EXPECT_EQ(ver[0].color, 3u);
    // Level window unset (1000 / -1000): bands cover the whole height.
    auto unset = KnownBandBoxes(rows, 50, 200, 1000, -1000, 0);
    EXPECT_DOUBLE_EQ(unset[1].y1, 1000);
    EXPECT_DOUBLE_EQ(unset[1].y2, -1000);
}

TEST(Traces, PolylineSpansTheSweepOnePointStepShortOfTheStop)
{
    std::vector<int16_t> t(2049, -100);
    const ChartPolyline lin = TracePolyline(t.data(), 2001, Linear(0, 1000), false);
    ASSERT_EQ(lin.size(), 1u);
    ASSERT_EQ(lin[0].size(), 2001u);  // 2000 segments
    EXPECT_EQ(lin[0].front()[0], 0);
    EXPECT_EQ(lin[0].back()[0], 999500);
    const ChartPolyline zs = TracePolyline(t.data(), 2001, Linear(500, 500), true);
    ASSERT_EQ(zs.size(), 1u);
    EXPECT_FLOAT_EQ(float(zs[0].back()[0]), 999500.2f);
    // Points left of 0 MHz are not drawn; the run starts at the first one on the axis.
    const ChartPolyline neg = TracePolyline(t.data(), 101, Linear(-5, 95), false);
    ASSERT_EQ(neg.size(), 1u);
    EXPECT_GE(neg[0].front()[0], 0);
    EXPECT_EQ(neg[0].size(), 95u);  // points 7 .. 101
    // Too few points or too many: nothing, or no index beyond the array.
    EXPECT_TRUE(TracePolyline(t.data(), 1, Linear(0, 1000), false).empty());
    EXPECT_TRUE(TracePolyline(t.data(), -5, Linear(0, 1000), false).empty());
    EXPECT_EQ(TraceLoopCount(70000), 4464);
    EXPECT_EQ(TracePolyline(t.data(), 70000, Linear(0, 1000), false)[0].size(), 2048u);
}

TEST(Traces, PeakIsTheFirstHighestShownPointFromPointTwo)
{
    std::vector<int16_t> a(2049, -200), b(2049, -200), hidden(2049, 0);
    a[1] = 100;   // point 1 is never a candidate
    a[50] = -10;
    b[50] = -10;  // same level, same index: the earlier trace wins
    b[40] = -30;
    a[60] = -10;  // same level later: the lower index wins
    std::array<PeakSearchTrace, 4> traces{{{a.data(), true}, {b.data(), true}, {hidden.data(), false}, {}}};
    const PeakResult p = FindPeak(traces, 101, 0, 100, false, {7, -1000});
    EXPECT_EQ(p.level, -10);
    EXPECT_FLOAT_EQ(p.freq, 48.514851f);  // point 50: 49 steps of 100/101 MHz from 0
    // Zero span: the chart position of the point.
    const PeakResult z = FindPeak(traces, 101, 0, 100, true, {7, -1000});
    EXPECT_FLOAT_EQ(z.freq, 485148.5f);  // 49/101 of the chart's 1000000 units
    // Nothing shown: the start is kept.
    std::array<PeakSearchTrace, 4> none{{{a.data(), false}, {}, {}, {}}};
    const PeakResult n = FindPeak(none, 101, 0, 100, false, {7, -1000});
    EXPECT_EQ(n.level, -1000);
    EXPECT_FLOAT_EQ(n.freq, 7);
}

}  // namespace
