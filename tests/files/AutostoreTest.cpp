/*
 * Tests automatic measurement storage: parsing of the interval and base name, numbering of the
 * stored files, how failures are reported, the Start/Pause/Stop/Exit states, the AutostoreWindow
 * controls, and concurrent stores on several file systems. Each test works on the shared state G
 * and the fixture's home folder, and reads the dialogs that home records. The AutostoreTest
 * fixture replaces the program hooks and the analyzer link with counters before every test, so a
 * test can check how often connecting, querying and printing happened. Teardown deletes any open
 * window and clears the link before the base fixture tears down.
 */
#include "FilesFixture.h"
#include "Controls.h"
#include "FileSystems.h"
#include "files/Autostore.h"
#include "files/ui/AutostoreWindow.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

using namespace autostore;

namespace {

// Character 13, which the expected dialog texts use between the title, the file path and the
// reason; one test also declares a local copy with the same value.
const QChar CR(13);

// Yields an empty array when the file cannot be opened, so a missing file fails the caller's
// comparison instead of aborting the test here.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper; the failure is still recorded, but
// the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Fixture for tests that drive stores, the buttons or the window. The hooks record what the code
// under test asked for instead of acting on real hardware.
class AutostoreTest : public FilesFixture {
protected:
    void SetUp() override
    {
        FilesFixture::SetUp();
        // Records each on/off request in order and mirrors it into G.acq.autoRead, so the tests
        // can see when reading was started and stopped.
        Hooks().setAutoChecked = [this](bool on) { autoChecks.push_back(on); G.acq.autoRead = on; };
        Hooks().printReport = [this] { ++prints; };
        // The first callback counts connection attempts and brings the link online only while
        // connectWorks is true. The second callback only counts its calls.
        AnalyzerLink() = {[this] { ++connects; G.link.linkOnline = connectWorks ? 1 : 0; },
                      [this] { ++queries; }};
    }
    void TearDown() override
    {
        // A window left open by one test would otherwise survive into the next.
        if (autost())
            delete autost();
        // The installed lambdas capture this, so they must be dropped before the fixture object
        // goes away.
        AnalyzerLink() = {};
        FilesFixture::TearDown();
    }
    std::vector<bool> autoChecks;
    int prints = 0, connects = 0, queries = 0;
    // Tests set this to false to model a connection that fails; linkOnline then stays 0.
    bool connectWorks = true;
};

// Examples: "2" is raised to 5 and "4000" is cut to 3600. "12.6" rounds to 13 and "-7" becomes 5.
// Text that does not parse, and "100000", keep the current interval. A current interval of 2 with
// bad text gives 5, because the kept value is limited too.
TEST(AutostoreRules, IntervalEntriesAreLimitedAndBadOnesKeepTheInterval)
{
    // The cases depend on "." being the separator: "1,500" must then be refused.
    G.ui.decimalSeparator = '.';
    struct Case {
        const char* text;
        int32_t current, expected;
    };
    const Case cases[] = {
        {"2", 60, 5},     {"4000", 60, 3600}, {" 30", 60, 30},     {"12.6", 60, 13},
        {"-7", 60, 5},    {"abc", 60, 60},    {"100000", 60, 60},  {"", 120, 120},
        {"3600", 60, 3600}, {"abc", 2, 5},  // the interval in force is limited too
        // One number with the program's separator ("."), or none at all.
        {"1,500", 60, 60},  {"1e3", 60, 60},   {"+30", 60, 60},     {"1.5.0", 60, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntervalFromText(QString::fromLatin1(c.text), c.current), c.expected) << c.text;
    // The interval is shown with a leading space, so 60 becomes " 60".
    EXPECT_EQ(IntervalText(60), QStringLiteral(" 60"));
    // The long time text must show minutes and seconds (04, 05) and carry no time-zone
    // abbreviation.
    const QString t = LongTimeText(QDateTime(QDate(2024, 1, 2), QTime(13, 4, 5)));
    EXPECT_TRUE(t.contains(QLatin1String("04")) && t.contains(QLatin1String("05"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QLatin1String("UTC")) || t.contains(QLatin1String("CET"))) << t.toStdString();
}

// Only one trailing ".mes", in any letter case, is removed from the chosen name. Folder names
// containing ".mes" stay as they are. A name that does not end in ".mes" gives no base name at
// all.
TEST(AutostoreRules, BaseNameIsTheChosenNameWithoutItsOwnMes)
{
    struct Case {
        const char* chosen;
        const char* base;  // nullptr: keeps the base name
    };
    const Case cases[] = {
        {"/data/run.mes", "/data/run"},
        {"/data/RUN.MES", "/data/RUN"},
        {"/data/a.mes.mes", "/data/a.mes"},
        {"/data/x.mesh/run.mes", "/data/x.mesh/run"},
        {"/data/EMV.messungen/run.Mes", "/data/EMV.messungen/run"},
        {"/data/x.mesures", nullptr},
        {"/data/run.mes.txt", nullptr},
        {"/data/run.txt", nullptr},
    };
    for (const Case& c : cases) {
        // An empty optional means the caller keeps the base name it already has.
        const auto base = BaseNameFromChosen(QString::fromLatin1(c.chosen));
        if (c.base)
            EXPECT_EQ(base, QString::fromLatin1(c.base)) << c.chosen;
        else
            EXPECT_FALSE(base.has_value()) << c.chosen;
    }
    // Trailing spaces are trimmed and "XXX.mes" stands in the label where the running number goes.
    EXPECT_EQ(ChosenLabel(QStringLiteral("/data/run  ")), QStringLiteral("/data/runXXX.mes"));
}

// The first store has no number, then 1 and 2 follow; the counter ends at the number the next
// store will use.
TEST_F(AutostoreTest, StoresAreNumberedFromNoneAndTheCounterStopsAtItsLimit)
{
    // Spaces around the base name are trimmed before the file name is built.
    G.autostore.autostoreBaseName = QStringLiteral("  ") + home.file(QStringLiteral("run")) + QStringLiteral("  ");
    QStringList stored;
    Hooks().autostoreFileStored = [&](const QString& p) { stored << p; };
    for (int i = 0; i < 3; ++i)
        AutoSaveMeasurement();
    EXPECT_EQ(stored, (QStringList{home.file(QStringLiteral("run.mes")), home.file(QStringLiteral("run1.mes")),
                                   home.file(QStringLiteral("run2.mes"))}));
    for (const QString& p : stored)
        EXPECT_TRUE(QFileInfo::exists(p));
    EXPECT_EQ(G.autostore.autostoreCounter, 3);
    EXPECT_EQ(G.ui.busy, 0);

    // At the limit 2147483600 the counter is not advanced, yet the store still goes into the file
    // with that number, and no message appears.
    G.autostore.autostoreCounter = 2147483600;
    AutoSaveMeasurement();
    EXPECT_EQ(G.autostore.autostoreCounter, 2147483600);
    EXPECT_EQ(stored.last(), home.file(QStringLiteral("run2147483600.mes")));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
}

// The missing folder makes the store fail. Even so the report is printed and the number is used
// up.
TEST_F(AutostoreTest, AFailedStoreIsReportedOnceWithItsReasonAndStillPrintedAndCounted)
{
    G.autostore.autostorePrint = 1;
    G.autostore.autostoreBaseName = home.file(QStringLiteral("gone/run"));
    AutoSaveMeasurement();
    // Shadows the file-level CR; both have the same value.
    const QChar CR(13);
    // Message format: title|heading, two CRs, the file path, two CRs, and the system's error text.
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Auto Save|Bad Filename") + CR + CR + home.file(QStringLiteral("gone/run.mes")) +
                          CR + CR + QStringLiteral("No such file or directory")});
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(G.autostore.autostoreCounter, 1);
    EXPECT_EQ(G.ui.busy, 0);

    // The same failure at the next interval is not shown again.
    AutoSaveMeasurement();
    EXPECT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_EQ(prints, 2);
    EXPECT_EQ(G.autostore.autostoreCounter, 2);

    // Once a store works, a later failure is told again.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("gone")));
    // The counter is already 2, so this store is run2.mes, which resets the remembered failure.
    AutoSaveMeasurement();
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("gone/run2.mes"))));
    ASSERT_TRUE(QDir(home.file(QStringLiteral("gone"))).removeRecursively());
    // The folder is gone again: the same failure is told a second time because a store succeeded
    // in between.
    AutoSaveMeasurement();
    EXPECT_EQ(home.dialogs().messages().size(), 2);
}

