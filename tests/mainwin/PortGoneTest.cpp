// The analyzer's USB serial adapter pulled out, as a user meets it: the
// simulator's pseudo-terminal hangs up under the program (every write then
// fails with an I/O error, as on a removed USB serial device) while the
// window's timers run as they do for a user.
#include "MenuPresses.h"
#include "Controls.h"
#include "MainWindowControls.h"
#include "SimulatedMainWindow.h"
#include "TestHome.h"
#include "core/State.h"
#include "link/Serial.h"
#include "link/ui/PortDialog.h"
#include "platform/Database.h"
#include "platform/HeldInput.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

double ProcessCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The program as a user starts it, its timers running, connected to the
// simulator on a port of a name of its own (in `mode`: 0 normal, 1 EMC, with
// one "Sweep + Step" test whose every row around the 100 MHz carrier is
// critical).
class PulledAdapter : public ::testing::Test {
protected:
    void StartProgram(int mode)
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulatedAnalyzer(sim, home, [mode] { G.modeState.mode = uint8_t(mode); }));
        QFile::remove(home.file(QStringLiteral("default.mdb")));
        ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), home.file(QStringLiteral("default.mdb"))));
        {
            const QString conn = NewConnectionName(QStringLiteral("fixture"));
            ASSERT_TRUE(OpenDatabaseFile(home.file(QStringLiteral("default.mdb")), conn, DbMode::ReadWrite));
            QSqlQuery q(QSqlDatabase::database(conn));
            ASSERT_TRUE(q.exec(QStringLiteral("delete from test")));
            ASSERT_TRUE(q.exec(QStringLiteral(
                "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode,"
                " step, steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical,"
                " ambient) values ('Radiated', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 0, 1000, 1, 99, 101, 0, 0,"
                " -60, -1, 0, 0)")));
            q.finish();
            CloseDatabase(conn);
        }
        ASSERT_NO_FATAL_FAILURE(ShowConnectedMainWindow(mdi, g));
        sim->setPace(true);
        G.service.serialTimeout = 4;  // the program's default
        WhenProgramEnds([this] { ended = true; });
    }
    void TearDown() override
    {
        WhenProgramEnds({});
        CloseSimulatedProgram(mdi, sim);
    }

    QCheckBox* Box(const char* name) { return Control<QCheckBox>(MainToolbar(mdi.get()), name); }
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }
    // The line the report of the lost port adds.
    QString GoneLine() const
    {
        return QStringLiteral("The serial port ") + QString::fromStdString(sim->devicePath()) +
               QStringLiteral(" is gone (Input/output error) and was closed");
    }

    TestHome home;
    std::unique_ptr<rk720sim::Simulator> sim;
    std::unique_ptr<MDI> mdi;
    Grafik* g = nullptr;
    bool ended = false;
};

}  // namespace

