/*
 * Tests for the EMC test tab. They check how the current row of TestViews().testData1 is shown in
 * the tab's combos, entry boxes, option groups and check boxes, and how each control writes back
 * to that row and to G.emcTest. The fixture's current() selects the test by name. ShowEmcTest
 * fills the connected tab, and ComputeEmcTestShow returns the same shown values as fields read
 * with *, with no tab needed. The helpers click an option on its mark, replace a box's text and
 * commit it with Enter, and build a tab that is connected, shown and filled in that order.
 * StepWidthClamp and the Commit* functions are also tested on their own.
 */
#include "Controls.h"
#include "PickItem.h"
#include "TestDefsFixture.h"
#include "testdefs/ui/EmcTestTab.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include "link/Trigger.h"
#include "core/KeyFilter.h"

using namespace testdefs;

namespace {
const QString Radiated = QStringLiteral("Radiated");
const QString Conducted = QStringLiteral("conducted");

// Clicks an option or a check box on its mark: the middle of a wide box
// with a short caption lies beyond what takes the click.
void ClickMark(QAbstractButton* b)
{
    // The mark sits at the box's left edge, so the click lands half a height in from the left and
    // half a height down.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(b->height() / 2, b->height() / 2));
}

// Presses option id of the named group with the mouse.
void Press(const QWidget* tab, const char* group, int id)
{
    QAbstractButton* b = Control<QButtonGroup>(tab, group)->button(id);
    // A failed ASSERT here ends only this helper; the test goes on with its next step.
    ASSERT_TRUE(b) << group << " has no option " << id;
    ASSERT_TRUE(b->isEnabled()) << group << " option " << id << " is disabled";
    ClickMark(b);
    ASSERT_TRUE(b->isChecked()) << group << " option " << id << " did not take the click";
}

// Types text into the named entry box in place of what it shows, then Enter.
void Enter(const QWidget* tab, const char* box, const QString& text)
{
    QLineEdit* e = Control<QLineEdit>(tab, box);
    // Cleared first so the typed text replaces what is shown; Return is what commits it.
    e->clear();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// The tab shown as in the measurement window, connected to the procedures.
struct ShownTab {
    // The tab member is built before this body runs; it is connected and shown before ShowEmcTest
    // fills it.
    ShownTab()
    {
        ConnectEmcTestTab(&tab);
        tab.show();
        ShowEmcTest();
    }
    EmcTestTab tab;
};
}  // namespace

// ---- display of the selected test --------------------------------------------------

TEST_F(TestDefsFixture, ShowsAStoredTestWithItsNamesUnitAndSums)
{
    // Sorting without case puts "conducted" first ('c' before 'R'); a case-sensitive order would
    // put "Radiated" first, since 'R' is 82 and 'c' is 99.
    ASSERT_EQ(TestViews().testData1.field(QStringLiteral("Name")).toString(), Conducted)
        << "tests are listed by name without regard to case";
    current(Radiated);
    // This tab is never shown: ShowEmcTest fills it all the same.
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    ShowEmcTest();
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), Radiated);
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo2")->currentText(), QStringLiteral("Lab"));
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo3")->currentText(), QStringLiteral("Class B radiated 10 m QP"));
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo4")->currentText(), QStringLiteral("Class B conducted AV"));
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo5")->currentText(), QStringLiteral("dBµV"));
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText3")->text(), QStringLiteral("77.0"));  // -40 + 107 + 10
    // Frequencies show three decimals, the level distance one, and the sweep time none.
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText1")->text(), QStringLiteral("30.000"));
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText2")->text(), QStringLiteral("1000.000"));
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText4")->text(), QStringLiteral("6.0"));
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText5")->text(), QStringLiteral("20"));
    EXPECT_EQ(Control<QButtonGroup>(&tab, "detect")->checkedId(), 1);
    EXPECT_EQ(Control<QButtonGroup>(&tab, "rbw")->checkedId(), 1);
    EXPECT_EQ(Control<QButtonGroup>(&tab, "att")->checkedId(), 1);
    EXPECT_EQ(Control<QButtonGroup>(&tab, "omode")->checkedId(), 0);
    EXPECT_EQ(Control<QButtonGroup>(&tab, "oactive")->checkedId(), 1);
    EXPECT_TRUE(Control<QButtonGroup>(&tab, "oactive")->button(0)->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(&tab, "testText4")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(&tab, "Text1")->text(), QStringLiteral("note"));
    EXPECT_TRUE(Control<QCheckBox>(&tab, "testCheck1")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(&tab, "testCheck2")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(&tab, "testCheck3")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(&tab, "testCheck4")->isChecked());
    const EmcTestParams& e = G.emcTest;
    // The values the shown reference level is summed from, kept in G: reference, unit offset for
    // dBµV, and attenuator.
    EXPECT_FLOAT_EQ(e.testRef, -40.f);
    EXPECT_FLOAT_EQ(e.testUnitOffset, 107.f);
    EXPECT_FLOAT_EQ(e.testAtten, 10.f);
    // A checked flag is stored as -1 and a cleared one as 0, as the horizontal and vertical check
    // boxes show.
    EXPECT_EQ(e.horizontal, -1);
    EXPECT_EQ(e.vertical, 0);
    EXPECT_EQ(e.meastime, 20);
    EXPECT_EQ(e.limitbezug, 1);
    EXPECT_TRUE(G.emcTest.testName.trimmed().isEmpty()) << "only the loader names the test";
}

