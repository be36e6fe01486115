/*
 * Checks how LoadMeasurementFileAt turns a measurement file into the shared state G, with the
 * fixture's fake mode switches and recorded dialogs standing in for the user interface. Files come
 * from the program's own savers (SaveMeasurementFile, CreateMeasurementFileAt,
 * AutoSaveMeasurement) or are built by hand through makeFile and makeDatabase, so that odd layouts
 * and values can be tried. Each test then compares G, the list of switches that ran and the
 * recorded messages. Tests that loop over cases reset G, the switch list and the dialogs
 * themselves, because the fixture's SetUp runs only once per test.
 */
#include "FilesFixture.h"
#include "Controls.h"
#include "DeadProcess.h"
#include "TempFileWriter.h"
#include "LockedElsewhere.h"
#include "StoppedWriter.h"
#include "files/LoadMeasurement.h"
#include "files/MeasurementFile.h"
#include "files/SaveMeasurement.h"
#include "core/Hooks.h"
#include "platform/Database.h"
#include "platform/TemporaryFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QTimer>
#include <QSqlQuery>
#include <functional>

using namespace MeasurementFormat;

namespace {

// Adds two builders on top of the fixture; both put their files in the fixture's home folder, so a
// name used twice in one test points at the same path.
class LoadMeasurementTest : public FilesFixture {
protected:
    // A file made by hand: the Settings row from fields (none when empty)
    // and one Measurement row per frequency, in the order given.
    QString makeFile(const QString& name, const QVariantMap& settings, const std::vector<float>& freqs)
    {
        // Under the fixture's home folder, which is set up for each test.
        const QString path = home.file(name);
        // The empty tables come first; the writer below only opens a file that already holds them.
        EXPECT_TRUE(CreateMeasurementFileAt(path));
        MeasurementFileWriter w;
        EXPECT_TRUE(w.open(path));
        // Rows go in exactly as listed, so a test can store frequencies out of order; each row
        // carries only its frequency and a Maxhold of -40.
        for (float f : freqs) {
            MeasurementRow row;
            row.value[Frequency] = f;
            row.value[Maxhold] = -40.f;
            EXPECT_TRUE(w.appendRow(row));
        }
        // An empty map writes no Settings row, which is how the "no Settings row" refusal case is
        // built.
        if (!settings.isEmpty()) {
            EXPECT_TRUE(w.appendSettings(settings));
        }
        return path;
    }
    // A database holding only the given tables.
    QString makeDatabase(const QString& name, const QStringList& statements)
    {
        const QString path = home.file(name);
        {
            // A connection of its own name keeps this handmade file apart from the connection the
            // program uses for its own files.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("handmade"));
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            for (const QString& s : statements)
                EXPECT_TRUE(QSqlQuery(db).exec(s)) << s.toStdString();
            // The inner scope ends the QSqlDatabase handle before removeDatabase below, as Qt
            // needs for a connection to be removed while no handle is left.
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("handmade"));
        return path;
    }
    // Field names in mixed case ("vernr", "MODE") and a unit with blanks and lower case, so loads
    // must find both regardless; the ambient values (0, 0, 6) differ from what the state holds
    // when a version does not carry them (viewambi 1, ambidist 0, ambient 1), so taken and kept
    // values can be told apart.
    static QVariantMap emcSettings(int vernr, int mode)
    {
        return {{QStringLiteral("vernr"), vernr},        {QStringLiteral("MODE"), mode},
                {QStringLiteral("centerfreq"), 30.0},    {QStringLiteral("unit"), QStringLiteral("  dbmv  ")},
                {QStringLiteral("configname"), QStringLiteral("EN 55022 B")},
                {QStringLiteral("viewab"), 1},           {QStringLiteral("viewqpeak"), 1},
                {QStringLiteral("Ambient"), 0},          {QStringLiteral("viewambi"), 0},
                {QStringLiteral("viewambih"), 0},        {QStringLiteral("viewambiv"), 0},
                {QStringLiteral("calcambi"), 0},         {QStringLiteral("ambidist"), 6},
                {QStringLiteral("lmaxlog"), -1},         {QStringLiteral("grafikmin"), -250}};
    }
};

// Round trip: a file saved in normal mode is loaded into a reset state that differs from it, and
// every member the file carries must come back.
TEST_F(LoadMeasurementTest, SavedNormalFileComesBackWithItsSettingsAndRange)
{
    G.scale.startfreq = 150;
    G.scale.stopfreq = 350;
    G.analyzer.centerfreq = 250;
    G.analyzer.span = 200;
    G.analyzer.reflevel = -20;
    G.analyzer.bandwith = 120;
    G.analyzer.unitName = QStringLiteral("dBµV");
    G.analyzer.tglevel = -12.5f;
    G.view.viewab = 1;
    G.view.viewmaxhold = 1;
    G.limits.maxholdname = QStringLiteral("Peak line");
    G.limits.lmaxdist = 3;
    G.limits.lavelog = -1;
    G.workplace.configname = QStringLiteral("Lab 2");
    G.print.note = QStringLiteral("   measured on Monday   ");
    G.print.headline = QStringLiteral("Headline");
    G.scale.grafikmin = -300;
    G.scale.grafikmax = -50;
    G.paths.measFilePath = home.file(QStringLiteral("saved.mes"));
    // Makes the empty file at measFilePath, then writes the current state and trace into it.
    ASSERT_TRUE(CreateMeasurementFile());
    ASSERT_TRUE(WriteMeasurementFile());
    // A full copy of G, kept to compare against after the reset below.
    const SharedState saved = G;

    // Another state in between: everything the file carries comes back.
    InitSharedState();
    // Mode 1 makes the load switch back to normal; the ambient values must survive, since a
    // normal-mode file does not carry them.
    G.modeState.mode = 1;
    G.ambient.ambidist = 9;
    G.emcTest.ambient = 0;
    G.analyzer.unitoffset = 0;
    G.paths.measFilePath = QStringLiteral("elsewhere.mes");
    // Trailing blanks on the path: the check of measFilePath below shows they are dropped before
    // the path is stored.
    ASSERT_TRUE(LoadMeasurementFileAt(saved.paths.measFilePath + QStringLiteral("   ")));

    // Exactly one switch, to normal, because the file's mode 0 differs from the mode 1 in use.
    EXPECT_EQ(switches, QStringList{QStringLiteral("normal")});
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
    EXPECT_EQ(G.modeState.mode, 0);
    EXPECT_EQ(G.display.displayFromFile, 1);
    EXPECT_EQ(G.paths.measFilePath, saved.paths.measFilePath);
    EXPECT_EQ(G.traces.pointCount, 2001);
    EXPECT_FLOAT_EQ(G.scale.startfreq, 150.f);
    // The stop frequency comes back only to within 1e-3, so it is not compared exactly.
    EXPECT_NEAR(G.scale.stopfreq, 350.f, 1e-3);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 250.f);
    EXPECT_EQ(G.analyzer.span, 200);
    EXPECT_FLOAT_EQ(G.analyzer.reflevel, -20.f);
    EXPECT_EQ(G.analyzer.bandwith, 120);
    EXPECT_FLOAT_EQ(G.analyzer.tglevel, -12.5f);
    EXPECT_EQ(G.analyzer.unitName, saved.analyzer.unitName);
    // The offset comes from looking up the unit name in the definitions database; it was set to 0
    // before the load.
    EXPECT_FLOAT_EQ(G.analyzer.unitoffset, 107.f);  // looked up, not left from before
    EXPECT_EQ(G.view.viewab, 1);      // taken after the switch cleared it
    EXPECT_EQ(G.view.viewmaxhold, 1);
    EXPECT_EQ(G.limits.maxholdname, saved.limits.maxholdname);
    EXPECT_FLOAT_EQ(G.limits.lmaxdist, 3.f);
    EXPECT_EQ(G.limits.lavelog, -1);
    EXPECT_EQ(G.workplace.configname, saved.workplace.configname);
    EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("measured on Monday"));
    // The saved note began with blanks; its first five characters being "measu" shows the leading
    // blanks are cut on load.
    EXPECT_EQ(G.print.note.value().left(5), QStringLiteral("measu"));
    EXPECT_EQ(G.print.headline, saved.print.headline);
    EXPECT_EQ(G.scale.grafikmin, -300);
    EXPECT_EQ(G.scale.grafikmax, -50);
    EXPECT_TRUE(G.traces.dat.isValid());
    // Not in a normal-mode file: the ambient options keep their values.
    EXPECT_EQ(G.ambient.ambidist, 9);
    EXPECT_EQ(G.emcTest.ambient, 0);
    // One refresh of the measure panel per normal-mode load; the EMC-mode loads in the next test
    // make none.
    EXPECT_EQ(panelRefreshes, 1);
    EXPECT_EQ(G.ui.redrawRequest, 1);
}

