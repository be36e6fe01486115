#include "TablesFixture.h"
#include "display/Surface.h"
#include "tables/Preview.h"

#include <cmath>

namespace {

TEST(PreviewGeometry, LogarithmicSegmentsBendBetweenThePoints)
{
    const ChartMapping m = PreviewMapping(0, 100);
    const auto log = PreviewSegment(m, 1, 0, 100, 20, true);
    ASSERT_GE(log.size(), 50u);
    ASSERT_LE(log.size(), 51u);
    // The piece that starts at 50.5 MHz starts at 20 log10(50.5) / 2 = 17.03 dB.
    const double x505 = m.x(50.5);
    bool found = false;
    for (const ChartLine& l : log) {
        if (std::fabs(l.x1 - x505) <= 1) {
            EXPECT_NEAR(l.y1, 17.03, 0.01);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_NEAR(log.back().x2, 1e6, 0.5);
    EXPECT_DOUBLE_EQ(log.back().y2, 20.0);

    // Straight: unticked, flat, vertical, or an end at 0 MHz.
    struct Case {
        float f1, l1, f2, l2;
        bool logarithmic;
    };
    for (const Case& c : {Case{1, 0, 100, 20, false}, Case{1, 5, 100, 5, true}, Case{50, 0, 50, 20, true},
                          Case{0, 0, 100, 20, true}})
        EXPECT_EQ(PreviewSegment(m, c.f1, c.l1, c.f2, c.l2, c.logarithmic).size(), 1u) << c.f1 << " " << c.l1;
    // Below 0 MHz nothing is drawn.
    EXPECT_TRUE(PreviewSegment(m, -1, 0, 10, 0, false).empty());
}

TEST(PreviewGeometry, GridLabelsScalesAndTheFlatRange)
{
    PreviewInput in;
    in.freqMin = 0;
    in.freqMax = 30;
    in.levelMin = -60;
    in.levelMax = -40;
    in.points = {{1, 0.15f, -60}, {2, 30, -40}};
    in.stripRatio = 1.5;
    PreviewGeometry g = ComputePreview(in);
    EXPECT_EQ(g.grid.size(), 15u);
    ASSERT_EQ(g.freqLabels.size(), 10u);
    EXPECT_FLOAT_EQ(g.freqLabels[0].f, 0.f);
    EXPECT_FLOAT_EQ(g.freqLabels[1].f, 3.f);
    EXPECT_DOUBLE_EQ(g.freqLabels[9].x, 900000.0);
    EXPECT_EQ(g.levelLabels, (std::vector<float>{-60, -56, -52, -48, -44, -40}));
    ASSERT_EQ(g.curve.size(), 1u);
    EXPECT_DOUBLE_EQ(g.curve[0].x1, 5000.0);  // 0.5 % of the width
    EXPECT_DOUBLE_EQ(g.picture.top, -39.0);
    EXPECT_DOUBLE_EQ(g.picture.height, -22.0);
    EXPECT_DOUBLE_EQ(g.strip.height, -33.0);

    in.turned = true;  // a gain: the lowest stored level on top
    g = ComputePreview(in);
    EXPECT_DOUBLE_EQ(g.picture.top, -61.0);
    EXPECT_DOUBLE_EQ(g.picture.height, 22.0);

    in.levelMin = in.levelMax = 5;  // flat: widened by 1 dB each way
    in.freqMin = in.freqMax = 50;   // one frequency: everything at the left edge
    g = ComputePreview(in);
    EXPECT_FLOAT_EQ(g.levelMin, 4.f);
    EXPECT_FLOAT_EQ(g.levelMax, 6.f);
    for (const auto& l : g.freqLabels)
        EXPECT_DOUBLE_EQ(l.x, 0.0);
}

// Labels keep their places from the left; one that would run into the one
// before it, or past the strip's end, is left out (its tick stays).
TEST(PreviewGeometry, FrequencyLabelsThatWouldOverlapAreLeftOut)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> labels;
        double right;
        std::vector<bool> written;
    } cases[] = {
        {"room for all", {{0, 30}, {40, 30}, {80, 30}}, 200, {true, true, true}},
        {"every other one fits", {{0, 40}, {30, 40}, {60, 40}, {90, 40}}, 200, {true, false, true, false}},
        {"touching the gap is clear", {{0, 30}, {34, 30}}, 200, {true, true}},
        {"one short of the gap overlaps", {{0, 30}, {33, 30}}, 200, {true, false}},
        {"the last runs past the strip", {{0, 30}, {50, 30}, {180, 30}}, 200, {true, true, false}},
        {"a left-out label frees nothing", {{0, 50}, {20, 50}, {52, 20}, {56, 10}}, 200,
         {true, false, false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreqLabelsThatFit(c.labels, c.right, 4), c.written) << c.name;
}

class PreviewPaint : public TablesFixture {};

TEST_F(PreviewPaint, LimitPreviewOnOffscreenSurfaces)
{
    Surface p1, p2, p3;
    p1.setSize(QSize(200, 100));
    p2.setSize(QSize(50, 130));
    p3.setSize(QSize(200, 30));
    p1.setBackColor(Qt::white);
    for (Surface* s : {&p1, &p2, &p3})
        s->clear();
    G.defEdit.limitFreqMin = 0;
    G.defEdit.limitFreqMax = 100;
    G.defEdit.limitLevelMin = -60;
    G.defEdit.limitLevelMax = -60;
    G.defEdit.limitUnitOffset = 107;
    DrawLimitPreview(p1, p2, p3, {{1, 0, -60}, {2, 100, -60}}, false);
    EXPECT_FLOAT_EQ(G.defEdit.limitLevelMax, -59.f);  // widened in place

    const QImage& img = p1.image();
    const QColor limit = FromRgbValue(G.colors.screen(ColorTable::Limitline));
    const QColor grid = FromRgbValue(G.colors.screen(ColorTable::Grid));
    // The flat curve runs through the middle of the picture at -60 dB.
    const QPointF mid = p1.transform().map(QPointF(500000, -60));
    EXPECT_EQ(img.pixelColor(int(mid.x()) + 7, int(mid.y())), limit);
    // A vertical grid line at the first tenth, away from the curve.
    const QPointF tenth = p1.transform().map(QPointF(100000, -59.5));
    EXPECT_EQ(img.pixelColor(int(tenth.x()), int(tenth.y())), grid);
    EXPECT_EQ(img.pixelColor(int(tenth.x()) + 5, int(tenth.y())), QColor(Qt::white));
    // Ticks on both strips in the label colour.
    const QColor label = FromRgbValue(PreviewLabelColor);
    const QPointF tick = p2.transform().map(QPointF(9, -59.8));  // min + 2/5 of the widened range
    EXPECT_EQ(p2.image().pixelColor(int(tick.x()), int(tick.y())), label);
    const QPointF ftick = p3.transform().map(QPointF(500000, 9));
    EXPECT_EQ(p3.image().pixelColor(int(ftick.x()), int(ftick.y())), label);
}

}  // namespace