TEST_F(TestDefsFixture, MissingConfigurationLimitAndUnitShowNotSetAndStepDisablesSweepControls)
{
    current(Conducted);
    // The shown values are computed without any tab, straight from the current test.
    const EmcTestShow s = ComputeEmcTestShow();
    EXPECT_EQ(*s.config, NotSet) << "never the name of another configuration";
    EXPECT_EQ(*s.peakLimit, NotSet);
    EXPECT_EQ(*s.averageLimit, QStringLiteral("Class B conducted QP"));
    // A unit whose offset is 0, so the shown reference level is the stored one plus the attenuator
    // only.
    EXPECT_EQ(*s.unit, QStringLiteral("dBmW"));
    EXPECT_FLOAT_EQ(G.emcTest.testUnitOffset, 0.f);
    EXPECT_EQ(*s.refText, QStringLiteral("-15.0"));  // -40 + 0 + 25
    EXPECT_EQ(*s.att, 2) << "25 dB selects 20 dB";
    EXPECT_EQ(*s.sweepText, QString()) << "a sweep time of 0 shows nothing";
    EXPECT_EQ(*s.startText, QStringLiteral("0.150"));
    // Option 1 of omode disables the sweep controls and both "Active" options, whatever the limit
    // lines are.
    EXPECT_EQ(*s.omode, 1);
    EXPECT_EQ(*s.oactive, 0) << "selected although its limit line is not set";
    EXPECT_FALSE(*s.activeEnabled[0]);
    EXPECT_FALSE(*s.activeEnabled[1]);
    EXPECT_FALSE(*s.sweepControlsEnabled);
    EXPECT_EQ(*s.detect, -1) << "a field without a value is shown with no option chosen";

    // "Sweep + Step" enables the controls, an "Active" option only while its line is set.
    ShownTab shown;
    // Option 0 writes mode 0 into the row; the shown values are then computed again from it.
    Press(&shown.tab, "omode", 0);
    EXPECT_EQ(testField(Conducted, QStringLiteral("mode")).toInt(), 0);
    const EmcTestShow t = ComputeEmcTestShow();
    EXPECT_TRUE(*t.sweepControlsEnabled);
    // Option 0 of "Active" stays disabled with the peak limit not set, and option 1 is enabled
    // with the average limit set.
    EXPECT_FALSE(*t.activeEnabled[0]);
    EXPECT_TRUE(*t.activeEnabled[1]);
    EXPECT_TRUE(Control<QLineEdit>(&shown.tab, "testText5")->isEnabled());
    EXPECT_FALSE(Control<QButtonGroup>(&shown.tab, "oactive")->button(0)->isEnabled());
    EXPECT_TRUE(Control<QButtonGroup>(&shown.tab, "oactive")->button(1)->isEnabled());
}