// One table row per accepted version and mode: which of viewab, ambient and the ambient options
// each version takes from the file.
TEST_F(LoadMeasurementTest, EachVersionTakesItsOwnFields)
{
    struct Case {
        int vernr, fileMode;
        bool viewab, ambient, ambientOptions;
    };
    // Only version 100 takes viewab; 101 and 102 take ambient; only 102 takes the ambient view
    // options and distance. Versions 99 and 103 are refused in the test after this one.
    const Case cases[] = {
        {102, 1, false, true, true},
        {102, 2, false, true, true},  // the switch sets 1; the file's 2 holds
        {101, 1, false, true, false},
        {100, 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Vernr " << c.vernr << " Mode " << c.fileMode);
        // Every case starts from a reset state with viewab 0, so a 1 afterwards can only come from
        // the file.
        InitSharedState();
        switches.clear();
        G.view.viewab = 0;
        // Frequencies stored out of order: 500, 30, 1000.
        const QString path = makeFile(QStringLiteral("v.emc"), emcSettings(c.vernr, c.fileMode), {500.f, 30.f, 1000.f});
        ASSERT_TRUE(LoadMeasurementFileAt(path));
        EXPECT_EQ(switches, QStringList{QStringLiteral("emc")});
        // For file mode 2 the EMC switch first sets mode 1; the load then takes 2 from the file
        // after it.
        EXPECT_EQ(G.modeState.mode, c.fileMode);
        EXPECT_EQ(G.emcTest.testName, G.workplace.configname);
        EXPECT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("EN 55022 B"));
        // The file's "  dbmv  " matches the unit dBmV once blanks and case are ignored, and its
        // offset 47 comes with it.
        EXPECT_EQ(G.analyzer.unitName.trimmed(), QStringLiteral("dBmV"));  // found without blanks or case
        EXPECT_FLOAT_EQ(G.analyzer.unitoffset, 47.f);
        EXPECT_EQ(G.view.viewqpeak, 1);
        EXPECT_EQ(G.limits.lmaxlog, -1);
        EXPECT_EQ(G.scale.grafikmin, -250);
        EXPECT_EQ(G.view.viewab, c.viewab ? 1 : 0);
        EXPECT_EQ(G.emcTest.ambient, c.ambient ? 0 : 1);
        EXPECT_EQ(G.ambient.viewambi, c.ambientOptions ? 0 : 1);
        EXPECT_EQ(G.ambient.ambidist, c.ambientOptions ? 6 : 0);
        // Rows stored out of order: the range is lowest to highest.
        EXPECT_EQ(G.traces.pointCount, 3);
        // The range is the lowest and highest frequency, 30 and 1000, not the first and last row
        // (500 and 1000).
        EXPECT_FLOAT_EQ(G.scale.startfreq, 30.f);
        EXPECT_FLOAT_EQ(G.scale.stopfreq, 1000.f);
        // Never reset in the loop, so this shows no case refreshed the measure panel.
        EXPECT_EQ(panelRefreshes, 0);
    }
}

