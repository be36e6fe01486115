// The report's own walk of a limit line and its level grid below the window.
#include "display/ChartGeometry.h"
#include "display/LimitLines.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Each case passes two or more curve points through ComputeReportLimitLine and checks the piece
// count, the first piece's ends and where the last piece ends. Levels come out at 2.5 units per
// dB. In "cut at the axis start" the line from (10, -40) to (50, -50) is cut at 30, which is
// halfway, so the level there is -45 dB, or -112.5 units, kept as -112.
TEST(ReportLimitLine, SegmentsAreCutInterpolatedAndConverted)
{
    // Sixteen pieces per bent segment with the paper's rounding. The next test compares this pair
    // with the preview's {50, false}.
    const LimitSubSteps paper{16, true};
    struct Case {
        const char* name;
        std::vector<CurvePoint> points;
        LimitAxis axis;
        bool logFlag;
        size_t pieces;
        LimitPiece first;
        float lastEnd;
    } cases[] = {
        {"flat segment inside", {{30, -40}, {230, -40}}, {0, 1000, false, false}, false, 1, {30, -100, 230, -100}, 230},
        {"cut at the axis start", {{10, -40}, {50, -50}}, {30, 1000, false, false}, false, 1, {30, -112, 50, -125}, 50},
        {"cut at both ends", {{0, -20}, {1000, -70}}, {100, 200, false, false}, false, 1, {100, -62, 200, -75}, 200},
        {"log axis, linear line", {{30, -40}, {1000, -60}}, {30, 1000, true, false}, false, 16, {30, -100, 90.625f, -103}, 1000},
        {"log axis, log line: straight", {{30, -40}, {1000, -60}}, {30, 1000, true, false}, true, 1, {30, -100, 1000, -150}, 1000},
        {"linear axis, log line from 0 MHz", {{0, 0}, {30, -100}}, {0, 1000, false, false}, true, 16, {0, 0, 1.875f, -224}, 30},
        {"equal levels stay straight", {{0, -40}, {30, -40}}, {0, 1000, false, false}, true, 1, {0, -100, 30, -100}, 30},
        {"a single point draws nothing", {{30, -40}}, {0, 1000, false, false}, false, 0, {}, 0},
        {"wholly below the axis", {{1, -40}, {20, -40}}, {30, 1000, false, false}, false, 0, {}, 0},
        {"touching the start: zero width", {{10, -40}, {30, -40}}, {30, 1000, false, false}, false, 1, {30, -100, 30, -100}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LimitDrawing d = ComputeReportLimitLine(c.points, c.axis, c.logFlag, paper);
        ASSERT_EQ(d.pieces.size(), c.pieces);
        EXPECT_FALSE(d.horizontalY);
        if (c.pieces == 0)
            continue;
        EXPECT_FLOAT_EQ(d.pieces[0].f1, c.first.f1);
        EXPECT_EQ(d.pieces[0].y1, c.first.y1);
        // Interpolated piece ends get a tolerance. A linear line on a log axis has its first of
        // sixteen pieces end at 30 + 970 / 16 = 90.625. A log line from 0 to 30 MHz has its first
        // piece end at 30 / 16 = 1.875.
        EXPECT_NEAR(d.pieces[0].f2, c.first.f2, 1e-3);
        EXPECT_EQ(d.pieces[0].y2, c.first.y2);
        EXPECT_NEAR(d.pieces.back().f2, c.lastEnd, 1e-3);
    }
}

TEST(ReportLimitLine, PieceLevelsRoundOnPaperAndTruncateInThePreview)
{
    // -75 dBm at a piece end: -187.5 level units.
    const std::vector<CurvePoint> pts{{100, -75}, {200, -85}};
    const LimitAxis axis{100, 200, true, false};
    const LimitDrawing paper = ComputeReportLimitLine(pts, axis, false, {16, true});
    const LimitDrawing preview = ComputeReportLimitLine(pts, axis, false, {50, false});
    ASSERT_EQ(paper.pieces.size(), 16u);
    ASSERT_EQ(preview.pieces.size(), 50u);
    EXPECT_EQ(paper.pieces[0].y1, -188);
    EXPECT_EQ(preview.pieces[0].y1, -187);
    // Straight segments truncate on both.
    const LimitDrawing straight = ComputeReportLimitLine({{100, -75}, {200, -75}}, axis, false, {16, true});
    EXPECT_EQ(straight.pieces[0].y1, -187);
}

TEST(ReportLimitLine, ZeroSpanLineAtTheCentre)
{
    const std::vector<CurvePoint> pts{{30, -40}, {230, -50}};
    struct Case {
        float centre;
        std::optional<float> y;
    } cases[] = {{130, -112.5f}, {30, -100.0f}, {20, std::nullopt}, {300, std::nullopt}};
    for (const Case& c : cases) {
        // Start equal to stop, with the axis's last flag set, draws no pieces. It gives only the
        // line's level at that frequency, kept as a float. Centre 130 lies halfway from 30 to 230,
        // so -45 dB gives -112.5; a centre outside 30..230 gives none.
        const LimitDrawing d = ComputeReportLimitLine(pts, {c.centre, c.centre, false, true}, false, {});
        EXPECT_EQ(d.horizontalY, c.y) << c.centre;
        EXPECT_TRUE(d.pieces.empty());
    }
}

TEST(ReportLevelGrid, LinesBelowTheWindowArePrinted)
{
    // Reference level -100 dBm (-250), 10 dB per division, window -200 .. 0.
    const auto page = LevelGridLevels(-250, 25, -200, 0, true);
    // Reference -250 units (-100 dB at 2.5 units per dB), a line every 25 units, window -200..0.
    // The last argument adds the lines below the window, -250 and -225, which makes two more than
    // the window's own list.
    const auto window = LevelGridLevels(-250, 25, -200, 0);
    ASSERT_FALSE(page.empty());
    EXPECT_FLOAT_EQ(page.front(), -250);
    EXPECT_FLOAT_EQ(page[1], -225);
    EXPECT_FLOAT_EQ(page.back(), 0);
    EXPECT_EQ(page.size(), window.size() + 2);
}

}  // namespace