TEST_F(TestDefsFixture, AnEmptyTestTableChangesNothing)
{
    exec("delete from test");
    // The view is refreshed so that it too has no row, not only the table.
    TestViews().testData1.refresh();
    G.emcTest.testRef = -55;
    G.emcTest.testMode = 7;
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    tab.show();
    Control<QLineEdit>(&tab, "testText1")->setText(QStringLiteral("keep"));
    // With no row, showing leaves both the box text and the G values as they were.
    ShowEmcTest();
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText1")->text(), QStringLiteral("keep"));
    EXPECT_FLOAT_EQ(G.emcTest.testRef, -55.f);
    EXPECT_EQ(G.emcTest.testMode, 7);
    // The entries and options store nothing and say so with their shown value only.
    Enter(&tab, "testText5", QStringLiteral("0"));
    // 0 is raised to the minimum of 1 on screen, but nothing is stored.
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText5")->text(), QStringLiteral("1"));
    Press(&tab, "att", 2);
    // The attenuator option still sets G.emcTest.testAtten, with no row to store in.
    EXPECT_FLOAT_EQ(G.emcTest.testAtten, 20.f);
    EXPECT_EQ(count("test"), 0);
    // Choosing a test in an empty table fails and the loader is never called.
    EXPECT_FALSE(ChooseTest(QStringLiteral("Radiated")));
    EXPECT_EQ(loads, 0);
}

// ---- option groups ---------------------------------------------------------------

TEST_F(TestDefsFixture, OptionGroupsStoreTheirIndexOrValue)
{
    current(Radiated);
    ShownTab shown;
    const QWidget* tab = &shown.tab;
    QLineEdit* step = Control<QLineEdit>(tab, "incwidth");
    Press(tab, "rbw", 2);
    // Option 2 of rbw also sets the step width box and stores 9 in the step field.
    EXPECT_EQ(step->text(), QStringLiteral("9"));
    EXPECT_EQ(testField(Radiated, QStringLiteral("rbw")).toInt(), 2);
    EXPECT_EQ(testField(Radiated, QStringLiteral("step")).toInt(), 9);
    Press(tab, "rbw", 0);
    EXPECT_EQ(step->text(), QStringLiteral("1000"));

    Press(tab, "detect", 0);
    EXPECT_EQ(testField(Radiated, QStringLiteral("peakdet")).toInt(), 0);
    // The peak and average detectors are stored in separate fields.
    EXPECT_EQ(testField(Radiated, QStringLiteral("avdet")).toInt(), -1) << "the average box is independent";

    // Set before the press, so the check below shows the click changed the row but not G.
    G.emcTest.limitbezug = 1;
    Press(tab, "oactive", 0);
    EXPECT_EQ(testField(Radiated, QStringLiteral("limitbezug")).toInt(), 0);
    EXPECT_EQ(G.emcTest.limitbezug, 1) << "the member follows only when the test is shown or loaded";

    // Attenuator: the shown reference level moves, the stored one stays.
    Press(tab, "att", 3);
    EXPECT_FLOAT_EQ(testField(Radiated, QStringLiteral("atten")).toFloat(), 30.f);
    EXPECT_FLOAT_EQ(testField(Radiated, QStringLiteral("ref")).toFloat(), -40.f);
    // Shown reference level: stored -40 + unit offset 107 + attenuator 30 = 97.0.
    EXPECT_EQ(Control<QLineEdit>(tab, "testText3")->text(), QStringLiteral("97.0"));
    EXPECT_EQ(Control<QButtonGroup>(tab, "att")->checkedId(), 3);

    // Step mode disables the sweep time box, the Ambient box and option 1 of "Active".
    Press(tab, "omode", 1);
    EXPECT_EQ(testField(Radiated, QStringLiteral("mode")).toInt(), 1);
    EXPECT_FALSE(Control<QLineEdit>(tab, "testText5")->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(tab, "testCheck4")->isEnabled());
    EXPECT_FALSE(Control<QButtonGroup>(tab, "oactive")->button(1)->isEnabled());

    // Each box stores its own flag; the memo takes what is typed.
    const struct {
        const char* box;
        const char* field;
    } flags[] = {{"testCheck1", "avdet"}, {"testCheck2", "horizontal"}, {"testCheck3", "vertical"}, {"testCheck4", "ambient"}};
    // Back to "Sweep + Step" so that testCheck4, Ambient, is enabled and can be clicked.
    Press(tab, "omode", 0);  // "Ambient" is a sweep control
    for (const auto& f : flags) {
        QCheckBox* box = Control<QCheckBox>(tab, f.box);
        const bool was = box->isChecked();
        ClickMark(box);
        ASSERT_NE(box->isChecked(), was) << f.box << " did not take the click";
        // Clicking toggles the box: it stores -1 when checked and 0 when cleared.
        EXPECT_EQ(testField(Radiated, QLatin1String(f.field)).toInt(), was ? 0 : -1) << f.box;
    }
    QLineEdit* memo = Control<QLineEdit>(tab, "Text1");
    memo->clear();
    // No Enter is pressed: the memo is stored as it is typed.
    QTest::keyClicks(memo, QStringLiteral("it's new"));
    EXPECT_EQ(testField(Radiated, QStringLiteral("memo")).toString(), QStringLiteral("it's new"));
}

