// The measurement controls without the analyzer: entries with their clamps
// and formats, the zoom window, the ambient distance and the service dialog.
#include "TestHome.h"
#include "core/Startup.h"
#include "core/State.h"
#include "mainwin/MeasureControls.h"
#include "mainwin/GrafikLayout.h"

#include <gtest/gtest.h>

namespace {

// Fixture without an analyzer: the shared state is reinitialised and '.' is the decimal separator
// for every test.
class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSharedState();
        G.ui.decimalSeparator = '.';
    }
    TestHome home{false};
};

TEST_F(Controls, LevelAndFrequencyEntriesClampStoreAndShow)
{
    struct Case {
        const char* text;
        float stored;
        const char* shown;
    };
    G.analyzer.attenuator = 10;
    G.analyzer.unitoffset = 0;
    G.analyzer.reflevel = -30;
    for (const Case& c : {Case{"-25.7", -35.7f, "-25.7"}, Case{"-15.7", -27.0f, "-17.0"}, Case{"0", -27.0f, "-17.0"},
                          Case{"-120", -99.8f, "-89.8"}, Case{"abc", -99.8f, "-89.8"}, Case{"-", -99.8f, "-89.8"}}) {
        EXPECT_EQ(CommitRefLevel(QLatin1String(c.text)), QLatin1String(c.shown)) << c.text;
        EXPECT_FLOAT_EQ(G.analyzer.reflevel, c.stored) << c.text;
    }
    // 80 - 107 - 10 = -37 stored, while the box still shows 80.0.
    G.analyzer.unitoffset = 107;  // dBµV: entry and display carry the offset
    EXPECT_EQ(CommitRefLevel(QStringLiteral("80")), QStringLiteral("80.0"));
    EXPECT_FLOAT_EQ(G.analyzer.reflevel, -37.0f);

    G.analyzer.unitoffset = 0;
    // Tracking level clamps to -50..1 and shows one decimal: "-12.34" stores -12.34 but shows
    // "-12.3".
    for (const Case& c : {Case{"5", 1.0f, "1.0"}, Case{"-60", -50.0f, "-50.0"}, Case{"-12.34", -12.34f, "-12.3"}}) {
        EXPECT_EQ(CommitTrackingLevel(QLatin1String(c.text)), QLatin1String(c.shown)) << c.text;
        EXPECT_FLOAT_EQ(G.analyzer.tglevel, c.stored) << c.text;
    }

    // Centre clamps to 0..maxFrequency and shows three decimals. The empty text keeps 12.3456.
    G.link.maxFrequency = 1050;
    for (const Case& c : {Case{"5000", 1050.0f, "1050.000"}, Case{"-3", 0.0f, "0.000"},
                          Case{"12.3456", 12.3456f, "12.346"}, Case{"", 12.3456f, "12.346"}}) {
        G.ui.redrawRequest = 0;
        EXPECT_EQ(CommitCenterFreq(QLatin1String(c.text)), QLatin1String(c.shown)) << c.text;
        EXPECT_FLOAT_EQ(G.analyzer.centerfreq, c.stored) << c.text;
        // A new centre erases the traces; a text that is no number changes nothing.
        EXPECT_EQ(G.ui.redrawRequest, *c.text ? 1 : 0) << c.text;
    }
}

TEST_F(Controls, OptionsSetTheirValuesAndDisplayModesTheirViewFlags)
{
    // Index-to-value examples: span index 11 → 30 and 10 → 0 (with a redraw), bandwidth index 2 →
    // 9, attenuator index 4 → 40.
    ChooseSpan(11);
    EXPECT_EQ(G.analyzer.span, 30);
    G.ui.redrawRequest = 0;
    ChooseSpan(10);
    EXPECT_EQ(G.analyzer.span, 0);
    EXPECT_EQ(G.ui.redrawRequest, 1);
    ChooseBandwidth(2);
    EXPECT_EQ(G.analyzer.bandwith, 9);
    ChooseAttenuator(4);
    EXPECT_FLOAT_EQ(G.analyzer.attenuator, 40);

    G.view = ViewFlags{};
    G.analyzer.calc = 1;
    ChooseDisplayMode(3);
    EXPECT_EQ(G.view.viewaverage, 1);
    EXPECT_EQ(G.view.viewsample + G.view.viewmaxhold + G.view.viewb + G.view.viewab, 0);
    ChooseDisplayMode(1);
    EXPECT_EQ(G.view.viewb, 1);
    // Display modes set exactly one view flag.
    ChooseDisplayMode(2);  // offline: the processing flag still goes off
    EXPECT_EQ(G.view.viewb, 0);
    EXPECT_EQ(G.view.viewab, 1);
    EXPECT_EQ(G.analyzer.calc, 0);
    EXPECT_FALSE(CalculationChanged(true)) << "no calculation on Memory A - B";
    EXPECT_EQ(G.analyzer.calc, 0);
    ChooseDisplayMode(0);
    EXPECT_TRUE(CalculationChanged(true));
    EXPECT_EQ(G.analyzer.calc, 1);
    G.analyzer.readmode = 4;
    // Switching calculation off from readmode 4 also resets readmode to 0.
    EXPECT_FALSE(CalculationChanged(false));
    EXPECT_EQ(G.analyzer.readmode, 0);
}