// Each kind of file that is no loadable measurement: the load must show one message and change no
// member of the state.
TEST_F(LoadMeasurementTest, FilesThatAreNoMeasurementAreRefusedAndChangeNothing)
{
    const QStringList measurement{QStringLiteral("create table Measurement (Frequency REAL)")};
    struct Case {
        const char* what;
        std::function<QString()> make;
    };
    const Case cases[] = {
        {"missing", [&] { return home.file(QStringLiteral("none.mes")); }},
        {"not a database",
         [&] {
             // The QFile closes when the lambda returns, so the text is on disk before the load
             // reads it.
             QFile f(home.file(QStringLiteral("text.mes")));
             f.open(QIODevice::WriteOnly);
             f.write("just some text, no database");
             return f.fileName();
         }},
        {"no Settings table", [&] { return makeDatabase(QStringLiteral("a.mes"), measurement); }},
        {"no Measurement table",
         [&] { return makeDatabase(QStringLiteral("b.mes"), {QStringLiteral("create table Settings (Vernr SMALLINT)"),
                                                              QStringLiteral("insert into Settings values (100)")}); }},
        {"no Settings row", [&] { return makeFile(QStringLiteral("c.mes"), {}, {100.f}); }},
        {"Vernr 99", [&] { return makeFile(QStringLiteral("d.mes"), {{QStringLiteral("Vernr"), 99}, {QStringLiteral("Mode"), 1}}, {1.f}); }},
        {"Vernr 103", [&] { return makeFile(QStringLiteral("e.mes"), {{QStringLiteral("Vernr"), 103}, {QStringLiteral("Mode"), 1}}, {1.f}); }},
        {"Vernr empty", [&] { return makeFile(QStringLiteral("f.mes"), {{QStringLiteral("Mode"), 1}}, {1.f}); }},
        {"Vernr text", [&] { return makeFile(QStringLiteral("g.mes"), {{QStringLiteral("Vernr"), QStringLiteral("x")}}, {1.f}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Recognisable values set before each load, checked again afterwards to prove the refused
        // load touched none of them.
        InitSharedState();
        switches.clear();
        home.dialogs().clear();
        G.paths.measFilePath = QStringLiteral("/shown/before.mes");
        G.display.displayFromFile = 1;
        G.traces.sampleTrace[5] = -80;
        G.analyzer.centerfreq = 123;
        const QString path = c.make();
        // The check that the load uses reports a problem for every case, the same files the load
        // refuses.
        EXPECT_FALSE(MeasurementFileProblem(path).isEmpty());
        EXPECT_FALSE(LoadMeasurementFileAt(path));
        ASSERT_EQ(home.dialogs().messages().size(), 1);
        // Recorded messages are the title, a bar, then the text.
        EXPECT_TRUE(home.dialogs().messages()[0].startsWith(QStringLiteral("Select Measurement|")));
        EXPECT_TRUE(switches.isEmpty());
        EXPECT_EQ(G.paths.measFilePath, QStringLiteral("/shown/before.mes"));
        EXPECT_EQ(G.display.displayFromFile, 1);
        EXPECT_EQ(G.traces.sampleTrace[5], -80);
        EXPECT_EQ(G.modeState.mode, 0);
        EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 123.f);
    }
}

// A run stopped or killed before it wrote its header leaves its file with
// the three tables and nothing in them: it loads as a run that stored
// nothing, in the mode in use, and takes nothing from the file.
TEST_F(LoadMeasurementTest, ARunFileWithoutItsHeaderLoadsAsARunThatStoredNothing)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "in EMC mode" : "in normal mode");
        const QString path = home.file(QStringLiteral("run%1.emc").arg(mode));
        // CreateMeasurementFileAt leaves all three tables empty. Unlike the "no Settings row" case
        // above, which has a row but no header, a file with neither is taken as an interrupted
        // run.
        ASSERT_TRUE(CreateMeasurementFileAt(path));  // as the run makes it
        switches.clear();
        home.dialogs().clear();
        G.modeState.mode = uint8_t(mode);
        G.display.displayFromFile = 0;
        G.traces.pointCount = 2001;
        G.traces.sampleTrace[5] = -80;
        G.scale.startfreq = 30;
        G.scale.stopfreq = 1000;
        G.print.note = QStringLiteral("notes of the result before");
        G.print.headline = QStringLiteral("HEADLINE BEFORE");
        // An empty string: the file counts as no problem, although the load below still tells the
        // user it holds nothing.
        EXPECT_EQ(MeasurementFileProblem(path), QString());
        EXPECT_TRUE(LoadMeasurementFileAt(path));
        // Two carriage returns separate the message text from the path in every message these
        // tests check.
        const QChar CR(13);
        EXPECT_EQ(home.dialogs().messages(),
                  QStringList{QStringLiteral("Select Measurement|The run that made this file was interrupted before "
                                             "it stored anything: the file holds no results.") +
                              CR + CR + path});
        // The switch follows the mode already in use, since the file has no Mode to take.
        EXPECT_EQ(switches, QStringList{mode ? QStringLiteral("emc") : QStringLiteral("normal")});
        EXPECT_EQ(G.modeState.mode, mode);
        EXPECT_EQ(G.paths.measFilePath, path);
        EXPECT_EQ(G.display.displayFromFile, 1);
        // The switch erased the traces, so no points are left and the sample that held -80 is back
        // to 0.
        EXPECT_EQ(G.traces.pointCount, 0);
        EXPECT_EQ(G.traces.sampleTrace[5], 0);
        // Range, note and headline are not in the empty file and keep their earlier values.
        EXPECT_FLOAT_EQ(G.scale.startfreq, 30.f);
        EXPECT_FLOAT_EQ(G.scale.stopfreq, 1000.f);
        EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("notes of the result before"));
        EXPECT_EQ(G.print.headline.trimmed(), QStringLiteral("HEADLINE BEFORE"));
        EXPECT_EQ(G.paths.measFileIdentity.path, path);
        EXPECT_EQ(G.ui.redrawRequest, 1);
    }
}

