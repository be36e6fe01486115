// A stepped EMC test started from the measurement window's "Start" button and
// driven by the main window's Timer2, against the analyzer simulator.
#include "ForwardingDialogs.h"
#include "HeardEvents.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "files/LoadMeasurement.h"
#include "files/MeasurementFile.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Serial.h"
#include "link/ui/Toolbox.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "GrafikControls.h"
#include "mainwin/MDI.h"
#include "mainwin/MainWiring.h"
#include "mainwin/ModeSwitch.h"
#include "MainWindowControls.h"
#include "platform/Database.h"
#include "preview/ui/NotesWindow.h"
#include "SimulatedMainWindow.h"
#include "rk720sim/simulator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The program started in EMC mode on a definitions database whose tests are
// given by `statements`, connected to the simulator.
class EmcWindow : public ::testing::Test {
protected:
    void StartProgram(const QStringList& statements, int mode = 1)
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulatedAnalyzer(sim, home, [mode] { G.modeState.mode = uint8_t(mode); }));
        QFile::remove(home.file(QStringLiteral("default.mdb")));
        ASSERT_TRUE(QFile::copy(home.file(QStringLiteral("RK720.mdb")), home.file(QStringLiteral("default.mdb"))));
        {
            const QString conn = NewConnectionName(QStringLiteral("fixture"));
            ASSERT_TRUE(OpenDatabaseFile(home.file(QStringLiteral("default.mdb")), conn, DbMode::ReadWrite));
            QSqlQuery q(QSqlDatabase::database(conn));
            ASSERT_TRUE(q.exec(QStringLiteral("delete from test")));
            for (const QString& sql : statements)
                ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
            q.finish();
            CloseDatabase(conn);
        }

        ASSERT_NO_FATAL_FAILURE(ShowConnectedMainWindow(mdi, g));
    }
    void TearDown() override
    {
        if (mdi)
            mdi->close();
        mdi.reset();
        qunsetenv("RK720N_PORTS");
    }
    // "Start" clicked, the main window's timers running until the run has ended.
    void ClickStartAndWait(const std::function<void()>& whileRunning = {}, const QString& into = QString())
    {
        home.dialogs().fileAnswers = {into.isEmpty() ? file : into};
        Control<QPushButton>(g, "emcCommand1")->click();
        QElapsedTimer t;
        t.start();
        while (G.ui.emcRunning != 0 && t.elapsed() < 30000) {
            if (whileRunning)
                whileRunning();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    void PoorLineNeverHoldsTheWindow(const std::vector<struct PoorLineCase>& cases);

    std::unique_ptr<rk720sim::Simulator> sim;
    TestHome home;
    std::unique_ptr<MDI> mdi;
    Grafik* g = nullptr;
    const QString file = home.file(QStringLiteral("run.emc"));
};

TEST_F(EmcWindow, StartRunsTheSelectedTestToItsEndAndUnlocksTheWindows)
{
    StartProgram({QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Quick', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)")});
    ASSERT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("Quick"));

    bool lockedSeen = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, Guarded([&] {
        if (G.ui.emcRunning != 0 && !Control<QPushButton>(g, "emcCommand1")->isEnabled() &&
            Control<QPushButton>(g, "emcCommand2")->isEnabled() && !Control<QCheckBox>(g, "Check5")->isEnabled())
            lockedSeen = true;
    }));
    probe.start(5);
    ClickStartAndWait();
    probe.stop();

    EXPECT_EQ(G.ui.emcRunning, 0);
    EXPECT_TRUE(lockedSeen);
    EXPECT_TRUE(Control<QPushButton>(g, "emcCommand1")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(g, "emcCommand2")->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(g, "Check5")->isEnabled()) << "Known b. again after the run";
    EXPECT_FALSE(Control<QTimer>(mdi.get(), "Timer2")->isActive());
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_GE(r.rows().size(), 3u);
    EXPECT_EQ(r.settings().value(QStringLiteral("vernr")).toInt(), 102);
    EXPECT_TRUE(home.dialogs().messages().filter(QStringLiteral("Serial - Error")).isEmpty())
        << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
}

// A stepped run of more than 30 steps shows each step's frequency beside
// the chart and tells in the caption how long a step takes and when the run
// will be ready; "Stop" ends such a run before its last step and offers
// "Start" again at once.
TEST_F(EmcWindow, AStepRunTellsTheTimePerStepInTheCaptionAndStopEndsIt)
{
    StartProgram({QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Long', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 135, 0, 0, -6, -1, 0, 0)")});
    ASSERT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("Long"));
    bool told = false;
    QStringList frequencies, counts;  // what the labels beside the chart showed
    ClickStartAndWait([&] {
        told = told || g->windowTitle().startsWith(QStringLiteral("Time per Step : "));
        for (auto [label, seen] : {std::pair{"emcLabel1", &frequencies}, std::pair{"emcLabel3", &counts}}) {
            const QString text = Control<QLabel>(g, label)->text();
            if (!text.isEmpty() && !seen->contains(text))
                seen->append(text);
        }
    });
    EXPECT_EQ(G.ui.emcRunning, 0);
    EXPECT_TRUE(told) << g->windowTitle().toStdString();
    EXPECT_TRUE(frequencies.contains(QStringLiteral("120.000"))) << frequencies.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(counts.isEmpty());
    MeasurementFileReader whole;
    ASSERT_TRUE(whole.open(file));
    const size_t steps = whole.rows().size();

    // "Stop" ends the run before its last step; "Start" is offered again at once.
    bool startOffered = false;
    ClickStartAndWait(
        [&] {
            QPushButton* stop = Control<QPushButton>(g, "emcCommand2");
            if (G.ui.emcRunning != 0 && stop->isEnabled() && G.emcRun.stopRequest == 0) {
                QTest::mouseClick(stop, Qt::LeftButton);
                startOffered = Control<QPushButton>(g, "emcCommand1")->isEnabled();
            }
        },
        home.file(QStringLiteral("stopped.emc")));
    EXPECT_EQ(G.ui.emcRunning, 0);
    EXPECT_TRUE(startOffered);
    MeasurementFileReader stopped;
    ASSERT_TRUE(stopped.open(home.file(QStringLiteral("stopped.emc"))));
    EXPECT_LT(stopped.rows().size(), steps);
}

TEST_F(EmcWindow, RunRefersEveryLevelToTheDistanceOfLimitLine1)
{
    // A radiated test against the 10 m line with an antenna at 3 m: every
    // level is 20 lg(10 / 3) = 10.46 dB below the reading, also while the
    // settings panels are refreshed with an average line of another distance
    // in view. Stepped and Sweep + Step, average line without distance and at
    // 10 m (one at 3 m is refused: it would be judged 10.46 dB off).
    const double expected = -40.0 - 20.0 * std::log10(10.0 / 3.0);
    struct Case {
        int mode;
        const char* averageDistance;
    } cases[] = {{1, "null"}, {0, "10"}};
    QStringList statements = {
        QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (50, 'Antenna', 0, 3)"),
        QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) "
                       "values ('Chamber', 50, 0, 0, 0, 0)"),
        QStringLiteral("insert into LimitHead (limitnr, LimitName, limunit, Distance, loga) values "
                       "(60, 'Average no distance', 'dBmW', null, 0), (61, 'Average 10 m', 'dBmW', 10, 0)"),
        QStringLiteral("insert into limitdef values (60, 30, -90), (60, 1000, -90), (61, 30, -90), (61, 1000, -90)"),
        // An antenna factor of 0 dB over the range: only the distance term remains.
        QStringLiteral("insert into losdef values (50, 30, 0), (50, 1000, 0)"),
    };
    for (const Case& c : cases)
        statements << QStringLiteral(
                          "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten,"
                          " mode, step, steptime, startfreq, stopfreq, meastime, limitbezug, leveldist,"
                          " horizontal, vertical, ambient) values ('Radiated %1', 'Chamber', 1, %2, 0, -1, 1,"
                          " 'dBmW', -30, 10, %1, 1000, 1, 99, 101, 0, 0, -30, -1, 0, 0)")
                          .arg(c.mode)
                          .arg(QString(c.averageDistance) == QLatin1String("null") ? 60 : 61);
    StartProgram(statements);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        G.emcTest.testName = QStringLiteral("Radiated %1").arg(c.mode);
        home.dialogs().clear();
        ClickStartAndWait();
        ASSERT_EQ(G.ui.emcRunning, 0);
        EXPECT_TRUE(home.dialogs().messages().filter(QStringLiteral("Serial - Error")).isEmpty())
            << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(file));
        EXPECT_EQ(r.settings().value(QStringLiteral("lmaxdist")).toInt(), 10);
        EXPECT_EQ(r.settings().value(QStringLiteral("configdist")).toInt(), 3);
        bool carrierSeen = false;
        for (const MeasurementRow& row : r.rows()) {
            if (std::abs(*row.at(MeasurementFormat::Frequency) - 100.0f) > 1e-4f)
                continue;
            carrierSeen = true;
            // Kept in whole dB.
            EXPECT_NEAR(*row.at(MeasurementFormat::HMaxhold), expected, 0.6);
            EXPECT_NEAR(*row.at(MeasurementFormat::HAverage), expected, 0.6);
            if (c.mode == 0) {  // the sweep level of the sweep phase
                EXPECT_NEAR(*row.at(MeasurementFormat::HMemory), expected, 1.0);
            }
        }
        EXPECT_TRUE(carrierSeen);
        if (!G.link.linkOnline) {
            ConnectAnalyzer();  // a Sweep + Step run ends in local operation
            ASSERT_EQ(G.link.linkOnline, 1);
        }
    }
}

