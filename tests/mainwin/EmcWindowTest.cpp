// A stepped EMC test started from the measurement window's "Start" button and
// driven by the main window's Timer2, against the analyzer simulator.
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "files/LoadMeasurement.h"
#include "files/MeasurementFile.h"
#include "link/Connection.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "GrafikControls.h"
#include "mainwin/MDI.h"
#include "platform/Database.h"
#include "preview/NotesWindow.h"
#include "rk720sim/simulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

class EmcWindow : public ::testing::Test {
protected:
    // An EMC-mode settings file and a database with one stepped test in the
    // program folder; the main window loaded and connected to the simulator.
    void SetUp() override
    {
        rk720sim::Config config;
        config.baud = 0;
        sim = std::make_unique<rk720sim::Simulator>(config);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        qputenv("RK720N_PORTS", QByteArray(sim->devicePath().c_str()) + ":/nonexistent/tty");
        home = std::make_unique<TestHome>();

        InitSharedState();
        ApplyFixedSettingsDefaults();
        G.link.comPort = 1;
        G.link.baudRate = 19200;
        G.modeState.mode = 1;
        {
            QFile f(home->file(SettingsFileName));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(EncodeSettingsRecord());
        }
        ASSERT_TRUE(QFile::copy(home->file(QStringLiteral("RK720.mdb")), home->file(QStringLiteral("default.mdb"))));
        {
            const QString conn = NewConnectionName(QStringLiteral("fixture"));
            ASSERT_TRUE(OpenDatabaseFile(home->file(QStringLiteral("default.mdb")), conn, DbMode::ReadWrite));
            QSqlQuery q(QSqlDatabase::database(conn));
            ASSERT_TRUE(q.exec(QStringLiteral("delete from test")));
            ASSERT_TRUE(q.exec(QStringLiteral(
                "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
                " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
                " values ('Quick', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)")));
            q.finish();
            CloseDatabase(conn);
        }

        mdi = std::make_unique<MDI>();
        ASSERT_TRUE(mdi->MDIForm_Load());
        mdi->show();
        G.service.serialTimeout = 1;
        ConnectAnalyzer();
        ASSERT_EQ(G.link.linkOnline, 1);
        g = Forms().grafik;
        ASSERT_TRUE(g);
        ASSERT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("Quick"));
    }
    void TearDown() override
    {
        if (mdi)
            mdi->close();
        mdi.reset();
        home.reset();
        sim.reset();
        qunsetenv("RK720N_PORTS");
    }

    // "Start" into the file; waits for the run's end.
    void run(const QString& file, const std::function<void()>& whileRunning = {})
    {
        home->dialogs().fileAnswers = {file};
        QTimer probe;
        if (whileRunning) {
            QObject::connect(&probe, &QTimer::timeout, whileRunning);
            probe.start(5);
        }
        Control<QPushButton>(g, "emcCommand1")->click();
        QElapsedTimer t;
        t.start();
        while (G.ui.emcRunning != 0 && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        probe.stop();
    }

    std::unique_ptr<rk720sim::Simulator> sim;
    std::unique_ptr<TestHome> home;
    std::unique_ptr<MDI> mdi;
    Grafik* g = nullptr;
};

TEST_F(EmcWindow, StartRunsTheSelectedTestToItsEndAndUnlocksTheWindows)
{
    const QString file = home->file(QStringLiteral("run.emc"));
    bool lockedSeen = false;
    run(file, [&] {
        if (G.ui.emcRunning != 0 && !Control<QPushButton>(g, "emcCommand1")->isEnabled() && Control<QPushButton>(g, "emcCommand2")->isEnabled())
            lockedSeen = true;
    });

    EXPECT_EQ(G.ui.emcRunning, 0);
    EXPECT_TRUE(lockedSeen);
    EXPECT_TRUE(Control<QPushButton>(g, "emcCommand1")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(g, "emcCommand2")->isEnabled());
    EXPECT_FALSE(mdi->Timer2()->isActive());
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_GE(r.rows().size(), 3u);
    EXPECT_EQ(r.settings().value(QStringLiteral("vernr")).toInt(), 102);
    EXPECT_TRUE(home->dialogs().messages().filter(QStringLiteral("Serial - Error")).isEmpty())
        << home->dialogs().messages().join(QLatin1Char('\n')).toStdString();
}

// The result file is written during the run and cannot be saved afterwards:
// notes confirmed while the result is shown go into that file, so they
// survive a restart.
TEST_F(EmcWindow, NotesConfirmedAfterTheRunReachTheResultFile)
{
    const QString file = home->file(QStringLiteral("run.emc"));
    run(file);
    ASSERT_EQ(G.ui.emcRunning, 0);
    MeasurementFileReader before;
    ASSERT_TRUE(before.open(file));
    const auto rowsBefore = before.rows().size();
    before.close();

    // The main window's "Notes", a click into the box, typing, "&OK".
    QPushButton* notes = nullptr;
    for (QPushButton* b : mdi->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Notes"))
            notes = b;
    ASSERT_NE(notes, nullptr);
    QTest::mouseClick(notes, Qt::LeftButton);
    NotesWindow* n = NotesWindow::instance();
    ASSERT_NE(n, nullptr);
    QTest::mouseClick(n->Text1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(n->Text1->viewport()->width() - 5, n->Text1->viewport()->height() - 5));
    QTest::keyClicks(n->Text1, QStringLiteral("Antenna 3 m"));
    QTest::mouseClick(n->Command3, Qt::LeftButton);
    EXPECT_TRUE(home->dialogs().messages().filter(QStringLiteral("Notes")).isEmpty())
        << home->dialogs().messages().join(QLatin1Char('\n')).toStdString();

    MeasurementFileReader after;
    ASSERT_TRUE(after.open(file));
    EXPECT_EQ(after.settings().value(QStringLiteral("note")).toString(),
              QStringLiteral("Antenna 3 m").leftJustified(800));
    EXPECT_EQ(after.settings().value(QStringLiteral("vernr")).toInt(), 102);
    EXPECT_EQ(after.rows().size(), rowsBefore);
    after.close();
    // Nothing of the write is left beside the file.
    EXPECT_EQ(QDir(home->path()).entryList({QStringLiteral(".run.emc*")}, QDir::Files | QDir::Hidden),
              QStringList());

    // A restart: the shared state from scratch, the file loaded again.
    InitSharedState();
    ASSERT_TRUE(LoadMeasurementFileAt(file));
    EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("Antenna 3 m"));
}

}  // namespace
