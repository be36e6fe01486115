// The main loop of the main window against the analyzer simulator.
#include "GrafikControls.h"
#include "PickItem.h"
#include "TestDefinitions.h"
#include "TestHome.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "display/ui/Picture.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "link/Commands.h"
#include "link/Sweeps.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "mainwin/KeyboardRoads.h"
#include "link/Serial.h"
#include "platform/SerialPort.h"
#include "link/ui/Monitor.h"
#include "mainwin/MDI.h"
#include "mainwin/ModeSwitch.h"
#include "MainWindowControls.h"
#include "report/Report.h"
#include "SimulatedMainWindow.h"
#include "rk720sim/simulator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QTest>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulatedAnalyzer(sim, home));
        ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi, SimulatorSettleMs));
        Hooks().printReport = [this] { ++prints; };
        Hooks().previewReport = [this] { ++redraws; };
        G.display.previewOpen = 1;  // every redraw ends by refreshing the preview
    }
    void TearDown() override
    {
        mdi->close();
        mdi.reset();
        sim.reset();
        qunsetenv("RK720N_PORTS");
    }

    int count(const std::string& command) const
    {
        const auto c = sim->commands();
        return int(std::count(c.begin(), c.end(), command));
    }
    // Until the simulator has sent the n bytes and the link holds them all.
    void waitForInput(size_t n)
    {
        // Every transaction resumes the key-message poll; the test serves the
        // bytes itself, so the poll must not take them first.
        Control<QTimer>(mdi.get(), "Timer4")->stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim->bytesSent() >= sentBefore + n; }, 2000));
        ASSERT_TRUE(WaitForInput(int(n)));
    }
    // "Auto" ticked, which connects. Use under ASSERT_NO_FATAL_FAILURE.
    void ConnectWithAuto()
    {
        Control<QCheckBox>(mdi.get(), "ckauto")->setChecked(true);
        ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    }
    // One tick of the main loop, with what the user does (act) coming in as
    // soon as the tick's read waits for the analyzer: it acts from the
    // window's events that the read lets run. Use under ASSERT_NO_FATAL_FAILURE.
    void TickWithUserDuringTheRead(const std::function<void()>& act)
    {
        bool acted = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, Guarded([&] {
            if (acted || G.ui.linkBusy == 0)
                return;
            acted = true;
            act();
        }));
        user.start(0);
        mdi->Timer1_Timer();
        user.stop();
        ASSERT_TRUE(acted) << "the read let no window event run";
    }

    TestHome home;
    std::unique_ptr<rk720sim::Simulator> sim;
    std::unique_ptr<MDI> mdi;
    int prints = 0;
    int redraws = 0;
    size_t sentBefore = 0;
};

TEST_F(MainLoop, OneTickReadsTheSweepAndRedrawsOnce)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
    EXPECT_EQ(G.acq.autoRead, 1);
    EXPECT_TRUE(mdi->windowTitle().contains(QStringLiteral("Unit:7323-4")));
    sim->clearLog();
    redraws = 0;
    G.ui.redrawRequest = 1;  // a handler asked for a redraw in the same second
    mdi->Timer1_Timer();
    EXPECT_EQ(count("#bm1"), 1);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(G.ui.redrawRequest, 0);
    EXPECT_TRUE(G.traces.sampleTime.isValid());
    EXPECT_LT(G.scale.grafikmin, 1000);

    // While an EMC test runs the tick leaves the analyzer alone.
    sim->clearLog();
    G.ui.emcRunning = -1;
    mdi->Timer1_Timer();
    EXPECT_EQ(count("#bm1"), 0);
    G.ui.emcRunning = 0;
}

// A double click on the chart reads as "Read" does, connecting first; in EMC
// mode it only draws the chart again and leaves the analyzer alone.
TEST_F(MainLoop, ADoubleClickOnTheChartReadsInNormalModeAndRedrawsInEmcMode)
{
    Picture* chart = Control<Picture>(grafik(), "Picture1");
    sim->clearLog();
    QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, chart->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("#bm1") == 1; }, 5000));
    EXPECT_EQ(G.link.linkOnline, 1);

    SwitchToEmcMode();
    sim->clearLog();
    redraws = 0;
    QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, chart->rect().center());
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(count("#bm1"), 0);
}

// "Read" asks the analyzer whether its measurement is uncalibrated and the
// chart says "UNCAL" for as long as it is.
TEST_F(MainLoop, AReadShowsTheAnalyzersUncalBesideTheChart)
{
    mdi->show();
    QAbstractButton* read = Control<QAbstractButton>(MainToolbar(mdi.get()), "Command2");
    QLabel* uncal = Control<QLabel>(grafik(), "Label11");
    for (const int state : {1, 0}) {
        SCOPED_TRACE(state);
        sim->setUncal(state);
        sim->clearLog();
        QTest::mouseClick(read, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return count("#bm1") == 1; }, 5000));
        EXPECT_GE(count("#uc"), 1);
        EXPECT_EQ(uncal->isVisibleTo(grafik()), state == 1);
    }
}

// The serial routines reach the monitor only through the hooks the main
// window fills in: with the monitor on, connecting shows the traffic.
TEST_F(MainLoop, TransmissionMonitorShowsTheTrafficOfTheMainWindow)
{
    G.service.transmissionMonitor = 1;
    Control<QCheckBox>(mdi.get(), "ckrm")->click();  // connects
    ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(TransmissionMonitorWindow(), nullptr) << "the monitor never opened";
    EXPECT_TRUE(Control<QLabel>(TransmissionMonitorWindow(), "Label3")->text().startsWith(QLatin1Char('#')));
    EXPECT_FALSE(Control<QLabel>(TransmissionMonitorWindow(), "Label5")->text().isEmpty());
}