// The result file is written during the run and cannot be saved afterwards:
// notes confirmed while the result is shown go into that file, so they
// survive a restart; they are that result's, and the next run asks before
// it takes them.
TEST_F(EmcWindow, NotesConfirmedAfterTheRunReachTheResultFile)
{
    StartProgram({QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Quick', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)")});
    ClickStartAndWait();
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
    QPlainTextEdit* box = Control<QPlainTextEdit>(n, "Text1");
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(box->viewport()->width() - 5, box->viewport()->height() - 5));
    QTest::keyClicks(box, QStringLiteral("Antenna 3 m"));
    QTest::mouseClick(Control<QPushButton>(n, "Command3"), Qt::LeftButton);
    EXPECT_TRUE(home.dialogs().messages().filter(QStringLiteral("Notes")).isEmpty())
        << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();

    MeasurementFileReader after;
    ASSERT_TRUE(after.open(file));
    EXPECT_EQ(after.settings().value(QStringLiteral("note")).toString(),
              QStringLiteral("Antenna 3 m").leftJustified(800));
    EXPECT_EQ(after.settings().value(QStringLiteral("vernr")).toInt(), 102);
    EXPECT_EQ(after.rows().size(), rowsBefore);
    after.close();
    // Nothing of the write is left beside the file.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".run.emc*")}, QDir::Files | QDir::Hidden),
              QStringList());

    // The next run does not take these notes unasked: they are the first
    // result's. Not kept, the new result starts without notes, and the first
    // keeps its own.
    const QString second = home.file(QStringLiteral("second.emc"));
    home.dialogs().clear();
    home.dialogs().messageAnswers = {MsgResult::No};
    ClickStartAndWait({}, second);
    EXPECT_EQ(home.dialogs().messages().filter(QStringLiteral("The notes of the result")),
              QStringList{QStringLiteral("EMC - Stepped|The notes of the result") + QChar(13) + file + QChar(13) +
                          QStringLiteral("would be written into the new result as well:") + QChar(13) + QChar(13) +
                          QStringLiteral("Antenna 3 m") + QChar(13) + QChar(13) +
                          QStringLiteral("Keep these notes? (No: the new result starts without notes.)")});
    ASSERT_TRUE(after.open(second));
    EXPECT_EQ(after.settings().value(QStringLiteral("note")).toString().trimmed(), QString());
    ASSERT_TRUE(after.open(file));
    EXPECT_EQ(after.settings().value(QStringLiteral("note")).toString().trimmed(), QStringLiteral("Antenna 3 m"));
    after.close();

    // A restart: the shared state from scratch, the file loaded again.
    InitSharedState();
    ASSERT_TRUE(LoadMeasurementFileAt(file));
    EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("Antenna 3 m"));
}

