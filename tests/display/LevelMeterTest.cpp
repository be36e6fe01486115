/*
 * Tests the level meter in three layers: the picture computed from one measurement row and the
 * level window, the caption and the frequency under a chart x, and the window that shows the file
 * row at cursor A. Every function under test reads settings from G, so each test writes the G
 * fields it needs before calling. Each test starts in the C locale with freshly initialised shared
 * state and unloads the meter afterwards. This keeps an open window and its flag from carrying
 * into the next test.
 */
#include "TestHome.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/ChartGeometry.h"
#include "display/Display.h"
#include "display/LevelMeter.h"
#include "display/ui/LevelMeterWindow.h"
#include "files/MeasurementFile.h"
#include "platform/Twips.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

using namespace MeasurementFormat;

namespace {

class LevelMeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        InitSharedState();
    }
    // Unloading here closes any window a test left open, so LevelMeterWindow::instance() starts
    // empty in the next test.
    void TearDown() override { UnloadLevelMeter(); }
    TestHome home{false};
};

// Puts the same level in every column from Average up to ColumnCount, so whichever column a bar
// reads, it sees this level.
MeasurementRow emcRow(float f, float level)
{
    MeasurementRow r;
    r.value[Frequency] = f;
    for (int c = Average; c < ColumnCount; ++c)
        r.value[c] = level;
    return r;
}

// Without a row, top, height and text offset still follow the level window, but there is no
// caption and no bar is drawn.
TEST_F(LevelMeterTest, ScaleAndTextOffsetFollowTheLevelWindow)
{
    G.scale.grafikmax = -50;
    G.scale.grafikmin = -250;
    const LevelMeterPicture pic = ComputeLevelMeter(nullptr);
    EXPECT_FLOAT_EQ(pic.top, -60.f);
    EXPECT_NEAR(pic.height, -209.f, 1e-4);
    EXPECT_EQ(pic.textOffset, -19);
    EXPECT_FALSE(pic.caption.has_value());
    for (const auto& b : pic.bars)
        EXPECT_FALSE(b.drawn);
    EXPECT_EQ(pic.bars[0].label, QStringLiteral("S_H"));
    EXPECT_EQ(pic.bars[9].label, QStringLiteral("a_V"));
}

TEST_F(LevelMeterTest, BarLevelsRoundHalvesToEvenAndStartAboveTheBottom)
{
    G.scale.grafikmax = 0;
    G.scale.grafikmin = -250;
    G.analyzer.unitoffset = 107;
    // v is the level times 2.5 rounded half to even: -99 gives -247.5, which becomes -248. The
    // shown value is the level plus the unit offset: -99 + 107 = 8.0. A bar is drawn only when v
    // lies strictly above grafikmin (-250).
    struct Case {
        float level;
        int16_t v;
        bool drawn;
        const char* value;
    } cases[] = {
        {-101.f, -252, false, ""},     // -252.5 rounds to the even -252, below -250
        {-99.f, -248, true, "8.0"},
        {-100.f, -250, false, ""},     // exactly at the bottom: no bar
        {-99.6f, -249, true, "7.4"},   // one unit above
        {-67.3f, -168, true, "39.7"},
        {-1000.f, -2500, false, ""},   // not measured
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const MeasurementRow row = emcRow(127.f, c.level);
        const LevelMeterPicture pic = ComputeLevelMeter(&row);
        EXPECT_EQ(pic.bars[2].v, c.v);
        EXPECT_EQ(pic.bars[2].drawn, c.drawn);
        EXPECT_EQ(pic.bars[2].value, QString::fromLatin1(c.value));
    }

    // A normal-mode row has no polarisation columns: labels only.
    MeasurementRow normal;
    normal.value[Frequency] = 30.f;
    normal.value[Maxhold] = -20.f;
    const LevelMeterPicture pic = ComputeLevelMeter(&normal);
    for (const auto& b : pic.bars)
        EXPECT_FALSE(b.drawn);
    // The frequency is padded to three integer digits, so 30 is shown as 030.000.
    EXPECT_EQ(*pic.caption, QStringLiteral("Measure-Freq.: 030.000MHz"));
}