// ---- entry boxes ----------------------------------------------------------------

TEST(StepWidth, IsClampedByTheSelectedBandwidth)
{
    struct Case {
        int entered;
        std::optional<int> rbw;
        int expected;
    };
    // For rbw 0 the results lie from 100 to 2000, for rbw 1 from 10 to 240, for rbw 2 from 1 to
    // 18; with no rbw only the minimum of 1 applies, so 5000 stays 5000.
    const Case cases[] = {{150, 0, 100},  {2500, 0, 2000}, {50, 0, 100},   {0, 0, 100}, {125, 1, 120},
                          {5, 1, 10},     {999, 1, 240},   {25, 2, 18},    {0, 2, 1},   {-7, 2, 1},
                          {5000, {}, 5000}, {0, {}, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(StepWidthClamp(c.entered, c.rbw), c.expected) << c.entered;
}

TEST_F(TestDefsFixture, EntriesAreClampedFormattedAndStored)
{
    current(Radiated);
    // Radiated has unit offset 107 and attenuator 10, and its rbw selects 120 kHz.
    ShownTab shown;  // the unit offset and attenuation of the shown test
    struct Case {
        const char* box;
        const char* field;
        const char* entered;
        const char* shown;
        double stored;
    };
    // Each row: box, stored field, text entered, text shown after Enter, and value stored.
    const Case cases[] = {
        {"testText4", "leveldist", "-150", "-100.0", -100},
        {"testText4", "leveldist", "12.345", "12.3", 12.345},
        {"testText5", "meastime", "20000", "10000", 10000},
        {"testText5", "meastime", "40000", "10000", 10000},  // beyond 16 bits is limited, never 0
        {"testText5", "meastime", "7.9", "7", 7},
        {"steptime", "steptime", "0", "1", 1},
        {"steptime", "steptime", "250", "100", 100},
        // Unit offset 107, attenuator 10: stored -99.8 .. -27.0, shown 17.2 .. 90.0.
        {"testText3", "ref", "0", "17.2", -99.8},
        {"testText3", "ref", "200", "90.0", -27},
        {"testText3", "ref", "60", "60.0", -57},
        // The rbw of the shown test is 120 kHz.
        {"incwidth", "step", "125", "120", 120},
    };
    for (const Case& c : cases) {
        Enter(&shown.tab, c.box, QLatin1String(c.entered));
        EXPECT_EQ(Control<QLineEdit>(&shown.tab, c.box)->text(), QLatin1String(c.shown)) << c.box << " " << c.entered;
        EXPECT_NEAR(testField(Radiated, QLatin1String(c.field)).toDouble(), c.stored, 1e-4)
            << c.field << " " << c.entered;
    }

    // Text that is no number (a box left edited) keeps the stored value.
    const struct {
        QString (*commit)(const QString&);
        const char* field;
        const char* entered;
        const char* shown;
        double stored;
    } kept[] = {
        {CommitLevelDistance, "leveldist", "abc", "12.3", 12.345},
        {CommitSweepTime, "meastime", "1.2.3", "7", 7},
        {CommitRefLevel, "ref", "x", "60.0", -57},
    };
    for (const auto& c : kept) {
        // The commit returns the text for the stored value, which it leaves as it was.
        EXPECT_EQ(c.commit(QLatin1String(c.entered)), QLatin1String(c.shown)) << c.field << " " << c.entered;
        EXPECT_NEAR(testField(Radiated, QLatin1String(c.field)).toDouble(), c.stored, 1e-4)
            << c.field << " " << c.entered;
    }
}

TEST_F(TestDefsFixture, StartAndStopKeepHalfAMegahertzApart)
{
    current(Radiated);
    ShownTab shown;
    struct Case {
        // The start and stop written to the row before the entry, the box entered, and the pair
        // and message expected after it.
        float start, stop;
        bool enterStart;
        const char* entered;
        float wantStart, wantStop;
        bool message;
    };
    // The stop may not pass 1050 and the stop must lie 0.5 above the start: a start of 1049.8
    // under a stop of 1050 is moved down to 1049.3, and a stop of 200 under a start of 500 is
    // moved up to 500.5.
    const Case cases[] = {
        {30, 1050, true, "1049.8", 1049.3f, 1050, true},
        {30, 1000.3f, true, "1000", 1000, 1000.5f, true},
        {30, 500, true, "600", 600, 600.5f, true},
        {1049.9f, 900, false, "1050", 1049.4f, 1050, true},
        {500, 900, false, "200", 500, 500.5f, true},
        {30, 900, false, "2000", 30, 1050, false},
        {30, 900, true, "-5", 5, 900, false},  // a frequency box takes no "-": the 5 alone
        {30, 900, true, "899.5", 899.5f, 900, false},
        // A start at the top with the stop below it: the range ends at the top
        // rather than beyond the analyzer.
        {30, 500, true, "1050", 1049.5f, 1050, true},
    };
    for (const Case& c : cases) {
        // Taken before each entry, so a message is counted only when this entry showed one.
        const qsizetype before = home.dialogs().messages().size();
        // The pair is written straight to the row, so each case starts from its own start and
        // stop.
        ASSERT_TRUE(TestViews().testData1.update(
            {{QStringLiteral("startfreq"), c.start}, {QStringLiteral("stopfreq"), c.stop}}));
        Enter(&shown.tab, c.enterStart ? "testText1" : "testText2", QLatin1String(c.entered));
        EXPECT_FLOAT_EQ(testField(Radiated, QStringLiteral("startfreq")).toFloat(), c.wantStart) << c.entered;
        EXPECT_FLOAT_EQ(testField(Radiated, QStringLiteral("stopfreq")).toFloat(), c.wantStop) << c.entered;
        const bool shown = home.dialogs().messages().size() > before;
        EXPECT_EQ(shown, c.message) << c.entered;
        if (shown) {
            EXPECT_EQ(home.dialogs().messages().back(),
                      QStringLiteral("Testsettings|(Stopfrequency - Startfrequency) < 500kHz"));
        }
    }
    // The box texts of a rule that moved the other frequency.
    ASSERT_TRUE(TestViews().testData1.update({{QStringLiteral("startfreq"), 30}, {QStringLiteral("stopfreq"), 1000.3}}));
    Enter(&shown.tab, "testText1", QStringLiteral("1000"));
    EXPECT_EQ(Control<QLineEdit>(&shown.tab, "testText1")->text(), QStringLiteral("1000.000"));
    // The moved stop is shown with three decimals as well.
    EXPECT_EQ(Control<QLineEdit>(&shown.tab, "testText2")->text(), QStringLiteral("1000.500"));
}

// ---- choosers ----------------------------------------------------------------------

TEST_F(TestDefsFixture, ChoosersStoreNamesNumbersAndClears)
{
    current(Radiated);
    ShownTab shown;
    const QWidget* tab = &shown.tab;
    PickItem(Control<QComboBox>(tab, "testDBCombo2"), QStringLiteral("Open site"));
    // The configuration is stored by name, while the limit choices store numbers.
    EXPECT_EQ(testField(Radiated, QStringLiteral("config")).toString(), QStringLiteral("Open site"));
    PickItem(Control<QComboBox>(tab, "testDBCombo3"), QStringLiteral("Class B conducted QP"));
    EXPECT_EQ(testField(Radiated, QStringLiteral("peak")).toInt(), 2);
    PickItem(Control<QComboBox>(tab, "testDBCombo4"), QStringLiteral("Class B radiated 10 m QP"));
    EXPECT_EQ(testField(Radiated, QStringLiteral("average")).toInt(), 1);
    PickItem(Control<QComboBox>(tab, "testDBCombo5"), QStringLiteral("dBmV"));
    EXPECT_EQ(testField(Radiated, QStringLiteral("unit")).toString(), QStringLiteral("dBmV"));
    // A name in another case is found; one no row bears stores nothing.
    EXPECT_TRUE(ChooseTestItem(TestItem::Config, QStringLiteral("LAB")));
    EXPECT_EQ(testField(Radiated, QStringLiteral("config")).toString(), QStringLiteral("Lab"));
    // Even an unknown name reports success; the check below shows it stores nothing.
    EXPECT_TRUE(ChooseTestItem(TestItem::AverageLimit, QStringLiteral("no such line")));
    EXPECT_EQ(testField(Radiated, QStringLiteral("average")).toInt(), 1) << "an unknown name stores nothing";

    // Each "Clear" empties its own item only.
    QTest::mouseClick(Control<QPushButton>(tab, "testCommand3"), Qt::LeftButton);
    EXPECT_EQ(testField(Radiated, QStringLiteral("config")).toString(), QStringLiteral(" "));
    EXPECT_EQ(testField(Radiated, QStringLiteral("average")).toInt(), 1);
    QTest::mouseClick(Control<QPushButton>(tab, "testCommand1"), Qt::LeftButton);
    EXPECT_EQ(testField(Radiated, QStringLiteral("average")).toInt(), 0);
    EXPECT_EQ(testField(Radiated, QStringLiteral("peak")).toInt(), 2);
    QTest::mouseClick(Control<QPushButton>(tab, "testCommand2"), Qt::LeftButton);
    EXPECT_EQ(testField(Radiated, QStringLiteral("peak")).toInt(), 0);
    // A cleared item shows NotSet.
    EXPECT_EQ(Control<QComboBox>(tab, "testDBCombo2")->currentText(), NotSet);
    EXPECT_EQ(Control<QComboBox>(tab, "testDBCombo4")->currentText(), NotSet);
    EXPECT_EQ(Control<QComboBox>(tab, "testDBCombo3")->currentText(), NotSet);
}

TEST_F(TestDefsFixture, AnotherKeyInAChooserShowsTheStoredTestAgain)
{
    current(Radiated);
    ShownTab shown;
    QComboBox* config = Control<QComboBox>(&shown.tab, "testDBCombo2");
    ASSERT_EQ(config->currentText(), QStringLiteral("Lab"));
    // Changed elsewhere while the tab showed it.
    ASSERT_TRUE(TestViews().testData1.update({{QStringLiteral("config"), QStringLiteral("Open site")}}));
    // Any other key in a chooser makes the tab show the stored test again, without loading it.
    QTest::keyClick(config, Qt::Key_Delete);
    EXPECT_EQ(config->currentText(), QStringLiteral("Open site"));
    EXPECT_EQ(testField(Radiated, QStringLiteral("config")).toString(), QStringLiteral("Open site"));
    EXPECT_EQ(loads, 0) << "showing again loads nothing";
}

TEST_F(TestDefsFixture, ChoosingATestShowsItAndAsksTheLoaderForItsRange)
{
    current(Radiated);
    ShownTab shown;
    const EmcTestTab& tab = shown.tab;
    PickItem(Control<QComboBox>(&tab, "testDBCombo1"), Conducted);
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), Conducted);
    // The loader took the test with its stored name and its range.
    EXPECT_EQ(G.emcTest.testName.trimmed(), Conducted);
    EXPECT_EQ(G.emcTest.testRangeRequest, 0);
    EXPECT_FLOAT_EQ(G.scale.startfreq, 0.15f);
    EXPECT_EQ(loads, 1);
    // The name is found despite surrounding blanks and a different case, and the test is loaded
    // again.
    EXPECT_TRUE(ChooseTest(QStringLiteral("  CONDUCTED ")));
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), Conducted);
    EXPECT_EQ(loads, 2);
    // An unknown name still reports success, but the current test does not change.
    EXPECT_TRUE(ChooseTest(QStringLiteral("deleted meanwhile")));
    EXPECT_EQ(Control<QComboBox>(&tab, "testDBCombo1")->currentText(), Conducted) << "the first test stays current";
}