// A run's finished result is known by what it holds, as a loaded one is:
// another result copied over it in place (same inode, birth time and handle)
// gets no note at "&OK", and the user is told to load it again.
TEST_F(EmcWindow, ARunsResultCopiedOverInPlaceGetsNoNoteAndIsTold)
{
    StartProgram({QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Quick', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)")});
    ClickStartAndWait();
    ASSERT_EQ(G.ui.emcRunning, 0);
    // Another result of the same test, measured at another time.
    const QString other = home.file(QStringLiteral("other.emc"));
    ASSERT_TRUE(QFile::copy(file, other));
    {
        const QString conn = NewConnectionName(QStringLiteral("other"));
        ASSERT_TRUE(OpenDatabaseFile(other, conn, DbMode::ReadWrite));
        QSqlQuery q(QSqlDatabase::database(conn, false));
        EXPECT_TRUE(q.exec(QStringLiteral("update Settings set dat = '2020-01-01T08:00:00', note = 'its own'")));
        q.finish();
        CloseDatabase(conn);
    }
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {other, file}), 0);

    QPushButton* notes = nullptr;
    for (QPushButton* b : mdi->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Notes"))
            notes = b;
    ASSERT_NE(notes, nullptr);
    home.dialogs().clear();
    QTest::mouseClick(notes, Qt::LeftButton);
    NotesWindow* n = NotesWindow::instance();
    ASSERT_NE(n, nullptr);
    QTest::keyClicks(Control<QPlainTextEdit>(n, "Text1"), QStringLiteral("Antenna 3 m"));
    QTest::mouseClick(Control<QPushButton>(n, "Command3"), Qt::LeftButton);
    EXPECT_EQ(home.dialogs().messages().filter(QStringLiteral("Notes|")),
              QStringList{QStringLiteral("Notes|The notes could not be written into the measurement file:") +
                          QChar(13) + QChar(13) + file + QChar(13) + QChar(13) +
                          QStringLiteral("it has been replaced: load it again")});
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_EQ(r.settings().value(QStringLiteral("note")).toString().trimmed(), QStringLiteral("its own"));
}

// Notes of an earlier result, loaded with it (and corrected in "Notes"
// since), are not written into a new result unseen: "Start" asks, and the
// answer keeps them, starts without notes or starts nothing. Once answered
// they are the user's own: the next run does not ask.
TEST_F(EmcWindow, AStartAfterALoadAsksWhetherTheNewResultKeepsTheLoadedNotes)
{
    StartProgram({QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Quick', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)")});
    // Result A, measured with notes of its own.
    G.print.note = QStringLiteral("Antenna of A\r\nHorizontal");
    ClickStartAndWait();
    const QString a = home.file(QStringLiteral("a.emc"));
    ASSERT_TRUE(QFile::rename(file, a));
    const auto question = [&](const QString& notes) {
        QString shown = notes;
        shown.replace(QStringLiteral("\r\n"), QString(QChar(13)));
        return QStringLiteral("EMC - Stepped|The notes of the result") + QChar(13) + a + QChar(13) +
               QStringLiteral("would be written into the new result as well:") + QChar(13) + QChar(13) + shown +
               QChar(13) + QChar(13) + QStringLiteral("Keep these notes? (No: the new result starts without notes.)");
    };

    struct Case {
        const char* name;
        const char* corrected;  // typed at the end in the Notes window, then "&OK"
        bool notesOpen;         // the Notes window open across "Start"
        MsgResult answer;
        bool fileChosen;
        const char* notes;      // of the new result; none when nothing started
    } cases[] = {
        {"kept", nullptr, false, MsgResult::Yes, true, "Antenna of A\r\nHorizontal"},
        {"not kept", nullptr, true, MsgResult::No, true, ""},
        {"not kept, no file chosen", nullptr, true, MsgResult::No, false, nullptr},
        {"cancelled", nullptr, false, MsgResult::Cancel, true, nullptr},
        {"corrected in the Notes window, kept", ", 3 m", false, MsgResult::Yes, true,
         "Antenna of A\r\nHorizontal, 3 m"},
        {"corrected in the Notes window, not kept", ", 3 m", false, MsgResult::No, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        home.dialogs().fileAnswers = {a};
        Control<QAction>(mdi.get(), "mnulmeasure")->trigger();
        const QString loaded = c.corrected ? QStringLiteral("Antenna of A\r\nHorizontal") + QLatin1String(c.corrected)
                                           : QStringLiteral("Antenna of A\r\nHorizontal");
        if (c.corrected || c.notesOpen)
            QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command5"), Qt::LeftButton);
        if (c.corrected) {
            QPlainTextEdit* box = Control<QPlainTextEdit>(NotesWindow::instance(), "Text1");
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(box, QLatin1String(c.corrected));
            QTest::mouseClick(Control<QPushButton>(NotesWindow::instance(), "Command3"), Qt::LeftButton);
            MeasurementFileReader r;
            ASSERT_TRUE(r.open(a));
            EXPECT_EQ(r.settings().value(QStringLiteral("note")).toString().trimmed(), loaded);
        }
        ASSERT_EQ(G.print.note.trimmed(), loaded);
        home.dialogs().clear();
        home.dialogs().messageAnswers = {c.answer};
        if (c.fileChosen) {
            ClickStartAndWait();
        } else {
            home.dialogs().fileAnswers = {std::nullopt};
            Control<QPushButton>(g, "emcCommand1")->click();
        }
        EXPECT_EQ(home.dialogs().messages().filter(QStringLiteral("The notes of the result")),
                  QStringList{question(loaded)});
        EXPECT_EQ(QFile::exists(file), c.notes != nullptr);
        // An open Notes window shows what the new result holds; when none was
        // made, the loaded result's notes as before.
        if (c.notesOpen) {
            ASSERT_NE(NotesWindow::instance(), nullptr);
            QString shownNotes = c.notes ? QString::fromLatin1(c.notes) : loaded;
            shownNotes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_EQ(Control<QPlainTextEdit>(NotesWindow::instance(), "Text1")->toPlainText(), shownNotes);
        }
        if (c.corrected) {  // put back for the next case
            MeasurementFileWriter w;
            ASSERT_TRUE(w.open(a));
            QSqlQuery(w.database()).exec(QStringLiteral("update Settings set note = 'Antenna of A' || char(13, 10) "
                                                        "|| 'Horizontal'"));
        }
        if (!c.notes) {
            // Nothing started, nothing answered: "&OK" there leaves A's notes as
            // they are, and the next Start asks again.
            if (c.notesOpen) {
                QTest::mouseClick(Control<QPushButton>(NotesWindow::instance(), "Command3"), Qt::LeftButton);
                MeasurementFileReader r;
                ASSERT_TRUE(r.open(a));
                EXPECT_EQ(r.settings().value(QStringLiteral("note")).toString().trimmed(), loaded);
                home.dialogs().clear();
                home.dialogs().messageAnswers = {MsgResult::Cancel};
                Control<QPushButton>(g, "emcCommand1")->click();
                EXPECT_EQ(home.dialogs().messages().filter(QStringLiteral("The notes of the result")),
                          QStringList{question(loaded)});
            }
            continue;
        }
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(file));
        EXPECT_EQ(r.settings().value(QStringLiteral("note")).toString().trimmed(), QLatin1String(c.notes));
        r.close();
        // ... and "&OK" there writes into the new result, not into A.
        if (c.notesOpen) {
            QTest::keyClicks(Control<QPlainTextEdit>(NotesWindow::instance(), "Text1"), QStringLiteral("EUT 2"));
            QTest::mouseClick(Control<QPushButton>(NotesWindow::instance(), "Command3"), Qt::LeftButton);
            ASSERT_TRUE(r.open(file));
            EXPECT_EQ(r.settings().value(QStringLiteral("note")).toString().trimmed(), QStringLiteral("EUT 2"));
            ASSERT_TRUE(r.open(a));
            EXPECT_EQ(r.settings().value(QStringLiteral("note")).toString().trimmed(),
                      QStringLiteral("Antenna of A\r\nHorizontal"));
            r.close();
            // Now the new result's: the run after it asks about them.
            home.dialogs().clear();
            ClickStartAndWait();
            EXPECT_EQ(home.dialogs().messages().filter(QStringLiteral("The notes of the result")).size(), 1);
            delete NotesWindow::instance();
            continue;
        }
        // Once answered, the notes are the user's own: the next run does not ask.
        home.dialogs().clear();
        ClickStartAndWait();
        EXPECT_EQ(home.dialogs().messages().filter(QStringLiteral("The notes of the result")), QStringList{});
    }
    delete NotesWindow::instance();
}

// Start's question quotes a bounded excerpt of the notes (so the box keeps
// Yes / No / Cancel inside a 1024 x 700 area whatever the notes hold: 80
// short lines, 800 characters on one line), and says when the result the
// notes belong to was deleted or replaced since. The real message box is
// measured for the longest notes. With RK720N_SHOTS set to a folder, it is
// saved there as a PNG.
TEST_F(EmcWindow, StartsQuestionQuotesAnExcerptAndTellsWhatBecameOfTheResult)
{
    StartProgram({QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Quick', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)")});
    const QString a = home.file(QStringLiteral("a.emc"));
    ClickStartAndWait({}, a);
    const QChar CR(13);
    const QString crlf = QStringLiteral("\r\n");
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    const QString ellipsis(QChar(0x2026));
    enum Since { Kept, Deleted, Replaced };
    struct Case {
        const char* name;
        QString notes;
        Since since;
        QString excerpt;
        bool realBox;
    } cases[] = {
        {"80 short lines", lines.join(crlf), Kept,
         lines.mid(0, 8).join(CR) + CR + ellipsis + QStringLiteral(" (72 more lines)"), true},
        {"8 lines", lines.mid(0, 8).join(crlf), Kept, lines.mid(0, 8).join(CR), false},
        {"9 lines", lines.mid(0, 9).join(crlf), Kept,
         lines.mid(0, 8).join(CR) + CR + ellipsis + QStringLiteral(" (1 more line)"), false},
        {"a line of 70 characters", QString(70, QLatin1Char('x')), Kept, QString(70, QLatin1Char('x')), false},
        {"a line of 71 characters", QString(71, QLatin1Char('x')), Kept, QString(70, QLatin1Char('x')) + ellipsis,
         false},
        {"a symbol on the cut", QString(69, QLatin1Char('x')) + QStringLiteral("\U0001D11E") + QStringLiteral("y"),
         Kept, QString(69, QLatin1Char('x')) + ellipsis, false},
        {"800 characters on one line", QString(800, QLatin1Char('y')), Kept,
         QString(70, QLatin1Char('y')) + ellipsis, true},
        {"the result deleted since", QStringLiteral("Antenna 3 m"), Deleted, QStringLiteral("Antenna 3 m"), false},
        {"the result replaced since", QStringLiteral("Antenna 3 m"), Replaced, QStringLiteral("Antenna 3 m"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            MeasurementFileWriter w;
            ASSERT_TRUE(w.open(a));
            QSqlQuery q(w.database());
            q.prepare(QStringLiteral("update Settings set note = ?"));
            q.addBindValue(c.notes);
            ASSERT_TRUE(q.exec());
        }
        home.dialogs().fileAnswers = {a};
        Control<QAction>(mdi.get(), "mnulmeasure")->trigger();
        ASSERT_EQ(G.paths.measFilePath, a);
        QString since;
        if (c.since == Deleted) {
            ASSERT_TRUE(QFile::copy(a, a + QStringLiteral(".kept")));
            ASSERT_TRUE(QFile::remove(a));
            since = QStringLiteral("That result has been moved or deleted since: No such file or directory.") + CR + CR;
        } else if (c.since == Replaced) {
            // A colleague's copy of it put in its place.
            ASSERT_TRUE(QFile::copy(a, a + QStringLiteral(".copy")));
            ASSERT_EQ(std::rename(QFile::encodeName(a + QStringLiteral(".copy")).constData(),
                                  QFile::encodeName(a).constData()),
                      0);
            since = QStringLiteral("Another file has taken the place of that result since.") + CR + CR;
        }
        const QString question = QStringLiteral("The notes of the result") + CR + a + CR +
                                 QStringLiteral("would be written into the new result as well:") + CR + CR +
                                 c.excerpt + CR + CR + since +
                                 QStringLiteral("Keep these notes? (No: the new result starts without notes.)");
        QFile::remove(file);
        home.dialogs().clear();
        home.dialogs().messageAnswers = {MsgResult::Cancel};
        home.dialogs().fileAnswers = {file};
        if (c.realBox) {
            SetDialogs(nullptr);  // the program's own message box
            QString shown;
            QObject scope;  // ends the timer below with the case, should no box run it
            QTimer::singleShot(0, &scope, Guarded([&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                if (const QString shots = qEnvironmentVariable("RK720N_SHOTS"); !shots.isEmpty()) {
                    QDir().mkpath(shots);
                    box->grab().save(QDir(shots).filePath(QStringLiteral("start question %1.png").arg(c.name)));
                }
                shown = Control<QLabel>(box, "qt_msgbox_label")->text();
                EXPECT_LE(box->width(), 1024);
                EXPECT_LE(box->height(), 700);
                for (QAbstractButton* b : box->buttons())
                    EXPECT_TRUE(box->rect().contains(QRect(b->mapTo(box, QPoint(0, 0)), b->size())))
                        << b->text().toStdString();
                QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
            }));
            Control<QPushButton>(g, "emcCommand1")->click();
            SetDialogs(&home.dialogs());
            EXPECT_EQ(shown, QString(question).replace(CR, QLatin1Char('\n')));
        } else {
            Control<QPushButton>(g, "emcCommand1")->click();
            EXPECT_EQ(home.dialogs().messages(), QStringList{QStringLiteral("EMC - Stepped|") + question});
        }
        EXPECT_FALSE(QFile::exists(file));
        if (c.since == Deleted) {
            ASSERT_TRUE(QFile::rename(a + QStringLiteral(".kept"), a));
        }
    }
}

}  // namespace

namespace {

// The longest stretch the window's thread gave its timers no turn, measured
// by a timer of its own while the test runs; `act` runs at each turn.
class WindowTurns {
public:
    explicit WindowTurns(std::function<void()> act = {}) : act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, Guarded([this] {
            longest_ = std::max(longest_, sinceLast_.restart());
            if (act_)
                act_();
        }));
        sinceLast_.start();
        timer_.start(20);
    }
    qint64 longestMs() const { return longest_; }

private:
    std::function<void()> act_;
    QTimer timer_;
    QElapsedTimer sinceLast_;
    qint64 longest_ = 0;
};

// A time the window's thread may be held on a loaded machine; a retry series
// that lets no events run holds it for several seconds.
constexpr qint64 HeldAtMostMs = 1500;

// What the program told, the run's prompts for the antenna left out.
QStringList Told(const ScriptedDialogs& d)
{
    QStringList out;
    for (const QString& m : d.messages())
        if (!m.endsWith(QStringLiteral(" position")))
            out << m;
    return out;
}

QString SweepAndStepTest(const QString& name, int meastime)
{
    // One piece of 200 MHz around the carrier at 100 MHz, every row critical:
    // three steps at 99, 100 and 101 MHz.
    return QStringLiteral("insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten,"
                          " mode, step, steptime, startfreq, stopfreq, meastime, limitbezug, leveldist,"
                          " horizontal, vertical, ambient) values ('%1', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 0,"
                          " 1000, 1, 99, 101, %2, 0, -60, -1, 0, 0)")
        .arg(name)
        .arg(meastime);
}

}  // namespace

// A line that garbles blocks or an analyzer that falls silent never holds the
// window: between the attempts and inside every wait its events run. A
// silent analyzer is told after one time-out (and the close), in normal mode
// and in both phases of a run; bad blocks of a piece short of a lasting fault
// leave no message, a step whose every attempt fails is told once. At
// 115200 baud, paced, with a time-out of 1 s and a lasting-fault bound of 2 s.
namespace {
enum class Where { Auto, SweepPhase, StepPhase };
struct PoorLineCase {
    const char* what;
    Where where;
    bool silent;  // else bad blocks, or a lossy line in normal mode
};
}  // namespace

TEST_F(EmcWindow, APoorLineOrASilentAnalyzerNeverHoldsTheWindowUnderAuto)
{
    PoorLineNeverHoldsTheWindow({{"a lossy line under Auto", Where::Auto, false},
                                 {"silent under Auto", Where::Auto, true}});
}

TEST_F(EmcWindow, APoorLineNeverHoldsTheWindowInARun)
{
    PoorLineNeverHoldsTheWindow({{"bad sweep blocks", Where::SweepPhase, false},
                                 {"bad step blocks", Where::StepPhase, false}});
}

TEST_F(EmcWindow, ASilentAnalyzerNeverHoldsTheWindowInARun)
{
    PoorLineNeverHoldsTheWindow({{"silent in the sweep phase", Where::SweepPhase, true},
                                 {"silent in the step phase", Where::StepPhase, true}});
}

void EmcWindow::PoorLineNeverHoldsTheWindow(const std::vector<PoorLineCase>& cases)
{
    using Case = PoorLineCase;
    StartProgram({SweepAndStepTest(QStringLiteral("Radiated"), 1)});
    G.link.baudRate = 115200;
    DisconnectAnalyzer();
    constexpr int Timeout = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home.dialogs().clear();
        sim->setSilent(false);
        sim->setLineLoss(0);
        sim->setChecksumFaults(0);
        sim->setPace(true);
        G.service.lastingFaultMs = LastingFaultDefaultMs;
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        ASSERT_EQ(G.link.linkOnline, 1);
        G.service.serialTimeout = Timeout;
        sim->clearLog();
        QTimer mends;
        mends.setSingleShot(true);
        QObject::connect(&mends, &QTimer::timeout, [this] { sim->setChecksumFaults(0); });
        QElapsedTimer sinceFault;
        const auto fault = [&] {
            if (sinceFault.isValid())
                return;
            sinceFault.start();
            if (c.silent) {
                sim->setSilent(true);
            } else if (c.where == Where::Auto) {
                sim->setLineLoss(3000, 5);
            } else if (c.where == Where::SweepPhase) {
                sim->setChecksumFaults(3 * 2);  // two attempts of a piece fail
            } else {
                // Every attempt of the first step fails, for longer than the
                // bound; a bound that does not hold reads the step when the
                // line mends long after it.
                G.service.lastingFaultMs = 2000;
                sim->setChecksumFaults(1000000);
                mends.start(8000);
            }
        };
        const auto told = [&] { return !Told(home.dialogs()).isEmpty(); };
        qint64 toldAfter = -1;
        // A lossy line: once a read spoiled by it was read again and the
        // series read whole after it, no notice can come of it. Seen at the
        // window's turns, which come inside the reads.
        int wholeAgain = 0;
        bool again = false;
        QDateTime readAt;
        std::unique_ptr<WindowTurns> turns;
        if (c.where == Where::Auto) {
            if (G.modeState.mode != 0)
                SwitchToNormalMode();
            turns = std::make_unique<WindowTurns>([&] {
                if (!sinceFault.isValid())
                    return;
                if (mdi->windowTitle().contains(QStringLiteral("reading again"))) {
                    again = true;
                } else if (again && G.traces.sampleTime != readAt) {
                    again = false;
                    ++wholeAgain;
                }
                if (!again)
                    readAt = G.traces.sampleTime;
            });
            QCheckBox* autoBox = Control<QCheckBox>(MainToolbar(mdi.get()), "ckauto");
            if (!autoBox->isChecked())
                QTest::mouseClick(autoBox, Qt::LeftButton, {}, QPoint(5, autoBox->height() / 2));
            ASSERT_TRUE(QTest::qWaitFor([&] { return sim->commands().size() > 20; }, 20000));
            fault();
            const bool waited = QTest::qWaitFor([&] {
                if (toldAfter < 0 && told())
                    toldAfter = sinceFault.elapsed();
                return c.silent ? told() : wholeAgain >= 1 || told();
            }, 60000);
            EXPECT_TRUE(waited);
            sim->setLineLoss(0);
            if (autoBox->isChecked())
                QTest::mouseClick(autoBox, Qt::LeftButton, {}, QPoint(5, autoBox->height() / 2));
            // The read of a tick under way ends.
            EXPECT_TRUE(QTest::qWaitFor([] { return G.ui.linkBusy == 0; }, 10000));
        } else {
            if (G.modeState.mode != 1)
                SwitchToEmcMode();
            // The fault begins in the dwell of the piece, or with the first step sweep.
            turns = std::make_unique<WindowTurns>([&] {
                if (G.ui.emcRunning == 0)
                    return;
                const auto commands = sim->commands();
                if (c.where == Where::SweepPhase
                        ? Control<QLabel>(g, "emcLabel3")->text().endsWith(QLatin1Char('s'))
                        : std::find(commands.begin(), commands.end(), "#ss1") != commands.end())
                    fault();
                if (toldAfter < 0 && told())
                    toldAfter = sinceFault.elapsed();
            });
            ClickStartAndWait();
            ASSERT_EQ(G.ui.emcRunning, 0);
            if (toldAfter < 0 && told())
                toldAfter = sinceFault.elapsed();
        }
        ASSERT_TRUE(sinceFault.isValid()) << "the fault was never injected";
        EXPECT_LT(turns->longestMs(), HeldAtMostMs);
        const QStringList messages = Told(home.dialogs());
        if (c.silent) {
            ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
            // One time-out, the tick or the dwell in which the silence began, the
            // close and a loaded machine's margin; a second attempt alone would
            // take another time-out.
            EXPECT_LT(toldAfter, (c.where == Where::StepPhase ? 0 : 1000) + Timeout * 1000 + 2500);
        } else if (c.where == Where::SweepPhase) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        } else if (c.where == Where::StepPhase) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("The line to the analyzer corrupts data")))
                << messages[0].toStdString();
        }
        EXPECT_FALSE(mdi->windowTitle().contains(QStringLiteral("reading again"))) << mdi->windowTitle().toStdString();
    }
}

