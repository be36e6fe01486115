// A stepped EMC test started from the measurement window's "Start" button and
// driven by the main window's Timer2, against the analyzer simulator.
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "files/MeasurementFile.h"
#include "link/Connection.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "GrafikControls.h"
#include "mainwin/MDI.h"
#include "platform/Database.h"
#include "rk720sim/simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(EmcWindow, StartRunsTheSelectedTestToItsEndAndUnlocksTheWindows)
{
    rk720sim::Config config;
    config.baud = 0;
    config.linkPath = rk720sim::uniqueLinkPath();
    rk720sim::Simulator sim(config);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    qputenv("RK720N_PORTS", QByteArray(sim.devicePath().c_str()) + ":/nonexistent/tty");
    TestHome home;

    // The program folder: an EMC-mode settings file and a database with one stepped test.
    InitSharedState();
    ApplyFixedSettingsDefaults();
    G.link.comPort = 1;
    G.link.baudRate = 19200;
    G.modeState.mode = 1;
    {
        QFile f(home.file(SettingsFileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeSettingsRecord());
    }
    ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), home.file(QStringLiteral("default.mdb"))));
    {
        const QString conn = NewConnectionName(QStringLiteral("fixture"));
        ASSERT_TRUE(OpenDatabaseFile(home.file(QStringLiteral("default.mdb")), conn, DbMode::ReadWrite));
        QSqlQuery q(QSqlDatabase::database(conn));
        ASSERT_TRUE(q.exec(QStringLiteral("delete from test")));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
            " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
            " values ('Quick', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)")));
        q.finish();
        CloseDatabase(conn);
    }

    auto mdi = std::make_unique<MDI>();
    ASSERT_TRUE(mdi->MDIForm_Load());
    mdi->show();
    G.service.serialTimeout = 1;
    ConnectAnalyzer();
    ASSERT_EQ(G.link.linkOnline, 1);
    Grafik* g = Forms().grafik;
    ASSERT_TRUE(g);
    ASSERT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("Quick"));

    const QString file = home.file(QStringLiteral("run.emc"));
    home.dialogs().fileAnswers = {file};
    bool lockedSeen = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (G.ui.emcRunning != 0 && !Control<QPushButton>(g, "emcCommand1")->isEnabled() && Control<QPushButton>(g, "emcCommand2")->isEnabled())
            lockedSeen = true;
    });
    probe.start(5);
    Control<QPushButton>(g, "emcCommand1")->click();
    QElapsedTimer t;
    t.start();
    while (G.ui.emcRunning != 0 && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    probe.stop();

    EXPECT_EQ(G.ui.emcRunning, 0);
    EXPECT_TRUE(lockedSeen);
    EXPECT_TRUE(Control<QPushButton>(g, "emcCommand1")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(g, "emcCommand2")->isEnabled());
    EXPECT_FALSE(mdi->Timer2()->isActive());
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_GE(r.rows().size(), 3u);
    EXPECT_EQ(r.settings().value(QStringLiteral("vernr")).toInt(), 102);
    EXPECT_TRUE(home.dialogs().messages().filter(QStringLiteral("Serial - Error")).isEmpty())
        << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();

    mdi->close();
    mdi.reset();
    qunsetenv("RK720N_PORTS");
}

}  // namespace