// A store refused because the tick's read failed prints nothing either:
// its report would pass the sweep read before off as this store's, under
// the previous file's name. The notice says so; the number is still taken.
TEST_F(AutostoreTest, AStoreRefusedForAFailedReadPrintsNoReport)
{
    G.autostore.autostorePrint = 1;
    G.autostore.autostoreBaseName = home.file(QStringLiteral("run"));
    // Simulates a failed sweep read for the next store.
    G.traces.readFailed = true;
    AutoSaveMeasurement();
    EXPECT_EQ(prints, 0);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("run.mes"))));
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    EXPECT_TRUE(home.dialogs().messages()[0].contains(QStringLiteral("Its report was not printed either.")))
        << home.dialogs().messages()[0].toStdString();
    // The refused store still used number 0, so the next file is run1.mes.
    EXPECT_EQ(G.autostore.autostoreCounter, 1);
    G.traces.readFailed = false;
    AutoSaveMeasurement();
    EXPECT_EQ(prints, 1);
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("run1.mes"))));
}

// The failure told last belongs to the shared state: a fresh one (a new
// start of the program) tells the same failure again.
TEST_F(AutostoreTest, AFreshSharedStateTellsAnEarlierFailureAgain)
{
    G.autostore.autostoreBaseName = home.file(QStringLiteral("gone/run"));
    AutoSaveMeasurement();
    ASSERT_EQ(home.dialogs().messages().size(), 1);
    // Resetting the shared state also resets the base name, so the test sets it again.
    InitSharedState();
    G.autostore.autostoreBaseName = home.file(QStringLiteral("gone/run"));
    AutoSaveMeasurement();
    EXPECT_EQ(home.dialogs().messages().size(), 2);
}

