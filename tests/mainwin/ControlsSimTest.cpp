// What the measurement controls send, observed at the analyzer simulator.
#include "SimFixture.h"
#include "PickItem.h"
#include "SimulatedMainWindow.h"
#include "core/DefinitionsDb.h"
#include "core/Startup.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "link/Sweeps.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/MeasureControls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Sent = std::vector<std::string>;

// Fixture for the simulator tests. SetUp fixes the decimal separator to '.', which the committed
// texts such as "-25.7" use. It then opens the link and empties the command log, so the first
// take() of a test holds only what that test's controls sent.
class ControlsSim : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        G.ui.decimalSeparator = '.';
        StartSim();
        OpenOnline();
        sim->clearLog();
    }
    // Returns the commands logged since the last clear and then clears the log, so successive
    // calls split the traffic step by step.
    Sent take()
    {
        Sent s = Commands();
        sim->clearLog();
        return s;
    }
};

// With calc 0 a setting sends only its own command. With calc 1 each setting is followed by "#dm1"
// and "#vm<readmode>": readmode 4 gives "#vm4" after "#sp0" and after "#bw120".
TEST_F(ControlsSim, SettingsSendTheirCommandAndRepeatTheProcessingSwitch)
{
    G.analyzer.calc = 0;
    ChooseSpan(11);
    EXPECT_EQ(take(), (Sent{"#sp30"}));
    G.analyzer.calc = 1;
    G.analyzer.readmode = 4;
    ChooseSpan(10);
    EXPECT_EQ(take(), (Sent{"#sp0", "#dm1", "#vm4"}));
    ChooseBandwidth(1);
    EXPECT_EQ(take(), (Sent{"#bw120", "#dm1", "#vm4"}));
    G.analyzer.calc = 0;
    ChooseAttenuator(2);
    EXPECT_EQ(take(), (Sent{"#at20"}));
    DbPerDivChanged(true);
    VideoFilterChanged(true);
    EXPECT_EQ(take(), (Sent{"#db5", "#vf1"}));
    // The new centre is held at maxFrequency: with 600 in use and 1050 allowed, 1050 is stored and
    // sent with three decimals as "#cf1050.000".
    G.link.maxFrequency = 1050;
    G.analyzer.centerfreq = 600;
    DoubleCenter();
    const Sent s = take();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front(), "#cf1050.000");
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 1050);
}

// The box shows the level with the attenuation added back. The analyzer gets it without: -25.7 -
// 10 (attenuator) - 0 (offset) = -35.7, sent as "#rl-35.7".
TEST_F(ControlsSim, ReferenceLevelIsSentWithoutOffsetAndAttenuation)
{
    G.analyzer.attenuator = 10;
    G.analyzer.unitoffset = 0;
    G.analyzer.calc = 0;
    CommitRefLevel(QStringLiteral("-25.7"));
    const Sent s = take();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.front(), "#rl-35.7");
}

// A box text that is no number keeps the stored value: the box shows it
// again and the analyzer receives nothing, not even the old value.
TEST_F(ControlsSim, AGarbledBoxTextSendsNothing)
{
    G.analyzer.calc = 0;
    G.link.maxFrequency = 1050;
    EXPECT_EQ(CommitCenterFreq(QStringLiteral("500")), QStringLiteral("500.000"));
    const Sent first = take();
    ASSERT_FALSE(first.empty());
    // The frequency is sent zero-padded to four integer digits: 500 becomes "#cf0500.000".
    EXPECT_EQ(first.front(), "#cf0500.000");
    G.analyzer.attenuator = 10;
    G.analyzer.unitoffset = 0;
    EXPECT_EQ(CommitRefLevel(QStringLiteral("-30")), QStringLiteral("-30.0"));
    // The tracking generator is switched on so the tracking level is committed too. The take()
    // below drops these commands so the loop starts with an empty log.
    G.analyzer.tgon = 1;
    EXPECT_EQ(CommitTrackingLevel(QStringLiteral("-20")), QStringLiteral("-20.0"));
    take();
    const float ref = G.analyzer.reflevel, tg = G.analyzer.tglevel;
    // Covered cases: two numbers run together, empty, a lone sign, an inner minus and a trailing
    // letter. Each must leave all three stored values and boxes unchanged and send no command.
    for (const char* garbled : {"500.000123.456", "", "-", "1-2", "12a"}) {
        SCOPED_TRACE(garbled);
        EXPECT_EQ(CommitCenterFreq(QLatin1String(garbled)), QStringLiteral("500.000"));
        EXPECT_EQ(CommitRefLevel(QLatin1String(garbled)), QStringLiteral("-30.0"));
        EXPECT_EQ(CommitTrackingLevel(QLatin1String(garbled)), QStringLiteral("-20.0"));
        EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 500.0f);
        EXPECT_FLOAT_EQ(G.analyzer.reflevel, ref);
        EXPECT_FLOAT_EQ(G.analyzer.tglevel, tg);
        EXPECT_EQ(take(), Sent{});
    }
}

