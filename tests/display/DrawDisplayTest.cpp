// The redraw on an offscreen chart view: state it keeps, controls it sets and
// what lands on the pixels.
#include "ChartFixture.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/ChartGeometry.h"
#include "display/Display.h"
#include "display/KnownBands.h"
#include "display/OffscreenChartView.h"
#include "platform/Database.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

const QRgb White = qRgb(255, 255, 255);

class Redraw : public ChartFixture {
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        G.analyzer.reflevel = -30;
        G.analyzer.attenuator = 10;  // grid on -50 units, every 25
        G.view.viewsample = 1;
        G.traces.pointCount = 2001;
        G.traces.sampleTrace.fill(-250);
        G.traces.sampleTime = QDateTime(QDate(2024, 5, 1), QTime(14, 2, 11));
        G.traces.maxholdTime = QDateTime(QDate(2024, 5, 1), QTime(14, 2, 13));
    }
    void TearDown() override
    {
        Hooks() = UiHooks{};
        if (!conn.isEmpty())
            CloseDatabase(conn);
        G.db.mainDb.clear();
        ChartFixture::TearDown();
    }

    // The template definitions database as MainDb().
    void OpenDefinitions()
    {
        conn = NewConnectionName(QStringLiteral("displaytest"));
        ASSERT_TRUE(OpenDatabaseFile(home.file(QStringLiteral("RK720.mdb")), conn, DbMode::ReadWrite));
        G.db.mainDb = conn;
    }
    void Exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(conn, false));
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    // Pixel row of a level and column of a chart x.
    static int Row(double level) { return int(std::floor((0 - level) * H / 300.0)); }
    static int Col(double x) { return int(std::floor(x * W / 1e6)); }
    // True when the colour is within one pixel of (x, y).
    bool Near(int x, int y, QRgb c)
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (Pixel(x + dx, y + dy) == c)
                    return true;
        return false;
    }
    static QRgb Rgb(uint32_t bgr) { return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

    QString conn;
};

TEST_F(Redraw, ACallDuringARedrawDrawsNothingAndLeavesTheHourglass)
{
    G.display.displayBusy = 1;
    G.ui.busy = 0;
    DrawDisplay();
    EXPECT_EQ(G.ui.busy, 0);
    EXPECT_EQ(G.display.displayBusy, 1);
    EXPECT_EQ(Pixel(500, Row(-250)), White);
    G.display.displayBusy = 0;
    DrawDisplay();
    EXPECT_EQ(G.display.displayBusy, 0);
    EXPECT_EQ(G.ui.busy, 0);
    EXPECT_TRUE(Near(500, Row(-250), Rgb(G.colors.screen(ColorTable::Sample))));
}

TEST_F(Redraw, TraceGridAndKnownBandLandOnTheirPixels)
{
    OpenDefinitions();
    G.displayOptions.knownBandsVisible = -1;  // FM broadcast 87.5 .. 108 MHz, -90 .. -20 dBm
    DrawDisplay();
    const QRgb band = Rgb(12648384);
    const QRgb grid = Rgb(G.colors.screen(ColorTable::Grid));
    const QRgb sample = Rgb(G.colors.screen(ColorTable::Sample));
    EXPECT_EQ(Pixel(95, Row(-110)), band);
    EXPECT_EQ(Pixel(80, Row(-110)), White);     // left of the band
    EXPECT_EQ(Pixel(95, Row(-240)), White);     // below -90 dBm
    EXPECT_TRUE(Near(50, Row(-150), grid));     // level grid line
    EXPECT_TRUE(Near(Col(300000), Row(-210), grid));  // frequency grid line at 300 MHz
    EXPECT_TRUE(Near(Col(500000), Row(-250), sample));
    EXPECT_EQ(Pixel(Col(550000), Row(-210)), White);
    // Labels reach the scales.
    EXPECT_EQ(view.unitCaption, QStringLiteral("dBmW"));
    EXPECT_TRUE(view.knownBandsChecked);
    EXPECT_TRUE(view.liveButtonsEnabled);
}

