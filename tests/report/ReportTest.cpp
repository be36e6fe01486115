// The printed report: drawn on recording pages, images and PDF files.
#include "PageImage.h"
#include "MeasurementFiles.h"
#include "Recorder.h"
#include "FileSystems.h"
#include "TempFileWriter.h"
#include "TestDefinitions.h"
#include "core/BusyFlag.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/OffscreenChartView.h"
#include "display/ChartView.h"
#include "display/ChartFormat.h"
#include "display/Display.h"
#include "display/Surface.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "platform/TemporaryFiles.h"
#include "report/PaperSheets.h"
#include "report/PrintNotices.h"
#include "report/PrintJob.h"
#include "report/Report.h"
#include "report/ReportRenderer.h"
#include "report/ReportSurface.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <map>
#include <QLocale>
#include <QPrinter>
#include <QSqlQuery>
#include <functional>
#include <set>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "FileSizeLimit.h"
#include <sys/statvfs.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace MeasurementFormat;

namespace {

// Colours the recorded pens, texts and rectangles are compared with. QColor equality is exact, so
// a drawing in a near shade fails the checks.
const QColor Black(0, 0, 0);
const QColor Grey(128, 128, 128);
const QColor Red(255, 0, 0);      // printMaxholdColor, limit line 1
const QColor Blue(0, 0, 255);     // printAverageColor, limit line 2
const QColor Green(0, 128, 0);    // printSampleColor
const QColor Magenta(128, 0, 128);

// Fixture for the recorded-report tests. Each test starts with the report chart set up in a fresh
// test home, the attenuator at zero and a headline with blanks on both sides.
class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUpReportChart(home);
        G.analyzer.attenuator = 0;
        G.print.headline = QStringLiteral("  Test report  ");
    }
    // Detaches the chart view, closes the main database and restores the system locale. Table
    // tests call TearDown and SetUp themselves between cases and SetUp once more at their end, so
    // the framework's own TearDown always finds a set-up fixture.
    void TearDown() override
    {
        SetChartView(nullptr);
        CloseMainDb();
        QLocale::setDefault(QLocale::system());
    }

    // Renders one report into a recording target. The target keeps the pages with their lines,
    // texts and rectangles, and the number of jobs, for the checks.
    RecordingTarget print()
    {
        RecordingTarget t;
        PrintReportTo(t);
        return t;
    }

    // Device position of a report coordinate on the first page.
    static QPointF at(const RecordingPage& page, double x, double y, bool notesPage = false)
    {
        // Layout for the printer profile, the page's own orientation and, for a notes page, the
        // notes layout, whose right edge is narrower in the page-edge test.
        const ReportPage l = ReportPageLayout(ReportProfile::Printer(), page.portrait(), notesPage);
        // Linear map from the layout's report box to device pixels. The bottom level lies below
        // the top (portrait: top 40, bottom -380), so the divisor is negative and higher levels
        // land nearer the page top. Level 0 lands at (0 - 40) / (-380 - 40) = 40/420 of the
        // height.
        return {(x - l.left) * page.size().width() / (l.right - l.left),
                (y - l.top) * page.size().height() / (l.bottom - l.top)};
    }
    // A line of the colour through the device point (within a pixel or two).
    static bool lineThrough(const RecordingPage& page, QPointF p, const QColor& c, int width = -1)
    {
        // A line matches only in the given colour and, unless width is -1, in that pen width.
        for (const auto& l : page.engine.lines) {
            if (l.color != c || (width >= 0 && l.width != width))
                continue;
            // The point must lie within the line's bounding box widened by two pixels on each
            // side, so vertical and horizontal lines, whose box has no width, can still be hit.
            const QRectF box = QRectF(l.line.p1(), l.line.p2()).normalized().adjusted(-2, -2, 2, 2);
            if (!box.contains(p))
                continue;
            const QPointF d = l.line.p2() - l.line.p1();
            const double len = std::hypot(d.x(), d.y());
            const QPointF q = p - l.line.p1();
            // The cross product of the direction and the offset, divided by the length, is the
            // point's distance from the line through both ends. A zero-length line has no
            // direction, so lying in its widened box is enough.
            if (len == 0 || std::fabs(d.x() * q.y() - d.y() * q.x()) / len <= 2)
                return true;
        }
        return false;
    }

    // Writes a measurement file with the rows and the two optional limit lines into the test home
    // and returns its path, for G.paths.measFilePath.
    QString makeFile(const std::vector<MeasurementRow>& rows, const std::vector<CurvePoint>& l1 = {},
                     const std::vector<CurvePoint>& l2 = {})
    {
        return WriteMeasurementFile(home.file(QStringLiteral("m.mes")), rows, l1, l2);
    }

    // Gives each test its own folder (file(), path()) and the scripted dialogs whose messages and
    // file answers the tests read and queue.
    TestHome home;
};

// Report coordinates: x runs from 0 at the axis start to 1000000 at its stop, and y is in level
// units. The left edge is -100000 in every case.
TEST_F(Report, PageEdgesFollowTheLevelWindowAndTheOrientation)
{
    struct Case {
        int16_t lo, hi;
        bool portrait, notes;
        // The expected values fit top = max + span/5, headline = max + span/7, and bottom = min -
        // 9·span/10 on a portrait chart page or min - span/10 otherwise, with span = grafikmax -
        // grafikmin. For -200..0 that gives 40, 200/7 and -380 or -220. For the reversed
        // 1000..-1000 window the span is -2000, so every offset changes sign.
        double top, bottom, right, headline;
    } cases[] = {
        {-200, 0, true, false, 40, -380, 1110000, 200.0 / 7},
        {-200, 0, false, false, 40, -220, 1110000, 200.0 / 7},
        {-200, 0, true, true, 40, -220, 1050000, 200.0 / 7},
        // The window an erase leaves: the same layout with the level axis reversed.
        {1000, -1000, false, false, -1400, 1200, 1110000, -1000 - 2000.0 / 7},
    };
    for (const Case& c : cases) {
        G.scale.grafikmin = c.lo;
        G.scale.grafikmax = c.hi;
        const ReportPage p = ReportPageLayout(ReportProfile::Printer(), c.portrait, c.notes);
        EXPECT_DOUBLE_EQ(p.left, -100000);
        EXPECT_DOUBLE_EQ(p.top, c.top);
        EXPECT_DOUBLE_EQ(p.bottom, c.bottom);
        // The notes page is narrower, 1050000 against 1110000, and the right edges are compared
        // only to a tenth of a unit.
        EXPECT_NEAR(p.right, c.right, 0.1);
        EXPECT_NEAR(p.headlineY, c.headline, 1e-3);
    }
}

// Each case resets the fixture, applies its setup, prints one page and looks for its strings in
// the page's joined text. Expected strings spanning two texts show which texts come out adjacent.
TEST_F(Report, HeadlineLegendAndInformationLine)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        QStringList present;
        QStringList absent;
    };
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 30, 15));
    const std::vector<Case> cases = {
        {"live traces with dates",
         [&] {
             // Three traces with times and the print date on: each trace name is followed by its
             // formatted time, the names are three blanks apart, and the bandwidth follows.
             G.view.viewsample = G.view.viewmaxhold = G.view.viewb = 1;
             G.traces.sampleTime = G.traces.maxholdTime = G.traces.memoryTime = when;
             G.print.printDate = 1;
         },
         {"Test report",
          QStringLiteral("Sam: %1   Max.HLD: %1   Mem: %1      RBW: 120kHz").arg(FormatGeneralDate(when)),
          "Print date: ", "Unit: dBmW"},
         {}},
        {"no dates: only blanks after the names, no print date",
         [&] {
             // Only names appear although the sample time is set, and the bandwidth text runs
             // straight into the unit text in the joined text.
             G.view.viewsample = G.view.viewaverage = G.view.viewab = 1;
             G.traces.sampleTime = when;
         },
         {"Sam   Ave   A-B         RBW: 120kHzUnit: dBmW"},
         {"Print date", "14:30"}},
        {"normal-mode file: no memory entry, no trace times",
         [&] {
             // A file shown in normal mode drops the Mem entry and the trace times, even the
             // maxhold time set here, but keeps the print date.
             G.display.displayFromFile = 1;
             G.view.viewb = G.view.viewmaxhold = 1;
             G.print.printDate = 1;
             G.traces.maxholdTime = when;
         },
         {"Max.HLD         RBW: 120kHz", "Print date: "},
         {"Mem", "14:30:15"}},
        {"EMC file: peak, quasi-peak, sweep and the test name",
         [&] {
             // Mode 2 with a file renames the traces Peak, QPeak and Sweep, leaves out Max.HLD,
             // and puts the test name after the unit.
             G.modeState.mode = 2;
             G.display.displayFromFile = 1;
             G.view.viewmaxhold = G.view.viewqpeak = G.view.viewb = 1;
             G.emcTest.testName = QStringLiteral("EN 55011 B");
         },
         {"Peak   QPeak   Sweep         RBW: 120kHz", "Unit: dBmW    EN 55011 B"},
         {"Max.HLD"}},
        {"distance, automatic file and UNCAL",
         [&] {
             // With correction on, the distance is printed. With automatic storage on, the file
             // path follows, and UNCAL comes last; the next case shows that the distance needs
             // correction.
             G.workplace.configdist = 3;
             G.workplace.correctionon = 1;
             G.autostore.autostoreOn = 1;
             G.paths.measFilePath = QStringLiteral("/data/auto7.mes   ");
             G.link.uncal = 1;
         },
         {"Unit: dBmW    Distance from DUT:  3m          /data/auto7.mes    UNCAL"},
         {}},
        {"distance without correction is left out",
         [&] { G.workplace.configdist = 3; },
         {"Unit: dBmW"},
         {"Distance", "UNCAL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh fixture, because the setups change globals that SetUp does
        // not all set back.
        SetUp();
        c.setup();
        RecordingTarget t = print();
        ASSERT_EQ(t.pages.size(), 1u);
        const QString text = t.pages[0]->joined();
        for (const QString& s : c.present)
            EXPECT_TRUE(text.contains(s)) << qPrintable(s) << " in " << qPrintable(text);
        for (const QString& s : c.absent)
            EXPECT_FALSE(text.contains(s)) << qPrintable(s);
        TearDown();
    }
    // Leaves the fixture set up for the framework's own TearDown.
    SetUp();
}

// The headline is bold 16 pt, starts at the chart's left edge and stands above its top. The
// bandwidth text is 10 pt.
TEST_F(Report, HeadlineStandsAboveTheChartInItsOwnFont)
{
    RecordingTarget t = print();
    const RecordingPage& page = *t.pages[0];
    const RecText* h = page.find(QStringLiteral("Test report"));
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->bold);
    EXPECT_DOUBLE_EQ(h->pointSize, 16);
    EXPECT_NEAR(h->at.x(), at(page, 0, 0).x(), 1);
    EXPECT_LT(h->at.y(), at(page, 0, 0).y());  // above the chart's top edge
    const RecText* rbw = page.find(QStringLiteral("      RBW: 120kHz"));
    ASSERT_NE(rbw, nullptr);
    EXPECT_DOUBLE_EQ(rbw->pointSize, 10);
}

