// Cursor read-outs, the mouse rule for dragging and "CA -> PK".
#include "core/Hooks.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/ChartGeometry.h"
#include "display/Display.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

ChartMapping LinearAxis(float start, float stop, int16_t grafikmin = -300, int16_t grafikmax = 0)
{
    ChartMapping m;
    m.startfreq = start;
    m.stopfreq = stop;
    m.grafikmin = grafikmin;
    m.grafikmax = grafikmax;
    return m;
}

struct ReadoutCase {
    const char* what;
    ChartMapping axis;
    int32_t ax, ay, bx, by;
    float unitoffset;
    const char *freqa, *freqb, *freqab, *leva, *levb, *levab;
};

class CursorReadouts : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(CursorReadouts, LinearLogarithmicZeroSpanAndZoomedAxes)
{
    ChartMapping log = LinearAxis(0.15f, 1000);
    log.logAxis = true;
    log.logStart = 0.1f;
    log.logStop = 1000.00006f;
    ChartMapping zeroSpan = LinearAxis(0.15f, 0.15f);
    zeroSpan.zeroSpan = true;
    ChartMapping zeroSpanZoom = LinearAxis(2, 12);
    zeroSpanZoom.zeroSpan = true;
    ChartMapping logZeroSpan = log;  // zero span: the log rule gives way
    logZeroSpan.zeroSpan = true;

    const ReadoutCase cases[] = {
        {"linear", LinearAxis(0, 1000), 100000, -100, 200000, -50, 0,
         "100.000M", "200.000M", "100.000M", "-40.0", "-20.0", "-20.0"},
        {"right edge", LinearAxis(0, 1500), 1000000, 0, 0, 0, 0,
         "1.500G", "0.0K", "1.500G", "0.0", "0.0", "0.0"},
        {"unit offset cancels in the difference", LinearAxis(0, 1000), 0, -100, 0, -50, 107,
         "0.0K", "0.0K", "0.0K", "67.0", "87.0", "-20.0"},
        {"logarithmic", log, 250000, 0, 1000000, 0, 0,
         "1.000M", "1.000G", "999.000M", "0.0", "0.0", "0.0"},
        {"zero span", zeroSpan, 100000, 0, 900000, 0, 0,
         "150.0K", "150.0K", "0.0K", "0.0", "0.0", "0.0"},
        {"zero span zoomed", zeroSpanZoom, 100000, 0, 900000, 0, 0,
         "2.000M", "2.000M", "0.0K", "0.0", "0.0", "0.0"},
        {"log in zero span", logZeroSpan, 500000, 0, 0, 0, 0,
         "150.0K", "150.0K", "0.0K", "0.0", "0.0", "0.0"},
        {"zoom window", LinearAxis(100, 110), 500000, 0, 1000000, 0, 0,
         "105.000M", "110.000M", "5.000M", "0.0", "0.0", "0.0"},
        {"axis below 0 MHz", LinearAxis(-5, 95), 0, 0, 100000, 0, 0,
         "0.0K", "5.000M", "5.000M", "0.0", "0.0", "0.0"},
        {"no level window", LinearAxis(0, 1000, 1000, -1000), 0, 0, 0, 0, 0,
         "0.0K", "0.0K", "0.0K", "---", "---", "---"},
    };
    for (const ReadoutCase& c : cases) {
        const CursorReadout r = ComputeCursorReadout(c.ax, c.ay, c.bx, c.by, c.axis, c.unitoffset);
        EXPECT_EQ(r.texts.freqa, QString::fromLatin1(c.freqa)) << c.what;
        EXPECT_EQ(r.texts.freqb, QString::fromLatin1(c.freqb)) << c.what;
        EXPECT_EQ(r.texts.freqab, QString::fromLatin1(c.freqab)) << c.what;
        EXPECT_EQ(r.texts.leva, QString::fromLatin1(c.leva)) << c.what;
        EXPECT_EQ(r.texts.levb, QString::fromLatin1(c.levb)) << c.what;
        EXPECT_EQ(r.texts.levab, QString::fromLatin1(c.levab)) << c.what;
    }
}