TEST_F(Redraw, KnownBandsFollowThePolarisationAndAFailedQueryDrawsNone)
{
    OpenDefinitions();
    G.displayOptions.knownBandsVisible = -1;
    const QRgb band = Rgb(12648384);
    Exec(QStringLiteral("update knownsignals set ver = 0 where signal = 'FM broadcast'"));
    G.displayOptions.paintMode = 2;
    DrawDisplay();
    EXPECT_EQ(Pixel(95, Row(-110)), White);
    G.displayOptions.paintMode = 1;
    DrawDisplay();
    EXPECT_EQ(Pixel(95, Row(-110)), band);
    // The table is gone: no band, and nothing left over from the last query.
    Exec(QStringLiteral("alter table knownsignals rename to knownsignals_old"));
    DrawDisplay();
    EXPECT_EQ(Pixel(95, Row(-110)), White);
    // No database at all.
    G.db.mainDb.clear();
    DrawDisplay();
    EXPECT_EQ(Pixel(95, Row(-110)), White);
}

// The bands are drawn before the grid; they stand on the logarithmic axis of
// this redraw, not on the bounds a former redraw left behind.
TEST_F(Redraw, KnownBandsOfTheFirstLogarithmicRedrawStandOnItsAxis)
{
    OpenDefinitions();
    G.displayOptions.knownBandsVisible = -1;
    DrawDisplay();
    G.scale.startfreq = 0.15f;
    G.scale.stopfreq = 999;
    G.scale.logAxis = 1;
    DrawDisplay();
    // 0.1 .. 1000 MHz in four decades: 95 MHz stands (log10(95) + 1) / 4 = 0.7444 across.
    EXPECT_EQ(Pixel(Col(744430), Row(-110)), Rgb(12648384));
}

// The band a right click on the chart names: start inside, stop outside.
TEST_F(Redraw, KnownBandNameAtAFrequency)
{
    OpenDefinitions();
    EXPECT_EQ(KnownBandNameAt(MainDb(), 95), QStringLiteral("FM broadcast"));
    EXPECT_EQ(KnownBandNameAt(MainDb(), 87.5), QStringLiteral("FM broadcast"));
    EXPECT_EQ(KnownBandNameAt(MainDb(), 108), std::nullopt);
    EXPECT_EQ(KnownBandNameAt(MainDb(), 940), QStringLiteral("GSM 900 downlink"));
    EXPECT_EQ(KnownBandNameAt(MainDb(), 150), std::nullopt);
    EXPECT_EQ(KnownBandNameAt(MainDb(), std::nan("")), std::nullopt);
    EXPECT_EQ(KnownBandNameAt(QSqlDatabase(), 95), std::nullopt);
}

TEST_F(Redraw, ZeroOrNegativeDivisionDrawsNoLevelGrid)
{
    G.analyzer.dbPerDiv = 0;
    DrawDisplay();
    EXPECT_EQ(Pixel(50, Row(-150)), White);
    EXPECT_EQ(G.display.displayBusy, 0);
}

TEST_F(Redraw, LogarithmicAxisMarksTheDecades)
{
    G.scale.startfreq = 0.15f;
    G.scale.logAxis = 1;
    DrawDisplay();
    EXPECT_FLOAT_EQ(CurrentChartMapping().logStart, 0.1f);
    EXPECT_TRUE(view.logEnabled);
    EXPECT_TRUE(Near(250, Row(-110), Rgb(G.colors.screen(ColorTable::DecadeMarker))));
}

TEST_F(Redraw, LogAxisNeedsTenTimesTheStart)
{
    G.scale.logAxis = 1;
    G.scale.startfreq = 150;
    view.logChecked = true;
    DrawDisplay();
    EXPECT_EQ(G.scale.logAxis, 0);
    EXPECT_FALSE(view.logEnabled);
    EXPECT_FALSE(view.logChecked);
    G.scale.startfreq = 100;
    G.scale.logAxis = 1;
    DrawDisplay();
    EXPECT_EQ(G.scale.logAxis, 1);
    EXPECT_TRUE(view.logEnabled);
}