TEST_F(ControlsSim, DisplayModesAndCalculation)
{
    G.analyzer.calc = 1;
    // Memory A - B turns processing off ("#dm0") before "#vm2", and calc drops to 0.
    ChooseDisplayMode(2);  // processing off first, then the settings read back
    const Sent s = take();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[0], "#dm0");
    EXPECT_EQ(s[1], "#vm2");
    EXPECT_EQ(G.analyzer.calc, 0);

    G.analyzer.readmode = 2;
    // Calculation cannot be switched on while readmode is 2: the call returns false and sends
    // nothing.
    EXPECT_FALSE(CalculationChanged(true));
    EXPECT_TRUE(take().empty()) << "nothing is sent while Memory A - B is selected";

    G.analyzer.readmode = 3;
    G.analyzer.calc = 1;
    CalculationChanged(false);
    const Sent off = take();
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(off.front(), "#dm0");
    EXPECT_EQ(G.analyzer.calc, 0);

    // Reset turns calc back to 1, and "#dm1" is the first command sent.
    ResetCalculation();
    EXPECT_EQ(G.analyzer.calc, 1);
    const Sent on = take();
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.front(), "#dm1");

    ChooseMemoryView(1);
    TraceViewChanged(TraceView::Average, true);
    EXPECT_TRUE(take().empty()) << "view choices send nothing";
}

TEST_F(ControlsSim, OfflineNothingIsSentButTheStateChanges)
{
    // With linkOnline 0 the controls still update the state: span index 0 stores 1000 and the
    // centre 100 is kept, but the log stays empty.
    G.link.linkOnline = 0;
    ChooseSpan(0);
    SaveMemoryB();
    CommitCenterFreq(QStringLiteral("100"));
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(G.analyzer.span, 1000);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 100);
}

// A sweep read whose reference level came back garbled converts nothing:
// neither "Save" nor automatic storage stores the traces as a measurement,
// each says why, and the next good read is stored with its own levels.
TEST_F(ControlsSim, ATraceThatWasNotConvertedIsNotStored)
{
    G.modeState.mode = 0;
    G.view.viewsample = 1;
    EraseTraces();
    // A garbled "#rl" reply makes the reference level unreadable. The override is removed right
    // after the read so later reads get normal replies. No "#bm1" may have been sent after the
    // failure.
    sim->setReplyOverride("#rl", "zz");
    ReadSweeps();
    sim->clearReplyOverride("#rl");
    ASSERT_EQ(Count("#bm1"), 0);
    EXPECT_TRUE(G.traces.readFailed);

    const QString path = home.file(QStringLiteral("after.mes"));
    // Saving refuses with UnconvertedSweepText() as its reason and creates no file.
    const FileWriteResult saved = SaveMeasurementFile(path);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, UnconvertedSweepText());
    EXPECT_FALSE(QFile::exists(path));

    home.dialogs().clear();
    G.autostore.autostoreBaseName = home.file(QStringLiteral("Auto"));
    // Two automatic saves yield one message and neither "Auto.mes" nor "Auto1.mes".
    AutoSaveMeasurement();
    AutoSaveMeasurement();
    const QStringList told = Messages().filter(QStringLiteral("Auto Save|"));
    ASSERT_EQ(told.size(), 1) << "said once, not at every interval";
    EXPECT_TRUE(told.front().contains(UnconvertedSweepText()));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Auto.mes"))));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Auto1.mes"))));

    OpenOnline();
    ReadSweeps();
    EXPECT_FALSE(G.traces.readFailed);
    ASSERT_TRUE(SaveMeasurementFile(path).ok);
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(path));
    const auto rows = r.rows();
    ASSERT_EQ(rows.size(), size_t(SweepPoints));
    // File row 999 holds trace index 1000 divided by 2.5, so rows are offset by one from the trace
    // array.
    EXPECT_FLOAT_EQ(*rows[999].at(MeasurementFormat::Sample), float(G.traces.sampleTrace[1000] / 2.5));
    EXPECT_LT(*rows[999].at(MeasurementFormat::Sample), -20.0f) << "the converted noise, not 0.0 dBm";
}

}  // namespace