// Where the program finds a results folder (a file loaded from it), what a
// save killed there left goes; a file another running save writes stays.
TEST_F(LoadMeasurementTest, ALoadTakesAwayWhatAKilledSaveLeftInTheFilesFolder)
{
    // A results folder holding one real saved file; the load of it is what triggers the clean-up
    // checked below.
    const QString folder = home.file(QStringLiteral("results"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/saved.mes");
    ASSERT_TRUE(SaveMeasurementFile(path));
    // A temporary name for a process that no longer runs, and below its journal too, each filled
    // with 4096 bytes.
    const QString killed = tempfiles::NameFor(QStringLiteral("other.mes"), DeadProcessId(), QStringLiteral("k1LLed"));
    for (const QString& name : {killed, killed + QStringLiteral("-journal")}) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // A writer that is still running keeps its own temporary file open in the same folder; its
    // file must survive the clean-up.
    TempFileWriter other(folder, QStringLiteral("running.mes"));
    // Prints why the writer could not start, if it could not.
    ASSERT_FALSE(other.path().isEmpty()) << other.failure().toStdString();
    EXPECT_TRUE(LoadMeasurementFileAt(path));
    EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + killed));
    EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + killed + QStringLiteral("-journal")));
    EXPECT_TRUE(QFileInfo::exists(other.path()));
}