// The zoom window is the axis of the chart's mapping; the shared scale keeps
// the analyzer's axis all the time, also for the preview drawn from it.
TEST_F(Redraw, ZoomWindowIsTheAxisOfTheMappingOnly)
{
    G.scale.zoomOn = -1;
    G.scale.zoomStart = -5;  // below the start: moved up
    G.scale.zoomSpan = 10;
    G.display.previewOpen = 1;
    float seenStart = -1, seenStop = -1, scaleStart = -1, scaleStop = -1;
    int busyInPreview = -1;
    Hooks().previewReport = [&] {
        const ChartMapping m = CurrentChartMapping();
        seenStart = m.startfreq;
        seenStop = m.stopfreq;
        scaleStart = G.scale.startfreq;
        scaleStop = G.scale.stopfreq;
        busyInPreview = G.display.displayBusy;
    };
    DrawDisplay();
    EXPECT_FLOAT_EQ(seenStart, 0);
    EXPECT_FLOAT_EQ(seenStop, 10);
    EXPECT_FLOAT_EQ(scaleStart, 0);
    EXPECT_FLOAT_EQ(scaleStop, 1000);
    EXPECT_EQ(busyInPreview, 1);
    EXPECT_FLOAT_EQ(G.scale.startfreq, 0);
    EXPECT_FLOAT_EQ(G.scale.stopfreq, 1000);
    EXPECT_FLOAT_EQ(G.scale.zoomStart, 0);
    EXPECT_TRUE(view.zoomChecked);
    EXPECT_EQ(view.zoomStartText, QStringLiteral("0.000"));
    EXPECT_EQ(view.zoomSpanText, QStringLiteral("10.000"));
    EXPECT_EQ(view.readouts().freqa, QStringLiteral("1.000M"));  // cursor A at 10 % of the zoom
    // A window reaching past the stop is moved to end there.
    G.scale.zoomStart = 995;
    DrawDisplay();
    EXPECT_FLOAT_EQ(seenStart, 990);
    EXPECT_FLOAT_EQ(seenStop, 1000);
    EXPECT_FLOAT_EQ(G.scale.zoomStart, 990);
    EXPECT_FLOAT_EQ(G.scale.startfreq, 0);
    G.scale.zoomOn = 0;
    DrawDisplay();
    EXPECT_FALSE(view.zoomChecked);
}

TEST_F(Redraw, LevelMeterFollowsOnlyWhenOpen)
{
    int calls = 0;
    Hooks().drawLevelMeter = [&] { ++calls; };
    DrawDisplay();
    EXPECT_EQ(calls, 0);
    G.ui.levelmeterOpen = -1;
    DrawDisplay();
    EXPECT_EQ(calls, 1);
}

TEST_F(Redraw, DistanceCaption)
{
    G.workplace.correctionon = 1;
    G.workplace.configdist = 3;
    G.limits.lmaxdist = 10;
    DrawDisplay();
    EXPECT_TRUE(view.distanceVisible);
    EXPECT_EQ(view.distanceCaption, QStringLiteral("Distance from DUT:  3m offset -10.5dB"));
    G.limits.lmaxdist = 3;
    DrawDisplay();
    EXPECT_EQ(view.distanceCaption, QStringLiteral("Distance from DUT:  3m"));
    G.limits.lmaxdist = 0;
    DrawDisplay();
    EXPECT_EQ(view.distanceCaption, QStringLiteral("Distance from DUT:  3m"));
    G.workplace.configdist = 0;
    DrawDisplay();
    EXPECT_FALSE(view.distanceVisible);
    EXPECT_EQ(view.distanceCaption, QStringLiteral("Distance from DUT:  3m"));  // left as it was
}

TEST_F(Redraw, CaptionCarriesTheReadTimesOfTheShownTraces)
{
    DrawDisplay();
    EXPECT_EQ(view.caption(), QStringLiteral("   Sam:14:02:11"));
    G.view.viewmaxhold = 1;
    DrawDisplay();
    EXPECT_EQ(view.caption(), QStringLiteral("Sam:14:02:11   Max:14:02:13"));
    G.view = ViewFlags{};
    G.peak.peakFreq = 123;
    DrawDisplay();
    EXPECT_EQ(view.caption(), QString());
    EXPECT_EQ(G.peak.peakLevel, -1000);
    EXPECT_FLOAT_EQ(G.peak.peakFreq, 123);
}