// The series numbering continues past existing files, so reopening the window and restarting the
// count does not overwrite the first series.
TEST_F(AutostoreTest, ASecondSeriesKeepsTheFilesOfTheFirst)
{
    // The default base name carries no extension of its own.
    EXPECT_EQ(G.autostore.autostoreBaseName, home.file(QStringLiteral("Automess")));
    ShowAutostoreWindow();
    AutostoreWindow* w = autost();
    ASSERT_NE(w, nullptr);
    G.traces.sampleTrace[1] = -75;  // -30 dBm in the first series
    AutoSaveMeasurement();
    AutoSaveMeasurement();
    const QStringList first{home.file(QStringLiteral("Automess.mes")), home.file(QStringLiteral("Automess1.mes"))};
    for (const QString& p : first)
        ASSERT_TRUE(QFileInfo::exists(p)) << p.toStdString();

    // "S&top", then "E&xit" and reopening: each starts the count at 0 again,
    // yet the next series goes on after the files that are there.
    G.traces.sampleTrace[1] = -100;  // -40 dBm in the second
    // Command4 is Stop: the count goes back to 0, yet the next store is Automess2 because Automess
    // and Automess1 exist.
    Control<QPushButton>(w, "Command4")->click();
    AutoSaveMeasurement();
    EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), home.file(QStringLiteral("Automess2.mes")));
    // Command3 is Exit. The window is deleted later, so the posted deferred deletes are run before
    // it is reopened.
    Control<QPushButton>(w, "Command3")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShowAutostoreWindow();
    EXPECT_EQ(G.autostore.autostoreCounter, 0);
    AutoSaveMeasurement();
    EXPECT_EQ(Control<QLabel>(autost(), "Label1")->text(), home.file(QStringLiteral("Automess3.mes")));

    // The first series' files must still hold the -30 dBm value rather than the second series'
    // -40; each file has 2001 rows.
    for (const QString& p : first) {
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(p));
        const auto rows = r.rows();
        ASSERT_EQ(rows.size(), 2001u) << p.toStdString();
        EXPECT_FLOAT_EQ(*rows[0].at(MeasurementFormat::Sample), -30.f) << p.toStdString();
    }
    // Exactly four stores were made, so no fifth file exists.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Automess4.mes"))));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
}