// Every header line of a portrait page stays clear of the chart frame, with
// fonts of different heights: where the lines fit they stand at their place,
// else they move up into the page's top margin, else their type gets smaller.
TEST_F(Report, HeaderLinesNeverReachTheChartWhateverTheFontsHeight)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 30, 15));
    // Turns on everything that adds header texts: two traces with times, the print date, the
    // distance with correction, and UNCAL. Together these make the eight texts counted below.
    auto fullHeader = [&] {
        G.view.viewsample = G.view.viewmaxhold = 1;
        G.traces.sampleTime = G.traces.maxholdTime = when;
        G.print.printDate = 1;
        G.workplace.configdist = 3;
        G.workplace.correctionon = 1;
        G.link.uncal = 1;
    };
    struct Case {
        const char* name;
        QString font;
        double scale;  // the sizes of the headline and the lines, as a taller font
        bool full;
        enum { InPlace, MovedUp, Smaller } expect;
    };
    // DejaVu Sans at 16 pt is 18.6 pt high; the font the fault was seen with,
    // 22.1 pt, is about 1.19 times that.
    const Case cases[] = {
        {"sans, two lines", QStringLiteral("DejaVu Sans"), 1.0, false, Case::InPlace},
        {"sans, print date and UNCAL", QStringLiteral("DejaVu Sans"), 1.0, true, Case::MovedUp},
        {"serif, print date and UNCAL", QStringLiteral("DejaVu Serif"), 1.0, true, Case::MovedUp},
        {"as tall as 22.1 pt at 16 pt", QStringLiteral("DejaVu Sans"), 1.19, true, Case::MovedUp},
        {"twice as tall", QStringLiteral("DejaVu Sans Mono"), 2.0, true, Case::Smaller},
    };
    // Beginnings that pick the header texts out of all the page's texts. The eight with the full
    // header are the headline, two trace names, the bandwidth, print date, unit, distance and
    // UNCAL; without it there are three.
    const QStringList headerStarts = {QStringLiteral("Test report"), QStringLiteral("Sam"),
                                      QStringLiteral("Max.HLD"), QStringLiteral("      RBW"),
                                      QStringLiteral("Print date"), QStringLiteral("Unit: "),
                                      QStringLiteral("    Distance"), QStringLiteral("    UNCAL")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        G.print.printVertical = 1;
        if (c.full)
            fullHeader();
        ReportProfile profile = ReportProfile::Printer();
        profile.fontName = c.font;
        // Multiplying both sizes by the case's scale makes each header line that factor taller, so
        // the layout must find room for it.
        profile.headlineSize *= c.scale;
        profile.textSize *= c.scale;
        RecordingTarget t;
        RenderReport(t, profile);
        ASSERT_FALSE(t.pages.empty());
        const RecordingPage& page = *t.pages[0];
        ASSERT_TRUE(page.portrait());
        // The notes flag is left at its default: the headline's own place comes from the
        // chart-page layout of a portrait page.
        const ReportPage layout = ReportPageLayout(profile, true);
        // The frame's top line, half its 4-dot pen above grafikmax.
        const double frameTop = at(page, 0, G.scale.grafikmax).y() - 2;
        int seen = 0;
        double headlineTop = 0, headlineSize = 0;
        for (const RecText& r : page.engine.texts) {
            if (std::none_of(headerStarts.begin(), headerStarts.end(),
                             [&](const QString& h) { return r.text.startsWith(h); }))
                continue;
            ++seen;
            QFont f(r.family);
            f.setPointSizeF(r.pointSize);
            f.setBold(r.bold);
            // Metrics on the recording page itself, so ascent and descent are in the page's device
            // pixels, like the recorded positions.
            const QFontMetricsF fm(f, &page);
            // Ink box of the text: baseline minus ascent to baseline plus descent. Its bottom must
            // stay above the frame and its top on the page, with half a pixel of slack.
            const double top = r.at.y() - fm.ascent();
            const double bottom = r.at.y() + fm.descent();
            EXPECT_LT(bottom, frameTop) << qPrintable(r.text);
            EXPECT_GE(top, -0.5) << qPrintable(r.text);  // on the page
            if (r.text == QStringLiteral("Test report")) {
                headlineTop = top;
                headlineSize = r.pointSize;
            }
        }
        EXPECT_EQ(seen, c.full ? 8 : 3);
        // Device y of the layout's headline level. In place, the headline's top sits there at 16
        // pt. Moved up, it is more than a pixel higher at the profile's size. Smaller, it keeps
        // between half and all of that size.
        const double partsTop = at(page, 0, layout.headlineY).y();
        switch (c.expect) {
        case Case::InPlace:
            EXPECT_NEAR(headlineTop, partsTop, 0.5);
            EXPECT_DOUBLE_EQ(headlineSize, 16);
            break;
        case Case::MovedUp:
            EXPECT_LT(headlineTop, partsTop - 1);
            EXPECT_DOUBLE_EQ(headlineSize, profile.headlineSize);
            break;
        case Case::Smaller:
            EXPECT_LT(headlineSize, profile.headlineSize);
            EXPECT_GT(headlineSize, profile.headlineSize * 0.5);
            break;
        }
        TearDown();
    }
    SetUp();
}

TEST_F(Report, ChartFrameGridLimitLinesBandsAndTraces)
{
    G.print.printVertical = 1;
    G.view.viewsample = 1;
    G.view.viewlimitmax = 1;
    // Limit 99 is given two rows in limitdef, at 30 and 230 MHz and -40 dBm, so it draws one flat
    // segment.
    G.limits.maxholdLimitNr = 99;
    G.limits.maxholdname = QStringLiteral("Class B");
    QSqlQuery q(MainDb());
    q.prepare(QStringLiteral("insert into limitdef (limitnr, frequency, level_dbmw) values (99, ?, ?)"));
    for (auto [f, l] : {std::pair{30.0, -40.0}, {230.0, -40.0}}) {
        q.addBindValue(f);
        q.addBindValue(l);
        ASSERT_TRUE(q.exec());
    }
    // One known band row, 400 to 500 MHz and -60 to -20 dBm, with colour value 65280; the test
    // expects it filled with QColor(0, 255, 0). knownBandsVisible = -1 turns the bands on.
    ASSERT_TRUE(q.exec(QStringLiteral("insert into knownsignals (startfreq, stopfreq, \"min-level\", "
                                      "\"max-level\", screencolor, hor, ver) values (400, 500, -60, -20, 65280, -1, -1)")));
    G.displayOptions.knownBandsVisible = -1;

    RecordingTarget t = print();
    const RecordingPage& page = *t.pages[0];
    EXPECT_TRUE(page.portrait());
    // Frame corners, width 4.
    EXPECT_TRUE(lineThrough(page, at(page, 0, -200), Black, 4));
    EXPECT_TRUE(lineThrough(page, at(page, 1000000, 0), Black, 4));
    // Grid and labels: 100 MHz lines, level lines from the reference level -20 dBm.
    EXPECT_TRUE(lineThrough(page, at(page, 300000, -100), Black, 1));
    for (const char* label : {"0.0K", "100.00M", "900.00M", "1.000G", "-20.0", "-80.0", "0.0"})
        EXPECT_NE(page.find(QString::fromLatin1(label)), nullptr) << label;
    const RecText* g1 = page.find(QStringLiteral("1.000G"));
    EXPECT_NEAR(g1->at.x(), at(page, 1000000, 0).x(), 1);
    // Limit line 1 at -40 dBm from 30 to 230 MHz, width 6, its name 10,000 right of its start.
    EXPECT_TRUE(lineThrough(page, at(page, 130000, -100), Red, 6));
    EXPECT_FALSE(lineThrough(page, at(page, 500000, -100), Red));
    const RecText* name = page.find(QStringLiteral("Class B"));
    ASSERT_NE(name, nullptr);
    // The name starts at x 40000, 10000 right of the line's start at 30000, in the line's colour.
    EXPECT_NEAR(name->at.x(), at(page, 40000, 0).x(), 1);
    EXPECT_EQ(name->color, Red);
    // The band: a filled green rectangle from 400 to 500 MHz, -60 to -20 dBm.
    ASSERT_EQ(page.engine.rects.size(), 1u);
    EXPECT_EQ(page.engine.rects[0].color, QColor(0, 255, 0));
    EXPECT_NEAR(page.engine.rects[0].rect.left(), at(page, 400000, 0).x(), 1);
    EXPECT_NEAR(page.engine.rects[0].rect.top(), at(page, 0, -50).y(), 1);
    // The sample trace, width 3, flat at -40 dBm.
    EXPECT_TRUE(lineThrough(page, at(page, 700000, -100), Green, 3));
}

// With printColor 0 every line and text must be black and the band grey. With 1, each of red,
// blue, green and magenta must appear and the band keeps its own green.
TEST_F(Report, BlackPrintingLeavesOnlyBlackInkAndGreyBands)
{
    G.view.viewsample = G.view.viewmaxhold = G.view.viewlimitmax = G.view.viewlimitave = 1;
    G.display.displayFromFile = 1;
    // Maxhold and sample rows, plus two limit lines at -30 and -60 dBm across the whole axis, so
    // both limit colours and both trace colours are drawn.
    G.paths.measFilePath = makeFile({RowAt(100, {{Maxhold, -40}, {Sample, -50}}), RowAt(900, {{Maxhold, -30}, {Sample, -50}})},
                                    {{0, -30}, {1000, -30}}, {{0, -60}, {1000, -60}});
    QSqlQuery(MainDb()).exec(QStringLiteral("insert into knownsignals (startfreq, stopfreq, \"min-level\", "
                                            "\"max-level\", screencolor, hor, ver) values (400, 500, -60, -20, 65280, -1, -1)"));
    G.displayOptions.knownBandsVisible = -1;
    G.print.printCursor = 1;
    G.limits.maxholdname = QStringLiteral("L1");

    for (uint8_t color : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(color);
        G.print.printColor = color;
        RecordingTarget t = print();
        const RecordingPage& page = *t.pages[0];
        // RGB values of all recorded lines and texts. Rectangles are checked apart, since the band
        // is the only one.
        std::set<QRgb> inks;
        for (const auto& l : page.engine.lines)
            inks.insert(l.color.rgb());
        for (const auto& x : page.engine.texts)
            inks.insert(x.color.rgb());
        ASSERT_EQ(page.engine.rects.size(), 1u);
        if (color == 0) {
            EXPECT_EQ(inks, std::set<QRgb>{Black.rgb()});
            EXPECT_EQ(page.engine.rects[0].color, Grey);
        } else {
            for (const QColor& c : {Red, Blue, Green, Magenta})
                EXPECT_EQ(inks.count(c.rgb()), 1u) << qPrintable(c.name());
            EXPECT_EQ(page.engine.rects[0].color, QColor(0, 255, 0));
        }
    }
}

// The note's CR LF splits it into the two lines checked below. Landscape with notes gives two
// pages, two jobs and the paper prompt. Portrait puts the notes on the chart page. The settings
// block appears only on a notes page in mode 0.
TEST_F(Report, PagesJobsAndTheNotesPrompt)
{
    G.print.note = QStringLiteral("AB\r\nCD   ");
    G.analyzer.centerfreq = 500;
    struct Case {
        uint8_t vertical, notes, mode;
        std::vector<bool> portraitPages;
        int jobs;
        bool prompt, settings;
    } cases[] = {
        {1, 0, 0, {true}, 1, false, false},
        {0, 0, 0, {false}, 1, false, false},
        {1, 1, 0, {true}, 1, false, false},
        {0, 1, 0, {false, true}, 2, true, true},
        {0, 1, 1, {false, true}, 2, true, false},
    };
    // The fixture is not reset between cases, so each case sets every global it varies and clears
    // the dialog log.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.vertical) << int(c.notes) << int(c.mode));
        G.print.printVertical = c.vertical;
        G.print.printNotes = c.notes;
        G.modeState.mode = c.mode;
        home.dialogs().clear();
        RecordingTarget t = print();
        ASSERT_EQ(t.pages.size(), c.portraitPages.size());
        for (size_t i = 0; i < t.pages.size(); ++i)
            EXPECT_EQ(t.pages[i]->portrait(), c.portraitPages[i]);
        EXPECT_EQ(t.jobs, c.jobs);
        const QStringList prompt{QStringLiteral("Print|Ready to print notes? (Turn the paper)")};
        // The prompt is logged as "title|text" and appears only when the notes need a page of
        // their own.
        EXPECT_EQ(home.dialogs().messages(), c.prompt ? prompt : QStringList());
        const RecordingPage& last = *t.pages.back();
        const QString text = last.joined();
        EXPECT_EQ(text.contains(QStringLiteral("Notes:")), c.notes == 1);
        EXPECT_EQ(text.contains(QStringLiteral("CF: 500.000MHz")), c.settings);
        // Landscape notes in mode 0 show the analyzer's settings. The header repeated there has no
        // bandwidth text but does keep the headline.
        if (c.settings) {
            for (const char* s : {"SPAN: 1000.0MHz", "RBW: 120.00kHz", "ATTN.: 0.0dB", "REF: -20.0dBmW",
                                  "10dB/div", "Videofilter: Off", "TG: OFF"})
                EXPECT_TRUE(text.contains(QString::fromLatin1(s))) << s;
            // The notes page repeats the header in size 12, without the bandwidth.
            EXPECT_FALSE(text.contains(QStringLiteral("RBW: 120kHz")));
            EXPECT_NE(last.find(QStringLiteral("Test report")), nullptr);
        }
        if (c.notes == 1) {
            const RecText* ab = last.find(QStringLiteral("AB"));
            const RecText* cd = last.find(QStringLiteral("CD"));
            ASSERT_TRUE(ab && cd);
            // The first line starts at the page's left edge, the next one at x = 0.
            EXPECT_GT(cd->at.y(), ab->at.y());
            // The first note line stands at device x 0. The next one stands at report x 0, mapped
            // through the notes-page layout when the page is landscape.
            EXPECT_NEAR(ab->at.x(), 0, 1);
            EXPECT_NEAR(cd->at.x(), at(last, 0, 0, c.vertical != 1).x(), 1);
            EXPECT_DOUBLE_EQ(cd->pointSize, 12);
        }
    }
}

// Asks for another report while the notes prompt waits.
class ReentrantDialogs : public ScriptedDialogs {
public:
    // Asks for a second report from inside the notes prompt and records reportBusy at that moment.
    // The guard test expects the inner report to draw nothing.
    MsgResult message(const QString& title, const QString& text, MsgButtons b, MsgIcon i) override
    {
        PrintReportTo(inner);
        busyDuring = G.display.reportBusy;
        return ScriptedDialogs::message(title, text, b, i);
    }
    RecordingTarget inner;
    int busyDuring = 0;
};

// While the notes prompt waits, the main loop reads a new sweep, stores the
// next file and widens the level window, as automatic storage does.
class MeasurementMovesOn : public ScriptedDialogs {
public:
    // Changes the file, sweep time, centre, bandwidth, unit, UNCAL, level window, note and
    // headline before answering. The report that opened the prompt must still print what it
    // started with.
    MsgResult message(const QString& title, const QString& text, MsgButtons b, MsgIcon i) override
    {
        G.paths.measFilePath = QStringLiteral("/data/Automess3.mes");
        G.traces.sampleTime = QDateTime(QDate(2026, 12, 14), QTime(17, 45, 41));
        G.analyzer.centerfreq = 700;
        G.analyzer.bandwith = 9;
        G.analyzer.unitName = QStringLiteral("dBuV");
        G.link.uncal = 1;
        G.scale.grafikmin = -400;
        G.print.note = QStringLiteral("later");
        G.print.headline = QStringLiteral("Other");
        return ScriptedDialogs::message(title, text, b, i);
    }
};