// The mark of its own in the header of the file at path; 0 for none.
quint32 MarkOf(const QString& path)
{
    // Opens the file with the same reader the other tests use and reads the mark from the header
    // of its database.
    MeasurementFileReader r;
    EXPECT_TRUE(r.open(path));
    return FileMarkOf(r.database());
}

// Every file the program makes carries a mark of its own: each save (over
// the same name too), each automatic store, each run's file.
TEST_F(LoadMeasurementTest, EveryFileMadeCarriesAMarkOfItsOwn)
{
    const QString saved = home.file(QStringLiteral("saved.mes"));
    std::vector<quint32> marks;
    // Two saves to one name must still give the file two different marks.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(SaveMeasurementFile(saved));
        marks.push_back(MarkOf(saved));
    }
    G.autostore.autostoreBaseName = home.file(QStringLiteral("auto"));
    G.autostore.autostoreCounter = 0;
    QStringList stored;
    // The hook records each stored path, so the marks of both automatic stores can be read.
    Hooks().autostoreFileStored = [&](const QString& p) { stored << p; };
    for (int i = 0; i < 2; ++i)
        AutoSaveMeasurement();
    ASSERT_EQ(stored.size(), 2);
    for (const QString& p : stored)
        marks.push_back(MarkOf(p));
    ASSERT_TRUE(CreateMeasurementFileAt(home.file(QStringLiteral("run.emc"))));
    marks.push_back(MarkOf(home.file(QStringLiteral("run.emc"))));
    // Compares each mark with every earlier one: all five must be non-zero and pairwise different.
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_NE(marks[i], 0u) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(marks[i], marks[j]) << i << " " << j;
    }
}