// Counter 4 and interval 30 are set first, so the test can check which transitions keep the number
// and which reset it.
TEST_F(AutostoreTest, StartPauseStopAndExitMoveBetweenTheStates)
{
    G.autostore.autostoreInterval = 30;
    G.autostore.autostoreCounter = 4;
    QDateTime next;
    Hooks().autostoreNextChanged = [&](const QDateTime& t) { next = t; };

    // Start while offline: connects, reads the settings, starts reading.
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_EQ(StartOrPause(), ButtonCaption::Pause);
    EXPECT_EQ(G.autostore.autostoreOn, 1);
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(autoChecks, std::vector<bool>{true});
    // The first store is scheduled one interval after Start, not at once.
    EXPECT_GE(before.secsTo(G.autostore.autostoreNext), 30);  // one interval on, not at once
    EXPECT_EQ(next, G.autostore.autostoreNext);

    // Pause keeps the running number; Start again continues it.
    EXPECT_EQ(StartOrPause(), ButtonCaption::Start);
    EXPECT_EQ(G.autostore.autostoreOn, 0);
    EXPECT_EQ(G.autostore.autostoreCounter, 4);
    EXPECT_EQ(autoChecks.back(), false);
    EXPECT_EQ(StartOrPause(), ButtonCaption::Pause);
    // The link is already online, so Start does not connect again.
    EXPECT_EQ(connects, 1);  // still online

    // Stop: off, numbering from none again.
    EXPECT_EQ(Stop(), ButtonCaption::Start);
    EXPECT_EQ(G.autostore.autostoreOn, 0);
    EXPECT_EQ(G.autostore.autostoreCounter, 0);

    // Start when the connection fails: waiting, reading stays off.
    G.link.linkOnline = 0;
    connectWorks = false;
    autoChecks.clear();
    EXPECT_EQ(StartOrPause(), ButtonCaption::Pause);
    EXPECT_EQ(G.autostore.autostoreOn, 1);
    EXPECT_EQ(queries, 2);
    EXPECT_TRUE(autoChecks.empty());

    // Exit keeps the state but resets the number and stops reading.
    G.autostore.autostoreCounter = 9;
    EXPECT_TRUE(Exit());
    EXPECT_EQ(G.autostore.autostoreOn, 1);
    EXPECT_EQ(G.autostore.autostoreCounter, 0);
    EXPECT_EQ(autoChecks, std::vector<bool>{false});

    // While busy the buttons do nothing.
    G.ui.busy = 1;
    EXPECT_EQ(StartOrPause(), ButtonCaption::Unchanged);
    EXPECT_EQ(Stop(), ButtonCaption::Unchanged);
    EXPECT_FALSE(Exit());
    EXPECT_EQ(G.autostore.autostoreOn, 1);
}