// "Stop" pressed while a piece of the sweep phase, or a step of the step
// phase, is asked for again ends the run once the attempt under way has its
// block, as a Stop ends it: that block is the last, nothing of that piece or
// step is stored, the
// analyzer is back in its overview and in local operation, and the line's
// fault is not told.
TEST_F(EmcWindow, StopPressedWhileAPieceOrAStepIsAskedForAgainEndsTheRunAtOnce)
{
    const struct Case {
        const char* what;
        const char* block;  // the command of the block asked for again
    } cases[] = {{"a piece of the sweep phase", "#bm1"}, {"a step of the step phase", "#ss1"}};
    StartProgram({SweepAndStepTest(QStringLiteral("Radiated"), 0)});
    SwitchToEmcMode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool step = std::string(c.block) == "#ss1";
        home.dialogs().clear();
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        ASSERT_EQ(G.link.linkOnline, 1);
        sim->setPace(true);
        sim->clearLog();
        G.service.serialTimeout = 4;
        // Every block from the start on, or from the priming sweep of the steps on.
        if (!step)
            sim->setChecksumFaults(1000);
        bool faulted = !step;
        int blocksAtStop = -1;
        QString seen;
        QElapsedTimer sinceStop;
        WindowTurns turns([&] {
            if (G.ui.emcRunning == 0 || sinceStop.isValid())
                return;
            const auto commands = sim->commands();
            const int blocks = int(std::count(commands.begin(), commands.end(), c.block));
            if (!faulted && blocks > 0) {
                faulted = true;
                sim->setChecksumFaults(1000);
            }
            // Pressed while the second attempt's block comes.
            if (faulted && mdi->windowTitle().contains(QStringLiteral("reading again (attempt 2)"))) {
                seen = mdi->windowTitle();
                blocksAtStop = blocks;
                sinceStop.start();
                QTest::mouseClick(Control<QPushButton>(g, "emcCommand2"), Qt::LeftButton);
            }
        });
        ClickStartAndWait(
            {}, home.file(QStringLiteral("stopped%1.emc").arg(step ? QStringLiteral("step") : QStringLiteral("piece"))));
        sim->setChecksumFaults(0);
        ASSERT_TRUE(sinceStop.isValid()) << "no series of attempts was shown";
        const qint64 endedAfter = sinceStop.elapsed();
        EXPECT_EQ(seen.toStdString(),
                  (ConnectedCaption() + QStringLiteral("       line disturbed, reading again (attempt 2)")).toStdString());
        EXPECT_EQ(G.ui.emcRunning, 0);
        // The block under way (about 1.1 s at 19200 baud), the drained line and
        // the end; not the blocks the attempts would go on asking for.
        EXPECT_LT(endedAfter, 2500);
        const auto commands = sim->commands();
        // The attempt under way at the Stop asks for its block once at most.
        EXPECT_LE(int(std::count(commands.begin(), commands.end(), c.block)), blocksAtStop + 1);
        EXPECT_LT(turns.longestMs(), HeldAtMostMs);
        EXPECT_TRUE(Told(home.dialogs()).isEmpty()) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(home.file(QStringLiteral("stopped%1.emc").arg(step ? QStringLiteral("step")
                                                                               : QStringLiteral("piece")))));
        if (step) {
            // The sweep's levels stay; no step has a result.
            EXPECT_FALSE(r.rows().empty());
            for (const auto& row : r.rows())
                EXPECT_FLOAT_EQ(*row.at(MeasurementFormat::HMaxhold), float(NotMeasuredLevel));
        } else {
            EXPECT_TRUE(r.rows().empty());
        }
        EXPECT_EQ(commands.back(), "#kl0");
        EXPECT_FALSE(sim->state().stepMode);
        EXPECT_FALSE(mdi->windowTitle().contains(QStringLiteral("reading again"))) << mdi->windowTitle().toStdString();
    }
}