TEST(CursorClamp, KeepsCursorsOnTheChartAndInTheWindow)
{
    EXPECT_EQ(ClampCursorX(-5), 0);
    EXPECT_EQ(ClampCursorX(1200000), 1000000);
    EXPECT_EQ(ClampCursorY(-400, -300, 0), -300);
    EXPECT_EQ(ClampCursorY(50, -300, 0), 0);
    // No level window (after the traces are erased).
    EXPECT_EQ(ClampCursorY(-5, 1000, -1000), 1000);
    EXPECT_EQ(ClampCursorY(2000, 1000, -1000), -1000);
    // What a cursor keeps: clamped in a window; without one, where it was,
    // however often the empty chart is drawn.
    EXPECT_EQ(StoredCursorY(-400, -300, 0), -300);
    EXPECT_EQ(StoredCursorY(50, -300, 0), 0);
    EXPECT_EQ(StoredCursorY(-5, 1000, -1000), -5);
    EXPECT_EQ(StoredCursorY(2000, 1000, -1000), 2000);
    EXPECT_EQ(StoredCursorY(-5, 0, 0), -5);
}

class CursorState_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        InitSharedState();
        G.scale.grafikmin = -300;
        G.scale.grafikmax = 0;
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(CursorState_, DragTakesTheNearCursorAndKeepsItUntilReleased)
{
    auto& c = G.cursor;
    ASSERT_EQ(c.cursorAX, 100000);
    ASSERT_EQ(c.cursorBX, 200000);
    // Near A without the button: drag pointer, nothing moves.
    EXPECT_TRUE(ChartMouseMove(Qt::NoButton, 105000, -10));
    EXPECT_EQ(c.cursorAX, 100000);
    // Far from both: the ordinary pointer.
    EXPECT_FALSE(ChartMouseMove(Qt::LeftButton, 500000, -10));
    // The edge of the catch zone is outside it.
    EXPECT_FALSE(ChartMouseMove(Qt::LeftButton, 110000, -10));
    EXPECT_TRUE(ChartMouseMove(Qt::LeftButton, 109999.6, -20.5));
    EXPECT_EQ(c.cursorDrag, 1);
    EXPECT_EQ(c.cursorAX, 110000);  // rounded
    EXPECT_EQ(c.cursorAY, -20);     // halves to even
    // While dragging, A follows far away, even past B.
    EXPECT_TRUE(ChartMouseMove(Qt::LeftButton, 205000, -30));
    EXPECT_EQ(c.cursorAX, 205000);
    EXPECT_EQ(c.cursorBX, 200000);
    // Releasing ends the drag.
    ChartMouseMove(Qt::NoButton, 700000, 0);
    EXPECT_EQ(c.cursorDrag, 0);
    // Dragging B keeps A still even when passing over it.
    c.cursorAX = 100000;
    ChartMouseMove(Qt::LeftButton, 200000, -50);
    ASSERT_EQ(c.cursorDrag, 2);
    ChartMouseMove(Qt::LeftButton, 100000, -60);
    EXPECT_EQ(c.cursorBX, 100000);
    EXPECT_EQ(c.cursorAX, 100000);
    EXPECT_EQ(c.cursorBY, -60);
}

