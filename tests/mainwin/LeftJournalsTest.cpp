// A writer ended inside its transaction (killed, or the machine went down)
// leaves its journal beside the result it wrote. A new result the program
// puts at that name (saved from the menu, stored automatically, a run's
// file) is never handed the old result's pages: each loads as itself. A
// writer still alive keeps its file and its journal, and the new result goes
// elsewhere or is refused with its reason.
#include "EmcResultFile.h"
#include "HelperProcess.h"
#include "LoadedResult.h"
#include "SimulatedMainWindow.h"
#include "core/State.h"
#include "files/MeasurementFile.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "platform/Database.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QChar CR(13);

class LeftJournals : public ::testing::Test {
protected:
    void TearDown() override { Close(); }

    // The program started in the mode given, its definitions holding one
    // short stepped test around the simulator's carrier, connected.
    void StartProgram(int mode)
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulatedAnalyzer(sim, home, [mode] { G.modeState.mode = uint8_t(mode); }));
        const QString definitions = home.file(QStringLiteral("default.mdb"));
        QFile::remove(definitions);
        ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), definitions));
        Sql(definitions,
            {QStringLiteral("delete from test"),
             QStringLiteral("insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, "
                            "mode, step, steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, "
                            "vertical, ambient) values ('Quick', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, "
                            "101, 0, 0, -6, -1, 0, 0)")});
        ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi));
        mdi->show();
        home.dialogs().clear();
    }
    void Close()
    {
        if (mdi)
            mdi->close();
        mdi.reset();
        sim.reset();
        qunsetenv("RK720N_PORTS");
    }

    // Statements through a connection of the test's own; the first value of the last.
    static QVariant Sql(const QString& path, const QStringList& statements)
    {
        QVariant out;
        const QString conn = NewConnectionName(QStringLiteral("test"));
        if (!OpenDatabaseFile(path, conn, DbMode::ReadWrite)) {
            ADD_FAILURE() << "cannot open " << path.toStdString();
            return out;
        }
        {
            QSqlQuery q(QSqlDatabase::database(conn, false));
            for (const QString& s : statements) {
                EXPECT_TRUE(q.exec(s)) << s.toStdString();
                out = q.next() ? q.value(0) : QVariant();
            }
        }
        CloseDatabase(conn);
        return out;
    }

    // An earlier result at path, and a writer of it in the middle of its
    // transaction (its journal beside it), still running.
    void EarlierResultBeingWritten(const QString& path, QProcess& writer)
    {
        ASSERT_TRUE(WriteEmcResult(path, {{QStringLiteral("Vernr"), MeasurementFormat::VersionEmc},
                                          {QStringLiteral("Mode"), 1},
                                          {QStringLiteral("headline"), QStringLiteral("OLD RESULT")},
                                          {QStringLiteral("note"), QStringLiteral("NOTE OF OLD RESULT")}}));
        writer.start(QStringLiteral(EXCLUSIVE_HOLDER), {path, QStringLiteral("writing")});
        ASSERT_EQ(FirstLineOf(writer, 30000), QByteArray("held")) << writer.readAllStandardError().toStdString();
        ASSERT_TRUE(QFile::exists(path + QStringLiteral("-journal")));
    }

    // "Read", then Data > Save > Measurement into path.
    void SaveFromTheMenu(const QString& path)
    {
        Control<QPushButton>(MainToolbar(mdi.get()), "Command2")->click();
        ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(u'\n').toStdString();
        home.dialogs().fileAnswers = {path};
        Control<QAction>(mdi.get(), "mnusmeasurement")->trigger();
    }
    // "Auto" with automatic storage under base, one store due.
    void StoreAutomatically(const QString& base)
    {
        Control<QCheckBox>(mdi.get(), "ckauto")->setChecked(true);  // connects
        ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(u'\n').toStdString();
        G.autostore.autostoreBaseName = base;
        G.autostore.autostoreCounter = 0;
        G.autostore.autostoreInterval = 5;
        G.autostore.autostoreOn = 1;
        G.autostore.autostoreNext = QDateTime::currentDateTime().addSecs(-1);
        mdi->Timer1_Timer();
        G.autostore.autostoreOn = 0;
        Control<QCheckBox>(mdi.get(), "ckauto")->setChecked(false);
    }
    // "Start" of the EMC test, into path, the main window running until the run has ended.
    void RunInto(const QString& path)
    {
        home.dialogs().fileAnswers = {path};
        Control<QPushButton>(Forms().grafik, "emcCommand1")->click();
        QElapsedTimer t;
        t.start();
        while (G.ui.emcRunning != 0 && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(G.ui.emcRunning, 0);
    }

    // The file at path is whole, with one Settings row and no journal beside it.
    static void ExpectWholeAndAlone(const QString& path)
    {
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
        EXPECT_EQ(Sql(path, {QStringLiteral("pragma integrity_check")}).toString(), QStringLiteral("ok"));
        EXPECT_EQ(Sql(path, {QStringLiteral("select count(*) from Settings")}).toInt(), 1);
    }

    TestHome home;
    std::unique_ptr<rk720sim::Simulator> sim;
    std::unique_ptr<MDI> mdi;
};