TEST_F(Report, BothSheetsDescribeTheMeasurementTheReportStartedWith)
{
    G.print.printVertical = 0;
    G.print.printNotes = 1;
    G.print.printDate = 1;
    G.print.note = QStringLiteral("first");
    G.view.viewsample = 1;
    G.autostore.autostoreOn = 1;
    G.paths.measFilePath = QStringLiteral("/data/Automess.mes");
    G.traces.sampleTime = QDateTime(QDate(2026, 12, 14), QTime(17, 45, 27));
    G.analyzer.centerfreq = 500;
    // An undisturbed run of the same settings. Its notes sheet gives the headline position the
    // disturbed run must match.
    RecordingTarget reference = print();
    ASSERT_EQ(reference.pages.size(), 2u);
    MeasurementMovesOn d;
    SetDialogs(&d);
    RecordingTarget t = print();
    SetDialogs(&home.dialogs());
    ASSERT_EQ(t.pages.size(), 2u);
    // Exactly one prompt: the changes made during it start no second question.
    ASSERT_EQ(d.messages(), QStringList{QStringLiteral("Print|Ready to print notes? (Turn the paper)")});
    const QString chart = t.pages[0]->joined();
    const QString notes = t.pages[1]->joined();
    const QString sweep = FormatGeneralDate(QDateTime(QDate(2026, 12, 14), QTime(17, 45, 27)));
    // Both sheets name the first file and its sweep time. They show neither the later file nor
    // UNCAL, which was set during the prompt.
    for (const QString& sheet : {chart, notes}) {
        EXPECT_TRUE(sheet.contains(QStringLiteral("/data/Automess.mes"))) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains(sweep)) << sheet.toStdString();
        EXPECT_TRUE(sheet.contains(QStringLiteral("Test report")));
        EXPECT_FALSE(sheet.contains(QStringLiteral("Automess3")));
        EXPECT_FALSE(sheet.contains(QStringLiteral("UNCAL")));
    }
    for (const char* s : {"CF: 500.000MHz", "RBW: 120.00kHz", "REF: -20.0dBmW", "first"})
        EXPECT_TRUE(notes.contains(QString::fromLatin1(s))) << s;
    EXPECT_FALSE(notes.contains(QStringLiteral("later")));
    // One print date on both sheets.
    const auto printDate = [](const RecordingPage& p) {
        // The first text that starts with "Print date: ", or an empty string if there is none.
        for (const auto& text : p.engine.texts)
            if (text.text.startsWith(QStringLiteral("Print date: ")))
                return text.text;
        return QString();
    };
    EXPECT_FALSE(printDate(*t.pages[0]).isEmpty());
    // Both sheets carry the identical print-date text, so the notes sheet repeats the chart
    // sheet's date rather than a later one.
    EXPECT_EQ(printDate(*t.pages[0]), printDate(*t.pages[1]));
    // The notes sheet is laid out for the level window the chart had.
    const RecText* headline = t.pages[1]->find(QStringLiteral("Test report"));
    const RecText* expected = reference.pages[1]->find(QStringLiteral("Test report"));
    ASSERT_TRUE(headline && expected);
    // Equal positions show that the notes layout used the window of -200..0, not the -400 set
    // during the prompt.
    EXPECT_EQ(headline->at, expected->at);
    // These globals changed during the test are set back here.
    G.autostore.autostoreOn = 0;
    G.link.uncal = 0;
}

// With reportBusy already 1, printing draws nothing and changes neither busy flag.
TEST_F(Report, GuardRefusesASecondReport)
{
    G.display.reportBusy = 1;
    G.ui.busy = 0;
    RecordingTarget refused = print();
    EXPECT_TRUE(refused.pages.empty());
    EXPECT_EQ(G.ui.busy, 0);
    EXPECT_EQ(G.display.reportBusy, 1);

    // A report asked for during the notes prompt gets no pages, because reportBusy is 1 at that
    // moment. Both flags are back at 0 when the outer report ends with its two pages.
    G.display.reportBusy = 0;
    G.print.printNotes = 1;
    ReentrantDialogs d;
    SetDialogs(&d);
    RecordingTarget t = print();
    SetDialogs(&home.dialogs());
    EXPECT_EQ(d.busyDuring, 1);
    EXPECT_TRUE(d.inner.pages.empty());
    EXPECT_EQ(t.pages.size(), 2u);
    EXPECT_EQ(G.display.reportBusy, 0);
    EXPECT_EQ(G.ui.busy, 0);
}

// Label formats: K below 1 MHz with one decimal, M with two, G with three. A log axis labels the
// decades and the stop, not the start. A zero span gives one text instead of an axis.
TEST_F(Report, FrequencyLabelsOfEachAxis)
{
    struct Case {
        const char* name;
        float start, stop;
        uint8_t log;
        int16_t span;
        uint8_t mode;
        QStringList labels;
        QStringList absent;
    } cases[] = {
        {"logarithmic", 0.15f, 30, 1, 30, 0, {"100.0K", "1.00M", "10.00M", "30.00M"}, {"150.0K", "20.00M"}},
        {"logarithmic to 1 GHz", 31, 1000, 1, 970, 0, {"30.00M", "100.00M", "1.000G"}, {"200.00M"}},
        {"linear from below 0", -10, 990, 0, 1000, 0, {"90.00M", "890.00M", "990.00M"}, {"-10.00M", "0.0K"}},
        {"zero span", 433.92f, 433.92f, 1, 0, 0, {"Zerospan / Freq: 433.92M"}, {"433.92M"}},
        {"stepped EMC with span 0 is not zero span", 30, 1000, 0, 0, 1, {"30.00M", "127.00M"}, {}},
    };
    // Only the globals of each case are changed, so every case sets all five.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G.scale.startfreq = c.start;
        G.scale.stopfreq = c.stop;
        G.scale.logAxis = c.log;
        G.analyzer.span = c.span;
        G.modeState.mode = c.mode;
        RecordingTarget t = print();
        const RecordingPage& page = *t.pages[0];
        for (const QString& l : c.labels)
            EXPECT_NE(page.find(l), nullptr) << qPrintable(l);
        for (const QString& l : c.absent)
            EXPECT_EQ(page.find(l), nullptr) << qPrintable(l);
        // On the -10..990 axis, 0 MHz lies at 10/1000 of the axis, x 10000.
        if (c.start < 0) {  // a line of width 2 at 0 MHz instead of the start label
            EXPECT_TRUE(lineThrough(page, at(page, 10000, -100), Black, 2));
        }
    }
}

// With zoomOn = -1 the zoom window is the printed axis. A window reaching past the stop (950 + 100
// beyond 1000) is moved back to 900..1000, and one before the start (5) is moved to 10..110. Only
// zoomStart is written back; start and stop stay.
TEST_F(Report, ZoomWindowIsTheAxisOfTheReportOnly)
{
    struct Case {
        float start, stop, zoomStart, zoomSpan;
        const char* first;
        const char* last;
        float zoomAfter;
    } cases[] = {
        {0, 1000, 950, 100, "900.00M", "1.000G", 900},
        {10, 1000, 5, 100, "10.00M", "110.00M", 10},
    };
    for (const Case& c : cases) {
        G.scale.startfreq = c.start;
        G.scale.stopfreq = c.stop;
        G.scale.zoomOn = -1;
        G.scale.zoomStart = c.zoomStart;
        G.scale.zoomSpan = c.zoomSpan;
        RecordingTarget t = print();
        const RecordingPage& page = *t.pages[0];
        ASSERT_NE(page.find(QString::fromLatin1(c.first)), nullptr) << c.first;
        EXPECT_NEAR(page.find(QString::fromLatin1(c.first))->at.x(), at(page, 0, 0).x(), 1);
        ASSERT_NE(page.find(QString::fromLatin1(c.last)), nullptr) << c.last;
        EXPECT_NEAR(page.find(QString::fromLatin1(c.last))->at.x(), at(page, 1000000, 0).x(), 1);
        EXPECT_EQ(G.scale.startfreq, c.start);
        EXPECT_EQ(G.scale.stopfreq, c.stop);
        EXPECT_EQ(G.scale.zoomStart, c.zoomAfter);
    }
}

TEST_F(Report, SweepAndStepSticksAndCursors)
{
    G.modeState.mode = 2;
    G.display.displayFromFile = 1;
    G.view.viewmaxhold = G.view.viewb = 1;
    G.ambient = AmbientOptions{};  // no ambient: every critical result stands
    // In this mode-2 file the Sample column marks each row: 1 where a stick is drawn, 0 at 200 MHz
    // where none is. Memory at -60 dBm gives the sweep line.
    G.paths.measFilePath = makeFile({RowAt(100, {{Sample, 1}, {Maxhold, -50}, {Memory, -60}}),
                                     RowAt(200, {{Sample, 0}, {Maxhold, -45}, {Memory, -60}}),
                                     RowAt(300, {{Sample, 1}, {Maxhold, -45}, {Memory, -60}})});
    // Cursor A lies past the axis stop and cursor B before its start and above the window. Both
    // are clamped before drawing.
    G.print.printCursor = 1;
    G.cursor.cursorAX = 1200000;
    G.cursor.cursorAY = -100;
    G.cursor.cursorBX = -5;
    G.cursor.cursorBY = 50;
    // An offscreen chart view supplies the read-out texts printed beside the cursors. TearDown
    // detaches it again.
    OffscreenChartView view(QSize(100, 100));
    CursorTexts r;
    r.freqa = QStringLiteral(" 1.000G ");
    r.leva = QStringLiteral("-40.0");
    view.setReadouts(r);
    SetChartView(&view);

    RecordingTarget t = print();
    const RecordingPage& page = *t.pages[0];
    // Sweep line at -60 dBm (-150) in the memory colour; a peak stick at 100 MHz from the
    // bottom up to -50 dBm (-125); none at 200 MHz (not critical); the last row,
    // 300 MHz, has its stick too.
    EXPECT_TRUE(lineThrough(page, at(page, 150000, -150), QColor(0, 128, 128), 3));
    EXPECT_TRUE(lineThrough(page, at(page, 100000, -130), Red, 3));
    EXPECT_FALSE(lineThrough(page, at(page, 200000, -130), Red));
    EXPECT_TRUE(lineThrough(page, at(page, 300000, -130), Red, 3));
    // Cursors clamped into the chart and written back; marks and read-outs.
    EXPECT_EQ(G.cursor.cursorAX, 1000000);
    EXPECT_EQ(G.cursor.cursorBX, 0);
    EXPECT_EQ(G.cursor.cursorBY, 0);
    // The test expects cursor A's vertical line at the axis stop in colour (128, 0, 128), 1 wide.
    EXPECT_TRUE(lineThrough(page, at(page, 1000000, -150), QColor(128, 0, 128), 1));
    EXPECT_NE(page.find(QStringLiteral("C1")), nullptr);
    EXPECT_NE(page.find(QStringLiteral("C2")), nullptr);
    const RecText* a = page.find(QStringLiteral("C1: Freq.: 1.000G   Lev.:-40.0dBmW"));
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(a->pointSize, 8);
    // Cursor B has no read-outs set, so the difference line holds only the labels and the unit dB.
    EXPECT_NE(page.find(QStringLiteral("C1-C2: Freq.:    Lev.:dB")), nullptr);
}