// "Stop" pressed while a block that stopped coming is awaited (a line that
// cuts blocks short), in the sweep phase or the step phase, ends the run
// once the block's time-out (1 s here) has passed, not earlier: a block
// that only pauses would meet the end of the run. Then as a Stop ends it:
// the analyzer in local operation, no attempt shown, the line's fault not
// told.
TEST_F(EmcWindow, StopPressedWhileAShortBlockIsAwaitedEndsTheRunAtItsTimeOut)
{
    StartProgram({SweepAndStepTest(QStringLiteral("Radiated"), 0)});
    SwitchToEmcMode();
    const struct Case {
        const char* block;
        int whole;  // blocks asked for before the line cuts them short (the step phase's priming sweep)
    } cases[] = {{"#bm1", 0}, {"#ss1", 1}};
    for (const auto& [block, whole] : cases) {
        SCOPED_TRACE(block);
        home.dialogs().clear();
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        ASSERT_EQ(G.link.linkOnline, 1);
        sim->setPace(true);
        sim->clearLog();
        G.service.serialTimeout = 1;
        QElapsedTimer sinceStop;
        bool attemptShown = false;
        WindowTurns turns([&] {
            attemptShown = attemptShown || mdi->windowTitle().contains(QStringLiteral("reading again"));
            if (G.ui.emcRunning == 0 || sinceStop.isValid())
                return;
            const auto commands = sim->commands();
            const auto asked = std::count(commands.begin(), commands.end(), block);
            if (asked == whole)
                sim->setShortBlock(true, 1000);
            else if (asked == whole + 1 && MsSinceLastByte() > 300) {
                sinceStop.start();
                QTest::mouseClick(Control<QPushButton>(g, "emcCommand2"), Qt::LeftButton);
            }
        });
        ClickStartAndWait({}, home.file(QStringLiteral("short%1.emc").arg(QLatin1String(block + 1))));
        sim->setShortBlock(false);
        ASSERT_TRUE(sinceStop.isValid()) << "no block was cut short";
        EXPECT_GE(sinceStop.elapsed(), 600) << "the wait for the block was cut";
        EXPECT_LT(sinceStop.elapsed(), 2500);
        EXPECT_EQ(G.ui.emcRunning, 0);
        const auto commands = sim->commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), block), whole + 1) << "asked again";
        EXPECT_EQ(commands.back(), "#kl0");
        EXPECT_FALSE(attemptShown);
        EXPECT_TRUE(Told(home.dialogs()).isEmpty()) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    }
}