// Two benches save a result of one kind under one name, and the notes of
// the first are confirmed by a writer killed inside its commit on a slow
// medium (the file written seconds after its journal). The folders are
// merged without replacing a file: the first bench's journal comes to lie
// beside the second bench's result. That result loads as itself, the
// journal is set aside and the user told how to get the changes back; put
// back beside the first bench's result as the message says, the journal is
// played into it, which loads whole again.
TEST_F(LoadMeasurementTest, ABenchsJournalMergedBesideAnotherBenchsResultOfOneKindIsPlayedOnlyIntoItsOwn)
{
    // Two results of one kind, both saved with the note BENCH, in two folders.
    const QString first = home.file(QStringLiteral("bench1/r.mes"));
    const QString second = home.file(QStringLiteral("bench2/r.mes"));
    G.print.note = QStringLiteral("BENCH");
    for (const QString& path : {first, second}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(SaveMeasurementFile(path));
    }
    // The notes and the levels in one transaction, killed after three pages.
    ASSERT_TRUE(KillInCommit(first, 3,
                             {QStringLiteral("update Settings set note = 'HALF'"),
                              QStringLiteral("update Measurement set Maxhold_dBmW = -99")}));
    ASSERT_TRUE(SeenWrittenIn(first, 10));
    // The journal is renamed to lie beside the second bench's file; rename returns 0 on success.
    const QString moved = second + QStringLiteral("-journal");
    ASSERT_EQ(std::rename(QFile::encodeName(first + QStringLiteral("-journal")).constData(),
                          QFile::encodeName(moved).constData()),
              0);

    // What a load shows of the file at path: its note, and whether any level is -99.
    const auto loaded = [&](const QString& path) {
        home.dialogs().clear();
        EXPECT_TRUE(LoadMeasurementFileAt(path));
        MeasurementFileReader r;
        EXPECT_TRUE(r.open(path));
        bool half = false;
        for (const MeasurementRow& row : r.rows())
            half = half || row.at(Maxhold) == -99.f;
        return G.print.note.trimmed() + (half ? QStringLiteral(", levels of the killed commit") : QString());
    };
    // The second file loads as BENCH with no -99 level: the foreign journal was not played into
    // it.
    EXPECT_EQ(loaded(second), QStringLiteral("BENCH"));
    const QString aside = moved + QStringLiteral(".not-this-file");
    const QChar CR(13);
    // The message names the new name of the journal and the rule for putting it back.
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Select Measurement|A program ended while writing to this name, but the "
                                         "file has been replaced or changed since, so its unfinished changes were "
                                         "not played into it and now lie beside it as \"r.mes-journal.not-this-file\". "
                                         "Put beside the file they were written for, under that file's name "
                                         "followed by \"-journal\", they are played into it when it is next "
                                         "opened.") +
                          CR + CR + second});
    EXPECT_TRUE(QFileInfo::exists(aside));

    // Done as the message says: the journal goes back beside the first bench's file under its name
    // plus "-journal".
    ASSERT_EQ(std::rename(QFile::encodeName(aside).constData(),
                          QFile::encodeName(first + QStringLiteral("-journal")).constData()),
              0);
    // Playing the journal undoes the pages the killed commit wrote, so the note is BENCH again and
    // no level is -99.
    EXPECT_EQ(loaded(first), QStringLiteral("BENCH"));
    EXPECT_EQ(home.dialogs().messages(), QStringList());
    // The journal was used up by being played in.
    EXPECT_FALSE(QFileInfo::exists(first + QStringLiteral("-journal")));
}