// The results at the start and at the stop of the axis stand beside the
// frame's lines with paper between, on the recorded page and on an image of
// it; one further in stands at its own frequency.
TEST_F(Report, TheSticksOfTheStartAndTheStopStandBesideTheFrame)
{
    // Rows at 30, 500, 900 and 1000 MHz on a 30..1000 axis: two sticks at the axis ends and two
    // inside.
    G.modeState.mode = 2;
    G.display.displayFromFile = 1;
    G.view.viewmaxhold = 1;
    G.ambient = AmbientOptions{};
    G.scale.startfreq = 30;
    G.paths.measFilePath = makeFile({RowAt(30, {{Sample, 1}, {Maxhold, -50}}), RowAt(500, {{Sample, 1}, {Maxhold, -50}}),
                                     RowAt(900, {{Sample, 1}, {Maxhold, -50}}), RowAt(1000, {{Sample, 1}, {Maxhold, -50}})});

    RecordingTarget t = print();
    const RecordingPage& page = *t.pages[0];
    // Device x of the chart's left and right frame lines, at a level inside the window.
    const double left = at(page, 0, -100).x();
    const double right = at(page, 1000000, -100).x();
    double framePx = 0;
    std::vector<RecLine> sticks;
    for (const auto& l : page.engine.lines) {
        // The frame's pen width is taken from the black vertical line at the right edge.
        if (l.color == Black && l.line.dx() == 0 && std::fabs(l.line.x1() - right) < 1)
            framePx = l.widthF;
        if (l.color == Red)
            sticks.push_back(l);
    }
    ASSERT_GT(framePx, 0);
    ASSERT_EQ(sticks.size(), 4u);
    std::sort(sticks.begin(), sticks.end(), [](const RecLine& a, const RecLine& b) { return a.line.x1() < b.line.x1(); });
    const double stickPx = sticks.front().widthF;
    const double clear = framePx / 2 + stickPx / 2;  // centre to centre when they touch
    // An end stick must stand at least one stick width of paper clear of the frame and at most
    // three widths away.
    EXPECT_GE(sticks.front().line.x1() - left, clear + stickPx);
    EXPECT_LE(sticks.front().line.x1() - left, clear + 3 * stickPx);
    EXPECT_GE(right - sticks.back().line.x1(), clear + stickPx);
    EXPECT_LE(right - sticks.back().line.x1(), clear + 3 * stickPx);
    // An inner stick keeps its own place. 500 MHz on a 30..1000 axis is 470/970 of the axis.
    EXPECT_NEAR(sticks[1].line.x1(), at(page, 470.0 / 970.0 * 1000000, -100).x(), 1);
    EXPECT_NEAR(sticks[2].line.x1(), at(page, 870.0 / 970.0 * 1000000, -100).x(), 1);

    // On an image of the page, along a line across the sticks: the right
    // frame's black, then white paper, then the stop's red.
    ImageTarget images(QSize(850, 1100), 100);
    // The same report drawn as a 100-dpi image of 850 × 1100 pixels.
    PrintReportTo(images);
    ASSERT_FALSE(images.pages().empty());
    const QImage& img = images.pages()[0];
    const ReportPage l = ReportPageLayout(ReportProfile::Printer(), G.print.printVertical == 1);
    // Level -140 lies between grid lines, so the scan across the stick meets no grid ink.
    const int y = int((-140 - l.top) * img.height() / (l.bottom - l.top));  // between grid lines
    int x = int((1000000 - l.left) * img.width() / (l.right - l.left)) + 3;
    // Starting 3 pixels right of the right frame, the scan skips to the frame's black, crosses it,
    // counts white paper, and must then land on red.
    while (x > 0 && img.pixelColor(x, y) != Black)
        --x;
    while (x > 0 && img.pixelColor(x, y) == Black)
        --x;
    int white = 0;
    while (x > 0 && img.pixelColor(x, y) == QColor(Qt::white)) {
        ++white;
        --x;
    }
    EXPECT_GE(white, 1);
    EXPECT_EQ(img.pixelColor(x, y), Red);
}

// Each case is drawn once on the screen and once printed from the same stored cursors. The
// positions drawn, and what is stored afterwards, must agree on both surfaces.
TEST_F(Report, CursorsStandOnPaperWhereTheScreenDrawsThem)
{
    // One clamp for both surfaces: each case is drawn on the screen and
    // printed, from the same stored cursors.
    struct Case {
        const char* what;
        int16_t grafikmin, grafikmax;
        int32_t ax, ay, bx, by;              // stored before
        int32_t drawnAX, drawnAY, drawnBX, drawnBY;
        int32_t keptAY, keptBY;              // stored after
    } cases[] = {
        {"inside the chart", -200, 0, 300000, -100, 700000, -50, 300000, -100, 700000, -50, -100, -50},
        {"beyond both ends of the axis", -200, 0, 1200000, -100, -5, -50, 1000000, -100, 0, -50, -100, -50},
        {"beyond both ends, the other way", -200, 0, -5, -100, 1200000, -50, 0, -100, 1000000, -50, -100, -50},
        {"above and below the level window", -200, 0, 300000, 50, 700000, -400, 300000, 0, 700000, -200, 0, -200},
        {"on the edges of the level window", -200, 0, 0, 0, 1000000, -200, 0, 0, 1000000, -200, 0, -200},
        // The traces erased: the clamp draws at the window's ends, the
        // stored levels stay for the next load.
        {"without a level window", 1000, -1000, 300000, -5, 700000, 2000, 300000, 1000, 700000, -1000, -5, 2000},
    };
    G.print.printCursor = 1;
    // Screen colours of the two cursors. The printed crosses are told apart by these, so they must
    // differ.
    const QColor colorA = FromRgbValue(G.colors.screen(ColorTable::CursorA));
    const QColor colorB = FromRgbValue(G.colors.screen(ColorTable::CursorB));
    ASSERT_NE(colorA, colorB);
    OffscreenChartView view(QSize(400, 300));
    SetChartView(&view);
    // Puts the case's level window and stored cursors in place. Drawing clamps them, so each
    // surface starts from these values again.
    auto place = [](const Case& c) {
        G.scale.grafikmin = c.grafikmin;
        G.scale.grafikmax = c.grafikmax;
        G.cursor.cursorAX = c.ax;
        G.cursor.cursorAY = c.ay;
        G.cursor.cursorBX = c.bx;
        G.cursor.cursorBY = c.by;
    };
    // x is written back clamped. The level is written back clamped inside a normal window, but
    // kept in the reversed window an erase leaves (1000..-1000), so the stored -5 and 2000 come
    // back for the next load.
    auto expectKept = [](const Case& c) {
        EXPECT_EQ(G.cursor.cursorAX, c.drawnAX);
        EXPECT_EQ(G.cursor.cursorBX, c.drawnBX);
        EXPECT_EQ(G.cursor.cursorAY, c.keptAY);
        EXPECT_EQ(G.cursor.cursorBY, c.keptBY);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(c);
        // The screen records where it drew each cursor in the Prev fields, the values the print
        // must match.
        DrawCursors(CurrentChartMapping());
        EXPECT_EQ(G.cursor.cursorAPrevX, c.drawnAX);
        EXPECT_EQ(G.cursor.cursorAPrevY, c.drawnAY);
        EXPECT_EQ(G.cursor.cursorBPrevX, c.drawnBX);
        EXPECT_EQ(G.cursor.cursorBPrevY, c.drawnBY);
        expectKept(c);

        place(c);
        const RecordingTarget t = print();
        ASSERT_FALSE(t.pages.empty());
        const RecordingPage& page = *t.pages[0];
        // The cross of a cursor: its vertical and its horizontal line.
        auto expectCross = [&](const QColor& color, int32_t x, int32_t y, const char* cursor) {
            // A cross needs a vertical line within a pixel of x and a horizontal line within a
            // pixel of the level, both in the cursor's colour. Their lengths are not checked.
            const QPointF p = at(page, x, y);
            bool vertical = false, horizontal = false;
            for (const auto& l : page.engine.lines) {
                if (l.color != color)
                    continue;
                if (std::fabs(l.line.dx()) < 0.5 && std::fabs(l.line.x1() - p.x()) <= 1)
                    vertical = true;
                if (std::fabs(l.line.dy()) < 0.5 && std::fabs(l.line.y1() - p.y()) <= 1)
                    horizontal = true;
            }
            EXPECT_TRUE(vertical) << cursor << " at x " << x;
            EXPECT_TRUE(horizontal) << cursor << " at level " << y;
        };
        expectCross(colorA, c.drawnAX, c.drawnAY, "C1");
        expectCross(colorB, c.drawnBX, c.drawnBY, "C2");
        expectKept(c);
    }
}

// Each case breaks one input while traces, limits, cursors and notes are on. Portrait with notes
// is one page, and that page must still print with its notes and leave reportBusy at 0.
TEST_F(Report, BadInputStillPrintsThePage)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
    };
    // Cases cover a file that is not a database, an empty file, a missing file, and rows with
    // empty or unmeasured levels.
    const std::vector<Case> cases = {
        {"a file that is not a database",
         [&] {
             QFile f(home.file(QStringLiteral("junk.mes")));
             f.open(QIODevice::WriteOnly);
             f.write("not a database at all");
             f.close();
             G.paths.measFilePath = f.fileName();
         }},
        {"a file without tables", [&] {
             QFile f(home.file(QStringLiteral("empty.mes")));
             f.open(QIODevice::WriteOnly);
             f.close();
             G.paths.measFilePath = f.fileName();
         }},
        {"a missing file", [&] { G.paths.measFilePath = home.file(QStringLiteral("none.mes")); }},
        {"empty values and unmeasured levels",
         [&] {
             MeasurementRow empty;
             empty.value[Frequency] = 150;
             G.paths.measFilePath = makeFile({RowAt(100, {{Maxhold, -1000}}), empty, RowAt(200, {{Maxhold, -1000}})},
                                             {{100, -20}}, {});
         }},
        {"zero rows", [&] { G.paths.measFilePath = makeFile({}); }},
        {"a level window of zero height", [&] { G.scale.grafikmin = G.scale.grafikmax = -100; }},
        {"undefined frequencies",
         [&] {
             // A NaN start frequency and a log axis from 0 MHz are tried on the live display, not
             // from a file.
             G.scale.startfreq = std::nanf("");
             G.display.displayFromFile = 0;
         }},
        {"logarithmic axis from zero", [&] {
             G.scale.logAxis = 1;
             G.display.displayFromFile = 0;
         }},
        {"extreme level window", [&] {
             // A window over the whole int16 range at 5 dB per division.
             G.scale.grafikmin = -32768;
             G.scale.grafikmax = 32767;
             G.analyzer.dbPerDiv = 5;
         }},
    };
    // Each case starts from a fresh fixture and sets the same options before breaking its input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        G.display.displayFromFile = 1;
        G.view.viewsample = G.view.viewmaxhold = G.view.viewlimitmax = G.view.viewlimitave = 1;
        G.print.printCursor = 1;
        G.print.printNotes = 1;
        G.print.printVertical = 1;
        c.setup();
        RecordingTarget t = print();
        ASSERT_EQ(t.pages.size(), 1u);
        EXPECT_TRUE(t.pages[0]->joined().contains(QStringLiteral("Notes:")));
        EXPECT_EQ(G.display.reportBusy, 0);
        TearDown();
    }
    SetUp();
}

// Prints to a PDF file chosen through the queued save answer. Landscape with notes writes two
// pages into one file; every other case writes one.
TEST_F(Report, PrintsToPdfAndImages)
{
    G.view.viewsample = 1;
    struct Case {
        uint8_t vertical, notes;
        int pages;
    } cases[] = {{1, 0, 1}, {0, 0, 1}, {1, 1, 1}, {0, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.vertical) << int(c.notes));
        G.print.printVertical = c.vertical;
        G.print.printNotes = c.notes;
        const QString path = home.file(QStringLiteral("report.pdf"));
        QFile::remove(path);
        // A fresh printer choice writing to a file, so each case asks for its file again.
        ReportPrinterChoice() = PrinterChoice{};
        ReportPrinterChoice().toFile = true;
        home.dialogs().fileAnswers.push_back(path);
        EXPECT_TRUE(PrintReport(PrintJobKind::Interactive));
        EXPECT_EQ(PdfPages(path), c.pages);
    }

    // On an image: the frame's corner and the flat sample trace are where they belong.
    G.print.printVertical = 0;
    // Landscape without notes: one image. Its 850 × 1100 size comes back turned, 1100 × 850.
    G.print.printNotes = 0;
    ImageTarget images(QSize(850, 1100), 100);
    PrintReportTo(images);
    ASSERT_EQ(images.pages().size(), 1u);
    const QImage& img = images.pages()[0];
    EXPECT_EQ(img.size(), QSize(1100, 850));
    const ReportPage l = ReportPageLayout(ReportProfile::Printer(), false);
    // Checks colours near report coordinates: the frame's two corners, and the sample trace at
    // level -100 and not at -150.
    const PageImage page(img, l);
    EXPECT_TRUE(page.near(0, -200, Black));
    EXPECT_TRUE(page.near(1000000, 0, Black));
    EXPECT_TRUE(page.near(550000, -100, Green));
    EXPECT_FALSE(page.near(550000, -150, Green));
}

}  // namespace

namespace {

// A PDF as the report printer wrote it: its objects with their decompressed
// streams, enough to read the text, the colours and the line widths of a page.
class PdfFile {
public:
    // Reads each "N 0 obj" ... "endobj" region. A stream is read only as far as its "endstream",
    // and a file that cannot be opened leaves no objects.
    explicit PdfFile(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray pdf = f.readAll();
        const QRegularExpression objStart(QStringLiteral("(\\d+) 0 obj"));
        for (int at = 0;;) {
            // Latin-1 maps each byte to one character, so match positions in the string are byte
            // offsets in the array.
            const auto m = objStart.match(QString::fromLatin1(pdf), at);
            if (!m.hasMatch())
                break;
            const int begin = int(m.capturedEnd());
            const int end = pdf.indexOf("endobj", begin);
            if (end < 0)
                break;
            QByteArray body = pdf.mid(begin, end - begin);
            Obj o;
            const int s = body.indexOf("stream");
            // The dictionary is the text before "stream", or the whole body when there is no
            // stream.
            o.dict = s >= 0 ? body.left(s) : body;
            if (s >= 0) {
                // Skips the line break after the "stream" keyword.
                int start = s + 6;
                while (start < body.size() && (body.at(start) == '\r' || body.at(start) == '\n'))
                    ++start;
                QByteArray data = body.mid(start, body.lastIndexOf("endstream") - start);
                // qUncompress expects a four-byte big-endian length before the zlib data, and this
                // prefix supplies one.
                if (o.dict.contains("FlateDecode"))  // qUncompress wants a size in front; it grows as needed
                    data = qUncompress(QByteArray("\x00\x10\x00\x00", 4) + data);
                o.stream = data;
            }
            // Objects are keyed by their number. A number found twice keeps its last body.
            objs[m.captured(1).toInt()] = o;
            // The next search starts at "endobj", so nothing inside this object is taken for a new
            // object.
            at = end;
        }
    }