TEST_F(TestDefsFixture, EntryBoxesFilterKeysAndCommitOnEnter)
{
    current(Radiated);
    EmcTestTab tab;
    ConnectEmcTestTab(&tab);
    ShowEmcTest();
    Control<QLineEdit>(&tab, "testText4")->clear();
    // The key code is the upper-case character's code, which is what Qt uses for letters and
    // digits.
    auto type = [&](QChar c, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c.isNull() ? QString() : QString(c));
        QApplication::sendEvent(Control<QLineEdit>(&tab, "testText4"), &press);
    };
    // 'a' and 'x' are dropped, and '.' is taken as the local decimal separator.
    for (QChar c : QStringLiteral("1a2.5x"))
        type(c, int(c.toUpper().unicode()));
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText4")->text(), QStringLiteral("12") + DecimalSeparator() + QStringLiteral("5"));
    // Return commits: 12.5 is stored and the box keeps the text with the local separator.
    type(QChar(13), Qt::Key_Return);
    EXPECT_FLOAT_EQ(testField(Radiated, QStringLiteral("leveldist")).toFloat(), 12.5f);
    EXPECT_EQ(Control<QLineEdit>(&tab, "testText4")->text(), QStringLiteral("12") + DecimalSeparator() + QStringLiteral("5"));
}
