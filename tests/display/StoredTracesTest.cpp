#include "display/StoredTraces.h"
#include "MeasurementFiles.h"
#include "files/MeasurementFile.h"

#include <gtest/gtest.h>

using namespace MeasurementFormat;

namespace {

TEST(StoredTraces, LevelsRoundHalvesToEven)
{
    struct Case {
        float dB;
        int16_t v;
    } cases[] = {{-41.f, -102}, {-43.f, -108}, {-40.2f, -101}, {-1000.f, -2500}, {0.f, 0}};
    for (const auto& c : cases) {
        int16_t v = 1;
        ASSERT_TRUE(StoredLevel(c.dB, &v));
        EXPECT_EQ(v, c.v) << c.dB;
    }
    int16_t v;
    EXPECT_FALSE(StoredLevel(1e6f, &v));
}

TEST(StoredTraces, FrequencyLinesStopAtTheAxisEndAndKeepEmptyFields)
{
    StoredParams p;
    p.mode = 0;
    p.span = 100;
    p.view.viewmaxhold = 1;
    p.view.viewaverage = 1;
    p.stopfreq = 25;
    const std::vector<MeasurementRow> rows = {RowAt(10, {{Maxhold, -40}, {Average, -50}}),
                                              RowAt(20, {{Maxhold, -41}}),  // average empty: held
                                              RowAt(30, {{Maxhold, -42}, {Average, -60}})};
    const StoredDrawing d = ComputeStoredTraces(rows, p);
    ASSERT_EQ(d.lines.size(), 2u);  // one segment per trace; the row beyond 25 MHz ends it
    EXPECT_EQ(d.lines[0].colorIndex, ColorTable::Average);
    EXPECT_EQ(d.lines[0].y2, -125);
    EXPECT_EQ(d.lines[1].colorIndex, ColorTable::Maxhold);
    EXPECT_EQ(d.lines[1].y2, -102);

    EXPECT_TRUE(ComputeStoredTraces({rows[0]}, p).lines.empty());

    // A normal file shown by polarisation has empty columns: level 0.
    p.paintMode = 1;
    p.stopfreq = 100;
    const StoredDrawing h = ComputeStoredTraces(rows, p);
    ASSERT_FALSE(h.lines.empty());
    EXPECT_EQ(h.lines[0].y1, 0);
}

TEST(StoredTraces, SweepStepSticksRiseAboveTheAmbientPlusMargin)
{
    StoredParams p;
    p.mode = 2;
    p.view.viewmaxhold = 1;
    p.stopfreq = 1000;
    p.grafikmin = -300;
    p.ambient = AmbientOptions{1, 1, 1, 3, 1};  // viewambih, viewambiv, calcambi, ambidist, viewambi
    // Ambients -110 / -107 level units are -44 / -42.8 dBm; the threshold is -107 + 8 = -99.
    auto critical = [](float f, float peak) {
        return RowAt(f, {{Sample, 1}, {Maxhold, peak}, {AmbientH, -44}, {AmbientV, -42.8f}});
    };
    const std::vector<MeasurementRow> rows = {critical(100, -39.6f),  // -99: no stick
                                              critical(200, -39.2f),  // -98: stick
                                              RowAt(300, {{Sample, 0}, {Maxhold, -10}}),
                                              critical(400, -10),     // the last row has its stick too
                                              critical(1500, -10)};   // beyond the chart
    const StoredDrawing d = ComputeStoredTraces(rows, p);
    ASSERT_EQ(d.sticks.size(), 2u);
    EXPECT_FLOAT_EQ(d.sticks[0].f, 200);
    EXPECT_EQ(d.sticks[0].y1, -300);
    EXPECT_EQ(d.sticks[0].y2, -98);
    EXPECT_FLOAT_EQ(d.sticks[1].f, 400);
    EXPECT_EQ(d.sticks[1].y2, -25);
    EXPECT_EQ(d.lines.size(), 6u);  // ambient H and V polylines, three segments each

    // Without the ambient calculation every critical result shows; viewambi only hides lines.
    p.ambient.calcambi = 0;
    p.ambient.viewambi = 0;
    const StoredDrawing all = ComputeStoredTraces(rows, p);
    EXPECT_EQ(all.sticks.size(), 3u);
    EXPECT_TRUE(all.lines.empty());

    // A run of one critical frequency: its only row is the last one read.
    p.stopfreq = 1000;
    const StoredDrawing one = ComputeStoredTraces({critical(1000, -20)}, p);
    ASSERT_EQ(one.sticks.size(), 1u);
    EXPECT_FLOAT_EQ(one.sticks[0].f, 1000);
}

TEST(StoredTraces, ZeroSpanSpacesRowsEvenly)
{
    StoredParams p;
    p.mode = 0;
    p.span = 0;
    p.view.viewsample = 1;
    p.paintMode = 2;  // ignored
    std::vector<MeasurementRow> rows;
    for (int i = 0; i < 2001; ++i)
        rows.push_back(RowAt(500, {{Sample, -50}}));
    const StoredDrawing d = ComputeStoredTraces(rows, p);
    EXPECT_TRUE(d.byChartX);
    ASSERT_EQ(d.lines.size(), 2000u);
    EXPECT_FLOAT_EQ(d.lines.front().x1, 0.f);
    EXPECT_FLOAT_EQ(d.lines.back().x2, 999500.25f);
    EXPECT_EQ(d.lines.back().y2, -125);
}

}  // namespace