// Controls are found by name. Text1 is the interval, Check1 the print option, and Label1 the file
// shown. Command1 to Command4 are choose, Start/Pause, Exit and Stop. Label4 shows the next time
// and Label6 the last failure.
TEST_F(AutostoreTest, WindowShowsTheStateAndAStoreReopensItWithoutRestartingTheNumbers)
{
    G.autostore.autostoreInterval = 60;
    G.autostore.autostorePrint = 1;
    G.autostore.autostoreCounter = 5;
    G.autostore.autostoreBaseName = home.file(QStringLiteral("series")) + QStringLiteral("   ");
    ShowAutostoreWindow();
    AutostoreWindow* w = autost();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("AutoStore"));
    // Opening the window resets the count, so counter 5 becomes 0.
    EXPECT_EQ(G.autostore.autostoreCounter, 0);  // opening starts the numbers again
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), QStringLiteral(" 60"));
    EXPECT_TRUE(Control<QCheckBox>(w, "Check1")->isChecked());
    EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), home.file(QStringLiteral("series")));
    EXPECT_EQ(Control<QPushButton>(w, "Command2")->text(), QStringLiteral("&Start"));

    // Enter commits the interval and is not typed into the box.
    Control<QLineEdit>(w, "Text1")->setText(QStringLiteral("2"));
    // The interval "2" is limited to 5 when Enter is pressed, and the box is rewritten as " 5"
    // rather than taking a typed character.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(Control<QLineEdit>(w, "Text1"), &enter);
    EXPECT_EQ(G.autostore.autostoreInterval, 5);
    EXPECT_EQ(Control<QLineEdit>(w, "Text1")->text(), QStringLiteral(" 5"));

    Control<QCheckBox>(w, "Check1")->setChecked(false);
    EXPECT_EQ(G.autostore.autostorePrint, 0);

    // Choosing a file: the base name without ".mes", shown with "XXX.mes".
    home.dialogs().fileAnswers = {home.file(QStringLiteral("chosen.MES"))};
    Control<QPushButton>(w, "Command1")->click();
    EXPECT_EQ(G.autostore.autostoreBaseName, home.file(QStringLiteral("chosen")));
    EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), home.file(QStringLiteral("chosenXXX.mes")));
    // A nullopt answer models a cancelled file dialog.
    home.dialogs().fileAnswers = {std::nullopt};
    Control<QPushButton>(w, "Command1")->click();  // cancelled: nothing changes
    EXPECT_EQ(G.autostore.autostoreBaseName, home.file(QStringLiteral("chosen")));

    Control<QPushButton>(w, "Command2")->click();
    EXPECT_EQ(Control<QPushButton>(w, "Command2")->text(), QStringLiteral("Pause"));
    // After Start, Label4 shows the time of the next store in the long time format.
    EXPECT_EQ(Control<QLabel>(w, "Label4")->text(), LongTimeText(G.autostore.autostoreNext));
    EXPECT_FALSE(Control<QLabel>(w, "Label4")->text().isEmpty());
    Control<QPushButton>(w, "Command4")->click();
    EXPECT_EQ(Control<QPushButton>(w, "Command2")->text(), QStringLiteral("Start"));

    // Exit closes the window; a store afterwards opens it again and the
    // numbering carries on, so the next store does not overwrite this one.
    Control<QPushButton>(w, "Command3")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(autost(), nullptr);
    // The store recreates the window without resetting the count. Stop had set it to 0, so the
    // files are chosen.mes and then chosen1.mes.
    AutoSaveMeasurement();
    ASSERT_NE(autost(), nullptr);
    EXPECT_EQ(Control<QLabel>(autost(), "Label1")->text(), home.file(QStringLiteral("chosen.mes")));
    EXPECT_EQ(G.autostore.autostoreCounter, 1);
    AutoSaveMeasurement();
    EXPECT_EQ(Control<QLabel>(autost(), "Label1")->text(), home.file(QStringLiteral("chosen1.mes")));
}