TEST_F(MainLoop, PrintKeyReadsPrintsAndReturnsToLocal)
{
    G.modeState.mode = 1;
    sentBefore = sim->bytesSent();
    sim->sendUnsolicited("xPRy");
    waitForInput(4);
    mdi->Timer4_Timer();
    EXPECT_EQ(G.modeState.mode, 0);  // switched to normal mode first
    EXPECT_EQ(count("#kl1"), 1);
    EXPECT_GE(count("#bm1"), 1);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(sim->commands().back(), "#kl0");
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_TRUE(Control<QTimer>(mdi.get(), "Timer4")->isActive());
}

TEST_F(MainLoop, PrintKeyWithoutPrinterTellsOnceThenWritesANewPdf)
{
    Hooks().printReport = [] { PrintReport(); };
    ReportPrinterChoice() = PrinterChoice{};
    ReportPrinterChoice().toFile = true;  // as on a machine without a printer
    auto pressPrint = [&] {
        sentBefore = sim->bytesSent();
        sim->sendUnsolicited("PR");
        waitForInput(2);
        mdi->Timer4_Timer();
    };

    // No PDF chosen yet: said in words, and the analyzer is back in local.
    pressPrint();
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_TRUE(home.dialogs().messages()[0].contains(QStringLiteral("no PDF file has been chosen")));
    EXPECT_EQ(sim->commands().back(), "#kl0");
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral("*.pdf")}).isEmpty());

    // With a file chosen, the next press writes a new file beside it.
    ReportPrinterChoice().pdfFile = home.file(QStringLiteral("customer.pdf"));
    home.dialogs().clear();
    pressPrint();
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
    const QStringList files = QDir(home.path()).entryList({QStringLiteral("customer-*.pdf")});
    EXPECT_EQ(files.size(), 1);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("customer.pdf"))));
    EXPECT_EQ(G.link.linkOnline, 0);
    ReportPrinterChoice() = PrinterChoice{};
}

// "Read" whose settings read-back is garbled never reaches the sweep: the
// traces are not this read's, and "Save" says so in place of storing them.
TEST_F(MainLoop, GarbledSettingsReplyThenSaveStoresNothing)
{
    G.view.viewsample = 1;
    sim->setReplyOverride("#cf", "zz");
    Control<QPushButton>(MainToolbar(mdi.get()), "Command2")->click();  // "Read": connects, reads back, reads
    sim->clearReplyOverride("#cf");
    ASSERT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(count("#bm1"), 0);
    EXPECT_EQ(home.dialogs().messages(), QStringList{QStringLiteral("Serial - Error| Data read error ( #cf )")});

    home.dialogs().clear();
    const QString path = home.file(QStringLiteral("read.mes"));
    home.dialogs().fileAnswers = {path};
    Control<QAction>(mdi.get(), "mnusmeasurement")->trigger();
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_TRUE(home.dialogs().messages()[0].contains(UnconvertedSweepText()));
    EXPECT_FALSE(QFile::exists(path));

    // The next "Read" that works is saved.
    home.dialogs().clear();
    Control<QPushButton>(MainToolbar(mdi.get()), "Command2")->click();
    ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(u'\n').toStdString();
    home.dialogs().fileAnswers = {path};
    Control<QAction>(mdi.get(), "mnusmeasurement")->trigger();
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(path));
}

// "PR" after a read that failed (bad checksums in every attempt, silence, a
// garbled reply the analyzer repeats) prints no report of the previous sweep
// under new settings: it tells why, once, and the analyzer is still returned
// to local when it answers.
TEST_F(MainLoop, PrintKeyAfterAFailedReadPrintsNothing)
{
    G.view.viewsample = 1;
    const struct Case {
        const char* what;
        std::function<void()> fault, mend;
        bool answersLocal;
    } cases[] = {
        {"bad checksums",
         [&] {
             G.service.lastingFaultMs = 0;  // lasting at the first attempt
             sim->setChecksumFaults(3);
         },
         [&] {
             G.service.lastingFaultMs = LastingFaultDefaultMs;
             sim->setChecksumFaults(0);
         },
         true},
        {"garbled reply", [&] { sim->setReplyOverride("#rl", "rl1e39"); },
         [&] { sim->clearReplyOverride("#rl"); }, true},
        {"silence", [&] { sim->setSilent(true); }, [&] { sim->setSilent(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Control<QPushButton>(MainToolbar(mdi.get()), "Command2")->click();  // a good read first
        ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(u'\n').toStdString();
        ASSERT_FALSE(G.traces.readFailed);
        home.dialogs().clear();
        prints = 0;
        sentBefore = sim->bytesSent();
        sim->sendUnsolicited("PR");
        waitForInput(2);
        sim->clearLog();
        c.fault();
        mdi->Timer4_Timer();
        c.mend();
        EXPECT_EQ(prints, 0);
        const QStringList told = home.dialogs().messages().filter(QStringLiteral("Print|"));
        EXPECT_EQ(told, QStringList{QStringLiteral("Print|") + UnreadReportText()})
            << home.dialogs().messages().join(u'\n').toStdString();
        if (c.answersLocal) {
            EXPECT_EQ(sim->commands().back(), "#kl0");
        }
    }
    // With the line mended "PR" prints again.
    home.dialogs().clear();
    sentBefore = sim->bytesSent();
    sim->sendUnsolicited("PR");
    waitForInput(2);
    mdi->Timer4_Timer();
    EXPECT_EQ(prints, 1) << home.dialogs().messages().join(u'\n').toStdString();
}

TEST_F(MainLoop, LocalKeyGoesOfflineAndLowerCaseIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
    sentBefore = sim->bytesSent();
    sim->sendUnsolicited("pr lo");
    waitForInput(5);
    mdi->Timer4_Timer();
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_EQ(prints, 0);

    sentBefore = sim->bytesSent();
    sim->pressLocalKey();
    waitForInput(std::strlen(rk720sim::kLocalKeyMessage));
    mdi->Timer4_Timer();
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckauto")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckrm")->isChecked());
    EXPECT_EQ(G.acq.autoRead, 0);
    EXPECT_EQ(mdi->windowTitle(), QStringLiteral("RK720N - V3.00       Offline"));
}

TEST_F(MainLoop, LoadingAFileInRemoteModeReturnsTheAnalyzerToLocalFirst)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
    Control<QCheckBox>(mdi.get(), "ckauto")->setChecked(false);
    ASSERT_TRUE(Control<QCheckBox>(mdi.get(), "ckrm")->isChecked());
    const QString good = home.file(QStringLiteral("good.mes"));
    const QString broken = home.file(QStringLiteral("broken.mes"));
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("garbage");
    b.close();
    home.dialogs().fileAnswers = {good, broken, good};
    Control<QAction>(mdi.get(), QStringLiteral("mnusmeasurement"))->trigger();
    ASSERT_TRUE(QFile::exists(good));
    sim->clearLog();

    QAction* load = Control<QAction>(mdi.get(), QStringLiteral("mnulmeasure"));
    load->trigger();  // refused: the analyzer stays remote
    EXPECT_TRUE(sim->commands().empty());
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_TRUE(Control<QCheckBox>(mdi.get(), "ckrm")->isChecked());

    load->trigger();
    EXPECT_EQ(sim->commands(), std::vector<std::string>{"#kl0"});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckrm")->isChecked());
    EXPECT_EQ(mdi->windowTitle(), QStringLiteral("RK720N - V3.00   File: ") + good);
}