// "Start" pressed right after "Stop", while the stopped run still waits for
// the step sweep under way (a slow one: 0.875 s of a 1 s time-out), is not
// dropped: the new run starts once the stopped one has ended cleanly, and
// measures to its end. A second "Stop" before that takes the Start back.
TEST_F(EmcWindow, StartPressedWhileAStoppedRunEndsStartsOnceItHasEnded)
{
    const QString stepped = QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Stepped', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)");
    const struct Case {
        const char* what;
        QString test;
        bool stopAgain;
    } cases[] = {
        {"a step test", stepped, false},
        {"\"Sweep + Step\"", SweepAndStepTest(QStringLiteral("Radiated"), 0), false},
        {"a step test, Stop pressed again", stepped, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartProgram({c.test}));
        G.service.serialTimeout = 1;
        const QString second = home.file(QStringLiteral("second.emc"));
        QFile::remove(file);
        QFile::remove(second);
        home.dialogs().clear();
        home.dialogs().fileAnswers = {file, second};
        QPushButton* start = Control<QPushButton>(g, "emcCommand1");
        QPushButton* stop = Control<QPushButton>(g, "emcCommand2");
        const auto heard = [this](const char* command) {
            const auto commands = sim->commands();
            return std::count(commands.begin(), commands.end(), command);
        };
        int runs = 0;
        bool running = false, slow = false, pressed = false, startOffered = false;
        WindowTurns turns([&] {
            if (G.ui.emcRunning != 0 && !running)
                ++runs;
            running = G.ui.emcRunning != 0;
            if (pressed || !running)
                return;
            // The step sweeps of the first run are slow.
            if (!slow && heard("#es1") > 0) {
                slow = true;
                sim->setBlockPause(std::chrono::milliseconds(875), 0, -1);
            }
            if (heard("#ss1") > 0 && MsSinceLastByte() > 300) {
                pressed = true;
                sim->setBlockPause(std::chrono::milliseconds(0), 0);
                QTest::mouseClick(stop, Qt::LeftButton);
                startOffered = start->isEnabled();
                QTest::mouseClick(start, Qt::LeftButton);
                if (c.stopAgain)
                    QTest::mouseClick(stop, Qt::LeftButton);
            }
        });
        start->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pressed && G.ui.emcRunning == 0 && LineFree(); }, 10000));
        // The Start given meanwhile comes in a turn of its own, after the end.
        QTest::qWait(50);
        EXPECT_TRUE(QTest::qWaitFor([&] { return G.ui.emcRunning == 0 && LineFree(); }, 10000));
        EXPECT_TRUE(startOffered);
        EXPECT_EQ(runs, c.stopAgain ? 1 : 2);
        EXPECT_EQ(QFile::exists(second), !c.stopAgain);
        if (!c.stopAgain) {
            MeasurementFileReader r;
            ASSERT_TRUE(r.open(second));
            EXPECT_GE(r.rows().size(), 3u);
        }
        EXPECT_TRUE(Told(home.dialogs()).isEmpty()) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(sim->rejected().empty());
        EXPECT_FALSE(sim->state().stepMode);
        TearDown();
        sim.reset();
    }
}