    // The page content streams, in the order of the pages.
    std::vector<QByteArray> pages() const
    {
        // Page content streams. Iterating the std::map gives them in the order of their object
        // numbers.
        std::vector<QByteArray> out;
        const QRegularExpression contents(QStringLiteral("/Contents (\\d+) 0 R"));
        for (const auto& [n, o] : objs) {
            // Requiring a newline or blank after "/Type /Page" leaves out the "/Type /Pages" tree
            // object.
            if (!o.dict.contains("/Type /Page\n") && !o.dict.contains("/Type /Page "))
                continue;
            // A page whose /Contents names no known object is skipped.
            const auto m = contents.match(QString::fromLatin1(o.dict));
            if (m.hasMatch() && objs.count(m.captured(1).toInt()))
                out.push_back(objs.at(m.captured(1).toInt()).stream);
        }
        return out;
    }

    // The Unicode maps of all fonts, joined.
    QByteArray unicodeMaps() const
    {
        // The streams of every object holding "begincmap", concatenated. They are only searched,
        // for unwanted code points.
        QByteArray all;
        for (const auto& [n, o] : objs)
            if (o.stream.contains("begincmap"))
                all += o.stream;
        return all;
    }

    // The texts of a page, one per text block, decoded through the fonts' maps.
    QStringList texts(const QByteArray& page) const
    {
        // Texts between BT and ET, one string per block.
        QStringList out;
        QString current;
        std::map<int, QChar> font;
        for (const QByteArray& raw : page.split('\n')) {
            const QByteArray line = raw.trimmed();
            // Only whole lines holding BT, ET, a font selection or a single "<hex> Tj" glyph are
            // read. Any other text operator is ignored.
            if (line == "BT") {
                current.clear();
            } else if (line == "ET") {
                out << current;
            } else if (line.startsWith('/') && line.contains(" Tf")) {
                // The font's name runs from after the leading slash to the first blank.
                font = fontMap(line.mid(1, line.indexOf(' ') - 1));
            } else if (line.endsWith("> Tj")) {
                const QByteArray hex = line.mid(line.indexOf('<') + 1, line.indexOf('>') - line.indexOf('<') - 1);
                // One glyph code per Tj. A code missing from the map reads as '?' and a tab reads
                // as a blank.
                const auto it = font.find(hex.toInt(nullptr, 16));
                const QChar c = it == font.end() ? QChar(u'?') : it->second;
                current += c == QChar(9) ? QChar(u' ') : c;
            }
        }
        return out;
    }

private:
    struct Obj {
        QByteArray dict, stream;
    };

    // Glyph code to character of the font named in the page's resources.
    std::map<int, QChar> fontMap(const QByteArray& name) const
    {
        // Finds the first object whose dictionary maps the resource name to a font object, then
        // that font's /ToUnicode stream.
        std::map<int, QChar> map;
        const QRegularExpression ref(QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(" (\\d+) 0 R"));
        const QRegularExpression toUnicode(QStringLiteral("/ToUnicode (\\d+) 0 R"));
        for (const auto& [n, o] : objs) {
            const auto r = ref.match(QString::fromLatin1(o.dict));
            if (!r.hasMatch() || !objs.count(r.captured(1).toInt()))
                continue;
            const auto t = toUnicode.match(QString::fromLatin1(objs.at(r.captured(1).toInt()).dict));
            if (!t.hasMatch() || !objs.count(t.captured(1).toInt()))
                continue;
            // Ranges "<first> <last> [<u1> <u2> ...]" and "<first> <first> <u>".
            const QString cmap = QString::fromLatin1(objs.at(t.captured(1).toInt()).stream);
            // Only bracketed ranges are read. Codes count up from the first one, one for each
            // listed value, and each value keeps its first four hex digits.
            const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]+)> <[0-9A-Fa-f]+> \\[([^\\]]*)\\]"));
            for (auto it = range.globalMatch(cmap); it.hasNext();) {
                const auto m = it.next();
                int code = m.captured(1).toInt(nullptr, 16);
                for (const QString& u : m.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    map[code++] = QChar(u.mid(1, u.size() - 2).left(4).toUShort(nullptr, 16));
            }
            // The first font that has a map ends the search, even if other resource dictionaries
            // use the same name.
            break;
        }
        return map;
    }

    std::map<int, Obj> objs;
};

// The stroked lines of a page: the width of each in points and how many
// points its path has.
struct PdfStroke {
    // Stroke width in points: the width operand times the page's scale.
    double points;
    // Count of m and l operators in the path.
    int vertices;
};
// Scans a page's content stream line by line.
std::vector<PdfStroke> Strokes(const QByteArray& page)
{
    std::vector<PdfStroke> out;
    double scale = 1, width = 1;
    int vertices = 0;
    for (const QByteArray& raw : page.split('\n')) {
        const QList<QByteArray> t = raw.trimmed().split(' ');
        // The first "cm" with at least six operands sets the scale, and later ones are ignored
        // while it is not 1. Its first operand turns device dots into points.
        if (t.size() >= 7 && t.last() == "cm" && scale == 1) {
            scale = t[0].toDouble();  // device dots to points
        } else if (t.size() >= 2 && t[1] == "w") {
            width = t[0].toDouble();
        } else if (t.size() == 3 && (t[2] == "m" || t[2] == "l")) {
            ++vertices;
        } else if (t.size() == 1 && t[0] == "S") {
            out.push_back({width * scale, vertices});
            vertices = 0;
        } else if (t.size() == 1 && (t[0] == "n" || t[0] == "f")) {
            // A path that is filled or ended without stroking resets the count without being
            // listed.
            vertices = 0;
        }
    }
    return out;
}

// Cursor A is dashed and cursor B dotted on paper: the patterns are measured
// in points, so every dash, dot and gap spans whole pixels even at 150 dpi
// (a 600-dpi dot is 0.12 point and vanishes there).
TEST_F(Report, CursorPatternsKeepTheirLengthsInPoints)
{
    // Two cursors inside the chart, so both are drawn with their patterns.
    G.print.printCursor = 1;
    G.print.printVertical = 1;
    G.cursor.cursorAX = 350000;
    G.cursor.cursorAY = -60;
    G.cursor.cursorBX = 650000;
    G.cursor.cursorBY = -140;
    // The report goes to this PDF through the interactive job's save answer. The printer choice is
    // reset afterwards for the following tests.
    const QString path = home.file(QStringLiteral("cursors.pdf"));
    ReportPrinterChoice() = PrinterChoice{};
    ReportPrinterChoice().toFile = true;
    home.dialogs().fileAnswers.push_back(path);
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));
    ReportPrinterChoice() = PrinterChoice{};

    // "... [on off ]phase d" in device units, scaled to points by the page's "cm".
    const PdfFile pdf(path);
    // Each "[on off] phase d" operator gives one pattern, scaled to points by the first "cm".
    ASSERT_EQ(pdf.pages().size(), 1u);
    double scale = 1;
    std::set<std::pair<double, double>> patterns;
    const QRegularExpression dash(QStringLiteral("\\[([0-9.]+) ([0-9.]+) ?\\] ?[0-9.]+ +d$"));
    for (const QByteArray& raw : pdf.pages()[0].split('\n')) {
        const QString line = QString::fromLatin1(raw.trimmed());
        const QStringList t = line.split(QLatin1Char(' '));
        if (t.size() >= 7 && t.last() == QStringLiteral("cm") && scale == 1)
            scale = t[0].toDouble();
        const auto m = dash.match(line);
        // Rounding to hundredths of a point lets repeated uses of one pattern fall together in the
        // set.
        if (m.hasMatch())
            patterns.insert({std::round(m.captured(1).toDouble() * scale * 100) / 100,
                             std::round(m.captured(2).toDouble() * scale * 100) / 100});
    }
    // Two entries: the dashed and the dotted pattern.
    ASSERT_EQ(patterns.size(), 2u) << "one pattern for each cursor";
    const auto dotted = *patterns.begin();   // the shorter mark
    const auto dashed = *patterns.rbegin();
    // One pixel at 150 dpi is 72/150 = 0.48 pt, so every dash, dot and gap must reach 0.96 pt.
    const double pixelAt150 = 72.0 / 150;
    for (const auto& [on, off] : patterns) {
        EXPECT_GE(on, 2 * pixelAt150);
        EXPECT_GE(off, 2 * pixelAt150);
    }
    // A dash is several dots long; the gaps tell both from a solid line.
    EXPECT_GE(dashed.first, 3 * dotted.first);
    // The dotted mark is at most 1.5 pt, and both marks equal the reportpen constants.
    EXPECT_LE(dotted.first, 1.5);
    EXPECT_NEAR(dashed.first, reportpen::DashPoints, 0.01);
    EXPECT_NEAR(dotted.first, reportpen::DotPoints, 0.01);

    // Drawn on a 150-dpi image the dashed line is broken into dashes and the
    // dotted one into dots: runs of ink along each cursor's vertical line.
    ImageTarget image(QSize(1240, 1754), 150);
    // The same report drawn on an A4-sized image at 150 dpi.
    PrintReportTo(image);
    ASSERT_EQ(image.pages().size(), 1u);
    const QImage& img = image.pages()[0];
    const ReportPage l = ReportPageLayout(ReportProfile::Printer(), true);
    // Walks down the cursor's vertical line from level -10 to -190 and records the lengths of the
    // dark runs. Ink in the two neighbouring columns counts too, so a line off by a pixel is still
    // seen. A run still open at the end is not counted.
    auto runs = [&](double cursorX) {
        const int x = int((cursorX - l.left) * img.width() / (l.right - l.left));
        const int y0 = int((-10 - l.top) * img.height() / (l.bottom - l.top));
        const int y1 = int((-190 - l.top) * img.height() / (l.bottom - l.top));
        std::vector<int> ink;  // lengths of the runs of ink, in pixels
        int run = 0;
        for (int y = y0; y <= y1; ++y) {
            bool dark = false;
            for (int dx = -1; dx <= 1; ++dx)
                dark = dark || qGray(img.pixel(x + dx, y)) < 128;
            // Gray below 128 counts as ink.
            if (dark) {
                ++run;
            } else if (run > 0) {
                ink.push_back(run);
                run = 0;
            }
        }
        return ink;
    };
    const std::vector<int> a = runs(350000), b = runs(650000);
    ASSERT_GT(a.size(), 10u);
    ASSERT_GT(b.size(), 10u);
    // Medians keep a few runs cut short by the grid or the ends from deciding the result.
    const auto median = [](std::vector<int> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    EXPECT_GE(median(a), 2 * median(b)) << "dashes are longer than dots";
}