// "Auto" stays checked, greyed, in EMC mode, where a read would switch the
// analyzer to memory B and overwrite the sweep trace: the tick reads nothing
// until normal mode is back.
TEST_F(MainLoop, AutoLeftCheckedInEmcModeReadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
    home.dialogs().messageAnswers = {MsgResult::No};  // no settings to save
    Control<QAction>(mdi.get(), QStringLiteral("mnuemc"))->trigger();
    ASSERT_NE(G.modeState.mode, 0);
    EXPECT_TRUE(Control<QCheckBox>(mdi.get(), "ckauto")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckauto")->isEnabled());
    Grafik* g = grafik();
    QCheckBox* sweep = Control<QCheckBox>(g, "emcCheck4");
    if (!sweep->isChecked())
        sweep->click();  // the sweep trace is shown
    ASSERT_EQ(G.view.viewb, 1);
    sim->clearLog();
    mdi->Timer1_Timer();
    mdi->Timer1_Timer();
    EXPECT_TRUE(sim->commands().empty());

    home.dialogs().messageAnswers = {MsgResult::No};  // no settings to load
    Control<QAction>(mdi.get(), QStringLiteral("mnunormal"))->trigger();
    ASSERT_EQ(G.modeState.mode, 0);
    mdi->Timer1_Timer();
    EXPECT_EQ(count("#bm1"), 1);
}

// "Recall" while offline: the analyzer is connected first, so the recall is
// sent and the read-back shows the recalled settings.
TEST_F(MainLoop, RecallWhileOfflineConnectsThenRecallsThenReadsBack)
{
    Grafik* g = grafik();
    ChooseItemByKeysAt(Control<QComboBox>(g, "cset"), 3);
    ASSERT_EQ(G.analyzer.settingMemory, 3);
    rk720sim::State stored = sim->state();
    stored.centerMHz = 250.0;
    sim->setState(stored);
    Control<QCheckBox>(mdi.get(), "ckrm")->click();  // remote, then "Save" into memory 3
    ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    Control<QPushButton>(g, "detecCommand2")->click();
    Control<QCheckBox>(mdi.get(), "ckrm")->click();  // back to local: offline
    ASSERT_EQ(G.link.linkOnline, 0);
    rk720sim::State other = sim->state();
    other.centerMHz = 700.0;
    sim->setState(other);
    sim->clearLog();

    Control<QPushButton>(g, "detecCommand3")->click();
    const auto c = sim->commands();
    const auto at = [&c](const std::string& command) { return std::find(c.begin(), c.end(), command) - c.begin(); };
    const auto last = [&c](const std::string& command) {
        return std::find(c.rbegin(), c.rend(), command).base() - c.begin() - 1;
    };
    ASSERT_LT(at("#rc3"), int(c.size())) << "the recall was sent";
    EXPECT_LT(at("#kl1"), at("#rc3"));
    EXPECT_LT(at("#rc3"), last("#cf"));
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 250.0f);
    EXPECT_EQ(Control<QLineEdit>(g, "measText1")->text(), QStringLiteral("250.000"));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
}