// The analyzer's print key pressed during a run, between two of its
// exchanges (a key pressed while a test runs has no effect, whenever it
// came): nothing is printed after the run, the analyzer is not taken into
// remote operation again, and the program stays as the run left it.
TEST_F(EmcWindow, APrintKeyPressedDuringARunHasNoEffectAfterIt)
{
    const QString stepped = QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Stepped', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)");
    const struct Case {
        const char* what;
        QString test;
    } cases[] = {
        {"a step test", stepped},
        {"\"Sweep + Step\"", SweepAndStepTest(QStringLiteral("Radiated"), 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartProgram({c.test}));
        G.service.serialTimeout = 1;
        int prints = 0;
        Hooks().printReport = [&prints] { ++prints; };
        home.dialogs().clear();
        home.dialogs().fileAnswers = {file};
        bool pressed = false;
        QTimer user;
        // From the events the run lets run between two of its exchanges.
        QObject::connect(&user, &QTimer::timeout, Guarded([&] {
            if (pressed || G.ui.emcRunning == 0 || G.ui.linkBusy == 0 || !LineSettled())
                return;
            pressed = true;
            const size_t before = sim->bytesWritten();
            sim->pressPrintKey();
            ASSERT_TRUE(sim->waitForBytesWritten(before + 2, std::chrono::milliseconds(5000)));
            QElapsedTimer t;
            t.start();
            while (InBufferCount() < 2 && t.elapsed() < 5000)
                QThread::msleep(1);
        }));
        user.start(0);
        Control<QPushButton>(g, "emcCommand1")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return G.ui.emcRunning == 0 && LineFree(); }, 10000));
        user.stop();
        ASSERT_TRUE(pressed) << "the run let no window event run between two exchanges";
        const size_t heardAtTheEnd = sim->commands().size();
        // The key poll has ticked since.
        QTest::qWait(1500);
        EXPECT_EQ(prints, 0);
        EXPECT_EQ(sim->commands().size(), heardAtTheEnd) << "sent after the run";
        EXPECT_TRUE(Told(home.dialogs()).isEmpty()) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
        Hooks().printReport = nullptr;
        TearDown();
        sim.reset();
    }
}

