#include "display/LimitLines.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

LimitAxis linear(float start, float stop)
{
    return LimitAxis{start, stop, false, false};
}

TEST(LimitLines, VisiblePartsOfTheSegments)
{
    // Points at 10, 20, 30 MHz in a window of 15 to 25 MHz.
    const auto d = ComputeLimitLine({{10, -10}, {20, -20}, {30, -40}}, linear(15, 25), false);
    ASSERT_EQ(d.pieces.size(), 2u);
    EXPECT_FLOAT_EQ(d.pieces[0].f1, 15);
    EXPECT_EQ(d.pieces[0].y1, -37);  // -15 dB x 2.5 = -37.5, truncated
    EXPECT_FLOAT_EQ(d.pieces[0].f2, 20);
    EXPECT_EQ(d.pieces[0].y2, -50);
    EXPECT_FLOAT_EQ(d.pieces[1].f1, 20);
    EXPECT_FLOAT_EQ(d.pieces[1].f2, 25);
    EXPECT_EQ(d.pieces[1].y2, -75);
    // The first point is never compared; a segment cut at the stop compares its cut level.
    EXPECT_EQ(d.compared, (std::vector<float>{-20, -30}));

    // One segment across the whole window.
    const auto w = ComputeLimitLine({{0, 0}, {100, -100}}, linear(40, 60), false);
    ASSERT_EQ(w.pieces.size(), 1u);
    EXPECT_EQ(w.pieces[0].y1, -100);
    EXPECT_EQ(w.pieces[0].y2, -150);

    // A single point draws nothing.
    EXPECT_TRUE(ComputeLimitLine({{50, -10}}, linear(0, 100), false).pieces.empty());
}

TEST(LimitLines, InterpolationAgainstTheAxis)
{
    const std::vector<CurvePoint> pts = {{30, -40}, {1000, -60}};
    // Logarithmic flag on a linear axis: about fifty pieces, halfway at the geometric mean.
    const auto d = ComputeLimitLine(pts, linear(30, 1000), true);
    ASSERT_EQ(d.pieces.size(), 50u);
    // Drawn to its end point, joined piece to piece.
    EXPECT_FLOAT_EQ(d.pieces.front().f1, 30.0f);
    EXPECT_FLOAT_EQ(d.pieces.back().f2, 1000.0f);
    EXPECT_EQ(d.pieces.back().y2, -150);
    for (size_t i = 1; i < d.pieces.size(); ++i)
        EXPECT_FLOAT_EQ(d.pieces[i].f1, d.pieces[i - 1].f2) << i;
    const double mid = std::sqrt(30.0 * 1000.0);
    for (const auto& p : d.pieces)
        if (p.f1 <= mid && p.f2 >= mid) {
            EXPECT_NEAR((p.y1 + p.y2) / 2.0, -125, 3);
        }
    // Logarithmic flag on a logarithmic axis, equal levels, or a sliver: straight.
    EXPECT_EQ(ComputeLimitLine(pts, LimitAxis{30, 1000, true, false}, true).pieces.size(), 1u);
    EXPECT_EQ(ComputeLimitLine({{30, -40}, {1000, -40}}, linear(30, 1000), true).pieces.size(), 1u);
    EXPECT_EQ(ComputeLimitLine({{100, -40}, {100.0005f, -60}}, linear(30, 1000), true).pieces.size(), 1u);
    // Linear flag on a logarithmic axis: pieces again.
    EXPECT_GE(ComputeLimitLine(pts, LimitAxis{30, 1000, true, false}, false).pieces.size(), 49u);
}

// The template's conducted step (5 MHz at -51, 5.001 MHz at -47 dBm): on the
// chart and on the page every piece that starts at or above 5.001 MHz lies
// at -47, every piece that ends at or below 5 MHz at -51, on either axis.
TEST(LimitLines, StepOfOneKilohertzKeepsEachPointsLevel)
{
    const std::vector<CurvePoint> line = {{0.15f, -41}, {0.5f, -51}, {5, -51}, {5.001f, -47}, {30, -47}};
    const int16_t low = int16_t(std::trunc(-51 * 2.5)), high = int16_t(std::trunc(-47 * 2.5));
    for (const LimitAxis& axis : {linear(4.99f, 5.01f), LimitAxis{4.99f, 5.01f, true, false},
                                  linear(0.15f, 30), LimitAxis{0.15f, 30, true, false}})
        for (bool log : {true, false}) {
            std::vector<LimitDrawing> drawings = {ComputeLimitLine(line, axis, log)};
            for (bool rounded : {true, false})
                drawings.push_back(ComputeReportLimitLine(line, axis, log, LimitSubSteps{16, rounded}));
            for (const LimitDrawing& d : drawings) {
                ASSERT_FALSE(d.pieces.empty());
                for (const LimitPiece& p : d.pieces) {
                    if (p.f1 >= 5.001f) {
                        EXPECT_EQ(p.y1, high) << p.f1;
                        EXPECT_EQ(p.y2, high) << p.f2;
                    }
                    if (p.f2 <= 5.0f && p.f1 >= 0.5f) {
                        EXPECT_EQ(p.y1, low) << p.f1;
                        EXPECT_EQ(p.y2, low) << p.f2;
                    }
                    if (p.f1 == 5.0f && p.f2 == 5.001f) {
                        EXPECT_EQ(p.y1, low);
                        EXPECT_EQ(p.y2, high);
                    }
                }
            }
        }
}

TEST(LimitLines, ZeroSpanIsOneHorizontalLineWithoutExtrapolation)
{
    const std::vector<CurvePoint> pts = {{50, -40}, {150, -60}};
    const auto d = ComputeLimitLine(pts, LimitAxis{100, 100, false, true}, false);
    ASSERT_TRUE(d.horizontalY.has_value());
    EXPECT_FLOAT_EQ(*d.horizontalY, -125.f);
    EXPECT_FALSE(ComputeLimitLine(pts, LimitAxis{40, 40, false, true}, false).horizontalY);
    EXPECT_FALSE(ComputeLimitLine(pts, LimitAxis{160, 160, false, true}, false).horizontalY);
    EXPECT_TRUE(ComputeLimitLine({{100, -10}}, LimitAxis{100, 100, false, true}, false).horizontalY);
}

TEST(LimitLines, WideningToTheExtremeLevels)
{
    LimitExtremes e;
    e.take({-120.f});
    int16_t gmin = -250, gmax = -100;
    EXPECT_TRUE(e.widen(gmin, gmax));
    EXPECT_EQ(gmin, -300);
    EXPECT_EQ(gmax, -100);
    e.take({-30.f});
    EXPECT_TRUE(e.widen(gmin, gmax));
    EXPECT_EQ(gmax, -75);
    EXPECT_FALSE(e.widen(gmin, gmax));  // the repeated pass fits
    LimitExtremes half;
    half.take({-100.2f});  // -250.5 rounds to the even -250
    EXPECT_EQ(half.lowest, -250);
}

}  // namespace
