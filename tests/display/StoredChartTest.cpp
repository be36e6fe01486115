// Limit lines and stored measurements on an offscreen chart.
#include "ChartFixture.h"
#include "MeasurementFiles.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/OffscreenChartView.h"
#include "files/MeasurementFile.h"
#include "platform/Database.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>
#include <cmath>

using namespace MeasurementFormat;

namespace {

const QRgb Red = qRgb(255, 0, 0);    // max hold / peak, limit line 1
const QRgb Blue = qRgb(0, 0, 255);   // average, limit line 2

class StoredChart : public ChartFixture {
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        QFile::copy(home.file(QStringLiteral("RK720.mdb")), home.file(QStringLiteral("default.mdb")));
        G.paths.mainDbPath = home.file(QStringLiteral("default.mdb"));
        OpenDefinitionsDatabase();
    }
    void TearDown() override
    {
        CloseMainDb();
        ChartFixture::TearDown();
    }

    int Row(double level) const
    {
        return int(std::floor((G.scale.grafikmax - level) * H / double(G.scale.grafikmax - G.scale.grafikmin)));
    }
    static int Col(double f) { return int(std::floor(f / 1000.0 * W)); }
    bool Near(int x, int y, QRgb c)
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (x + dx >= 0 && x + dx < W && y + dy >= 0 && y + dy < H && Pixel(x + dx, y + dy) == c)
                    return true;
        return false;
    }
    bool ColumnHas(int x, QRgb c)
    {
        for (int y = 0; y < H; ++y)
            if (Pixel(x, y) == c)
                return true;
        return false;
    }

    QString makeFile(const std::vector<MeasurementRow>& rows, const std::vector<CurvePoint>& l1,
                     const std::vector<CurvePoint>& l2)
    {
        return WriteMeasurementFile(home.file(QStringLiteral("m.emc")), rows, l1, l2);
    }
};

TEST_F(StoredChart, LimitLineFromTheDatabaseAndTheWidenedWindow)
{
    G.view.viewlimitmax = 1;
    G.limits.maxholdLimitNr = 1;  // -77 dBm to 230 MHz, -70 dBm above
    DrawDisplay();
    EXPECT_TRUE(Near(Col(500), Row(-175), Red));
    EXPECT_TRUE(Near(Col(100), Row(-192), Red));
    EXPECT_FALSE(ColumnHas(Col(10), Red));  // before the first point: nothing
    EXPECT_EQ(G.scale.grafikmin, -300);

    // A limit below the window widens it to the limit and the chart is drawn again.
    G.scale.grafikmin = -150;
    DrawDisplay();
    EXPECT_EQ(G.scale.grafikmin, -192);  // -77 dBm is -192.5 units, rounded half to even
    EXPECT_TRUE(Near(Col(500), Row(-175), Red));

    // An unset window (1000) draws no limit line and widens nothing.
    G.scale.grafikmin = 1000;
    G.scale.grafikmax = -1000;
    DrawDisplay();
    EXPECT_EQ(G.scale.grafikmin, 1000);
}

TEST_F(StoredChart, NormalFileDrawsItsTracesAndItsOwnLimitLines)
{
    G.view.viewmaxhold = 1;
    G.view.viewlimitave = 1;
    G.display.displayFromFile = 1;
    G.traces.dat = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    // Line 2 shorter than line 1: its empty rows must not become a point at 0 MHz.
    G.paths.measFilePath = makeFile({RowAt(100, {{Maxhold, -40}}), RowAt(900, {{Maxhold, -40}})},
                                    {{100, -20}, {500, -20}, {900, -20}}, {{400, -100}, {600, -100}});
    DrawDisplay();
    EXPECT_TRUE(Near(Col(500), Row(-100), Red));
    EXPECT_TRUE(Near(Col(500), Row(-250), Blue));
    EXPECT_FALSE(ColumnHas(Col(100), Blue));
    EXPECT_FALSE(view.liveButtonsEnabled);
    EXPECT_EQ(view.legend[2], QStringLiteral("Mem B"));
    EXPECT_EQ(view.caption(), QStringLiteral("Measure date: 5 Mar 2024"));  // midnight: no time
    // The long time as the live caption shows it, without a zone name.
    G.traces.dat = QDateTime(QDate(2024, 3, 5), QTime(14, 2, 11));
    DrawDisplay();
    EXPECT_EQ(view.caption(), QStringLiteral("Measure date: 5 Mar 2024 14:02:11"));
}