// The main window closed while a piece is read again (its blocks spoiled),
// or while a step's setting (the next centre, its "RD" spoiled by the line)
// is made again: the run ends as a Stop ends it, at once, not after the block
// under way nor at the lasting-fault bound; nothing more is sent (no block,
// no setting, no overview, no local operation) and the program shuts down.
TEST_F(EmcWindow, ClosedWhileAPartOfTheRunIsMadeAgainEndsItAtOnceAndSendsNothingMore)
{
    const struct Case {
        const char* what;
        std::string again;  // the command made again
        std::function<void(rk720sim::Simulator&)> fault;
    } cases[] = {
        {"a piece read again", "#bm1", [](rk720sim::Simulator& s) { s.setChecksumFaults(1000); }},
        // The third step's centre; no piece of the sweep phase has it.
        {"a step's setting made again", "#cf0101.000",
         [](rk720sim::Simulator& s) { s.setGarbageInsteadOfRd(-1, "XX", "#cf0101.000"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartProgram({SweepAndStepTest(QStringLiteral("Radiated"), 0)}));
        SwitchToEmcMode();
        sim->setPace(true);
        G.service.serialTimeout = 4;
        // Far below two minutes, so that a close that waits for the bound fails here.
        G.service.lastingFaultMs = 20000;
        c.fault(*sim);
        const auto made = [&] {
            const auto commands = sim->commands();
            return int(std::count(commands.begin(), commands.end(), c.again));
        };
        QElapsedTimer sinceClose;
        int madeAtClose = -1;
        size_t receivedAtClose = 0;
        // Closed the moment the attempt is shown.
        QObject user;
        QObject::connect(mdi.get(), &QWidget::windowTitleChanged, &user, [&](const QString& title) {
            if (G.ui.emcRunning == 0 || sinceClose.isValid() || !title.contains(QStringLiteral("reading again (attempt")))
                return;
            // What the program wrote before is all in the simulator's hands.
            for (size_t was = ~size_t(0); was != sim->bytesReceived();) {
                was = sim->bytesReceived();
                QThread::msleep(50);
            }
            madeAtClose = made();
            receivedAtClose = sim->received().size();
            sinceClose.start();
            mdi->close();
        });
        ClickStartAndWait();
        QObject::disconnect(mdi.get(), nullptr, &user, nullptr);
        ASSERT_TRUE(sinceClose.isValid()) << "no series of attempts was shown";
        EXPECT_EQ(G.ui.emcRunning, 0);
        EXPECT_LT(sinceClose.elapsed(), 1000);
        EXPECT_TRUE(QTest::qWaitFor([] { return !LinkPortOpen(); }, 5000));
        EXPECT_GE(madeAtClose, 1);
        EXPECT_EQ(made(), madeAtClose);
        EXPECT_EQ(sim->received().substr(receivedAtClose), "") << "nothing is sent after the close";
        EXPECT_TRUE(sim->state().remote);
        // The closing's own question only.
        EXPECT_EQ(Told(home.dialogs()).join(u'\n').toStdString(), "Exit Program|Save default settings?");
        TearDown();
        home.dialogs().clear();
    }
}

namespace {

// "Start" pressed while the analyzer is being connected ("RM" ticked in EMC
// mode) starts the run once the connection has let the line go: no byte of
// the run falls into the connection.
TEST_F(EmcWindow, StartPressedWhileTheAnalyzerIsConnectedStartsOnceItIsConnected)
{
    StartProgram({QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Quick', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 101, 0, 0, -6, -1, 0, 0)")});
    DisconnectAnalyzer();
    ASSERT_EQ(G.link.linkOnline, 0);
    sim->clearLog();
    home.dialogs().fileAnswers = {file};
    bool pressed = false;
    bool startedInside = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, Guarded([&] {
        const auto commands = sim->commands();
        if (pressed || G.ui.linkBusy == 0 || std::find(commands.begin(), commands.end(), "#KV") == commands.end())
            return;
        pressed = true;
        QTest::mouseClick(Control<QPushButton>(g, "emcCommand1"), Qt::LeftButton);
        startedInside = G.ui.emcRunning != 0;
    }));
    user.start(5);
    QCheckBox* rm = Control<QCheckBox>(MainToolbar(mdi.get()), "ckrm");
    QTest::mouseClick(rm, Qt::LeftButton, {}, QPoint(5, rm->height() / 2));  // connects
    user.stop();
    ASSERT_TRUE(pressed) << "the connection let no window event run";
    EXPECT_FALSE(startedInside);
    ASSERT_EQ(G.link.linkOnline, 1);
    const size_t connection = sim->commands().size();
    ASSERT_TRUE(QTest::qWaitFor([] { return G.ui.emcRunning != 0; }, 5000)) << "Start did not act";
    ASSERT_TRUE(QTest::qWaitFor([] { return G.ui.emcRunning == 0; }, 30000));
    const auto commands = sim->commands();
    EXPECT_EQ(commands[connection - 1], "#VN") << "the connection ended as ever";
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_GE(r.rows().size(), 3u);
    EXPECT_TRUE(home.dialogs().messages().filter(QStringLiteral("Serial - Error")).isEmpty())
        << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
}

// The measurement window closed while a run goes on comes back (with the
// run's next redraw) locked as the run left it: "Start" off, "Stop" on; and
// "Stop" offers "Start" again at once.
TEST_F(EmcWindow, TheRunsLockComesBackWithItsWindow)
{
    StartProgram({QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Long', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 135, 0, 0, -6, -1, 0, 0)")});
    bool closed = false, cameBack = false, startOff = false, stopOn = false, startOffered = false;
    QPointer<Grafik> before;
    ClickStartAndWait([&] {
        if (!closed && G.ui.emcRunning != 0 && Forms().grafik) {
            closed = true;
            before = Forms().grafik.data();
            Forms().grafik->parentWidget()->close();  // its frame, as the user closes it
            // Deleted as the main loop deletes it (a test's own loop does not).
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return;
        }
        if (closed && !before && !cameBack && G.ui.emcRunning != 0 && Forms().grafik) {
            cameBack = true;
            g = Forms().grafik;
            startOff = !Control<QPushButton>(g, "emcCommand1")->isEnabled();
            stopOn = Control<QPushButton>(g, "emcCommand2")->isEnabled();
            QTest::mouseClick(Control<QPushButton>(g, "emcCommand2"), Qt::LeftButton);
            startOffered = Control<QPushButton>(g, "emcCommand1")->isEnabled();
        }
    });
    ASSERT_TRUE(closed);
    ASSERT_TRUE(cameBack) << "the window did not come back while the run went on";
    EXPECT_TRUE(startOff);
    EXPECT_TRUE(stopOn);
    EXPECT_TRUE(startOffered);
    EXPECT_EQ(G.ui.emcRunning, 0);
}

// The "AutoStore" window left open from normal mode is locked with the run:
// its "Select &Filename" pressed while a step's block comes opens no file
// dialog inside the run's wait, and the window is usable again after it.
TEST_F(EmcWindow, TheRunsLockHoldsTheAutostoreWindowLeftOpen)
{
    StartProgram({QStringLiteral(
        "insert into test (Name, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,"
        " steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical, ambient)"
        " values ('Long', '', 1, 0, 0, 0, 1, 'dBmW', -30, 10, 1, 1000, 1, 99, 135, 0, 0, -6, -1, 0, 0)")}, 0);
    Control<QAction>(mdi.get(), "mnuautostore")->trigger();
    QPointer<QWidget> autostore = Control<QWidget>(mdi.get(), "autost");
    ASSERT_TRUE(autostore);
    SwitchToEmcMode();
    ASSERT_TRUE(autostore && autostore->isVisible());
    QPointer<QPushButton> select = Control<QPushButton>(autostore, "Command1");
    bool pressed = false;
    size_t shownInside = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, Guarded([&] {
        // Inside a step's exchange, from the events it lets run.
        if (pressed || G.ui.emcRunning == 0 || G.ui.linkBusy == 0 || !select)
            return;
        pressed = true;
        const size_t before = home.dialogs().shown.size();
        QTest::mouseClick(select, Qt::LeftButton);
        shownInside = home.dialogs().shown.size() - before;
    }));
    user.start(5);
    ClickStartAndWait();
    user.stop();
    ASSERT_TRUE(pressed) << "the run let no window event run";
    EXPECT_EQ(shownInside, 0u) << "a dialog opened inside the run's wait";
    EXPECT_EQ(G.ui.emcRunning, 0);
    ASSERT_TRUE(select);
    EXPECT_TRUE(select->isEnabled() && autostore->isEnabled()) << "locked after the run";
}

}  // namespace

namespace {

// Notices go to the program's own boxes, heard as a screen reader hears
// them, and to the script's record alike.
class NoticesShownToo : public ForwardingDialogs {
public:
    NoticesShownToo(ScriptedDialogs& inner, Dialogs& shown) : ForwardingDialogs(inner), shown_(shown) {}
    void notify(const QString& title, const QString& text, const QString& key, const QString& details) override
    {
        inner_.notify(title, text, key, details);
        shown_.notify(title, text, key, details);
    }
    void refuse(const QString& title, const QString& text) override
    {
        inner_.refuse(title, text);
        shown_.refuse(title, text);
    }
    bool noticeShown(const QString& title, const QString& key) const override { return inner_.noticeShown(title, key); }

private:
    Dialogs& shown_;
};

}  // namespace

// The Toolbox left open from normal mode, its "Start" pressed twice while a
// "Sweep + Step" run waits in its dwell: the user is told by a notice that
// waits for nobody, heard at each press, nothing of a trigger reaches the
// analyzer, and the run goes on to its end and stores its rows.
TEST_F(EmcWindow, ToolboxStartDuringARunIsToldAndTheRunGoesOn)
{
    StartProgram({SweepAndStepTest(QStringLiteral("Radiated"), 1)}, 0);
    QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command6"), Qt::LeftButton);  // "Toolbox"
    QPointer<Toolbox> toolbox = setsingle();
    ASSERT_TRUE(toolbox);
    SwitchToEmcMode();
    ASSERT_TRUE(toolbox && toolbox->isVisible());
    sim->clearLog();
    SetDialogs(nullptr);
    NoticesShownToo notices(home.dialogs(), dialogs());
    SetDialogs(&notices);
    const auto restore = qScopeGuard([&] {
        SetDialogs(&home.dialogs());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->close();
    });
    HeardEvents events;
    ASSERT_TRUE(events.active());
    int presses = 0;
    WindowTurns turns([&] {
        if (presses == 2 || G.ui.emcRunning == 0 || !toolbox)
            return;
        ++presses;
        QTest::mouseClick(Control<QPushButton>(toolbox, "Command2"), Qt::LeftButton);
    });
    ClickStartAndWait();
    ASSERT_EQ(presses, 2) << "the run let no window event run";
    EXPECT_EQ(G.ui.emcRunning, 0);
    const QString running = QStringLiteral("An EMC test is running: the trigger measurement can start once it has ended.");
    EXPECT_TRUE(home.dialogs().noticeShown(QStringLiteral("Toolbox"), running))
        << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Told(home.dialogs()), QStringList(2, QStringLiteral("Toolbox|") + running));
    int heard = 0;
    for (const HeardEvents::Heard& e : events.events)
        heard += e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification &&
                 e.name == QStringLiteral("Toolbox") && e.value == running;
    EXPECT_EQ(heard, 2) << "heard at each press";
    const auto commands = sim->commands();
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("#tr", 0) == 0; }));
    EXPECT_EQ(G.trigger.triggerActive, 0);
    EXPECT_EQ(commands.back(), "#kl0");
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(file));
    EXPECT_EQ(r.rows().size(), 3u);
}