// A base name is refused when even its highest-numbered file would exceed the file-name limit.
TEST_F(AutostoreTest, SelectFilenameRefusesANameWhoseNumberedFilesCannotBeCreated)
{
    G.autostore.autostoreBaseName = home.file(QStringLiteral("series"));
    ShowAutostoreWindow();
    AutostoreWindow* w = autost();
    ASSERT_NE(w, nullptr);
    // The highest number has ten digits: with them and ".mes" a name of 241
    // bytes takes the 255 bytes a file name may have; one more byte does not.
    const struct {
        int bytes;
        bool taken;
    } cases[] = {{241, true}, {242, false}, {249, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString before = G.autostore.autostoreBaseName;
        // Latin 'n' is one byte, so the name's length in bytes equals c.bytes.
        const QString base = home.file(QString(c.bytes, QLatin1Char('n')));
        home.dialogs().clear();
        home.dialogs().fileAnswers = {base + QStringLiteral(".mes")};
        Control<QPushButton>(w, "Command1")->click();
        if (c.taken) {
            EXPECT_TRUE(home.dialogs().messages().isEmpty());
            EXPECT_EQ(G.autostore.autostoreBaseName, base);
            EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), base + QStringLiteral("XXX.mes"));
            // Its last number is stored indeed.
            G.autostore.autostoreCounter = 2147483600;
            AutoSaveMeasurement();
            EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("2147483600.mes")));
            EXPECT_TRUE(home.dialogs().messages().isEmpty());
        } else {
            EXPECT_EQ(home.dialogs().messages(),
                      QStringList{QStringLiteral("Auto Save|Bad Filename") + CR + CR + base + QStringLiteral(".mes") +
                                  CR + CR + QStringLiteral("The numbered files of this name cannot be created: ") +
                                  QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))});
            // A refused choice leaves the earlier base name in force.
            EXPECT_EQ(G.autostore.autostoreBaseName, before);
        }
    }
}

// Existing files whose number lies above the counter's limit are neither counted as part of the
// series nor overwritten.
TEST_F(AutostoreTest, AFileWithALongNumberIsPassedOverAndNothingIsReplaced)
{
    // A date and time in a user's file name is no running number of ours.
    G.autostore.autostoreBaseName = home.file(QStringLiteral("EUT_"));
    const QStringList theirs{home.file(QStringLiteral("EUT_202612141200.mes")),
                             home.file(QStringLiteral("EUT_99999999999999999999.mes"))};
    for (const QString& p : theirs)
        writeFile(p, "theirs");
    QStringList stored;
    Hooks().autostoreFileStored = [&](const QString& p) { stored << p; };
    for (int i = 0; i < 3; ++i)
        AutoSaveMeasurement();
    EXPECT_EQ(stored, (QStringList{home.file(QStringLiteral("EUT_.mes")), home.file(QStringLiteral("EUT_1.mes")),
                                   home.file(QStringLiteral("EUT_2.mes"))}));
    for (const QString& p : stored) {
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(p)) << p.toStdString();
        EXPECT_EQ(r.rows().size(), 2001u);
    }
    for (const QString& p : theirs)
        EXPECT_EQ(bytesOf(p), QByteArray("theirs"));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
}

// With the file for the highest number already present, the series cannot continue: storing stops
// after one message.
TEST_F(AutostoreTest, WhenEveryNumberIsUsedTheSeriesStopsWithOneMessageAndReplacesNothing)
{
    G.autostore.autostoreBaseName = home.file(QStringLiteral("run"));
    const QString last = home.file(QStringLiteral("run2147483600.mes"));
    writeFile(last, "last");
    // Set beforehand so the test can show that a failed store does not change the current
    // measurement file.
    G.paths.measFilePath = home.file(QStringLiteral("before.mes"));
    ShowAutostoreWindow();
    AutostoreWindow* w = autost();
    ASSERT_NE(w, nullptr);
    Control<QPushButton>(w, "Command2")->click();
    ASSERT_EQ(Control<QPushButton>(w, "Command2")->text(), QStringLiteral("Pause"));
    AutoSaveMeasurement();
    // The second call finds the series already stopped, so it adds no second message.
    AutoSaveMeasurement();
    EXPECT_EQ(bytesOf(last), QByteArray("last"));
    const QString reason = QStringLiteral(
        "The running number has reached its limit (2147483600) and that file exists: the automatic storage has "
        "stopped.");
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Auto Save|The measurement could not be stored:") + CR + CR + last + CR + CR +
                          reason});
    EXPECT_EQ(G.autostore.autostoreOn, 0);
    EXPECT_EQ(Control<QPushButton>(w, "Command2")->text(), QStringLiteral("Start"));
    // No file was stored, so Label1 still shows the base name without a number.
    EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), home.file(QStringLiteral("run")));
    EXPECT_FALSE(Control<QLabel>(w, "Label6")->isHidden());
    EXPECT_EQ(Control<QLabel>(w, "Label6")->text(), QStringLiteral("Not stored: ") + last + QLatin1Char('\n') + reason);
    EXPECT_EQ(G.paths.measFilePath, home.file(QStringLiteral("before.mes")));
}