TEST_F(Controls, ZoomWindowStaysInsideTheRange)
{
    auto& s = G.scale;
    s.startfreq = 100;
    s.stopfreq = 102;
    s.zoomSpan = 10;
    s.zoomStart = 500;
    // 100..102 MHz gives a fifth of 2 = 0.4, raised to the least span 0.5. The start of 500 moves
    // to startfreq.
    EXPECT_TRUE(ZoomSwitched(true));
    EXPECT_FLOAT_EQ(s.zoomSpan, 0.5f);  // a fifth of 2 MHz, at least 0.5
    EXPECT_FLOAT_EQ(s.zoomStart, 100);
    s.stopfreq = 100.2f;  // narrower than the least span
    const ZoomTexts t = CommitZoomSpan(QStringLiteral("0.1"));
    EXPECT_EQ(t.span, QStringLiteral("0.500"));
    EXPECT_EQ(t.start, QStringLiteral("100.000"));

    // Span clamps to 0.5..range: 2000 → 1000, 0.2 → 0.5. Starts are stored rounded to three
    // decimals. "995" with span 10 pulls back to 990 so the window ends at 1000.
    s.startfreq = 0;
    s.stopfreq = 1000;
    s.zoomStart = 10;
    EXPECT_EQ(CommitZoomSpan(QStringLiteral("2000")).span, QStringLiteral("1000.000"));
    EXPECT_EQ(CommitZoomSpan(QStringLiteral("0.2")).span, QStringLiteral("0.500"));
    EXPECT_EQ(CommitZoomSpan(QStringLiteral("10")).span, QStringLiteral("10.000"));
    EXPECT_EQ(CommitZoomStart(QStringLiteral("12.34567")), QStringLiteral("12.346"));
    EXPECT_FLOAT_EQ(s.zoomStart, 12.346f);
    EXPECT_EQ(CommitZoomStart(QStringLiteral("abc")), QStringLiteral("12.346"));
    EXPECT_EQ(CommitZoomStart(QStringLiteral("995")), QStringLiteral("990.000"));
    // Each move shifts by half a span (5): 990 → 995, 3 → 0 (held at startfreq), 0 → 5.
    EXPECT_EQ(MoveZoom(0), QStringLiteral("995.000"));  // stops half a span before the end
    s.zoomStart = 3;
    EXPECT_EQ(MoveZoom(1), QStringLiteral("0.000"));
    EXPECT_EQ(MoveZoom(0), QStringLiteral("5.000"));
    // Switching off returns false and clears zoomOn.
    EXPECT_FALSE(ZoomSwitched(false));
    EXPECT_EQ(s.zoomOn, 0);
}

TEST_F(Controls, AmbientDistanceIsAWholeNumberOfDb)
{
    G.ambient.ambidist = 7;
    // "2.4" and "2.5" both give 2. "x", "40000" and "" keep the last value.
    for (auto [text, value] : {std::pair{"2.4", 2}, {"-3", -3}, {"2.5", 2}, {"x", 2}, {"40000", 2}, {"", 2}}) {
        CommitAmbientDistance(QLatin1String(text));
        EXPECT_EQ(G.ambient.ambidist, value) << text;
    }
}

TEST_F(Controls, ChartXToFrequencyForTheBandLookUp)
{
    auto& s = G.scale;
    G.analyzer.span = 100;
    s.startfreq = 100;
    s.stopfreq = 200;
    // X 500000 is the chart's middle: 150 in 100..200. Any nonzero zoomOn maps over the zoom
    // window instead: 120 + 10/2 = 125.
    EXPECT_DOUBLE_EQ(FrequencyAtChartX(500000), 150);
    s.zoomOn = -1;
    s.zoomStart = 120;
    s.zoomSpan = 10;
    EXPECT_DOUBLE_EQ(FrequencyAtChartX(500000), 125);
    // 0.15 .. 999 MHz is drawn from 0.1 to 1000 MHz: the middle is 10 MHz.
    s.zoomOn = 0;
    s.startfreq = 0.15f;
    s.stopfreq = 999;
    s.logAxis = 1;
    EXPECT_NEAR(FrequencyAtChartX(500000), 10, 1e-4);
}