namespace {

// The page "Settings-Normal" of the main window, connected to the simulated
// analyzer (a model with a tracking generator) by a click on "RM".
class SettingsPage : public ::testing::Test {
protected:
    // Adds device 5 "Horn" with Distance 3, configuration "Bench" pointing to it, and "Open site"
    // with device 0. It then clicks "ckrm" to go online, with any dialog text as the failure
    // message, and shows tab 1 of "grtab".
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulatedAnalyzer(sim, home));
        ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi, SimulatorSettleMs));
        for (const char* sql : {"insert into loshead (losnr, LosName, lostyp, Distance) values (5, 'Horn', 0, 3)",
                                "insert into config (ConfigName, DeviceA) values ('Bench', 5)",
                                "insert into config (ConfigName, DeviceA) values ('Open site', 0)"})
            ASSERT_TRUE(QSqlQuery(MainDb()).exec(QLatin1String(sql))) << sql;
        mdi->show();
        QTest::mouseClick(Control<QCheckBox>(mdi.get(), "ckrm"), Qt::LeftButton);
        ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
        g = grafik();
        Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
        QCoreApplication::processEvents();
    }
    // The window is closed and released before the simulator it talks to, then the port variable
    // is unset.
    void TearDown() override
    {
        mdi->close();
        mdi.reset();
        sim.reset();
        qunsetenv("RK720N_PORTS");
    }
    // Pressed as the user does: the mouse released over the control.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }
    // Returns the button with this id from the named QButtonGroup of the chart page.
    QWidget* option(const char* group, int id) const { return Control<QButtonGroup>(g, group)->button(id); }

    TestHome home;
    std::unique_ptr<rk720sim::Simulator> sim;
    std::unique_ptr<MDI> mdi;
    Grafik* g = nullptr;
};