// Fixture for real print jobs: portrait with the sample trace, no notes, and a fresh printer
// choice that writes PDF files into the test home.
class PrintJobs : public Report {
protected:
    void SetUp() override
    {
        Report::SetUp();
        G.view.viewsample = 1;
        G.print.printVertical = 1;
        G.print.printNotes = 0;
        ReportPrinterChoice() = PrinterChoice{};
        ReportPrinterChoice().toFile = true;  // the tests' printer: PDF files
    }
    void TearDown() override
    {
        ReportPrinterChoice() = PrinterChoice{};
        Report::TearDown();
    }
    // Full paths of the PDFs in the test home, sorted by name.
    QStringList pdfFiles() const
    {
        QStringList out = QDir(home.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        for (QString& f : out)
            f = home.file(f);
        return out;
    }
    // Names of the hidden ".*.tmp" part files, without their folder. Every finished or failed job
    // must leave none.
    QStringList partFiles() const
    {
        return QDir(home.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(PrintJobs, AFailedPrintIsToldAndTheNextOneWritesItsFile)
{
    // No file chosen yet: an automatic print says why it printed nothing.
    EXPECT_FALSE(PrintReport());
    // An automatic print with no file chosen prints nothing and shows one message with the reason.
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_TRUE(home.dialogs().messages()[0].startsWith(QStringLiteral("Print|The report was not printed: ")));
    EXPECT_TRUE(home.dialogs().messages()[0].contains(QStringLiteral("no PDF file has been chosen")));

    // A folder that is not there: told once, nothing left behind.
    home.dialogs().clear();
    // A file in a missing folder fails with exactly one message.
    home.dialogs().fileAnswers.push_back(home.file(QStringLiteral("gone/report.pdf")));
    EXPECT_FALSE(PrintReport(PrintJobKind::Interactive));
    EXPECT_EQ(home.dialogs().messages().size(), 1);

    // Cancelled: nothing printed, nothing to tell.
    home.dialogs().clear();
    // No file answer is queued, so the save dialog is cancelled. That is neither told nor written.
    EXPECT_FALSE(PrintReport(PrintJobKind::Interactive));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    EXPECT_TRUE(pdfFiles().isEmpty());

    // The next print writes its file, proposed by date and time.
    home.dialogs().clear();
    const QString path = home.file(QStringLiteral("customer.pdf"));
    home.dialogs().fileAnswers.push_back(path);
    EXPECT_TRUE(PrintReport(PrintJobKind::Interactive));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    ASSERT_EQ(home.dialogs().shown.size(), 1u);
    EXPECT_EQ(home.dialogs().shown[0].kind, QStringLiteral("save"));
    // The save dialog is shown once and proposes a name starting with "Report 20". The chosen path
    // is still used, and no part files or busy flag are left behind.
    EXPECT_TRUE(QFileInfo(home.dialogs().shown[0].text).fileName().startsWith(QStringLiteral("Report 20")));
    EXPECT_EQ(PdfPages(path), 1);
    EXPECT_EQ(pdfFiles(), QStringList{path});
    EXPECT_TRUE(partFiles().isEmpty());
    EXPECT_EQ(G.display.reportBusy, 0);
}

TEST_F(PrintJobs, EveryJobWritesAFileOfItsOwn)
{
    const QString chosen = home.file(QStringLiteral("customer.pdf"));
    home.dialogs().fileAnswers.push_back(chosen);
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));
    QFile f(chosen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray customer = f.readAll();
    f.close();

    // The print key, a trigger and automatic storage: each a new file beside it.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(PrintReport());
    // One interactive print and three automatic ones make four files. Each automatic one is named
    // from "customer", and the chosen file keeps the bytes it was first written with.
    const QStringList files = pdfFiles();
    ASSERT_EQ(files.size(), 4);
    for (const QString& file : files) {
        EXPECT_EQ(PdfPages(file), 1) << file.toStdString();
        EXPECT_TRUE(QFileInfo(file).completeBaseName().startsWith(QStringLiteral("customer"))) << file.toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), customer);
    f.close();

    // An interactive print proposes a new name beside the last file, from the measurement file shown.
    G.display.displayFromFile = 1;
    // A measurement file is shown, so the interactive save dialog proposes a PDF of the same base
    // name in the folder of the last file.
    G.paths.measFilePath = home.file(QStringLiteral("motor.mes"));
    ASSERT_TRUE(CreateMeasurementFileAt(G.paths.measFilePath));  // a result shown is read to be printed
    home.dialogs().clear();
    EXPECT_FALSE(PrintReport(PrintJobKind::Interactive));  // cancelled
    ASSERT_EQ(home.dialogs().shown.size(), 1u);
    EXPECT_EQ(home.dialogs().shown[0].text, home.file(QStringLiteral("motor.pdf")));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    EXPECT_TRUE(partFiles().isEmpty());
}

namespace {
// "Printer setup" where the user picks a PDF file through "File...".
class FileChoosingDialogs : public ScriptedDialogs {
public:
    // Accepts as ScriptedDialogs does, then puts the file the user "picked" into the offer when
    // one is set.
    bool choosePrinter(PrinterOffer& offer) override
    {
        const bool ok = ScriptedDialogs::choosePrinter(offer);
        if (ok && !file.isEmpty())
            offer.pdfFile = file;
        return ok;
    }
    QString file;
};
}  // namespace

// "Printer setup" prints nothing. It proposes the file "&Print" would
// propose, and OK changes nothing the user did not change; a file chosen
// there is what the next "&Print" proposes.
TEST_F(PrintJobs, PrinterSetupPrintsNothingAndItsFileIsProposedNext)
{
    // The dialogs in use before are put back when the test ends, even when an ASSERT leaves it
    // early.
    Dialogs* before = &dialogs();
    FileChoosingDialogs d;
    SetDialogs(&d);
    const auto back = qScopeGuard([before] { SetDialogs(before); });
    // The proposed name has the form "Report YYYY-MM-DD hh-mm-ss.pdf" in the test home.
    const QRegularExpression proposed(QRegularExpression::escape(home.path()) +
                                      QStringLiteral("/Report \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.pdf"));
    d.printerAnswers.push_back(true);
    EXPECT_TRUE(ChooseReportPrinter());
    // No print system here: only the PDF is offered.
    ASSERT_EQ(d.printerOffers.size(), 1u);
    // Only the PDF is offered, and the proposal matches what Print would propose.
    EXPECT_TRUE(d.printerOffers[0].printers.empty());
    EXPECT_TRUE(d.printerOffers[0].toFile);
    EXPECT_TRUE(proposed.match(d.printerOffers[0].pdfFile).hasMatch()) << d.printerOffers[0].pdfFile.toStdString();
    EXPECT_TRUE(pdfFiles().isEmpty());
    EXPECT_TRUE(ReportPrinterChoice().toFile);
    // Accepting without picking a file leaves the choice with no file.
    EXPECT_TRUE(ReportPrinterChoice().pdfFile.isEmpty()) << "no file was chosen";

    const QString chosen = home.file(QStringLiteral("customer.pdf"));
    // A file picked in the setup becomes the choice, and the next interactive print's save dialog
    // proposes it.
    d.file = chosen;
    d.printerAnswers.push_back(true);
    EXPECT_TRUE(ChooseReportPrinter());
    EXPECT_EQ(ReportPrinterChoice().pdfFile, chosen);
    d.clear();
    d.fileAnswers.push_back(chosen);
    EXPECT_TRUE(PrintReport(PrintJobKind::Interactive));
    ASSERT_EQ(d.shown.size(), 1u);
    EXPECT_EQ(d.shown[0].text, chosen);
    EXPECT_EQ(PdfPages(chosen), 1);

    // Cancelled, the setup changes nothing.
    const PrinterChoice kept = ReportPrinterChoice();
    // Cancelling the setup returns false and keeps the file chosen before.
    EXPECT_FALSE(ChooseReportPrinter());
    EXPECT_EQ(ReportPrinterChoice().pdfFile, kept.pdfFile);
}

TEST_F(PrintJobs, SecondJobPrintsTheSameCleanPage)
{
    // The first job in colour ends with coloured text; the second one starts black.
    G.print.printColor = 1;
    // A colour job with the maxhold trace comes first. Its coloured texts must not carry over into
    // the next job.
    G.view.viewmaxhold = 1;
    const QString first = home.file(QStringLiteral("first.pdf"));
    const QString second = home.file(QStringLiteral("second.pdf"));
    home.dialogs().fileAnswers = {first, second};
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));
    G.print.printVertical = 0;  // landscape with notes: the settings block on a page of its own
    G.print.printNotes = 1;
    G.analyzer.videofilter = 0;
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));

    // The second job wrote two pages: the chart and the settings page.
    const PdfFile pdf(second);
    const std::vector<QByteArray> pages = pdf.pages();
    ASSERT_EQ(pages.size(), 2u);
    for (const QByteArray& page : pages) {
        // Every text block is given its colour; the headline's is black.
        const QList<QByteArray> lines = page.split('\n');
        QByteArray fill;
        bool headline = true;
        // The last "scn" before each BT is that block's fill. Each block must have one of its own
        // since the last block, and the first block, the headline, must be black.
        for (const QByteArray& l : lines) {
            if (l.endsWith(" scn"))
                fill = l;
            if (l == "BT") {
                EXPECT_FALSE(fill.isEmpty());
                if (headline) {
                    EXPECT_EQ(fill, QByteArray("/CSp cs 0 0 0 scn"));
                }
                headline = false;
                fill.clear();
            }
        }
        EXPECT_FALSE(headline);
        // The first text block of every page is the headline.
        EXPECT_EQ(pdf.texts(page).value(0), QStringLiteral("Test report"));
    }

    // Words can be found: no ligature glyphs, the settings block reads as written.
    const QStringList notesPage = pdf.texts(pages[1]);
    // The settings text reads back through the fonts' maps exactly as written.
    EXPECT_TRUE(notesPage.contains(QStringLiteral("Videofilter: Off"))) << notesPage.join(u'|').toStdString();
    // None of the five Latin ligature code points U+FB00..U+FB04 may appear in any font map, so
    // words are found letter by letter.
    const QByteArray maps = pdf.unicodeMaps().toUpper();
    for (const char* ligature : {"<FB00>", "<FB01>", "<FB02>", "<FB03>", "<FB04>"})
        EXPECT_FALSE(maps.contains(ligature)) << ligature;

    // Lines keep their width in dots of 600 dpi: none thinner than one dot,
    // the traces three dots wide, the frame four.
    const std::vector<PdfStroke> strokes = Strokes(pages[0]);
    ASSERT_FALSE(strokes.empty());
    // One dot at 600 dpi is 72/600 = 0.12 pt, and every stroke must be at least that wide.
    const double dot = 72.0 / 600;
    double traceWidth = 0;
    int traceVertices = 0;
    std::set<long> widths;
    for (const PdfStroke& s : strokes) {
        EXPECT_GE(s.points, dot - 1e-6);
        widths.insert(std::lround(s.points / dot));
        // The path with the most vertices is taken as the trace and must be over 100 vertices long
        // and 3 dots wide.
        if (s.vertices > traceVertices) {
            traceVertices = s.vertices;
            traceWidth = s.points;
        }
    }
    EXPECT_GT(traceVertices, 100);
    EXPECT_NEAR(traceWidth, 3 * dot, 1e-6);
    EXPECT_TRUE(widths.count(1));  // the grid
    EXPECT_TRUE(widths.count(4));  // the frame
}


TEST_F(PrintJobs, AFileCutShortIsRemovedAndToldWithItsReason)
{
    // A refused file shows one message with its path and reason, leaves neither the file nor a
    // part file, and clears the message log for the next step.
    auto expectRefused = [&](const QString& path, const QString& reason) {
        EXPECT_EQ(home.dialogs().messages(),
                  QStringList{QStringLiteral("Print|The report was not printed: the file ") + path +
                              QStringLiteral(" could not be written: ") + reason + QStringLiteral(".")});
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(u' ').toStdString();
        home.dialogs().clear();
    };

    // A file that may not grow past 4 KiB: the part written is removed, the reason named.
    const QString capped = home.file(QStringLiteral("capped.pdf"));
    home.dialogs().fileAnswers.push_back(capped);
    {
        // The limit holds only within this block. The job fails with the reason "File too large".
        FileSizeLimit limit(4096);
        EXPECT_FALSE(PrintReport(PrintJobKind::Interactive));
    }
    expectRefused(capped, QStringLiteral("File too large"));

    // A small file system, mounted for this test alone, that fills up in the middle of a report.
    const QString dir = home.file(QStringLiteral("small"));
    // A folder of the test home becomes the mount point of a 1 MiB tmpfs.
    ASSERT_TRUE(QDir().mkpath(dir));
    const QByteArray mountPoint = QFile::encodeName(dir);
    // A private mount namespace, with / made recursively private, keeps the tmpfs from showing
    // outside this process. Where that is not allowed the rest is skipped.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    const QString first = dir + QStringLiteral("/first.pdf");
    home.dialogs().fileAnswers.push_back(first);
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));
    // Size of one whole report on this file system, used to leave room for half of one.
    const qint64 reportSize = QFileInfo(first).size();
    // Free bytes for an unprivileged writer, or -1 if statvfs fails.
    auto freeBytes = [&] {
        struct statvfs v {};
        return statvfs(mountPoint.constData(), &v) == 0 ? qint64(v.f_bavail) * qint64(v.f_frsize) : -1;
    };
    // Leave room for half a report.
    {
        QFile filler(dir + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Writes 4 KiB blocks until the free space is at most half a report plus one block, or a
        // write comes up short.
        while (freeBytes() > reportSize / 2 + 4096 && filler.write(block) == block.size())
            filler.flush();
    }
    ASSERT_GT(freeBytes(), 0);
    // There must be some room left, but less than one report.
    ASSERT_LT(freeBytes(), reportSize);

    const QString asked = dir + QStringLiteral("/asked.pdf");
    home.dialogs().clear();
    home.dialogs().fileAnswers.push_back(asked);
    EXPECT_FALSE(PrintReport(PrintJobKind::Interactive));
    const QStringList interactive = home.dialogs().messages();
    // The interactive job fails with "the disk is full" and leaves nothing.
    expectRefused(asked, QStringLiteral("the disk is full"));

    // The analyzer's print key: the same, beside the file chosen.
    EXPECT_FALSE(PrintReport());
    // The automatic print fails the same way. It was aimed at a new name "first-..." beside the
    // chosen file, and only the filler and the earlier PDF remain.
    const QStringList automatic = home.dialogs().messages();
    ASSERT_EQ(automatic.size(), 1);
    EXPECT_TRUE(automatic[0].startsWith(QStringLiteral("Print|The report was not printed: the file ") + dir +
                                        QStringLiteral("/first-")));
    EXPECT_TRUE(automatic[0].endsWith(QStringLiteral(" could not be written: the disk is full.")));
    const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(left, (QStringList{QStringLiteral("filler"), QStringLiteral("first.pdf")}));

    // With room again, the next print writes a whole file.
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/filler")));
    home.dialogs().clear();
    EXPECT_TRUE(PrintReport());
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    // With the filler gone, the automatic print writes one complete "first-*.pdf" and leaves the
    // earlier file complete.
    const QStringList written = QDir(dir).entryList({QStringLiteral("first-*.pdf")});
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(PdfIsComplete(dir + QLatin1Char('/') + written[0]));
    EXPECT_TRUE(PdfIsComplete(first));
    // A lazy unmount detaches the tmpfs even if something still holds it open.
    umount2(mountPoint.constData(), MNT_DETACH);
}