// While "Auto" reads, the read-back after each sweep leaves alone the text
// that the user is typing; Enter commits it, and leaving a box without
// committing lets the next read-back show the analyzer's value again.
TEST_F(MainLoop, FocusedBoxKeepsTypedTextThroughARead)
{
    mdi->show();
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);  // "Settings-Normal"
    ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
    mdi->Timer1_Timer();
    ASSERT_EQ(Control<QLineEdit>(g, "measText2")->text(), QStringLiteral("-20.0"));  // -30 dBm reference + 10 dB attenuator
    const QString centre = Control<QLineEdit>(g, "measText1")->text();

    const auto key = [](QLineEdit* box, int k, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(box, &release);
    };
    const auto type = [&key](QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        key(box, Qt::Key_Delete, QString());
        for (QChar c : text)
            key(box, 0, QString(c));
    };

    // Typed into the centre frequency, then left for the reference level.
    type(Control<QLineEdit>(g, "measText1"), QStringLiteral("12"));
    type(Control<QLineEdit>(g, "measText2"), QStringLiteral("-4"));
    mdi->Timer1_Timer();
    EXPECT_EQ(Control<QLineEdit>(g, "measText2")->text(), QStringLiteral("-4"));
    EXPECT_EQ(Control<QLineEdit>(g, "measText1")->text(), centre) << "a box the user has left shows the read-back";
    key(Control<QLineEdit>(g, "measText2"), 0, QStringLiteral("0"));
    mdi->Timer1_Timer();
    EXPECT_EQ(Control<QLineEdit>(g, "measText2")->text(), QStringLiteral("-40"));
    EXPECT_DOUBLE_EQ(sim->state().refLevelDbm, -30.0) << "nothing is sent before Enter";

    key(Control<QLineEdit>(g, "measText2"), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_DOUBLE_EQ(sim->state().refLevelDbm, -50.0);
    EXPECT_EQ(Control<QLineEdit>(g, "measText2")->text(), QStringLiteral("-40.0"));
    // Committed: the read-backs write the box again, still with the focus.
    rk720sim::State changed = sim->state();
    changed.refLevelDbm = -35.0;
    sim->setState(changed);
    mdi->Timer1_Timer();
    EXPECT_EQ(Control<QLineEdit>(g, "measText2")->text(), QStringLiteral("-25.0"));
}

// A read lets the window's events run while it waits for the analyzer: a
// centre typed and entered, and the video filter ticked, meanwhile reach the
// analyzer once the read is done, and the read's read-back does not undo them.
TEST_F(MainLoop, SettingsChangedWhileAReadWaitsReachTheAnalyzerAfterIt)
{
    mdi->show();
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);  // "Settings-Normal"
    ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
    mdi->Timer1_Timer();
    ASSERT_EQ(sim->state().videoFilter, 0);
    QLineEdit* centre = Control<QLineEdit>(g, "measText1");
    QCheckBox* video = Control<QCheckBox>(g, "CVideo");
    ASSERT_NO_FATAL_FAILURE(TickWithUserDuringTheRead([&] {
        centre->setFocus();
        QTest::keyClick(centre, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(centre, QStringLiteral("123"));
        QTest::keyClick(centre, Qt::Key_Return);
        QTest::mouseClick(video, Qt::LeftButton, {}, QPoint(5, video->height() / 2));
    }));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return sim->state().centerMHz == 123.0 && sim->state().videoFilter == 1; }, 5000));
    EXPECT_DOUBLE_EQ(sim->state().centerMHz, 123.0);
    EXPECT_EQ(sim->state().videoFilter, 1);
    EXPECT_EQ(centre->text(), QStringLiteral("123.000"));
    EXPECT_TRUE(video->isChecked());
    mdi->Timer1_Timer();
    EXPECT_DOUBLE_EQ(G.analyzer.centerfreq, 123.0f);
    EXPECT_EQ(centre->text(), QStringLiteral("123.000"));
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
}

// "RM" unticked while an "Auto" read waits for the analyzer ends the read
// between two traces (the second is not asked for) and returns the analyzer
// to local once the read is done: the box, the link and the analyzer agree.
TEST_F(MainLoop, RemoteUntickedWhileAReadWaitsReturnsTheAnalyzerToLocalAfterIt)
{
    mdi->show();
    G.view.viewsample = 1;
    G.view.viewb = 1;  // two traces a read
    ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
    mdi->Timer1_Timer();
    QCheckBox* rm = Control<QCheckBox>(mdi.get(), "ckrm");
    ASSERT_TRUE(rm->isChecked());
    sim->clearLog();
    ASSERT_NO_FATAL_FAILURE(
        TickWithUserDuringTheRead([&] { QTest::mouseClick(rm, Qt::LeftButton, {}, QPoint(5, rm->height() / 2)); }));
    EXPECT_EQ(count("#bm1"), 1) << "the read ended before its second trace";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sim->state().remote; }, 5000));
    EXPECT_EQ(sim->commands().back(), "#kl0");
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(G.acq.autoRead, 0);
    EXPECT_FALSE(rm->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckauto")->isChecked());
}