TEST_F(StoredChart, SweepStepResultsAreSticksAboveTheAmbient)
{
    G.modeState.mode = 2;
    G.view.viewmaxhold = 1;
    G.display.displayFromFile = 1;
    G.ambient = AmbientOptions{1, 1, 1, 0, 0};
    G.paths.measFilePath = makeFile(
        {RowAt(200, {{Sample, 1}, {Maxhold, -60}, {AmbientH, -90}, {AmbientV, -90}}),
         RowAt(400, {{Sample, 0}, {Maxhold, -30}, {AmbientH, -90}, {AmbientV, -90}}),
         RowAt(600, {{Sample, 1}, {Maxhold, -95}, {AmbientH, -90}, {AmbientV, -90}}),
         RowAt(800, {{Sample, 1}, {Maxhold, -20}})},
        {}, {});
    DrawDisplay();
    EXPECT_TRUE(Near(Col(200), Row(-160), Red));   // critical and above the ambient
    EXPECT_FALSE(ColumnHas(Col(400), Red));        // not critical
    EXPECT_FALSE(ColumnHas(Col(600), Red));        // below the ambient
    EXPECT_TRUE(ColumnHas(Col(800), Red));         // the last row has its stick too
    EXPECT_EQ(view.legend[2], QStringLiteral("Sweep"));
}

// Equal critical results at 990 MHz and at the stop, 1000 MHz, and at the
// start: each has its stick inside the picture, at 100 % and at 125 %,
// the stop's in the last pixel column, the start's in the first.
TEST_F(StoredChart, EveryStoredRowOfTheRangeHasItsStickTheStartAndTheStopIncluded)
{
    G.modeState.mode = 2;
    G.view.viewmaxhold = 1;
    G.display.displayFromFile = 1;
    G.scale.startfreq = 30;
    G.ambient = AmbientOptions{};
    G.paths.measFilePath = makeFile({RowAt(30, {{Sample, 1}, {Maxhold, -60}}), RowAt(500, {{Sample, 0}, {Maxhold, -60}}),
                                     RowAt(990, {{Sample, 1}, {Maxhold, -60}}), RowAt(1000, {{Sample, 1}, {Maxhold, -60}})},
                                    {}, {});
    for (double ratio : {1.0, 1.25}) {
        SCOPED_TRACE(ratio);
        view.chart()->setSize(QSize(W, H), ratio);
        DrawDisplay();
        const QImage& image = view.chart()->image();
        const auto redIn = [&](int x) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                n += image.pixel(x, y) == Red;
            return n;
        };
        const int last = image.width() - 1;
        const int at990 = int(std::floor(960.0 / 970.0 * image.width()));
        EXPECT_GT(redIn(last), image.height() / 3);
        EXPECT_GT(redIn(0), image.height() / 3);
        EXPECT_GT(redIn(at990) + redIn(at990 - 1), image.height() / 3);
        EXPECT_EQ(redIn(image.width() / 2), 0);  // 500 MHz is not critical
    }
}

TEST_F(StoredChart, SubSteppedLimitSegmentReachesItsEndPoint)
{
    // A logarithmic limit on a linear axis is drawn in sub-steps; the last of
    // them ends at 1000 MHz (-80 dBm, -200 units), as the report draws it.
    G.view.viewlimitmax = 1;
    G.limits.lmaxlog = -1;
    G.display.displayFromFile = 1;
    G.paths.measFilePath = makeFile({}, {{30, -40}, {1000, -80}}, {});
    DrawDisplay();
    EXPECT_TRUE(Near(Col(500), Row(2.5 * (-40 - 40 * std::log10(500 / 30.0) / std::log10(1000 / 30.0))), Red));
    EXPECT_TRUE(Near(Col(995), Row(-199.9), Red));
    EXPECT_TRUE(Near(W - 1, Row(-200), Red));
}

TEST_F(StoredChart, SteppedEmcFileDrawsItsResultsAsLines)
{
    G.modeState.mode = 1;
    G.view.viewmaxhold = 1;
    G.view.viewaverage = 1;
    G.display.displayFromFile = 1;
    // Stepped results: peak and average by polarisation, -1000 where not measured.
    G.paths.measFilePath = makeFile({RowAt(100, {{Maxhold, -40}, {Average, -100}, {HMaxhold, -40}, {VMaxhold, -1000}}),
                                     RowAt(900, {{Maxhold, -40}, {Average, -100}, {HMaxhold, -40}, {VMaxhold, -1000}})},
                                    {}, {});
    DrawDisplay();
    EXPECT_TRUE(Near(Col(500), Row(-100), Red));
    EXPECT_TRUE(Near(Col(500), Row(-250), Blue));
    EXPECT_EQ(view.legend[2], QStringLiteral("Sweep"));

    // The vertical view: the not-measured peak lies far below the window.
    G.displayOptions.paintMode = 2;
    DrawDisplay();
    EXPECT_FALSE(ColumnHas(Col(500), Red));
}

TEST_F(StoredChart, ABrokenFileDrawsNothingAndNeverCrashes)
{
    G.view.viewmaxhold = 1;
    G.view.viewlimitmax = 1;
    G.display.displayFromFile = 1;
    QFile junk(home.file(QStringLiteral("junk.mes")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("garbage");
    junk.close();
    for (const QString& path : {junk.fileName(), home.file(QStringLiteral("none.mes")), QString()}) {
        G.paths.measFilePath = path;
        DrawDisplay();
        EXPECT_FALSE(ColumnHas(Col(500), Red));
        EXPECT_EQ(G.display.displayBusy, 0);
    }
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("none.mes"))));
}

}  // namespace