TEST_F(LoadMeasurementTest, AFileAnotherProgramHoldsLockedIsToldInUseNotWrong)
{
    const QString path = home.file(QStringLiteral("locked.mes"));
    ASSERT_TRUE(SaveMeasurementFile(path));
    // The file's bytes before the lock, to prove afterwards that the refused load wrote nothing.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    G.paths.measFilePath = QStringLiteral("/shown/before.mes");
    {
        // Holds the file locked for as long as this scope lasts.
        LockedElsewhere other(path);
        ASSERT_TRUE(other.locked());
        home.dialogs().clear();
        EXPECT_FALSE(LoadMeasurementFileAt(path));
        const QChar CR(13);
        // The driver's own error text follows the path, two carriage returns after it.
        EXPECT_EQ(home.dialogs().messages(),
                  QStringList{QStringLiteral("Select Measurement|This measurement file is in use by another program:") +
                              CR + CR + path + CR + CR + QStringLiteral("database is locked")});
        EXPECT_EQ(G.paths.measFilePath, QStringLiteral("/shown/before.mes"));
        EXPECT_TRUE(switches.isEmpty());
    }
    // The bytes are unchanged after the lock ended.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Free again, it loads.
    home.dialogs().clear();
    // The lock ended with its scope, so the same file now loads without any message.
    EXPECT_TRUE(LoadMeasurementFileAt(path));
    EXPECT_TRUE(home.dialogs().messages().isEmpty());
}

TEST_F(LoadMeasurementTest, EmptyAndUnfitValuesKeepTheirMembers)
{
    // Two blanks and 900 letters: longer than a note may be.
    const QString longNote = QStringLiteral("  ") + QString(900, QLatin1Char('n'));
    // Each field is unfit in its own way: span empty, centerfreq text, bandwith 70000 beyond a
    // 16-bit number, unit not in the table; the file has no Measurement rows.
    const QString path = makeFile(QStringLiteral("odd.mes"),
                                  {{QStringLiteral("Vernr"), 100},
                                   {QStringLiteral("Mode"), 0},
                                   {QStringLiteral("span"), QVariant()},
                                   {QStringLiteral("centerfreq"), QStringLiteral("abc")},
                                   {QStringLiteral("bandwith"), 70000},  // no 16-bit number
                                   {QStringLiteral("viewsample"), 0},
                                   {QStringLiteral("unit"), QStringLiteral("furlong")},
                                   {QStringLiteral("note"), longNote}},
                                  {});
    G.analyzer.span = 50;
    G.analyzer.centerfreq = 77;
    G.analyzer.bandwith = 9;
    G.analyzer.unitoffset = 5;
    G.scale.startfreq = 11;
    G.scale.stopfreq = 22;
    ASSERT_TRUE(LoadMeasurementFileAt(path));
    // Each unfit value leaves the member it would have set as it was before the load.
    EXPECT_EQ(G.analyzer.span, 50);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 77.f);
    EXPECT_EQ(G.analyzer.bandwith, 9);
    // The normal switch set viewsample to 1; the file's 0 is taken after it.
    EXPECT_EQ(G.view.viewsample, 0);  // taken after the switch set it
    // Leading blanks cut and the rest cut to 800 letters: 900 n become 800.
    EXPECT_EQ(G.print.note.value(), QString(800, QLatin1Char('n')));
    // A unit that is not in the table: "dBmW" without offset.
    EXPECT_EQ(G.analyzer.unitName.trimmed(), QStringLiteral("dBmW"));
    EXPECT_FLOAT_EQ(G.analyzer.unitoffset, 0.f);
    // No Measurement rows: no points, the range as it was.
    EXPECT_EQ(G.traces.pointCount, 0);
    EXPECT_FLOAT_EQ(G.scale.startfreq, 11.f);
    EXPECT_FLOAT_EQ(G.scale.stopfreq, 22.f);
    EXPECT_EQ(G.display.displayFromFile, 1);
}