// Pulled in the middle of an "Auto" read, of a setting and of a run's step
// phase, and while the line is idle: one message that names the port and the
// system's reason, the link offline with "Auto" and "RM" unticked, the port
// closed and the caption offline; nothing spins afterwards (the process's
// CPU time stays flat), and the window closes at once.
TEST_F(PulledAdapter, OneMessageOfflineNothingSpinsAndTheWindowClosesAtOnce)
{
    const struct Case {
        const char* what;
        int mode;
        std::function<void()> pull;  // pulls the adapter, or arms its pulling, and starts the work
        QString told;                // the message, before the port's own line
        QString alsoTold = {};
    } cases[] = {
        {"while Auto reads a block", 0,
         [this] {
             sim->unplugAfter("#bm1", 1000);
             Click(Box("ckauto"));
         },
         QStringLiteral("Serial - Error| Sample read error (#bm1)\r")},
        {"while a setting waits for its \"RD\"", 0,
         [this] {
             sim->unplugAfter("#cf");
             Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);  // "Settings-Normal"
             QLineEdit* centre = Control<QLineEdit>(g, "measText1");
             centre->setFocus();
             QTest::keyClick(centre, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(centre, QStringLiteral("123"));
             QTest::keyClick(centre, Qt::Key_Return);
         },
         QStringLiteral("Serial - Error| Data read error ( #cf0123.000 )\r")},
        {"while the line is idle", 0, [this] { sim->unplug(); }, QStringLiteral("Serial - Error|")},
        {"in a run's step phase", 1,
         [this] {
             sim->unplugAfter("#ss1", 500);
             home.dialogs().fileAnswers = {home.file(QStringLiteral("run.emc"))};
             Click(Control<QPushButton>(g, "emcCommand1"));
         },
         QStringLiteral("EMC - Sweep + Step|The link to the analyzer was lost: Read Data\r"),
         QStringLiteral("The analyzer did not take the end of the run: it may still be in step mode and in "
                        "remote operation.\rThe run has ended. No detector results")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartProgram(c.mode));
        home.dialogs().clear();
        const QString caption = Caption::Program + Caption::Offline;
        c.pull();
        // The antenna's prompts of a run are no message of the line.
        const auto told = [this] {
            QStringList out;
            for (const QString& m : home.dialogs().messages())
                if (!m.endsWith(QStringLiteral(" position")))
                    out << m;
            return out;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return !told().isEmpty() && LineFree() && G.ui.emcRunning == 0; }, 10000))
            << told().join(u'\n').toStdString();
        EXPECT_FALSE(sim->running());
        const QString message = told().front();
        EXPECT_TRUE(message.startsWith(c.told + GoneLine())) << message.toStdString();
        EXPECT_TRUE(message.contains(c.alsoTold)) << message.toStdString();
        EXPECT_EQ(G.link.linkOnline, 0);
        EXPECT_FALSE(Box("ckauto")->isChecked());
        EXPECT_FALSE(Box("ckrm")->isChecked());
        EXPECT_FALSE(LinkPortOpen());
        EXPECT_EQ(mdi->windowTitle().toStdString(), caption.toStdString());
        // A second of the program's own life: its timers tick, nothing more is
        // told, and the window's thread does not spin on the gone port.
        const double cpuBefore = ProcessCpuSeconds();
        QTest::qWait(1000);
        EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.3);
        EXPECT_EQ(told().size(), 1) << told().join(u'\n').toStdString();
        QElapsedTimer sinceClose;
        sinceClose.start();
        mdi->close();
        EXPECT_TRUE(QTest::qWaitFor([this] { return ended; }, 5000));
        EXPECT_LT(sinceClose.elapsed(), 1000);
        TearDown();
        ended = false;
    }
}

// The adapter back under the same name: "Configuration" is usable meanwhile
// to choose another port, and ticking "RM" connects again as at the first
// connection, after which "Auto" reads.
TEST_F(PulledAdapter, TheSameDeviceBackConnectsAgainWithRm)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(0));
    home.dialogs().clear();
    const QString connected = mdi->windowTitle();
    sim->unplug();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !home.dialogs().messages().isEmpty(); }, 5000));
    EXPECT_EQ(home.dialogs().messages(), QStringList{QStringLiteral("Serial - Error|") + GoneLine()});

    bool portSetupSeen = false;
    QObject scope;  // ends the timer below with the test, should no dialog run it
    QTimer::singleShot(0, &scope, [&] {
        if (PortDialog* d = OpenPortDialog()) {
            portSetupSeen = true;
            d->reject();
        }
    });
    ASSERT_TRUE(MenuItem(mdi.get(), "settings", "mnuconf")->isEnabled());
    PressThroughAccessibility(mdi.get(), "settings", "mnuconf");
    EXPECT_TRUE(QTest::qWaitFor([&] { return portSetupSeen; }, 5000)) << "\"Configuration\" opened no dialog";

    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    sim->clearLog();
    G.service.serialTimeout = 1;
    Click(Box("ckrm"));
    ASSERT_TRUE(QTest::qWaitFor([] { return G.link.linkOnline == 1 && LineFree(); }, 10000))
        << home.dialogs().messages().join(u'\n').toStdString();
    EXPECT_TRUE(Box("ckrm")->isChecked());
    EXPECT_EQ(mdi->windowTitle().toStdString(), connected.toStdString());
    const auto heard = sim->commands();
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front(), "#KV") << "identified first, as at the first connection";
    Click(Box("ckauto"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return sim->blocksSent() > 0; }, 10000)) << "Auto reads";
    EXPECT_EQ(home.dialogs().messages().size(), 1) << home.dialogs().messages().join(u'\n').toStdString();
}