TEST_F(Redraw, PeakOfTheLiveTraces)
{
    G.view.viewab = 1;  // the memory trace, either memory flag shows it
    G.traces.memoryTrace.fill(-280);
    G.traces.memoryTrace[1001] = -20;
    DrawDisplay();
    EXPECT_EQ(G.peak.peakLevel, -20);
    // Point 1001 of 2001 on 0 .. 1000 MHz: 1000 MHz x 1000 / 2001.
    EXPECT_FLOAT_EQ(G.peak.peakFreq, 499.750125f);
    EXPECT_TRUE(Near(Col(100000), Row(-280), Rgb(G.colors.screen(ColorTable::Memory))));  // 100 MHz
    // Zero span: the peak is a chart position.
    G.analyzer.span = 0;
    DrawDisplay();
    EXPECT_FLOAT_EQ(G.peak.peakFreq, 499750.125f);  // 1,000,000 x 1000 / 2001
    // Zero span prints only its caption on the frequency scale.
    bool magenta = false;
    const QImage& scale = view.freqScale()->image();
    for (int x = 0; x < scale.width() && !magenta; ++x)
        for (int y = 0; y < scale.height() && !magenta; ++y)
            magenta = scale.pixel(x, y) == qRgb(128, 0, 128);
    EXPECT_TRUE(magenta);
}

TEST_F(Redraw, DraggingACursorErasesExactlyItsLastLines)
{
    G.cursor.cursorAX = 150000;  // off the grid: on white the not-xor pen shows its own colour
    G.cursor.cursorAY = -110;
    G.cursor.cursorBY = -210;
    DrawDisplay();
    const QImage drawn = view.chart()->image().copy();
    const QRgb colorA = Rgb(G.colors.screen(ColorTable::CursorA));
    bool onLine = false;
    for (int y = 0; y < H && !onLine; ++y)
        onLine = Pixel(Col(150000), y) == colorA;
    EXPECT_TRUE(onLine);
    EXPECT_EQ(view.readouts().freqa, QStringLiteral("150.000M"));
    EXPECT_EQ(view.readouts().leva, QStringLiteral("-44.0"));

    ASSERT_TRUE(ChartMouseMove(Qt::LeftButton, 155000, -150));
    EXPECT_NE(view.chart()->image(), drawn);
    EXPECT_EQ(view.readouts().freqa, QStringLiteral("155.000M"));
    ChartMouseMove(Qt::LeftButton, 150000, -110);
    EXPECT_EQ(view.chart()->image(), drawn);
}

TEST_F(Redraw, BadAxesAndWindowsDrawWhatTheyCanAndReturn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float start, stop;
        int16_t min, max;
        uint8_t log;
    } cases[] = {
        {"zero-height window", 0, 1000, -100, -100, 0},
        {"start above stop", 1000, 0, -300, 0, 0},
        {"undefined start", nan, 1000, -300, 0, 0},
        {"endless stop", 0, inf, -300, 0, 0},
        {"endless stop, log", 0, inf, -300, 0, 1},
        {"undefined stop, log", 0, nan, -300, 0, 1},
        {"log from 0 MHz", 0, 1000, -300, 0, 1},
        {"window unset", 0, 1000, 1000, -1000, 0},
        {"huge window", 0, 1000, -32768, 32767, 0},
        {"start equals stop", 500, 500, -300, 0, 0},
    };
    OpenDefinitions();
    G.displayOptions.knownBandsVisible = -1;
    G.view.viewmaxhold = 1;
    G.traces.maxholdTrace.fill(32767);
    for (const Case& c : cases) {
        G.scale.startfreq = c.start;
        G.scale.stopfreq = c.stop;
        G.scale.grafikmin = c.min;
        G.scale.grafikmax = c.max;
        G.scale.logAxis = c.log;
        DrawDisplay();
        EXPECT_EQ(G.display.displayBusy, 0) << c.what;
        EXPECT_EQ(G.ui.busy, 0) << c.what;
    }
    // Log from 0 MHz: the trace still starts at the left edge.
    G.scale.startfreq = 0;
    G.scale.stopfreq = 1000;
    G.scale.grafikmin = -300;
    G.scale.grafikmax = 0;
    G.scale.logAxis = 1;
    G.view.viewmaxhold = 0;
    DrawDisplay();
    EXPECT_TRUE(Near(1, Row(-250), Rgb(G.colors.screen(ColorTable::Sample))));
}

}  // namespace