TEST_F(LoadMeasurementTest, FieldsAreFoundInAnyCaseAndMissingOnesKeepTheirMembers)
{
    // Table and column names in upper, lower and mixed case, and a Settings row with only three
    // fields.
    const QString path = makeDatabase(
        QStringLiteral("few.emc"),
        {QStringLiteral("create table SETTINGS (VERNR SMALLINT, mode TINYINT, CenterFreq REAL)"),
         QStringLiteral("insert into SETTINGS values (102, 2, 87.5)"),
         QStringLiteral("create table measurement (FREQUENCY REAL, maxhold_dbmw REAL)"),
         QStringLiteral("insert into measurement values (30, -50), (null, -51), (1000, -52)")});
    // Neither reflevel nor configname is in the file, so both must keep these values.
    G.analyzer.reflevel = -25;
    G.workplace.configname = QStringLiteral("Kept config");
    ASSERT_TRUE(LoadMeasurementFileAt(path));
    EXPECT_EQ(G.modeState.mode, 2);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 87.5f);
    EXPECT_FLOAT_EQ(G.analyzer.reflevel, -25.f);
    // The test name is taken from the kept configname, since the file brings none.
    EXPECT_EQ(G.emcTest.testName.trimmed(), QStringLiteral("Kept config"));
    // Three rows, one with a null frequency: 2 points.
    EXPECT_EQ(G.traces.pointCount, 2);  // a row without a frequency carries no point
    EXPECT_FLOAT_EQ(G.scale.stopfreq, 1000.f);
}

}  // namespace

namespace {

TEST_F(LoadMeasurementTest, ARowWhoseFrequencyIsNoNumberIsSkippedNotTheWholeFile)
{
    // A file with rows at 30, 500 and 90; two bad rows are added to it below.
    const QString path = makeFile(QStringLiteral("text-cell.mes"),
                                  {{QStringLiteral("Vernr"), 100}, {QStringLiteral("Mode"), 0}}, {30.f, 500.f, 90.f});
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        QSqlQuery q(w.database());
        // A text frequency and 1e300, which is too large for a float; both rows must be skipped,
        // not the whole file.
        ASSERT_TRUE(q.exec(QStringLiteral("insert into Measurement (Frequency, Maxhold_dBmW) values ('abc', -20)")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into Measurement (Frequency, Maxhold_dBmW) values (1e300, -20)")));
    }
    // Bad rows do not make the file a problem.
    EXPECT_TRUE(MeasurementFileProblem(path).isEmpty());
    ASSERT_TRUE(LoadMeasurementFileAt(path));
    // Only the three good rows count, so the range is 30 to 500.
    EXPECT_EQ(G.traces.pointCount, 3);
    EXPECT_FLOAT_EQ(G.scale.startfreq, 30.f);
    EXPECT_FLOAT_EQ(G.scale.stopfreq, 500.f);
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(path));
    EXPECT_EQ(r.rows().size(), 3u);  // the chart's reader skips the same rows
}

TEST_F(LoadMeasurementTest, MarkupFromAFileIsShownAsPlainText)
{
    const QString link = QStringLiteral("<a href=\"file:///etc/passwd\">click</a>");
    // Markup in the version field makes the load refuse the file and show the field's value in its
    // message.
    const QString path = makeFile(QStringLiteral("html.mes"), {{QStringLiteral("Vernr"), link}}, {1.f});
    // No recorder, so the load shows a real QMessageBox, which the timer below inspects.
    SetDialogs(nullptr);  // the program's own message boxes
    // Starts as RichText, so only a box that was really inspected can leave PlainText here.
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    QObject scope;  // ends the timer below with the test, should no box run it
    // Fires once the load's message box runs its event loop, reads its label and closes it.
    QTimer::singleShot(0, &scope, Guarded([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        // The box's text label, found by the object name Qt gives it.
        auto* label = Control<QLabel>(box, "qt_msgbox_label");
        shown = label->text();
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // Accepting closes the box, which lets the load return.
        box->accept();
    }));
    EXPECT_FALSE(LoadMeasurementFileAt(path));
    // Gives the fixture its recorder back before the checks and TearDown.
    SetDialogs(&home.dialogs());
    EXPECT_EQ(format, Qt::PlainText);
    // The markup shows as it was written, not as a link.
    EXPECT_TRUE(shown.contains(link)) << shown.toStdString();
}

}  // namespace