TEST_F(LevelMeterTest, CaptionAndCursorFrequency)
{
    EXPECT_EQ(LevelMeterCaption(1000.f), QStringLiteral("Measure-Freq.: 1000.000MHz"));
    EXPECT_EQ(LevelMeterCaption(0.15f), QStringLiteral("Measure-Freq.: 000.150MHz"));
    G.ui.decimalSeparator = ',';  // the program's separator, whatever the default locale
    EXPECT_EQ(LevelMeterCaption(0.15f), QStringLiteral("Measure-Freq.: 000,150MHz"));
    G.ui.decimalSeparator = '.';
    G.analyzer.span = 970;
    G.scale.startfreq = 30;
    G.scale.stopfreq = 1000;
    // x runs 0 .. 1000000 across 30 .. 1000 MHz, so x 100000 is 30 + 0.1 x 970 = 127 MHz.
    EXPECT_DOUBLE_EQ(LevelMeterFrequency(100000, CurrentChartMapping()), 127.0);
    EXPECT_DOUBLE_EQ(LevelMeterFrequency(0, CurrentChartMapping()), 30.0);
    G.scale.zoomOn = -1;
    G.scale.zoomStart = 100;
    G.scale.zoomSpan = 50;
    // The zoom shows 100 .. 150 MHz, so the middle x 500000 is 125 MHz.
    EXPECT_DOUBLE_EQ(LevelMeterFrequency(500000, CurrentChartMapping()), 125.0);
    // 15 .. 999 MHz is drawn from 10 to 1000 MHz: two decades.
    G.scale.zoomOn = 0;
    G.scale.startfreq = 15;
    G.scale.stopfreq = 999;
    G.scale.logAxis = 1;
    // The middle of the two decades 10 .. 1000 MHz lies one decade up, at 100 MHz.
    EXPECT_NEAR(LevelMeterFrequency(500000, CurrentChartMapping()), 100.0, 1e-9);
    // Zero span: the one frequency the chart shows.
    G.analyzer.span = 0;
    EXPECT_DOUBLE_EQ(LevelMeterFrequency(700000, CurrentChartMapping()), 15.0);
}

// The rows are at 30, 127, 130 and 500 MHz. x 100000 hits 127 exactly. x 100001 lies just above
// 127, so it takes the next row, 130. x 900000 is 903 MHz, past every row.
TEST_F(LevelMeterTest, WindowShowsTheFirstRowAtOrAboveCursorA)
{
    const QString path = home.file(QStringLiteral("run.emc"));
    ASSERT_TRUE(CreateMeasurementFileAt(path));
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        for (float f : {30.f, 127.f, 130.f, 500.f})
            ASSERT_TRUE(w.appendRow(emcRow(f, -40.f)));
    }
    G.scale.startfreq = 30;
    G.scale.stopfreq = 1000;
    G.scale.grafikmin = -250;
    G.scale.grafikmax = 0;

    // A blank path: an empty caption and nothing drawn.
    LevelMeterWindow* w = ShowLevelMeter();
    ASSERT_TRUE(w);
    EXPECT_EQ(G.ui.levelmeterOpen, -1);
    EXPECT_TRUE(w->caption().isEmpty());
    EXPECT_FALSE(w->hasPicture());

    G.paths.measFilePath = path;
    struct Case {
        int32_t x;
        const char* caption;
    } cases[] = {{100000, "Measure-Freq.: 127.000MHz"},
                 {100001, "Measure-Freq.: 130.000MHz"},
                 {0, "Measure-Freq.: 030.000MHz"},
                 {900000, "Measure-Freq.: 030.000MHz"}};  // past the last row: caption kept
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        G.cursor.cursorAX = c.x;
        DrawLevelMeter();
        EXPECT_EQ(w->caption(), QString::fromLatin1(c.caption));
    }
    // The last draw found no row, so the caption still holds 030.000 while the bars show labels
    // only.
    EXPECT_FALSE(w->picture().bars[0].drawn);  // past the last row: labels only

    G.cursor.cursorAX = 0;
    DrawLevelMeter();
    EXPECT_TRUE(w->picture().bars[0].drawn);

    // Closing stores the place the user gave it and clears the flag.
    const QPoint moved = w->pos() + QPoint(40, 20);
    w->move(moved);
    UnloadLevelMeter();
    EXPECT_EQ(G.ui.levelmeterOpen, 0);
    EXPECT_EQ(LevelMeterWindow::instance(), nullptr);
    // The left position is stored in twips, converted from pixels and rounded to the nearest
    // integer.
    EXPECT_EQ(G.layout.levelmeterLeft, int16_t(std::lround(PixelsToTwips(moved.x()))));

    // Opened again from the menu, it stands there and draws the row at cursor A at once.
    G.cursor.cursorAX = 100000;
    ShowLevelMeter();
    ASSERT_TRUE(LevelMeterWindow::instance());
    EXPECT_EQ(LevelMeterWindow::instance()->pos(), moved);
    EXPECT_EQ(LevelMeterWindow::instance()->caption(), QStringLiteral("Measure-Freq.: 127.000MHz"));
}

}  // namespace