TEST_F(PrintJobs, AJobCountsAsPrintedOnlyWhenItsFileHoldsAWholePdf)
{
    // What lies at the part file's name when the job ends is what would be
    // put in place: a job without a page, or a part file that another
    // program replaced by one cut short, is told and leaves no file.
    const QByteArray cutShort = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    // A PDF beginning with a catalog and nothing more, used as the file another program put in
    // place.
    const struct {
        const char* what;
        bool drawn;
        bool replaced;
        QString reason;  // empty: printed
    } cases[] = {
        {"a page drawn", true, false, QString()},
        {"no page drawn", false, false, QStringLiteral(".")},
        {"the part file replaced", true, true, QStringLiteral(": the file was not written to its end.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        home.dialogs().clear();
        const QString path = home.file(QString::fromLatin1(c.what) + QStringLiteral(".pdf"));
        home.dialogs().fileAnswers.push_back(path);
        // A job is driven by hand: prepare asks for the file, the report is drawn into the job's
        // target, and complete decides the outcome.
        PrintJob job(PrintJobKind::Interactive, QStringLiteral("report"), QStringLiteral("report"));
        ASSERT_TRUE(job.prepare());
        if (c.drawn)
            PrintReportTo(job.target());
        if (c.replaced) {
            ASSERT_EQ(partFiles().size(), 1);
            const QString part = home.file(partFiles()[0]);
            const QString other = home.file(QStringLiteral("other"));
            QFile f(other);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(cutShort);
            f.close();
            // rename replaces the part file under its own name, so the job finds the cut-short PDF
            // where its output was.
            ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(part).constData()), 0);
        }
        // An empty reason means the job counts as printed. Otherwise the message ends with the
        // reason, and neither the file nor a part file remains.
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(job.complete());
            EXPECT_TRUE(home.dialogs().messages().isEmpty());
            EXPECT_TRUE(PdfIsComplete(path));
            ASSERT_TRUE(QFile::remove(path));
        } else {
            EXPECT_FALSE(job.complete());
            EXPECT_EQ(home.dialogs().messages(),
                      QStringList{QStringLiteral("Print|The report was not printed: the file ") + path +
                                  QStringLiteral(" could not be written") + c.reason});
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        // Every case leaves no part file and, after the printed case removes its output, no PDF.
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(u' ').toStdString();
        EXPECT_TRUE(pdfFiles().isEmpty());
    }
}

TEST_F(PrintJobs, NotesInLandscapeGoToTheFileWithoutAsking)
{
    G.print.printVertical = 0;
    G.print.printNotes = 1;
    G.print.note = QStringLiteral("overnight run");
    home.dialogs().fileAnswers.push_back(home.file(QStringLiteral("customer.pdf")));
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));
    ASSERT_TRUE(PrintReport());
    // Going to a file, landscape notes raise no paper prompt, interactively or automatically.
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
    const QStringList files = pdfFiles();
    ASSERT_EQ(files.size(), 2);
    for (const QString& f : files) {
        EXPECT_EQ(PdfPages(f), 2) << f.toStdString();  // the chart and the notes page in one file
        EXPECT_TRUE(PdfIsComplete(f)) << f.toStdString();
    }
}

// Answers like ScriptedDialogs; while the notes prompt waits, the analyzer's
// print key asks for a report.
class PrintKeyDuringPrompt : public ScriptedDialogs {
public:
    // Answers the message first. After the notes prompt, it runs an automatic print and keeps its
    // result.
    MsgResult message(const QString& title, const QString& text, MsgButtons b, MsgIcon i) override
    {
        const MsgResult r = ScriptedDialogs::message(title, text, b, i);
        if (text.startsWith(QStringLiteral("Ready to print notes?")))
            printed = PrintReport();
        return r;
    }
    // Starts true, so false shows the automatic print ran and was refused.
    bool printed = true;
};

TEST_F(PrintJobs, AnAutomaticPrintWhileThePaperIsTurnedIsToldNotLost)
{
    G.print.printVertical = 0;
    G.print.printNotes = 1;
    // A chosen file is set, so the refusal is due to the running report, not to a missing file.
    ReportPrinterChoice().pdfFile = home.file(QStringLiteral("customer.pdf"));
    PrintKeyDuringPrompt d;
    SetDialogs(&d);
    RecordingTarget paper;  // a printer with a user at it
    PrintReportTo(paper);
    SetDialogs(&home.dialogs());
    // The automatic print is refused, and its message names the report by a "Report 20..." name
    // after a CR.
    EXPECT_FALSE(d.printed);
    // Named by the report it would have been: the live traces with their date and time.
    ASSERT_EQ(d.messages().size(), 2);
    EXPECT_EQ(d.messages()[0], QStringLiteral("Print|Ready to print notes? (Turn the paper)"));
    // The prompt comes first, then the refusal with the reason that another report is being
    // printed.
    EXPECT_TRUE(d.messages()[1].startsWith(QStringLiteral("Print|The report was not printed: another report is "
                                                          "being printed.\rReport 20")))
        << d.messages()[1].toStdString();
    EXPECT_EQ(paper.pages.size(), 2u);
    EXPECT_TRUE(pdfFiles().isEmpty());
    EXPECT_EQ(G.display.reportBusy, 0);
}

TEST_F(PrintJobs, PartFilesOfEndedJobsGoAndAReplacedFileKeepsItsRights)
{
    // Part files of a job whose process has ended, of a live process, of another
    // host, and a user's own file of a similar name.
    const pid_t ended = fork();
    // The child exits at once and is reaped below, so its pid names a process that has ended.
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const QString chosen = home.file(QStringLiteral("customer.pdf"));
    auto ofProcess = [&](qint64 pid) {
        // Part-file name of customer.pdf for the given process and marker, as tempfiles::NameFor
        // builds it.
        return home.file(tempfiles::NameFor(QStringLiteral("customer.pdf"), pid, QStringLiteral("pArt07")));
    };
    const QString stale = ofProcess(ended);
    // A live part file of this process, written through TempFileWriter.
    TempFileWriter writer(home.path(), QStringLiteral("customer.pdf"));
    const QString live = writer.path();
    ASSERT_FALSE(live.isEmpty()) << writer.failure().toStdString();
    // The same name, written on a computer whose marker begins with zeros.
    QStringList pieces = stale.split(QLatin1Char('.'));
    // The name's third field from the end starts with eight zeros, giving the same name as written
    // on another computer.
    pieces[pieces.size() - 3].replace(0, 8, QStringLiteral("00000000"));
    const QString elsewhere = pieces.join(QLatin1Char('.'));
    const QString users = home.file(QStringLiteral(".customer.pdf-1.part"));
    // Each of these files holds a cut-short PDF.
    for (const QString& f : {stale, elsewhere, users}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << f.toStdString();
        file.write("%PDF-1.4 cut");
    }
    ASSERT_NE(elsewhere, stale);

    // The user agreed to replace a file that only its owner may change and its group read.
    {
        QFile old(chosen);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The file replaced keeps mode 0640.
    ASSERT_EQ(chmod(QFile::encodeName(chosen).constData(), 0640), 0);
    home.dialogs().fileAnswers.push_back(chosen);
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));
    EXPECT_TRUE(PdfIsComplete(chosen));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(chosen).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the part file of the ended process is removed. The live one, the one of another
    // computer and the user's similar name all stay.
    EXPECT_FALSE(QFileInfo::exists(stale));
    for (const QString& f : {live, elsewhere, users})
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();

    // Through a link: the file it names is replaced, the link stays a link.
    const QString link = home.file(QStringLiteral("link.pdf"));
    // The link names customer.pdf, which is then written anew, so the print must go to the target
    // and leave the link a link.
    ASSERT_TRUE(QFile::link(chosen, link));
    ASSERT_TRUE(QFile::remove(chosen));
    {
        QFile old(chosen);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    home.dialogs().fileAnswers.push_back(link);
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(PdfIsComplete(chosen));
}

TEST_F(PrintJobs, AFileThatAppearedAfterTheSaveDialogIsReplacedOnlyWhenTheUserSaysSo)
{
    // Two jobs onto one new name: the second finds the first one's file in place.
    const QString chosen = home.file(QStringLiteral("new.pdf"));
    const QChar CR(13);
    // The question shown when the chosen name was taken after the save dialog: two CRs separate
    // the sentence from "Replace it?".
    const QString asked = QStringLiteral("Print|The file ") + chosen +
                          QStringLiteral(" was created by another program after it was chosen.") + CR + CR +
                          QStringLiteral("Replace it?");
    // Text of the first block on the first page, which is the headline, or empty if there is none.
    const auto headlineOf = [](const QString& path) {
        const PdfFile pdf(path);
        const std::vector<QByteArray> pages = pdf.pages();
        return pages.empty() ? QString() : pdf.texts(pages[0]).value(0);
    };
    // The answer to the question decides where the second job's report goes.
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "replace" : "keep");
        for (const QString& f : pdfFiles())
            QFile::remove(f);
        home.dialogs().clear();
        home.dialogs().fileAnswers = {chosen, chosen};
        home.dialogs().messageAnswers = {answer};
        // Both jobs choose new.pdf before either completes, so the second finds the first one's
        // file in place.
        PrintJob first(PrintJobKind::Interactive, QStringLiteral("report"), QStringLiteral("new"));
        PrintJob second(PrintJobKind::Interactive, QStringLiteral("report"), QStringLiteral("new"));
        ASSERT_TRUE(first.prepare());
        ASSERT_TRUE(second.prepare());
        G.print.headline = QStringLiteral("first");
        PrintReportTo(first.target());
        G.print.headline = QStringLiteral("second");
        PrintReportTo(second.target());
        // Both jobs count as printed whether the file is replaced or the report is saved beside
        // it.
        ASSERT_TRUE(first.complete());
        ASSERT_TRUE(second.complete());
        if (answer == MsgResult::Yes) {
            EXPECT_EQ(home.dialogs().messages(), QStringList{asked});
            EXPECT_EQ(pdfFiles(), QStringList{chosen});
            EXPECT_EQ(headlineOf(chosen), QStringLiteral("second"));
        } else {
            // Answered No, the second report goes to new-2.pdf, the user is told where, and the
            // job's outputFile reports that name.
            const QString beside = home.file(QStringLiteral("new-2.pdf"));
            EXPECT_EQ(home.dialogs().messages(),
                      (QStringList{asked, QStringLiteral("Print|The report was saved as ") + beside +
                                              QStringLiteral(".")}));
            EXPECT_EQ(pdfFiles(), (QStringList{beside, chosen}));
            EXPECT_EQ(headlineOf(chosen), QStringLiteral("first"));
            EXPECT_EQ(headlineOf(beside), QStringLiteral("second"));
            EXPECT_EQ(second.outputFile(), beside);
        }
        EXPECT_TRUE(partFiles().isEmpty());
    }

    // A file that existed when the dialog asked is replaced without a second question.
    home.dialogs().clear();
    // new.pdf already exists when the dialog asks, so it is replaced without a question.
    home.dialogs().fileAnswers = {chosen};
    G.print.headline = QStringLiteral("third");
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    EXPECT_EQ(headlineOf(chosen), QStringLiteral("third"));
}

TEST_F(PrintJobs, AnInteractivePdfThroughLinksIsWrittenAtTheirEnd)
{
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("reports")));
    // Relative link targets resolve against the link's own folder, the test home.
    const auto link = [&](const char* target, const char* name) {
        ASSERT_EQ(symlink(target, QFile::encodeName(home.file(QString::fromLatin1(name))).constData()), 0) << name;
    };
    link("reports/new.pdf", "far.pdf");  // to a file that does not exist yet
    link("far.pdf", "latest.pdf");
    // Two links naming each other.
    link("loop2.pdf", "loop1.pdf");
    link("loop1.pdf", "loop2.pdf");
    home.dialogs().fileAnswers = {home.file(QStringLiteral("latest.pdf")), home.file(QStringLiteral("loop1.pdf"))};
    // The chain latest → far → reports/new.pdf is followed to its end, the missing file is created
    // there, and both links stay links.
    ASSERT_TRUE(PrintReport(PrintJobKind::Interactive));
    EXPECT_TRUE(PdfIsComplete(home.file(QStringLiteral("reports/new.pdf"))));
    EXPECT_EQ(QFile::symLinkTarget(home.file(QStringLiteral("latest.pdf"))), home.file(QStringLiteral("far.pdf")));
    EXPECT_EQ(QFile::symLinkTarget(home.file(QStringLiteral("far.pdf"))), home.file(QStringLiteral("reports/new.pdf")));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());

    // The looping link fails with the system's ELOOP text in the message and leaves no part file.
    EXPECT_FALSE(PrintReport(PrintJobKind::Interactive));
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Print|The report was not printed: the file ") +
                          home.file(QStringLiteral("loop1.pdf")) + QStringLiteral(" cannot be written: ") +
                          QString::fromLocal8Bit(std::strerror(ELOOP)) + QStringLiteral(".")});
    EXPECT_TRUE(partFiles().isEmpty());
}