// On a desktop whose locale writes a decimal comma (the C library's
// conversions included, as the program starts there), the screen shows ","
// while the analyzer and the files get ".".
TEST_F(MainLoop, TheWireAndTheFilesKeepThePointWhileTheScreenShowsTheComma)
{
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "scripts/setup.sh makes de_DE.UTF-8 available";
        GTEST_SKIP() << "no German locale installed";
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    G.ui.decimalSeparator = uint8_t(DecimalSeparatorOf(QLocale()).unicode());
    ASSERT_EQ(DecimalSeparator(), QLatin1Char(','));

    mdi->show();
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);  // "Settings-Normal"
    ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
    mdi->Timer1_Timer();
    sim->clearLog();
    auto enter = [](QLineEdit* box, const char* typed) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QLatin1String(typed));
        QTest::keyClick(box, Qt::Key_Return);
    };
    enter(Control<QLineEdit>(g, "measText1"), "433.92");  // the "." key types the separator
    enter(Control<QLineEdit>(g, "measText2"), "-35,5");
    const auto sent = sim->commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "#cf0433.920"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "#rl-45.5"), sent.end());  // less 10 dB attenuation
    EXPECT_DOUBLE_EQ(sim->state().centerMHz, 433.92);
    EXPECT_EQ(Control<QLineEdit>(g, "measText1")->text(), QStringLiteral("433,920"));
    EXPECT_EQ(Control<QLineEdit>(g, "measText2")->text(), QStringLiteral("-35,5"));

    const QString path = home.file(QStringLiteral("komma.mes"));
    home.dialogs().fileAnswers = {path};
    Control<QAction>(mdi.get(), "mnusmeasurement")->trigger();
    ASSERT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("komma"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select typeof(centerfreq), centerfreq, typeof(reflevel), reflevel from Settings")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("real"));
        EXPECT_FLOAT_EQ(q.value(1).toFloat(), 433.92f);
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("real"));
        EXPECT_FLOAT_EQ(q.value(3).toFloat(), -45.5f);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("komma"));

    QLocale::setDefault(QLocale::system());
    std::setlocale(LC_ALL, before.c_str());
}

// A "PR" that comes between two exchanges while "Auto" reads is served:
// between two reads, also when the next read begins before the poll comes
// due, and between two exchanges of one read (the read-back of the level
// done, the block not yet asked for). It waited on a settled line when the
// next command went out, outside every exchange, and is kept for the poll.
// (A key that falls inside an answer is part of it, and is not searched
// for: LineBusy.NoByteOfAnExchangeIsTakenForTheAnalyzersKeys.)
TEST_F(MainLoop, PrintKeyWhileAutoReadsPrints)
{
    for (const bool insideARead : {false, true}) {
        SCOPED_TRACE(insideARead ? "between two exchanges of one read" : "between two reads");
        Control<QCheckBox>(mdi.get(), "ckauto")->setChecked(true);
        ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
        prints = 0;
        // The key's bytes are on the line before the program goes on.
        const auto press = [this] {
            const size_t before = sim->bytesWritten();
            sim->pressPrintKey();
            ASSERT_TRUE(sim->waitForBytesWritten(before + 2, std::chrono::milliseconds(5000)));
            QElapsedTimer t;
            t.start();
            while (Comm1().inBufferCount() < 2 && t.elapsed() < 5000)
                QThread::msleep(1);
        };
        bool pressed = false;
        QTimer user;
        if (insideARead) {
            // From the events a read lets run between two of its exchanges.
            QObject::connect(&user, &QTimer::timeout, [&] {
                if (pressed || G.ui.linkBusy == 0 || !LineSettled())
                    return;
                pressed = true;
                press();
            });
            user.start(0);
        } else {
            mdi->Timer1_Timer();
            press();
        }
        mdi->Timer1_Timer();
        user.stop();
        EXPECT_EQ(prints, 0);
        EXPECT_TRUE(!insideARead || pressed) << "the read let no window event run between its exchanges";
        mdi->Timer4_Timer();
        EXPECT_EQ(prints, 1);
        EXPECT_EQ(G.link.linkOnline, 0) << "the analyzer is returned to local after the report";
        EXPECT_TRUE(home.dialogs().messages().isEmpty())
            << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(MainLoop, AutostoreSeriesPrintsNotesInLandscapeToPdfWithoutWaiting)
{
    // Overnight: every store printed to PDF in landscape with the notes, nobody at the machine.
    Hooks().printReport = [] { PrintReport(); };
    ReportPrinterChoice() = PrinterChoice{};
    ReportPrinterChoice().toFile = true;
    ReportPrinterChoice().pdfFile = home.file(QStringLiteral("series.pdf"));
    G.print.printVertical = 0;
    G.print.printNotes = 1;
    G.print.note = QStringLiteral("EUT powered from the mains");
    ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
    G.autostore.autostoreBaseName = home.file(QStringLiteral("run"));
    G.autostore.autostoreInterval = 5;
    G.autostore.autostorePrint = 1;
    G.autostore.autostoreOn = 1;
    for (int i = 0; i < 3; ++i) {
        G.autostore.autostoreNext = QDateTime::currentDateTime().addSecs(-1);  // due
        mdi->Timer1_Timer();
    }
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("run*.mes")}).size(), 3);
    const QStringList pdfs = QDir(home.path()).entryList({QStringLiteral("series-*.pdf")});
    ASSERT_EQ(pdfs.size(), 3);
    for (const QString& f : pdfs) {
        EXPECT_EQ(PdfPages(home.file(f)), 2) << f.toStdString();
        EXPECT_TRUE(PdfIsComplete(home.file(f))) << f.toStdString();
    }
    G.autostore.autostoreOn = 0;
    ReportPrinterChoice() = PrinterChoice{};
}