// Only the fifth click opens the three inputs and resets the count. Timeout 0 and 256 are refused,
// 255 taken and "2.5" → 2. Monitor "2" is refused. Noise 100 is refused, 99 and 0 taken, "7.5" →
// 8. Cancel or a non-number keeps the value.
TEST_F(Controls, ServiceDialogOnEveryFifthClick)
{
    ScriptedDialogs& d = home.dialogs();
    struct Case {
        std::optional<QString> timeout, monitor, noise;
        int wantTimeout, wantMonitor, wantNoise;
    };
    const std::optional<QString> cancel;
    G.service.serialTimeout = 4;
    G.service.noiseValue = 50;
    const Case cases[] = {
        {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("100"), 4, 0, 50},
        {QStringLiteral("256"), QStringLiteral("0"), QStringLiteral("99"), 4, 0, 99},
        {QStringLiteral("255"), cancel, QStringLiteral("0"), 255, 0, 0},
        {cancel, QStringLiteral(""), QStringLiteral("abc"), 255, 0, 0},
        {QStringLiteral("2.5"), QStringLiteral("0"), QStringLiteral("7.5"), 2, 0, 8},
    };
    for (const Case& c : cases) {
        d.clear();
        d.inputAnswers = {c.timeout, c.monitor, c.noise};
        for (int i = 0; i < 4; ++i)
            ServiceClick();
        EXPECT_TRUE(d.shown.empty());
        ServiceClick();
        ASSERT_EQ(d.shown.size(), 3u);
        EXPECT_EQ(G.service.serialTimeout, c.wantTimeout);
        EXPECT_EQ(G.service.transmissionMonitor, c.wantMonitor);
        EXPECT_EQ(G.service.noiseValue, c.wantNoise);
        EXPECT_EQ(G.service.serviceClicks, 0);
    }
    EXPECT_EQ(d.shown[0].title, QStringLiteral("Transmission timing setup"));
    EXPECT_EQ(d.shown[0].text, QStringLiteral("Serial timeout in s (+1s)[1]"));
    EXPECT_EQ(d.shown[1].title, QStringLiteral("Transmission debug"));
    EXPECT_EQ(d.shown[1].text, QStringLiteral("Show transmission  Yes = 1 / No = 0 "));
    EXPECT_EQ(d.shown[2].text, QStringLiteral("Noisevalue default=50"));
}

TEST(GrafikLayoutTest, EnlargesAndGivesEmcModeTheViewFrame)
{
    // 9000×7000 is enlarged to 10215×8050. picture1 starts at (660, 375) and is 1880 narrower and
    // 860 lower than "grtab". picture4 starts 1200 from its right edge.
    GrafikLayout n = ComputeGrafikLayout(9000, 7000, false);
    EXPECT_EQ(n.width, 10215);
    EXPECT_EQ(n.height, 8050);
    EXPECT_EQ(n.grtab.width(), 10095);
    EXPECT_EQ(n.grtab.height(), 7650);
    EXPECT_FALSE(n.frame1Visible);
    EXPECT_EQ(n.picture1, QRectF(660, 375, 10095 - 1880, 7650 - 860));
    EXPECT_EQ(n.picture4.left(), 10095 - 1200);
    // The chart begins where the level scale ends; the frequency scale starts with it.
    EXPECT_EQ(n.picture2.right(), n.picture1.left());
    EXPECT_EQ(n.picture3.left(), n.picture1.left());
    EXPECT_LE(n.picture1.right(), n.picture4.left());
    // Controls that need more room than the twips give widen the side panel
    // and the smallest window; the chart keeps the rest.
    GrafikLayout wide = ComputeGrafikLayout(9000, 7000, false, GrafikRoom{12000, 9000, 1500});
    // The extra room widens the side panel to 1560, and the chart ends 20 before it.
    EXPECT_EQ(wide.width, 12000);
    EXPECT_EQ(wide.height, 9000);
    EXPECT_EQ(wide.picture4.left(), 11880 - 1560);
    EXPECT_EQ(wide.picture1.right(), 11880 - 1560 - 20);
    // In EMC mode "grtab" leaves 950 at the bottom, where frame1 starts 1030 above the edge.
    GrafikLayout e = ComputeGrafikLayout(10215, 9000, true);
    EXPECT_EQ(e.width, 10215);
    EXPECT_EQ(e.grtab.height(), 9000 - 950);
    EXPECT_TRUE(e.frame1Visible);
    EXPECT_EQ(e.frame1.top(), 9000 - 1030);
}

}  // namespace
