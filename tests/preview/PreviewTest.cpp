// The print preview: the report page drawn with the preview's sizes and texts.
#include "PageImage.h"
#include "PreviewFixture.h"
#include "Recorder.h"
#include "report/Report.h"
#include "report/ReportProfile.h"
#include "report/ReportRenderer.h"
#include "files/MeasurementFile.h"

namespace {

const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);       // printMaxholdColor, limit line 1
const QColor Green(0, 128, 0);     // printSampleColor
const QColor LightGrey(192, 192, 192);  // printGridColor

class Preview : public PreviewFixture {};

// Pixels of the colour in a run through p along the step (0 when p is not that colour).
int LineRun(const QImage& img, QPoint p, const QColor& c, QPoint step)
{
    auto is = [&](QPoint q) { return img.rect().contains(q) && img.pixelColor(q) == c; };
    if (!is(p))
        return 0;
    int n = 1;
    for (QPoint q = p - step; is(q); q -= step)
        ++n;
    for (QPoint q = p + step; is(q); q += step)
        ++n;
    return n;
}

TEST_F(Preview, DrawsFrameGridLimitLineAndTraceAtPreviewScale)
{
    limitLine1(-60);  // level units -150; the trace stands at -100
    G.display.previewOpen = 1;
    for (uint8_t vertical : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(vertical));
        G.print.printVertical = vertical;
        PreviewReport();
        const QImage& img = PreviewSurface().image();
        ASSERT_EQ(img.size(), QSize(800, 600));
        // The preview's page: x -100,000 .. 1,050,000, y from R/5 above the
        // chart down 2.3 R (portrait) or 1.3 R (landscape), stretched over the picture.
        const ReportPage l = ReportPageLayout(ReportProfile::Preview(), vertical == 1);
        EXPECT_DOUBLE_EQ(l.right, 1050000);
        EXPECT_DOUBLE_EQ(l.top, 40);
        EXPECT_DOUBLE_EQ(l.bottom, vertical ? -420 : -220);
        const PageImage page(img, l);
        // The thickness of a line through p: vertical for a horizontal line.
        auto runNear = [&](QPoint p, const QColor& c, bool horizontalLine = true) {
            const QPoint across = horizontalLine ? QPoint(0, 1) : QPoint(1, 0);
            int best = 0;
            for (int d = -3; d <= 3; ++d)
                best = std::max(best, LineRun(img, p + d * across, c, across));
            return best;
        };
        EXPECT_TRUE(page.near(0, -200, Black));
        EXPECT_TRUE(page.near(1000000, 0, Black));
        EXPECT_TRUE(page.near(700000, -100, Green));
        EXPECT_FALSE(page.near(700000, -150, Green));
        EXPECT_TRUE(page.near(130000, -150, Red));
        EXPECT_FALSE(page.near(500000, -150, Red));
        // Grid lines in the printer's grid colour; the frame 2 wide, the limit line 2 wide.
        EXPECT_TRUE(page.near(300000, -190, LightGrey));
        // (The top frame line is partly covered by the level grid line at 0.)
        EXPECT_GE(runNear(page.px(0, -187), Black, false), 2);
        EXPECT_LE(runNear(page.px(0, -187), Black, false), 3);
        EXPECT_GE(runNear(page.px(130000, -150), Red), 2);
        EXPECT_LE(runNear(page.px(130000, -150), Red), 3);
        EXPECT_EQ(runNear(page.px(700000, -100), Green), 1);
    }

    // Black printing: the grid is black too.
    G.print.printColor = 0;
    PreviewReport();
    const QImage& img = PreviewSurface().image();
    const ReportPage l = ReportPageLayout(ReportProfile::Preview(), false);
    const QPoint grid(int((300000 - l.left) * img.width() / (l.right - l.left)),
                      int((-190 - l.top) * img.height() / (l.bottom - l.top)));
    EXPECT_EQ(img.pixelColor(grid), Black);
}

TEST_F(Preview, SweepAndStepResultOfTheLastRowHasItsStick)
{
    // A critical frequency at the top of the range: the last row of the file.
    using namespace MeasurementFormat;
    const QString path = home.file(QStringLiteral("s.emc"));
    ASSERT_TRUE(CreateMeasurementFileAt(path));
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        for (float f : {200.0f, 600.0f}) {
            MeasurementRow r;
            r.value[Frequency] = f;
            r.value[Sample] = f > 500 ? 1.0f : 0.0f;
            r.value[Maxhold] = -50;  // -125 units
            ASSERT_TRUE(w.appendRow(r));
        }
    }
    G.paths.measFilePath = path;
    G.display.displayFromFile = 1;
    G.modeState.mode = 2;
    G.view = ViewFlags{};
    G.view.viewmaxhold = 1;
    G.ambient = AmbientOptions{};
    G.print.printVertical = 0;
    G.display.previewOpen = 1;
    PreviewReport();
    const QImage& img = PreviewSurface().image();
    const ReportPage l = ReportPageLayout(ReportProfile::Preview(), false);
    auto column = [&](double x) {
        int n = 0;
        const int px = int((x - l.left) * img.width() / (l.right - l.left));
        for (int dx = -1; dx <= 1; ++dx)
            for (double y = -195; y < -130; y += 5) {
                const int py = int((y - l.top) * img.height() / (l.bottom - l.top));
                n += img.pixelColor(px + dx, py) == Red ? 1 : 0;
            }
        return n;
    };
    EXPECT_GE(column(600000), 10);
    EXPECT_EQ(column(200000), 0);  // not critical
}