// "Auto" with automatic storage as a user leaves it running overnight: the
// series stores into home/<name>.mes, <name>1.mes, ...; one tick stores once.
class AutostoreSeries : public MainLoop {
protected:
    void Begin(const QString& name)
    {
        if (!Control<QCheckBox>(mdi.get(), "ckauto")->isChecked()) {
            ASSERT_NO_FATAL_FAILURE(ConnectWithAuto());
        }
        ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
        home.dialogs().clear();
        name_ = name;
        G.autostore.autostoreBaseName = home.file(name);
        G.autostore.autostoreCounter = 0;
        G.autostore.autostoreInterval = 5;
        G.autostore.autostoreOn = 1;
    }
    void Tick()
    {
        G.autostore.autostoreNext = QDateTime::currentDateTime().addSecs(-1);  // due
        mdi->Timer1_Timer();
    }
    QStringList Stored() const { return QDir(home.path()).entryList({name_ + QStringLiteral("*.mes")}); }
    // Each file holds the analyzer's settings, and its sweep lies at their frequencies.
    void ExpectTheAnalyzersSettingsIn(const QString& file)
    {
        SCOPED_TRACE(file.toStdString());
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(home.file(file)));
        const QVariantMap settings = r.settings();
        EXPECT_FLOAT_EQ(settings.value(QStringLiteral("centerfreq")).toFloat(), 500.0f);
        EXPECT_EQ(settings.value(QStringLiteral("span")).toInt(), 1000);
        EXPECT_FLOAT_EQ(settings.value(QStringLiteral("reflevel")).toFloat(), -30.0f);
        EXPECT_FLOAT_EQ(settings.value(QStringLiteral("attenuator")).toFloat(), 10.0f);
        EXPECT_EQ(settings.value(QStringLiteral("bandwith")).toInt(), 1000);
        const auto range = r.frequencyRange();
        ASSERT_TRUE(range);
        EXPECT_GE(range->lowest, 0.0f);
        EXPECT_FLOAT_EQ(range->highest, 1000.0f);
    }
    QString name_;
};

// One glitch in a tick's read (a block short of a byte, a noise byte in the
// centre's reply: "cf05\xb70.000" is the analyzer's 500 MHz) is read again:
// the series stores what a clean read stores and tells nothing. So do bad
// blocks for a third of the lasting-fault bound. Bad blocks for longer end
// the series with its one message, and nothing more is stored.
TEST_F(AutostoreSeries, AGlitchIsReadAgainAndOnlyALastingFaultEndsTheSeries)
{
    G.view.viewsample = 1;
    constexpr int BoundMs = 3000;
    QTimer mended;
    mended.setSingleShot(true);
    QObject::connect(&mended, &QTimer::timeout, [this] { sim->setChecksumFaults(0); });
    const struct Case {
        const char* what;
        std::function<void()> fault;
        bool lasting;
    } cases[] = {
        {"a block short of a byte", [&] { sim->setBlockByteLoss(1); }, false},
        {"a noise byte in the centre", [&] { sim->setReplyNoise(1, "\xb7", "#cf", 4); }, false},
        {"bad blocks well within the bound",
         [&] {
             sim->setChecksumFaults(1000000);
             mended.start(BoundMs / 3);
         },
         false},
        // The line mends long after the bound: one that does not hold reads on then.
        {"bad blocks beyond the bound",
         [&] {
             sim->setChecksumFaults(1000000);
             mended.start(4 * BoundMs);
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("series%1-").arg(n++)));
        G.service.lastingFaultMs = BoundMs;
        Tick();
        c.fault();
        Tick();
        Tick();
        mended.stop();
        sim->setChecksumFaults(0);
        if (!c.lasting) {
            EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
            EXPECT_TRUE(Control<QCheckBox>(mdi.get(), "ckauto")->isChecked());
            ASSERT_EQ(Stored().size(), 3);
            for (const QString& f : Stored())
                ExpectTheAnalyzersSettingsIn(f);
            continue;
        }
        const QStringList told = home.dialogs().messages();
        ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Serial - Error| Sample read checksum error KV: ")));
        EXPECT_TRUE(told[0].endsWith(QStringLiteral("\rThe line to the analyzer corrupts data: the analyzer "
                                                    "answers, but this part of the read has not come whole for "
                                                    "3 seconds.")));
        EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckauto")->isChecked());
        EXPECT_EQ(G.link.linkOnline, 0);
        EXPECT_EQ(Stored().size(), 1);  // the clean read's
    }
}

// Through a line that loses one byte in 10,000, either way, an unattended
// series keeps storing, and every file holds the analyzer's own settings.
TEST_F(AutostoreSeries, KeepsStoringThroughALineThatLosesOneByteIn10000)
{
    G.view.viewsample = 1;
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("lossy")));
    sim->clearLog();
    sim->setLineLoss(10000, 7);
    constexpr int Ticks = 15;
    for (int i = 0; i < Ticks; ++i)
        Tick();
    sim->setLineLoss(0);
    EXPECT_GE(sim->bytesLost(), 3u);  // the line did lose bytes,
    EXPECT_GT(count("#bm1"), Ticks);  // and a block was read again
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
    ASSERT_EQ(Stored().size(), Ticks);
    for (const QString& f : Stored())
        ExpectTheAnalyzersSettingsIn(f);
}

// The main window closed while a block is read again: the attempts end,
// no block more is asked for, nothing is told or stored, and the port is
// closed with nothing more sent: the analyzer stays in remote operation.
TEST_F(AutostoreSeries, ClosedWhileABlockIsReadAgainEndsTheAttemptsQuietly)
{
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("closed")));
    Tick();
    ASSERT_EQ(Stored().size(), 1);
    sim->clearLog();
    sim->setChecksumFaults(1000);
    int bmAtClose = -1;
    // Closed the moment the attempt is shown.
    QObject user;
    QObject::connect(mdi.get(), &QWidget::windowTitleChanged, &user, [&](const QString& title) {
        if (bmAtClose < 0 && title.endsWith(QStringLiteral("reading again (attempt 2)"))) {
            bmAtClose = count("#bm1");
            mdi->close();
        }
    });
    QElapsedTimer t;
    t.start();
    Tick();
    const qint64 took = t.elapsed();
    QObject::disconnect(mdi.get(), nullptr, &user, nullptr);
    ASSERT_GE(bmAtClose, 0) << "the window was not closed during the attempts";
    EXPECT_TRUE(QTest::qWaitFor([] { return !LinkPortOpen(); }, 5000));
    sim->setChecksumFaults(0);
    EXPECT_EQ(count("#bm1"), bmAtClose);
    EXPECT_LT(took, 3000) << "the read went on after the window was closed";
    // No byte after the request the close found under way.
    const std::string received = sim->received();
    EXPECT_EQ(received.substr(received.size() - 5), "#bm1\r");
    EXPECT_TRUE(sim->state().remote);
    // The closing's own question only.
    EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), "Exit Program|Save default settings?");
    EXPECT_EQ(Stored().size(), 1);
}