// A folder name containing ".mes" must not be cut. The files go into that folder, and nothing
// lands in home.
TEST_F(AutostoreTest, AChosenFileInAFolderNamedLikeTheExtensionIsStoredInThatFolder)
{
    ShowAutostoreWindow();
    AutostoreWindow* w = autost();
    ASSERT_NE(w, nullptr);
    for (const char* folder : {"EMV.messungen", "x.mesures"}) {
        const QString dir = home.file(QString::fromLatin1(folder));
        ASSERT_TRUE(QDir().mkpath(dir));
        home.dialogs().fileAnswers = {dir + QStringLiteral("/run.MES")};
        Control<QPushButton>(w, "Command1")->click();
        EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), dir + QStringLiteral("/runXXX.mes"));
        // Stop resets the count, so each folder's series starts again with run.mes.
        Control<QPushButton>(w, "Command4")->click();  // a new series
        AutoSaveMeasurement();
        AutoSaveMeasurement();
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("run.mes"), QStringLiteral("run1.mes")}))
            << folder;
    }
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("*.mes")}, QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
}

// On every file system a new file is placed on (FileSystems.h).
class AutostoreOn : public AutostoreTest, public ::testing::WithParamInterface<FileSystem> {};

// Runs only on the file systems this machine supports; otherwise the case returns without checks.
TEST_P(AutostoreOn, TwoInstancesStoringIntoOneBaseNameAtOnceLoseNothing)
{
    if (!RunsOn(GetParam()))
        return;
    // Two processes of the program with the same default base name, each
    // storing 40 times as fast as it can.
    constexpr int Stores = 40;
    const QString base = home.file(QStringLiteral("Automess"));
    const QString go = home.file(QStringLiteral("go"));
    QProcess writers[2];
    for (int k = 0; k < 2; ++k) {
        writers[k].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each writer gets the base name, its own instance number, the store count and the path of
        // the go file.
        writers[k].start(QStringLiteral(AUTOSTORE_WRITER),
                         {base, QString::number(k + 1), QString::number(Stores), go});
        ASSERT_TRUE(writers[k].waitForStarted());
    }
    // Written only after both writers have started, so the file can serve as a common start
    // signal.
    writeFile(go, "");
    for (QProcess& p : writers) {
        // A four-minute timeout per writer; a nonzero exit code means one of its stores failed.
        ASSERT_TRUE(p.waitForFinished(240000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << "a store failed";
    }
    // Every store is in a file of its own, and nothing else is left.
    const QStringList files = QDir(home.path()).entryList({QStringLiteral("Automess*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 2 * Stores);
    // No hidden files may remain, for example temporary files from a store.
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
    std::set<std::pair<int, int>> stores;
    for (const QString& name : files) {
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(home.file(name))) << name.toStdString();
        const auto rows = r.rows();
        ASSERT_EQ(rows.size(), 2001u) << name.toStdString();
        // Each file's first two sample values form a key. Eighty distinct keys, with first values
        // spanning 1 to 2, show that every store has its own file and that both writers are
        // represented.
        stores.insert({int(std::lround(*rows[0].at(MeasurementFormat::Sample) / -10)),
                       int(std::lround(*rows[1].at(MeasurementFormat::Sample) / -2))});
    }
    EXPECT_EQ(stores.size(), size_t(2 * Stores));
    EXPECT_EQ(stores.begin()->first, 1);
    EXPECT_EQ(stores.rbegin()->first, 2);
}

// Each test of AutostoreOn runs on the native file system, one with hard links only, and one
// without hard links; each is named by FileSystemName.
INSTANTIATE_TEST_SUITE_P(FileSystems, AutostoreOn,
                         ::testing::Values(FileSystem::Native, FileSystem::HardLinksOnly, FileSystem::NoHardLinks),
                         [](const ::testing::TestParamInfo<FileSystem>& info) {
                             return FileSystemName(info.param).toStdString();
                         });

TEST_F(AutostoreTest, OnAFullDiskTheWindowNamesOnlyStoredFilesAndShowsTheFailureUntilAStoreWorks)
{
    // A file system of 1 MiB, mounted for this thread alone.
    const QString dir = home.file(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // A private mount namespace keeps the 1 MiB tmpfs invisible outside this thread. Without the
    // rights to do this, the test is skipped.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    // Detaches the mount when the test leaves, even after a failed assertion.
    struct Unmount {
        QString dir;
        ~Unmount() { umount2(QFile::encodeName(dir).constData(), MNT_DETACH); }
    } unmount{dir};
    // Appends 4 KiB blocks until a write comes up short or a flush fails, leaving the file system
    // full.
    const auto fillDisk = [&] {
        QFile filler(dir + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::Append));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    };
    const auto file = [&](const char* name) { return dir + QLatin1Char('/') + QString::fromLatin1(name); };

    G.autostore.autostoreBaseName = file("a");
    ShowAutostoreWindow();
    AutostoreWindow* w = autost();
    ASSERT_NE(w, nullptr);
    Control<QPushButton>(w, "Command2")->click();
    AutoSaveMeasurement();
    EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), file("a.mes"));
    EXPECT_TRUE(Control<QLabel>(w, "Label6")->isHidden());

    fillDisk();
    for (int i = 0; i < 3; ++i)
        AutoSaveMeasurement();
    // Label1 and measFilePath keep naming a.mes, the last file actually stored, while a1 to a3 are
    // used up without files.
    EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), file("a.mes"));  // the last file really stored
    EXPECT_EQ(G.paths.measFilePath, file("a.mes"));
    EXPECT_FALSE(Control<QLabel>(w, "Label6")->isHidden());
    // Label6 names the latest failure, a3.mes, while the dialog told only the first one, a1.mes.
    EXPECT_EQ(Control<QLabel>(w, "Label6")->text(), QStringLiteral("Not stored: ") + file("a3.mes") + QStringLiteral("\ndisk full"));
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Auto Save|The measurement could not be stored:") + CR + CR + file("a1.mes") +
                          CR + CR + QStringLiteral("disk full")});
    // Failed stores leave no partial or temporary files behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("a.mes"), QStringLiteral("filler")}));
    EXPECT_EQ(Control<QPushButton>(w, "Command2")->text(), QStringLiteral("Pause"));  // storing goes on

    // Reopened, the window still shows it.
    Control<QPushButton>(w, "Command3")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Reopening resets the count to 0, but Label6 keeps the failure because it belongs to the
    // shared state.
    ShowAutostoreWindow();
    w = autost();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Control<QLabel>(w, "Label6")->isHidden());
    EXPECT_EQ(Control<QLabel>(w, "Label6")->text(), QStringLiteral("Not stored: ") + file("a3.mes") + QStringLiteral("\ndisk full"));

    // With room again the next store works and the failure goes; a later
    // failure is told again.
    ASSERT_TRUE(QFile::remove(file("filler")));
    // The series continues after the existing a.mes, giving a1.mes; the stored file hides Label6
    // again.
    AutoSaveMeasurement();
    EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), file("a1.mes"));
    EXPECT_EQ(G.paths.measFilePath, file("a1.mes"));
    EXPECT_TRUE(Control<QLabel>(w, "Label6")->isHidden());
    fillDisk();
    AutoSaveMeasurement();
    // A store worked in between, so the new failure brings a second dialog.
    EXPECT_EQ(home.dialogs().messages().size(), 2);
    EXPECT_EQ(Control<QLabel>(w, "Label1")->text(), file("a1.mes"));
}

}  // namespace