// Automatic storage with "Print after storage", as the main window wires it.
class StoreAndPrint : public PrintJobs {
protected:
    // Each store runs the print hook, which starts an automatic print to a file beside auto.pdf.
    // The stores are named from series/Automess.
    void SetUp() override
    {
        PrintJobs::SetUp();
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("series")));
        ReportPrinterChoice().pdfFile = home.file(QStringLiteral("auto.pdf"));
        // Resetting the hooks first and again in TearDown keeps this print hook out of other
        // tests.
        Hooks() = UiHooks{};
        Hooks().printReport = [] { PrintReport(); };
        G.autostore.autostoreOn = 1;
        G.autostore.autostorePrint = 1;
        G.autostore.autostoreBaseName = home.file(QStringLiteral("series/Automess"));
    }
    void TearDown() override
    {
        Hooks() = UiHooks{};
        PrintJobs::TearDown();
    }
    // One store and its report: the text of the new PDF's first page.
    QString storeAndPrint()
    {
        // The new PDF is found by comparing the file lists before and after one automatic store.
        const QStringList before = pdfFiles();
        AutoSaveMeasurement();
        QStringList added = pdfFiles();
        for (const QString& f : before)
            added.removeAll(f);
        // Anything but one new PDF returns its count as text, which fails the content checks with
        // a readable message.
        if (added.size() != 1)
            return QStringLiteral("%1 new PDF files").arg(added.size());
        const PdfFile pdf(added[0]);
        const std::vector<QByteArray> pages = pdf.pages();
        // The page's texts joined with blanks, so file names and labels can be searched.
        return pages.empty() ? QString() : pdf.texts(pages[0]).join(u' ');
    }
};

TEST_F(StoreAndPrint, AReportAfterAFailedStoreSaysThatItsSweepWasNotStored)
{
    const QString series = home.file(QStringLiteral("series"));
    const QString first = storeAndPrint();
    EXPECT_TRUE(first.contains(series + QStringLiteral("/Automess.mes"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Not stored")));

    // The folder is gone for the second store: its report names no file as holding the sweep.
    ASSERT_TRUE(QDir(home.path()).rename(QStringLiteral("series"), QStringLiteral("away")));
    const QString failed = storeAndPrint();
    EXPECT_TRUE(failed.contains(QStringLiteral("Not stored: ") + series + QStringLiteral("/Automess1.mes")))
        << failed.toStdString();
    EXPECT_FALSE(failed.contains(QStringLiteral("Automess.mes"))) << failed.toStdString();
    EXPECT_EQ(home.dialogs().messages().size(), 1);  // the failed store, told once

    ASSERT_TRUE(QDir(home.path()).rename(QStringLiteral("away"), QStringLiteral("series")));
    // After the failed Automess1, the next store is numbered 2 and its report shows no "Not
    // stored".
    const QString next = storeAndPrint();
    EXPECT_TRUE(next.contains(series + QStringLiteral("/Automess2.mes"))) << next.toStdString();
    EXPECT_FALSE(next.contains(QStringLiteral("Not stored")));
}

// On a mount without hard links (and without the rename that refuses to
// replace), run again on one by itself.
TEST_F(StoreAndPrint, StoresAndReportsTakeNewNamesWithoutHardLinks)
{
    // Everywhere else the test returns at once and passes.
    if (!RunsOn(FileSystem::NoHardLinks))
        return;
    // Another program's file under the first name: it stays, the store takes the next.
    {
        QFile other(home.file(QStringLiteral("series/Automess.mes")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another program's");
    }
    // The file under the first name belongs to another program, so the three stores are numbered 1
    // to 3 and each report names its own file.
    for (int i = 0; i < 3; ++i) {
        const QString text = storeAndPrint();
        EXPECT_TRUE(text.contains(QStringLiteral("/series/Automess%1.mes").arg(i + 1))) << text.toStdString();
    }
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
    QFile other(home.file(QStringLiteral("series/Automess.mes")));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("another program's"));
    EXPECT_EQ(pdfFiles().size(), 3);
    for (const QString& f : pdfFiles())
        EXPECT_TRUE(PdfIsComplete(f)) << f.toStdString();
    EXPECT_TRUE(partFiles().isEmpty());
    // Neither the reports' folder nor the series folder holds a temporary file afterwards.
    EXPECT_TRUE(QDir(home.file(QStringLiteral("series"))).entryList({QStringLiteral(".*.tmp*")}, QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace

namespace {

// Nothing a user typed is cut off the page: an 80-character headline is set
// smaller until it fits the page's width, and a long line of the notes goes
// on at the next line where it would pass the right edge. The printer and
// the preview are one drawing: both are tried, in the fonts of the tests
// above, portrait and landscape.
TEST_F(Report, EveryWordTypedReachesThePage)
{
    // An 80-character headline and a 95-character note line, tried in the printer and preview
    // profiles, three font families and both orientations.
    const QString headline =
        QStringLiteral("WIDE MEASUREMENT REPORT OF THE MAINS TERMINALS WITH A HEADLINE OF EIGHTY LETTERS");
    ASSERT_EQ(headline.size(), 80);
    const QString noteLine = QStringLiteral(
        "Line impedance stabilisation network at 0.8 m, cable bundled, EUT powered from 230 V AC mains!!");
    ASSERT_EQ(noteLine.size(), 95);
    const QString font[] = {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"),
                            QStringLiteral("DejaVu Sans Mono")};
    for (const bool preview : {false, true}) {
        for (const QString& family : font) {
            for (const uint8_t vertical : {uint8_t(1), uint8_t(0)}) {
                SCOPED_TRACE(testing::Message() << (preview ? "preview " : "printer ") << family.toStdString()
                                                << (vertical ? " portrait" : " landscape"));
                G.print.headline = headline;
                G.print.note = QStringLiteral("Setup:\r\n") + noteLine;
                G.print.printNotes = 1;
                G.print.printVertical = vertical;
                ReportProfile profile = preview ? ReportProfile::Preview() : ReportProfile::Printer();
                profile.fontName = family;
                if (preview)  // the preview's type is small; a larger size shows the same rule
                    profile.headlineSize = profile.notesTextSize = 16;
                RecordingTarget t;
                RenderReport(t, profile);
                ASSERT_FALSE(t.pages.empty());
                bool headlineSeen = false;
                QStringList noteWords;
                for (const auto& page : t.pages) {
                    bool inNotes = false;
                    for (const RecText& r : page->engine.texts) {
                        QFont f(r.family);
                        f.setPointSizeF(r.pointSize);
                        f.setBold(r.bold);
                        f.setStyleStrategy(QFont::PreferNoShaping);
                        // Right end of each text: its start plus the font's advance, in the page's
                        // device pixels. It must stay within the page's width, with half a pixel
                        // of slack.
                        const double right = r.at.x() + QFontMetricsF(f, page.get()).horizontalAdvance(r.text);
                        EXPECT_LE(right, page->size().width() + 0.5) << qPrintable(r.text);
                        if (r.text == headline)
                            headlineSeen = true;
                        // Words after the "Notes:" text, without the note's first line, make up
                        // the long line however it was broken.
                        if (inNotes && r.text != QStringLiteral("Setup:"))
                            noteWords << r.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                        if (r.text == QStringLiteral("Notes:"))
                            inNotes = true;
                    }
                }
                EXPECT_TRUE(headlineSeen) << "the headline is printed whole";
                // In the preview the note check applies only where notes were drawn on the
                // recorded pages.
                if (!noteWords.isEmpty() || !preview) {
                    EXPECT_EQ(noteWords.join(QLatin1Char(' ')), noteLine);
                }
            }
        }
    }
}

}  // namespace

// A sheet sent and not confirmed is printed, and so is one still waiting to
// be handed over; a later notice is promised only for a sheet that is still
// followed. A sheet the print system went away with may have been printed:
// it is told as such, never as a refusal or a printer gone.
TEST(PaperOutcome, ASheetSentIsPrintedAndUnfollowedOnlyWhereNobodyFollowsIt)
{
    struct Case {
        const char* name;
        bool answered;
        bool sent;
        bool followed;
        bool lost;
        bool printed;
        bool unconfirmed;
        bool unfollowed;
        bool waiting;
    };
    // Each case has one sheet record, left default when the print system has not answered.
    const Case cases[] = {
        {"confirmed", true, false, false, false, true, false, false, false},
        {"sent, followed", true, true, true, false, true, true, false, false},
        {"sent, its connection cut as it was handed over", true, true, false, false, true, true, true, false},
        {"still waiting to be handed over", false, false, false, false, true, true, false, true},
        {"the print system went away with it", true, false, false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaperSheets s;
        s.printer = QStringLiteral("Temp");
        printsystem::Handed h;
        h.about.reach = c.lost ? printsystem::Reach::Unreachable : printsystem::Reach::Answers;
        h.about.server = QStringLiteral("/run/cups.sock");
        h.about.queueExists = true;
        // Only unsent sheets that were not lost get job number 7.
        h.jobId = c.sent || c.lost ? 0 : 7;
        h.sent = c.sent;
        h.followed = c.followed;
        h.lost = c.lost;
        s.sheets.emplace_back();
        if (c.answered)
            s.sheets.back() = SheetRecord{StateOf(h, false), h};
        // Each case checks printed, unconfirmed, unfollowed, waiting and unsure (a lost sheet).
        // down is never set, and only a lost sheet gets a cause.
        const Outcome o = Evaluate(s);
        EXPECT_EQ(o.printed, c.printed);
        EXPECT_EQ(o.unconfirmed, c.unconfirmed);
        EXPECT_EQ(o.unfollowed, c.unfollowed);
        EXPECT_EQ(o.waiting, c.waiting);
        EXPECT_EQ(o.unsure, c.lost);
        EXPECT_FALSE(o.down);
        EXPECT_EQ(o.cause, c.lost ? QStringLiteral("the print system (/run/cups.sock) went away after the job for the "
                                                   "printer Temp was handed to it. Look at the printer, and print it "
                                                   "again if it is missing.")
                                  : QString());
    }
    // A notes sheet not printed after a chart sheet only sent says so of the chart sheet.
    PaperSheets s;
    // The chart sheet was sent and the notes sheet refused, so the outcome points at sheet 1 and
    // marks the chart unconfirmed.
    printsystem::Handed chart;
    chart.about.reach = printsystem::Reach::Answers;
    chart.about.queueExists = true;
    chart.sent = true;
    printsystem::Handed notes = chart;
    notes.sent = false;
    notes.refusal = QStringLiteral("The printer refuses jobs.");
    s.sheets = {SheetRecord{StateOf(chart, false), chart}, SheetRecord{StateOf(notes, false), notes}};
    const Outcome o = Evaluate(s);
    // The notes sheet's text ends by telling that the chart sheet was sent but not confirmed.
    EXPECT_EQ(o.sheet, 1);
    EXPECT_TRUE(o.chartUnconfirmed);
    EXPECT_TRUE(NotesSheetText(QStringLiteral("report"), QStringLiteral("a.mes"), o.cause, o.unsure, o.chartUnconfirmed)
                    .endsWith(QStringLiteral("Its chart sheet was sent; the print system has not confirmed it yet.")));
}

namespace {
// The dialogs of a user who closes a notice.
class ClosingDialogs : public ScriptedDialogs {
public:
    // A notice counts as shown once its key was notified, until the test clears shownKeys, which
    // stands for the user closing it.
    bool noticeShown(const QString&, const QString& key) const override { return shownKeys.count(key) != 0; }
    void notify(const QString& title, const QString& text, const QString& key, const QString& details) override
    {
        ScriptedDialogs::notify(title, text, key, details);
        shownKeys.insert(key);
        texts.push_back(text);
    }
    std::set<QString> shownKeys;
    std::vector<QString> texts;
};
}  // namespace

// A notice of reports not printed gathers their names while it is on the
// screen; closed by the user, it starts again with the next report.
TEST(NotPrintedNotice, ItsListStartsAgainOnceItIsClosed)
{
    Dialogs* before = &dialogs();
    ClosingDialogs d;
    SetDialogs(&d);
    const auto back = qScopeGuard([before] { SetDialogs(before); });
    const QString cause = QStringLiteral("the printer Temp cannot be reached: the print system (x) does not answer.");
    // Two reports with the same cause while the notice is open become one notice. It has the
    // count, the cause, a CR and the names joined by ", ".
    TellSeries(cause, QStringLiteral("a.mes"));
    TellSeries(cause, QStringLiteral("b.mes"));
    ASSERT_EQ(d.texts.size(), 2u);
    EXPECT_EQ(d.texts[1], QStringLiteral("These 2 reports were not printed: ") + cause + QChar(13) +
                              QStringLiteral("a.mes, b.mes"));
    d.shownKeys.clear();  // the user closed it
    // After closing, the next report starts a new list in the singular form.
    TellSeries(cause, QStringLiteral("c.mes"));
    ASSERT_EQ(d.texts.size(), 3u);
    EXPECT_EQ(d.texts[2], QStringLiteral("The report was not printed: ") + cause + QChar(13) + QStringLiteral("c.mes"));
    // Reports the print system may have printed have a notice of their own.
    TellSeries(cause, QStringLiteral("d.mes"), true);
    // Reports marked as possibly printed get the "may not have been printed" notice, with the same
    // cause and name.
    ASSERT_EQ(d.texts.size(), 4u);
    EXPECT_EQ(d.texts[3],
              QStringLiteral("The report may not have been printed: ") + cause + QChar(13) + QStringLiteral("d.mes"));
}