// "Auto" unticked while a block is read again ends the attempts there:
// nothing is told and the analyzer stays connected. While the attempts are
// made the caption says so; then it is the connection's again.
TEST_F(AutostoreSeries, AutoUntickedWhileABlockIsReadAgainEndsTheAttempts)
{
    G.view.viewsample = 1;
    ASSERT_NO_FATAL_FAILURE(Begin(QStringLiteral("unticked")));
    Tick();
    ASSERT_EQ(Stored().size(), 1);
    const QString connected = mdi->windowTitle();
    sim->clearLog();
    sim->setChecksumFaults(1000);
    QCheckBox* autoBox = Control<QCheckBox>(mdi.get(), "ckauto");
    QStringList captions;
    // Unticked the moment the third attempt is shown.
    QObject user;
    QObject::connect(mdi.get(), &QWidget::windowTitleChanged, &user, [&](const QString& caption) {
        if (!captions.contains(caption))
            captions << caption;
        if (caption.endsWith(QStringLiteral("reading again (attempt 3)")) && autoBox->isChecked())
            QTest::mouseClick(autoBox, Qt::LeftButton, {}, QPoint(5, autoBox->height() / 2));
    });
    Tick();
    QObject::disconnect(mdi.get(), nullptr, &user, nullptr);
    sim->setChecksumFaults(0);
    EXPECT_EQ(count("#bm1"), 2 * 3);  // two attempts of three requests each, then no more
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
    EXPECT_FALSE(autoBox->isChecked());
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_EQ(Stored().size(), 1);
    const QString again = connected + QStringLiteral("       line disturbed, reading again (attempt %1)");
    EXPECT_EQ(captions.filter(QStringLiteral("reading again")).join(u'\n').toStdString(),
              (again.arg(2) + u'\n' + again.arg(3)).toStdString());
    EXPECT_EQ(mdi->windowTitle().toStdString(), connected.toStdString());
}

}  // namespace

// The child window of the main window's area whose title is title, or nullptr.
QWidget* OpenChild(QWidget* mdi, const QString& title)
{
    for (QWidget* w : mdi->findChildren<QWidget*>())
        if (w->windowTitle() == title && !qobject_cast<QMdiSubWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

// Every everyday action of the toolbar from the keyboard alone: the key goes
// to whatever has the focus in the measurement window, and acts as the click.
TEST_F(MainLoop, ToolbarKeysActAsTheirClicks)
{
    mdi->show();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    QLineEdit* centre = Control<QLineEdit>(g, "measText1");
    auto press = [&](int key, Qt::KeyboardModifiers mods) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        QTest::keyClick(f, Qt::Key(key), mods);
    };
    centre->setFocus();

    // Each control's tooltip names its key.
    for (const auto& [name, key] : ToolbarKeys()) {
        auto* b = Control<QAbstractButton>(MainToolbar(mdi.get()), name);
        EXPECT_TRUE(b->toolTip().contains(key.toString(QKeySequence::NativeText))) << name;
    }

    // "Read": connects and reads once.
    press(Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("#bm1") == 1; }, 5000));
    EXPECT_EQ(G.link.linkOnline, 1);
    auto settingsSent = [this] {
        const auto c = sim->commands();
        return std::count_if(c.begin(), c.end(), [](const std::string& x) { return x.rfind("#bw", 0) == 0 && x.size() > 3; });
    };
    sim->clearLog();
    press(Qt::Key_R, Qt::AltModifier);  // online now: straight to the read
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("#bm1") == 1; }, 5000));
    EXPECT_EQ(settingsSent(), 0) << "Read sends no settings";
    EXPECT_TRUE(centre->hasFocus()) << "the focus stays where the user works";

    // "Set/Read": the settings go out before the read.
    sim->clearLog();
    press(Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("#bm1") == 1; }, 5000));
    EXPECT_GT(settingsSent(), 0) << "Set/Read sends the settings";

    // "Erase" clears the traces the read filled.
    G.traces.sampleTrace[100] = 55;
    press(Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(G.traces.sampleTrace[100]) == 0; }, 2000));

    // "Auto" on and off.
    QCheckBox* autoBox = Control<QCheckBox>(MainToolbar(mdi.get()), "ckauto");
    press(Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return autoBox->isChecked(); }, 2000));
    EXPECT_EQ(G.acq.autoRead, 1);
    press(Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !autoBox->isChecked(); }, 2000));
    EXPECT_EQ(G.acq.autoRead, 0);

    // "Toolbox" (offered once an analyzer answered) turns "Auto" off and opens its window.
    autoBox->setChecked(true);
    press(Qt::Key_B, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OpenChild(mdi.get(), QStringLiteral("Toolbox")); }, 2000));
    EXPECT_FALSE(autoBox->isChecked());
    EXPECT_EQ(G.acq.autoRead, 0);

    // "Notes" and "Print" open their windows.
    centre->setFocus();
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OpenChild(mdi.get(), QStringLiteral("Notes")); }, 2000));
    press(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return OpenChild(mdi.get(), QStringLiteral("Printer settings")); }, 2000));

    // "RM" off returns the analyzer to local operation, on connects again.
    QCheckBox* remote = Control<QCheckBox>(MainToolbar(mdi.get()), "ckrm");
    ASSERT_TRUE(remote->isChecked());
    centre->setFocus();
    press(Qt::Key_L, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return G.link.linkOnline == 0; }, 2000));
    EXPECT_FALSE(remote->isChecked());
    press(Qt::Key_L, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return G.link.linkOnline == 1; }, 5000));

    // "Refresh Chart" reads again.
    sim->clearLog();
    press(Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("#bm1") == 1; }, 5000));

    // A disabled control's key does nothing: EMC mode disables "Read".
    SwitchToEmcMode();
    sim->clearLog();
    g->setFocus();
    auto* read = Control<QPushButton>(MainToolbar(mdi.get()), "Command2");
    press(Qt::Key_R, Qt::AltModifier);
    EXPECT_FALSE(read->isDown()) << "a key that acts presses its button at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(count("#bm1"), 0);
}