// Every control of the page pressed as the user presses it reaches the
// analyzer, the chart or the values in use, as its caption says: the
// display mode, the tracking generator, "Save A -> B", "Reset Calculation",
// and a pick with the mouse from the limit-line, unit and configuration
// lists. Nothing else is sent for a pick.
TEST_F(SettingsPage, EachControlPressedReachesTheAnalyzerOrTheValuesInUse)
{
    using Sent = std::vector<std::string>;
    // Calculation must be on before the Average and Max. Hold rows, whose expected commands carry
    // no "#dm".
    click(Control<QCheckBox>(g, "detecCheck7"));  // "Calculation On": "Average" and "Max. Hold" can be chosen
    ASSERT_EQ(G.analyzer.calc, 1);
    // Rows run in order and each relies on the state the previous ones leave. The same "ctrack"
    // click switches the generator on and then off. "Reset Calculation" runs before Memory A - B
    // switches calc off.
    const struct {
        const char* control;
        std::function<void()> press;
        Sent sent;  // what the analyzer receives, in this order
        std::function<bool()> inUse;
        bool thenReadBack = false;  // and then the queries that read all settings back
    } rows[] = {
        {"display mode \"Memory B\"", [this] { click(option("odet", 1)); }, {"#vm1"},
         [] { return G.analyzer.readmode == 1 && G.view.viewb == 1 && G.view.viewab == 0; }},
        {"display mode \"Average\"", [this] { click(option("odet", 3)); }, {"#vm3"},
         [] { return G.analyzer.readmode == 3 && G.view.viewaverage == 1; }},
        {"display mode \"Max. Hold\"", [this] { click(option("odet", 4)); }, {"#vm4"},
         [] { return G.analyzer.readmode == 4 && G.view.viewmaxhold == 1; }},
        {"display mode \"Sample\"", [this] { click(option("odet", 0)); }, {"#vm0"},
         [] { return G.analyzer.readmode == 0 && G.view.viewsample == 1; }},
        {"\"Save A -> B\"", [this] { click(Control<QPushButton>(g, "detecCommand1")); }, {"#sa"}, [] { return true; }},
        {"tracking generator on", [this] { click(Control<QCheckBox>(g, "ctrack")); },
         {"#tl-50.0", "#tl", "#tg1", "#tl-50.0", "#tl"},
         [this] { return G.analyzer.tgon == 1 && Control<QCheckBox>(g, "ctrack")->isChecked(); }},
        {"tracking generator off", [this] { click(Control<QCheckBox>(g, "ctrack")); }, {"#tl-50.0", "#tl", "#tg0"},
         [] { return G.analyzer.tgon == 0; }},
        {"\"Reset Calculation\"", [this] { click(Control<QPushButton>(g, "detecCommand4")); }, {"#dm1", "#vm0"},
         [] { return G.analyzer.calc == 1; }},
        {"display mode \"Memory A - B\"", [this] { click(option("odet", 2)); }, {"#dm0", "#vm2"},
         [this] {
             // Memory A - B also unchecks "Calculation On" and disables "Reset Calculation".
             return G.analyzer.readmode == 2 && G.view.viewab == 1 && G.view.viewb == 0 && G.analyzer.calc == 0 &&
                    !Control<QCheckBox>(g, "detecCheck7")->isChecked() &&
                    !Control<QPushButton>(g, "detecCommand4")->isEnabled();
         },
         true},
        {"max. hold limit picked", [this] { PickItemWithTheMouse(Control<QComboBox>(g, "detecDBCombo1"), QStringLiteral("Class B conducted QP")); },
         {}, [] { return G.limits.maxholdLimitNr == 2 && G.display.displayFromFile == 0; }},
        {"average limit picked", [this] { PickItemWithTheMouse(Control<QComboBox>(g, "detecDBCombo2"), QStringLiteral("Class B conducted AV")); },
         {}, [] { return G.limits.averageLimitNr == 3; }},
        {"unit picked",
         [this] {
             // Cleared first, so the check proves that this pick raised the redraw request.
             G.ui.redrawRequest = 0;
             PickItemWithTheMouse(Control<QComboBox>(g, "DBmeasur1"), QString::fromUtf8("dB\u00b5V"));
         },
         {},
         [this] {
             // The levels are shown in the unit chosen; the chart is drawn in it at the next tick.
             const double shown = G.analyzer.reflevel + 107.0 + G.analyzer.attenuator;
             // Example: reflevel -40 with attenuator 10 under offset 107 must show "77.0".
             return G.analyzer.unitName.trimmed() == QString::fromUtf8("dB\u00b5V") && G.analyzer.unitoffset == 107.0f &&
                    Control<QLineEdit>(g, "measText2")->text() == QString::number(shown, 'f', 1) &&
                    G.ui.redrawRequest == 1;
         }},
        {"configuration picked", [this] { PickItemWithTheMouse(Control<QComboBox>(g, "DBmeasur2"), QStringLiteral("Bench")); },
         {},
         [this] {
             // "Bench" uses DeviceA 5, whose Distance 3 becomes configdist and the label text "3".
             return G.workplace.configname.trimmed() == QStringLiteral("Bench") && G.workplace.configdist == 3.0f &&
                    Control<QLabel>(g, "measLabel4")->text() == QStringLiteral("3");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        sim->clearLog();
        ASSERT_NO_THROW(row.press());
        QCoreApplication::processEvents();
        const Sent sent = sim->commands();
        // An empty expected list marks a pick, for which any command at all fails.
        if (row.sent.empty()) {
            EXPECT_EQ(sent, Sent{}) << "a pick sends nothing";
        } else if (row.thenReadBack) {
            // Only the leading commands are compared. The read-back queries after them vary, so
            // the row only requires that more were sent.
            EXPECT_EQ(Sent(sent.begin(), sent.begin() + std::ptrdiff_t(std::min(sent.size(), row.sent.size()))),
                      row.sent)
                << "all sent: " << ::testing::PrintToString(sent);
            EXPECT_GT(sent.size(), row.sent.size()) << "the settings are read back";
        } else {
            EXPECT_EQ(sent, row.sent);
        }
        EXPECT_TRUE(row.inUse());
    }
    // No control may have raised a dialog along the way.
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
