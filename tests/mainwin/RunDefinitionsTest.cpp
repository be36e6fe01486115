// A run keeps the definitions it started with when default.mdb is replaced
// while it measures: its test, its configuration and the curves of its
// components stay those of the file it started on, nothing is told while it
// runs, and the main loop takes up the new file once the run has ended.
#include "Controls.h"
#include "SimulatedMainWindow.h"
#include "TestHome.h"
#include "core/State.h"
#include "files/MeasurementFile.h"
#include "link/Connection.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "platform/Database.h"
#include "testdefs/ui/EmcTestTab.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

const QChar CR(13);

// A definitions database from the template holding the stepped test "Quick"
// around the simulator's carrier at 100 MHz (-40 dBm) through a loss
// component of lossDb over the range; vertical: it also measures the
// vertical polarisation; stopFreq: where it ends.
bool MakeDefinitions(const QString& path, double lossDb, bool vertical, double stopFreq)
{
    QFile::remove(path);
    if (!QFile::copy(TestHome::templateDb(), path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QString conn = NewConnectionName(QStringLiteral("fixture"));
    if (!OpenDatabaseFile(path, conn, DbMode::ReadWrite))
        return false;
    bool ok = true;
    {
        QSqlQuery q(QSqlDatabase::database(conn));
        for (const QString& sql :
             {QStringLiteral("delete from test"),
              QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (8, 'Cable', 1, 0)"),
              QStringLiteral("insert into losdef values (8, 30, %1), (8, 1000, %1)").arg(lossDb),
              QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) "
                             "values ('Bench', 0, 8, 0, 0, 0)"),
              QStringLiteral("insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten,"
                             " mode, step, steptime, startfreq, stopfreq, meastime, limitbezug, leveldist,"
                             " horizontal, vertical, ambient) values ('Quick', 'Bench', 0, 0, 0, 0, 1, 'dBmW',"
                             " -30, 10, 1, 1000, 1, 99, %1, 0, 0, -6, -1, %2, 0)")
                  .arg(stopFreq)
                  .arg(vertical ? -1 : 0)})
            ok = ok && q.exec(sql);
    }
    CloseDatabase(conn);
    return ok;
}

class RunDefinitions : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (mdi)
            mdi->close();
        mdi.reset();
        qunsetenv("RK720N_PORTS");
    }

    std::unique_ptr<rk720sim::Simulator> sim;
    TestHome home;
    std::unique_ptr<MDI> mdi;
};

TEST_F(RunDefinitions, ARunKeepsTheDefinitionsItStartedWithWhenDefaultMdbIsReplaced)
{
    const QString path = home.file(QStringLiteral("default.mdb"));
    const QString backup = home.file(QStringLiteral("backup.mdb"));
    ASSERT_TRUE(MakeDefinitions(path, 0, false, 102));
    // The file put in its place: the same names, another loss, both
    // polarisations, another stop.
    ASSERT_TRUE(MakeDefinitions(backup, 20, true, 104));
    ASSERT_NO_FATAL_FAILURE(StartSimulatedAnalyzer(sim, home, [] { G.modeState.mode = 1; }));
    Grafik* g = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowConnectedMainWindow(mdi, g, SimulatorSettleMs));
    ASSERT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("Quick"));
    home.dialogs().clear();

    const QString file = home.file(QStringLiteral("run.emc"));
    home.dialogs().fileAnswers = {file};
    Control<QPushButton>(g, "emcCommand1")->click();
    bool replaced = false;
    QStringList toldWhileRunning;
    QElapsedTimer t;
    t.start();
    while (G.ui.emcRunning != 0 && t.elapsed() < 60000) {
        // Put in place once the first step is under way, before the carrier's.
        if (!replaced && !Control<QLabel>(g, "emcLabel1")->text().isEmpty()) {
            ASSERT_EQ(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()), 0);
            replaced = true;
            mdi->Timer1_Timer();  // the main loop's tick, as it comes during every run
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (replaced && toldWhileRunning.isEmpty())
            toldWhileRunning = home.dialogs().messages().filter(QStringLiteral("Init Database"));
    }
    ASSERT_EQ(G.ui.emcRunning, 0);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(toldWhileRunning, QStringList()) << "nothing of the new file reaches a running test";
    const QStringList duringRun = home.dialogs().messages();
    EXPECT_TRUE(duringRun.filter(QStringLiteral("vertical")).isEmpty()) << duringRun.join('\n').toStdString();

    // Every row measured through the loss and in the polarisation it started with.
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    std::vector<float> frequencies;
    for (const MeasurementRow& row : r.rows()) {
        frequencies.push_back(*row.at(MeasurementFormat::Frequency));
        if (std::abs(*row.at(MeasurementFormat::Frequency) - 100.0f) < 1e-4f) {
            EXPECT_NEAR(*row.at(MeasurementFormat::HMaxhold), -40.0, 0.6) << "the loss it started with";
            EXPECT_FLOAT_EQ(*row.at(MeasurementFormat::VMaxhold), -1000.0f) << "no vertical pass";
        }
    }
    EXPECT_EQ(frequencies, (std::vector<float>{99, 100, 101, 102}));

    // Once the run is over, the next tick takes up the new file and says so, once.
    home.dialogs().clear();
    mdi->Timer1_Timer();
    QCoreApplication::processEvents();
    mdi->Timer1_Timer();
    QCoreApplication::processEvents();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Init Database|The definitions database was replaced by another file while "
                                         "the program ran:") +
                          CR + CR + path + CR + CR + QStringLiteral("The program now uses the new file.")});
    ASSERT_TRUE(EmcTestPage());
    EXPECT_EQ(Control<QLineEdit>(EmcTestPage(), "testText2")->text(), QStringLiteral("104.000"));
}

}  // namespace