TEST_F(LeftJournals, ANewResultAtTheNameOfOneLeftMidWriteLoadsAsItself)
{
    enum Road { Saved, StoredAutomatically, Run };
    struct Case {
        const char* name;
        Road road;
        bool writerAlive;
        const char* file;      // the earlier result's
        const char* stored;    // the file the new result is found in ("" for none)
        const char* headline;  // of the new result
        int points;
        QString told;          // the message, after the path
    };
    const QString busy = QStringLiteral("another program is writing the file of that name at this moment: try "
                                        "again once it is done, or choose another name");
    const Case cases[] = {
        {"saved from the menu over it", Saved, false, "saved.mes", "saved.mes", "NEW RESULT", 2001, {}},
        {"saved from the menu over it while its writer writes", Saved, true, "busy.mes", "", "", 0, busy},
        {"stored automatically at its name, the file deleted", StoredAutomatically, false, "auto.mes", "auto.mes",
         "NEW RESULT", 2001, {}},
        {"stored automatically at its name while the writer of the deleted file writes", StoredAutomatically, true,
         "busyauto.mes", "busyauto1.mes", "NEW RESULT", 2001, {}},
        {"a run's file at its name", Run, false, "run.emc", "run.emc", "Quick", 3, {}},
        {"a run's file at its name while its writer writes", Run, true, "busyrun.emc", "", "", 0, busy},
    };
    // The program started once for each mode, the analyzer connected once:
    // the roads of that mode's cases first, then the loads (a load returns
    // the analyzer to local operation).
    for (const int mode : {0, 1}) {
        Close();
        ASSERT_NO_FATAL_FAILURE(StartProgram(mode));
        for (const Case& c : cases) {
            if ((c.road == Run) != (mode == 1))
                continue;
            SCOPED_TRACE(c.name);
            const QString old = home.file(QLatin1String(c.file));
            QProcess writer;
            ASSERT_NO_FATAL_FAILURE(EarlierResultBeingWritten(old, writer));
            if (!c.writerAlive) {
                writer.kill();
                ASSERT_TRUE(writer.waitForFinished(30000));
            }
            if (c.road == StoredAutomatically) {
                ASSERT_TRUE(QFile::remove(old));  // the user's clean-up; its journal stays
            }
            G.print.headline = QStringLiteral("NEW RESULT");
            G.print.note = QString();
            home.dialogs().clear();
            switch (c.road) {
            case Saved:
                ASSERT_NO_FATAL_FAILURE(SaveFromTheMenu(old));
                break;
            case StoredAutomatically:
                ASSERT_NO_FATAL_FAILURE(StoreAutomatically(old.chopped(4)));
                break;
            case Run:
                ASSERT_NO_FATAL_FAILURE(RunInto(old));
                break;
            }
            const QStringList told = home.dialogs().messages().filter(QStringLiteral("could not"));
            if (c.told.isEmpty()) {
                EXPECT_EQ(told, QStringList());
            } else {
                ASSERT_EQ(told.size(), 1);
                EXPECT_TRUE(told[0].endsWith(old + CR + CR + c.told)) << told[0].toStdString();
            }
            if (c.writerAlive) {
                // Its file and journal stay its own, and its roll-back works.
                EXPECT_TRUE(c.road == StoredAutomatically || QFile::exists(old + QStringLiteral("-journal")));
                EXPECT_EQ(writer.state(), QProcess::Running);
                writer.closeWriteChannel();
                ASSERT_TRUE(writer.waitForFinished(30000));
                EXPECT_EQ(writer.exitCode(), 0);
                if (c.road != StoredAutomatically) {
                    EXPECT_EQ(StoredNoteOf(old), QStringLiteral("NOTE OF OLD RESULT"));
                    ExpectWholeAndAlone(old);
                }
            }
        }
        for (const Case& c : cases) {
            if ((c.road == Run) != (mode == 1) || *c.stored == '\0')
                continue;
            SCOPED_TRACE(c.name);
            const QString stored = home.file(QLatin1String(c.stored));
            ExpectWholeAndAlone(stored);
            home.dialogs().clear();
            ASSERT_NO_FATAL_FAILURE(LoadResult(mdi.get(), home, stored));
            EXPECT_EQ(home.dialogs().messages(), QStringList());
            EXPECT_EQ(G.print.headline.trimmed(), QLatin1String(c.headline));
            EXPECT_NE(G.print.note.trimmed(), QStringLiteral("NOTE OF OLD RESULT"));
            EXPECT_EQ(G.traces.pointCount, c.points);
        }
    }
}

}  // namespace