// The window closed while a run's step waits for an answer, and the adapter
// pulled before the answer came: the close ends the run at once, and the
// lost link is still told, once, with the port and the system's reason (what
// the run stored is kept).
TEST_F(PulledAdapter, ClosedAsTheAdapterIsPulledInARunTellsTheLossOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(1));
    home.dialogs().clear();
    home.dialogs().fileAnswers = {home.file(QStringLiteral("run.emc"))};
    QObject scope;  // ends the timers below with the test
    QTimer turns;
    size_t heardAtDelay = 0;
    QElapsedTimer sinceClose;
    QObject::connect(&turns, &QTimer::timeout, &scope, [&] {
        const auto heard = sim->commands();
        if (heardAtDelay == 0) {
            if (std::find(heard.begin(), heard.end(), "#ss1") != heard.end()) {
                heardAtDelay = heard.size();
                sim->setEchoDelay(std::chrono::milliseconds(3000), 1);
            }
        } else if (heard.size() > heardAtDelay && !sinceClose.isValid()) {
            // The step's next command waits for its echo.
            sinceClose.start();
            mdi->close();
            QTimer::singleShot(100, &scope, [this] { sim->unplug(); });
        }
    });
    turns.start(5);
    Click(Control<QPushButton>(g, "emcCommand1"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return ended; }, 10000));
    ASSERT_TRUE(sinceClose.isValid()) << "the step phase was not reached";
    EXPECT_LT(sinceClose.elapsed(), 1000);
    EXPECT_FALSE(LinkPortOpen());
    QStringList told;
    for (const QString& m : home.dialogs().messages())
        if (!m.endsWith(QStringLiteral(" position")) && !m.startsWith(QStringLiteral("Exit Program|")))
            told << m;
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.front().startsWith(QStringLiteral("EMC - Sweep + Step|The link to the analyzer was lost")))
        << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(GoneLine())) << told.front().toStdString();
}


// A connection the user ended by unticking "RM" before the analyzer's echo
// came, and the adapter pulled afterwards: the port is still let go by the
// look between exchanges, so nothing spins on it; nothing is told, as the
// analyzer was not connected.
TEST_F(PulledAdapter, PulledAfterAConnectionWasCutIsLetGoAndNothingSpins)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(0));
    Click(Box("ckrm"));
    ASSERT_TRUE(QTest::qWaitFor([] { return G.link.linkOnline == 0 && LineFree(); }, 5000));
    home.dialogs().clear();
    sim->setEchoDelay(std::chrono::milliseconds(3000), 1);
    QObject scope;  // ends the timer below with the test
    QTimer user;
    QElapsedTimer sinceStart;
    bool unticked = false;
    QObject::connect(&user, &QTimer::timeout, &scope, [&] {
        if (unticked || G.ui.linkBusy == 0 || sinceStart.elapsed() < 300)
            return;
        unticked = true;
        Click(Box("ckrm"));
    });
    user.start(20);
    sinceStart.start();
    Click(Box("ckrm"));
    user.stop();
    ASSERT_TRUE(unticked) << "the connection let no window event run";
    ASSERT_TRUE(QTest::qWaitFor([] { return LineFree() && HeldInputCount() == 0; }, 5000));
    ASSERT_EQ(G.link.linkOnline, 0);
    sim->unplug();
    EXPECT_TRUE(QTest::qWaitFor([] { return !LinkPortOpen(); }, 3000)) << "the gone port was kept open";
    const double cpuBefore = ProcessCpuSeconds();
    QTest::qWait(1000);
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.3);
    EXPECT_EQ(home.dialogs().messages(), QStringList{});
    EXPECT_FALSE(Box("ckrm")->isChecked());
}