TEST_F(CursorState_, MouseAndKeysAreIgnoredDuringARedrawOrAnEmcRun)
{
    G.display.displayBusy = 1;
    EXPECT_FALSE(ChartMouseMove(Qt::LeftButton, 100000, -10));
    ChartCursorKey(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(G.cursor.cursorAX, 100000);
    G.display.displayBusy = 0;
    G.ui.emcRunning = -1;
    EXPECT_FALSE(ChartMouseMove(Qt::LeftButton, 100000, -10));
    ChartCursorKey(Qt::Key_Right, Qt::NoModifier);
    ChartCursorKey(Qt::Key_Space, Qt::NoModifier);
    EXPECT_EQ(G.cursor.cursorAY, 0);
    EXPECT_EQ(G.cursor.cursorAX, 100000);
    EXPECT_EQ(G.cursor.keyCursor, 1);
    G.ui.emcRunning = 0;
    ChartCursorKey(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(G.cursor.cursorAX, 100500) << "the same key acts once the run is over";
}

TEST_F(CursorState_, CursorAKeepsFrequencyAndLevelForTheToolbox)
{
    G.scale.startfreq = 0;
    G.scale.stopfreq = 1000;
    G.analyzer.unitoffset = 107;
    G.cursor.cursorAX = 300000;
    G.cursor.cursorAY = -100;
    DrawCursors();
    EXPECT_FLOAT_EQ(G.cursor.cursorAFreq, 300);
    EXPECT_FLOAT_EQ(G.cursor.cursorALevel, 67);
    // Without a level window the level is kept.
    G.scale.grafikmin = 1000;
    G.scale.grafikmax = -1000;
    G.cursor.cursorAY = 0;
    DrawCursors();
    EXPECT_FLOAT_EQ(G.cursor.cursorALevel, 67);
    EXPECT_EQ(G.cursor.cursorAY, 0);
}

TEST_F(CursorState_, CursorToPeakUsesTheAxisTheChartShowed)
{
    G.scale.startfreq = 0;
    G.scale.stopfreq = 1000;
    G.peak.peakFreq = 250;
    G.peak.peakLevel = -40;
    CursorToPeak();
    EXPECT_EQ(G.cursor.cursorAX, 250000);
    EXPECT_EQ(G.cursor.cursorAY, -40);
    // Zoomed: the peak was found on the zoom window.
    G.scale.zoomOn = -1;
    G.scale.zoomStart = 200;
    G.scale.zoomSpan = 100;
    CursorToPeak();
    EXPECT_EQ(G.cursor.cursorAX, 500000);
    G.scale.zoomOn = 0;
    // Zero span: the peak holds a chart position.
    G.analyzer.span = 0;
    G.peak.peakFreq = 999500.2f;
    CursorToPeak();
    EXPECT_EQ(G.cursor.cursorAX, 999500);
    // Logarithmic axis.
    G.analyzer.span = 1000;
    // Logarithmic axis: 0.15 .. 999 MHz is drawn from 0.1 to 1000 MHz, four
    // decades, so 1 MHz stands one decade in.
    G.scale.logAxis = 1;
    G.scale.startfreq = 0.15f;
    G.scale.stopfreq = 999;
    G.peak.peakFreq = 1;
    CursorToPeak();
    EXPECT_NEAR(G.cursor.cursorAX, 250000, 1);
}

}  // namespace

// The chart's keys: a cursor the mouse left between two places goes to the
// nearer one in the key's direction; nothing moves past the ends of the axis
// or of the level window, nor vertically without one; Ctrl and Alt are not
// the chart's.
TEST(CursorKeys, StepToTheNextPlaceAndStopAtTheEnds)
{
    const struct {
        int32_t x;
        int direction;
        bool fast;
        int32_t to;
    } along[] = {
        {100000, 1, false, 100500},  {100000, -1, false, 99500},   {100250, 1, false, 100500},
        {100250, -1, false, 100000}, {123456, 1, true, 130000},    {123456, -1, true, 120000},
        {0, -1, false, 0},           {999800, 1, false, 1000000},  {1000000, 1, true, 1000000},
        {1200000, -1, false, 999500}, {-300, 1, false, 500},
    };
    for (const auto& c : along)
        EXPECT_EQ(CursorKeyX(c.x, c.direction, c.fast), c.to) << c.x << " " << c.direction << " " << c.fast;
    EXPECT_EQ(CursorKeyY(-100, 1, false, -250, 0), -99);
    EXPECT_EQ(CursorKeyY(-100, -1, true, -250, 0), -125);
    EXPECT_EQ(CursorKeyY(-240, -1, true, -250, 0), -250);
    EXPECT_EQ(CursorKeyY(5, 1, false, -250, 0), 0) << "a level above the window comes in first";
    EXPECT_EQ(CursorKeyY(7, 1, false, 1000, -1000), 7) << "no level window";

    EXPECT_EQ(CursorKeyFor(Qt::Key_Left, Qt::KeypadModifier)->direction, -1);
    EXPECT_TRUE(CursorKeyFor(Qt::Key_Up, Qt::ShiftModifier)->fast);
    EXPECT_EQ(CursorKeyFor(Qt::Key_Space, Qt::NoModifier)->action, CursorKey::Switch);
    for (const auto& [key, mods] : std::initializer_list<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_Right, Qt::AltModifier}, {Qt::Key_Home, Qt::ShiftModifier},
             {Qt::Key_A, Qt::AltModifier}, {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_PageUp, Qt::NoModifier}})
        EXPECT_FALSE(CursorKeyFor(key, mods)) << key;
}

// The level meter follows cursor A whichever road moved it, and only A.
TEST_F(CursorState_, TheLevelMeterFollowsCursorAMovedByTheKeys)
{
    int meters = 0;
    Hooks().drawLevelMeter = [&] { ++meters; };
    G.ui.levelmeterOpen = 1;
    ChartCursorKey(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(meters, 1);
    ChartCursorKey(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(meters, 2);
    ChartCursorKey(Qt::Key_Home, Qt::NoModifier);
    ChartCursorKey(Qt::Key_Home, Qt::NoModifier);  // already there: nothing drawn
    EXPECT_EQ(meters, 3);
    ChartCursorKey(Qt::Key_B, Qt::NoModifier);
    ChartCursorKey(Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(G.cursor.cursorBX, 200500);
    EXPECT_EQ(meters, 3);
    Hooks().drawLevelMeter = nullptr;
}