namespace {

// F6 takes the keys from where the user works to the toolbar and back; there
// the arrows, Home and End go along the controls that can act, and Enter or
// Space presses the control as its click does.
TEST_F(MainLoop, TheToolbarIsReachedByKeysAndItsControlsPressedThere)
{
    mdi->show();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    QLineEdit* centre = Control<QLineEdit>(g, "measText1");
    centre->setFocus();
    auto focused = [] {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName().toStdString() : std::string("nothing");
    };
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        QTest::keyClick(f, key, mods);
    };
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* focus;  // where the focus is after the key
    };
    auto walk = [&](std::initializer_list<Step> steps) {
        for (const Step& s : steps) {
            SCOPED_TRACE(QKeySequence(s.key | s.mods).toString().toStdString());
            press(s.key, s.mods);
            EXPECT_EQ(focused(), s.focus);
        }
    };
    // Offline, "Toolbox" is not offered; every other control can act.
    walk({{Qt::Key_F6, Qt::NoModifier, "Command1"},  // "Print", the first
          {Qt::Key_Right, Qt::NoModifier, "Command5"},
          {Qt::Key_Right, Qt::NoModifier, "ckrm"},
          {Qt::Key_Right, Qt::NoModifier, "ckauto"},
          {Qt::Key_Right, Qt::NoModifier, "Command7"},
          {Qt::Key_Right, Qt::NoModifier, "Command4"},
          {Qt::Key_Right, Qt::NoModifier, "Command3"},
          {Qt::Key_Right, Qt::NoModifier, "Command2"},  // "Read", the last
          {Qt::Key_Right, Qt::NoModifier, "Command1"},  // round again
          {Qt::Key_Left, Qt::NoModifier, "Command2"},
          {Qt::Key_Home, Qt::NoModifier, "Command1"},
          {Qt::Key_Escape, Qt::NoModifier, "measText1"},  // back where the user was
          {Qt::Key_F6, Qt::ShiftModifier, "Command1"},
          {Qt::Key_F6, Qt::NoModifier, "measText1"}});
    EXPECT_EQ(count("#bm1"), 0) << "moving along the toolbar presses nothing";

    // Enter on "Read": connects and reads once.
    walk({{Qt::Key_F6, Qt::NoModifier, "Command1"}, {Qt::Key_End, Qt::NoModifier, "Command2"}});
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("#bm1") == 1; }, 5000));
    EXPECT_EQ(G.link.linkOnline, 1);
    // Space on "Set/Read": the settings go out before the read.
    sim->clearLog();
    walk({{Qt::Key_Left, Qt::NoModifier, "Command6"},  // "Toolbox", offered now
          {Qt::Key_Left, Qt::NoModifier, "Command3"}});
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("#bm1") == 1; }, 5000));
    const auto c = sim->commands();
    EXPECT_GT(std::count_if(c.begin(), c.end(), [](const std::string& x) { return x.rfind("#bw", 0) == 0 && x.size() > 3; }), 0);
    // Space on "Auto" reads every second, as its click does.
    QCheckBox* autoBox = Control<QCheckBox>(MainToolbar(mdi.get()), "ckauto");
    walk({{Qt::Key_Left, Qt::NoModifier, "Command4"}, {Qt::Key_Left, Qt::NoModifier, "Command7"},
          {Qt::Key_Left, Qt::NoModifier, "ckauto"}});
    press(Qt::Key_Space);
    EXPECT_TRUE(autoBox->isChecked());
    EXPECT_EQ(G.acq.autoRead, 1);
    press(Qt::Key_Space);
    EXPECT_EQ(G.acq.autoRead, 0);

    // EMC mode: the disabled controls are passed over.
    SwitchToEmcMode();
    centre = nullptr;
    Control<QWidget>(g, "Check5")->setFocus();
    walk({{Qt::Key_F6, Qt::NoModifier, "Command1"},
          {Qt::Key_End, Qt::NoModifier, "Command7"},
          {Qt::Key_Right, Qt::NoModifier, "Command1"},
          {Qt::Key_Left, Qt::NoModifier, "Command7"},
          {Qt::Key_Left, Qt::NoModifier, "ckrm"},
          {Qt::Key_F6, Qt::NoModifier, "Check5"}});
    // While a test runs the toolbar is disabled: F6 leaves the focus where it is.
    ASSERT_TRUE(Hooks().lockUi);
    Hooks().lockUi(true);
    // The lock disables "Known b." too, so the focus has moved on from it.
    const std::string lockedFocus = focused();
    press(Qt::Key_F6);
    EXPECT_EQ(focused(), lockedFocus);
    Hooks().lockUi(false);
}

}  // namespace