TEST_F(Preview, GuardsLeaveThePictureAndTheStateAlone)
{
    QImage marker(10, 10, QImage::Format_RGB32);
    marker.fill(Qt::red);
    PreviewSurface().setImage(marker);

    // No preview open.
    PreviewReport();
    EXPECT_EQ(PreviewSurface().image().cacheKey(), marker.cacheKey());

    // A report or another preview being drawn.
    G.display.previewOpen = 1;
    G.display.reportBusy = 1;
    G.ui.busy = 0;
    PreviewReport();
    EXPECT_EQ(PreviewSurface().image().cacheKey(), marker.cacheKey());
    EXPECT_EQ(G.display.reportBusy, 1);
    EXPECT_EQ(G.ui.busy, 0);

    // Drawn: the guard is free again and the zoom window was the axis only
    // for the call.
    G.display.reportBusy = 0;
    G.scale.zoomOn = -1;
    G.scale.zoomStart = 100;
    G.scale.zoomSpan = 200;
    PreviewReport();
    EXPECT_NE(PreviewSurface().image().cacheKey(), marker.cacheKey());
    EXPECT_EQ(G.display.reportBusy, 0);
    EXPECT_EQ(G.ui.busy, 0);
    EXPECT_EQ(G.scale.startfreq, 0.0f);
    EXPECT_EQ(G.scale.stopfreq, 1000.0f);
}

// The preview's texts where they differ from the printed page.
TEST_F(Preview, TextsOfThePreview)
{
    G.analyzer.unitName = QStringLiteral("dBmW");
    G.print.headline = QStringLiteral("  Head  ");
    G.print.printCursor = 1;
    G.print.printNotes = 1;
    G.print.note = QStringLiteral("AB\r\nCD");
    G.autostore.autostoreOn = 1;
    G.paths.measFilePath = QStringLiteral("/tmp/auto0001.mes");
    G.emcTest.testName = QStringLiteral("EN 55022 B");
    G.link.uncal = 1;

    struct Case {
        uint8_t mode, vertical;
        bool testName, notes;
    } cases[] = {{1, 1, true, true}, {2, 1, false, true}, {0, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << int(c.vertical));
        G.modeState.mode = c.mode;
        G.print.printVertical = c.vertical;
        RecordingTarget t;
        DrawReportTo(t, ReportProfile::Preview());
        ASSERT_EQ(t.pages.size(), 1u);
        const RecordingPage& page = *t.pages[0];
        const QString all = page.joined();
        EXPECT_NE(page.find(QStringLiteral("Head")), nullptr);
        EXPECT_NE(page.find(QStringLiteral("RBW: 120kHz")), nullptr);
        EXPECT_FALSE(all.contains(QStringLiteral("auto0001")));
        EXPECT_NE(page.find(QStringLiteral("CA")), nullptr);
        EXPECT_NE(page.find(QStringLiteral("CB")), nullptr);
        EXPECT_TRUE(all.contains(QStringLiteral("Cursor 1: Freq.: ")));
        EXPECT_TRUE(all.contains(QStringLiteral("Cursor 1-2: Freq.: ")));
        EXPECT_EQ(all.contains(QStringLiteral("EN 55022 B")), c.testName);
        if (c.testName) {
            // The test name ends its line: UNCAL stands on the next one.
            const RecText* name = page.find(QStringLiteral("    EN 55022 B"));
            const RecText* uncal = page.find(QStringLiteral("    UNCAL"));
            ASSERT_TRUE(name && uncal);
            EXPECT_GT(uncal->at.y(), name->at.y());
        }
        // Notes under a portrait chart only, never a prompt or a second page.
        EXPECT_EQ(page.find(QStringLiteral("Notes:")) != nullptr, c.notes);
        if (c.notes) {
            const RecText* ab = page.find(QStringLiteral("AB"));
            const RecText* cd = page.find(QStringLiteral("CD"));
            ASSERT_TRUE(ab && cd);
            // The first line starts at the page's edge, the next ones at the chart's.
            const ReportPage l = ReportPageLayout(ReportProfile::Preview(), true);
            EXPECT_NEAR(ab->at.x(), 0, 0.5);
            EXPECT_NEAR(cd->at.x(), -l.left * page.size().width() / (l.right - l.left), 0.5);
            EXPECT_GT(cd->at.y(), ab->at.y());
            EXPECT_EQ(page.find(QStringLiteral("Notes:"))->color, Black);
        }
    }
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
}

}  // namespace
