// A loaded result is the file it was loaded from and what that file held:
// a result copied over in place, moved away or deleted is told, and neither
// "&OK" of the notes, nor a print, nor a redraw takes anything from the file
// now at its path as if it were the loaded one. A result its writer left
// mid-write loads as it was last confirmed; an overlay's copy-up is no
// replacement.
#include "LockedElsewhere.h"
#include "LoadedResult.h"
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/State.h"
#include "display/ChartView.h"
#include "display/Display.h"
#include "display/Surface.h"
#include "files/MeasurementFile.h"
#include "mainwin/MDI.h"
#include "MainWindowControls.h"
#include "preview/ui/NotesWindow.h"
#include "report/PrintJob.h"
#include "report/Report.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

namespace {

const QChar CR(13);

class ShownResult : public OfflineMainWindowTest {
protected:
    void TearDown() override
    {
        delete NotesWindow::instance();
        ReportPrinterChoice() = PrinterChoice{};
        OfflineMainWindowTest::TearDown();
    }

    // An EMC result with its own date, peak level and notes, and the limit
    // lines given (none by default).
    static void makeResult(const QString& path, const QString& date, float peak, const QString& note,
                           const std::vector<CurvePoint>& line1 = {})
    {
        QFile::remove(path);
        ASSERT_TRUE(CreateMeasurementFileAt(path));
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        for (float f : {30.f, 500.f, 1000.f}) {
            MeasurementRow row;
            row.value[MeasurementFormat::Frequency] = f;
            row.value[MeasurementFormat::Maxhold] = peak;
            ASSERT_TRUE(w.appendRow(row));
        }
        ASSERT_TRUE(w.writeLimitlines(line1, {}));
        ASSERT_TRUE(w.appendSettings({{QStringLiteral("Vernr"), MeasurementFormat::VersionEmc},
                                      {QStringLiteral("Mode"), 1},
                                      {QStringLiteral("dat"), date},
                                      {QStringLiteral("configname"), QStringLiteral("Radiated 30 - 1000 MHz")},
                                      {QStringLiteral("unit"), QStringLiteral("dBµV")},
                                      {QStringLiteral("viewmaxhold"), 1},
                                      {QStringLiteral("viewlimitmax"), 0},
                                      {QStringLiteral("viewlimitave"), 0},
                                      {QStringLiteral("grafikmin"), -200},
                                      {QStringLiteral("grafikmax"), 0},
                                      {QStringLiteral("note"), note.leftJustified(800)}}));
    }
    QString resultA() { return home.file(QStringLiteral("a.emc")); }
    QString resultB() { return home.file(QStringLiteral("b.emc")); }
    // A and B; B measured at the same time as A and alike but for its limit
    // line (and its notes, which are no part of a result's identity) when
    // limitsOnly.
    void makeBoth(bool limitsOnly = false)
    {
        makeResult(resultA(), QStringLiteral("2026-03-01T10:00:00"), -60, QStringLiteral("note of A"));
        if (limitsOnly)
            makeResult(resultB(), QStringLiteral("2026-03-01T10:00:00"), -60, QStringLiteral("note of B"),
                       {{30.f, -50.f}, {1000.f, -40.f}});
        else
            makeResult(resultB(), QStringLiteral("2026-03-02T11:30:00"), -30, QStringLiteral("note of B"));
    }
    void load(const QString& path) { LoadResult(mdi.get(), home, path); }
    // The toolbar's "Notes", a few words typed, "&OK".
    void typeAndConfirm(const QString& words)
    {
        QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command5"), Qt::LeftButton);
        NotesWindow* n = NotesWindow::instance();
        ASSERT_NE(n, nullptr);
        QTest::keyClicks(Control<QPlainTextEdit>(n, "Text1"), words);
        QTest::mouseClick(Control<QPushButton>(n, "Command3"), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Pixels of the peak trace's colour on the chart after a redraw.
    static int peakPixels()
    {
        DrawDisplay();
        ChartView* v = CurrentChartView();
        if (!v || !v->chart())
            return -1;
        const QImage img = v->chart()->image().convertToFormat(QImage::Format_RGB32);
        const QRgb peak = FromRgbValue(G.colors.screen(ColorTable::Maxhold)).rgb();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) == peak;
        return n;
    }
    QStringList pdfFiles() const
    {
        return QDir(home.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }
    QStringList messagesTitled(const QString& title)
    {
        return home.dialogs().messages().filter(QRegularExpression(QStringLiteral("^") + title + QStringLiteral("\\|")));
    }
};

// B copied over A in place with cp keeps A's inode, birth time and handle;
// B moved to A's name, or A deleted, leaves no A at all. Each road that reads
// the loaded result says so in its own words, once, and takes nothing of B:
// "&OK" writes no note into B, a print makes no PDF, a redraw draws no trace
// (and a second redraw tells nothing more).
TEST_F(ShownResult, AResultNoLongerTheLoadedOneIsToldAndNothingIsTakenFromTheFileAtItsPath)
{
    enum Change { CopiedOverInPlace, CopiedOverByOneWithOtherLimitLines, OtherMovedToItsName, Deleted };
    enum Road { NotesOk, Print, Redraw };
    struct Case {
        const char* name;
        Change change;
        Road road;
        const char* reason;
    } cases[] = {
        {"copied over in place, then OK", CopiedOverInPlace, NotesOk, "it has been replaced: load it again"},
        {"copied over in place, then a print", CopiedOverInPlace, Print, "it has been replaced: load it again"},
        {"copied over in place, then a redraw", CopiedOverInPlace, Redraw, "it has been replaced: load it again"},
        {"copied over in place by one that differs only in its limit line, then a redraw",
         CopiedOverByOneWithOtherLimitLines, Redraw, "it has been replaced: load it again"},
        {"another moved to its name, then a print", OtherMovedToItsName, Print, "it has been replaced: load it again"},
        {"deleted, then a print", Deleted, Print, "it has been moved or deleted: No such file or directory"},
    };
    ReportPrinterChoice().toFile = true;
    ReportPrinterChoice().pdfFile = home.file(QStringLiteral("report.pdf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeBoth(c.change == CopiedOverByOneWithOtherLimitLines);
        load(resultA());
        // The loaded result itself: each road works.
        const FileIdentity loaded = IdentityOf(resultA());
        EXPECT_GT(peakPixels(), 0);
        const int pdfsBefore = pdfFiles().size();
        EXPECT_TRUE(PrintReport(PrintJobKind::Automatic));
        EXPECT_EQ(pdfFiles().size(), pdfsBefore + 1);
        home.dialogs().clear();

        switch (c.change) {
        case CopiedOverInPlace:
        case CopiedOverByOneWithOtherLimitLines:
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {resultB(), resultA()}), 0);
            {
                const FileIdentity now = IdentityOf(resultA());
                ASSERT_EQ(now.inode, loaded.inode);
                ASSERT_EQ(now.birthNs, loaded.birthNs);
                ASSERT_EQ(now.handle, loaded.handle);
            }
            break;
        case OtherMovedToItsName:
            ASSERT_EQ(std::rename(QFile::encodeName(resultB()).constData(), QFile::encodeName(resultA()).constData()),
                      0);
            break;
        case Deleted:
            ASSERT_TRUE(QFile::remove(resultA()));
            break;
        }
        const QString told = resultA() + CR + CR + QLatin1String(c.reason);
        switch (c.road) {
        case NotesOk:
            typeAndConfirm(QStringLiteral(" typed for A"));
            EXPECT_EQ(messagesTitled(QStringLiteral("Notes")),
                      QStringList{QStringLiteral("Notes|The notes could not be written into the measurement file:") +
                                  CR + CR + told});
            EXPECT_EQ(StoredNoteOf(resultA()), QStringLiteral("note of B"));
            EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("note of A typed for A"));
            break;
        case Print: {
            const int pdfs = pdfFiles().size();
            EXPECT_FALSE(PrintReport(PrintJobKind::Interactive));
            EXPECT_FALSE(PrintReport(PrintJobKind::Automatic));
            EXPECT_EQ(pdfFiles().size(), pdfs);
            const QString text = QStringLiteral("Print|The report was not printed: the measurement file it shows is "
                                                "no longer the one loaded.") +
                                 CR + CR + told;
            EXPECT_EQ(messagesTitled(QStringLiteral("Print")), (QStringList{text, text}));
            break;
        }
        case Redraw:
            EXPECT_EQ(peakPixels(), 0);
            EXPECT_EQ(peakPixels(), 0);
            EXPECT_EQ(messagesTitled(QStringLiteral("Select Measurement")),
                      QStringList{QStringLiteral("Select Measurement|The loaded measurement file cannot be shown:") +
                                  CR + CR + told});
            break;
        }
        // Loaded again, the file now there is the result shown, and every road takes it.
        if (c.change != Deleted) {
            home.dialogs().clear();
            load(resultA());
            EXPECT_GT(peakPixels(), 0);
            typeAndConfirm(QStringLiteral(", checked"));
            EXPECT_EQ(StoredNoteOf(resultA()), QStringLiteral("note of B, checked"));
            EXPECT_EQ(home.dialogs().messages(), QStringList());
        }
    }
}

// Another instance that measured into the result finishes while it is
// loaded here: its run's end writes the level window and the notes into the
// Settings row. That is still the result loaded: it is drawn, printed and
// takes notes.
TEST_F(ShownResult, AResultWhoseRunEndsInAnotherInstanceIsStillTheLoadedOne)
{
    ReportPrinterChoice().toFile = true;
    ReportPrinterChoice().pdfFile = home.file(QStringLiteral("report.pdf"));
    makeResult(resultA(), QStringLiteral("2026-03-01T10:00:00"), -60, QStringLiteral("note of A"));
    load(resultA());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-instance"));
        db.setDatabaseName(resultA());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("update Settings set grafikmin = -120, grafikmax = -10, note = 'its end'")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-instance"));
    home.dialogs().clear();
    EXPECT_GT(peakPixels(), 0);
    const int pdfs = pdfFiles().size();
    EXPECT_TRUE(PrintReport(PrintJobKind::Automatic));
    EXPECT_EQ(pdfFiles().size(), pdfs + 1);
    typeAndConfirm(QStringLiteral(", read"));
    EXPECT_EQ(StoredNoteOf(resultA()), QStringLiteral("note of A, read"));
    EXPECT_EQ(home.dialogs().messages(), QStringList());
}

// The loaded result is held by another program when a print is asked for:
// no report is made without its traces, and the reason is told.
TEST_F(ShownResult, APrintOfAResultThatCannotBeReadNowIsToldAndMakesNothing)
{
    ReportPrinterChoice().toFile = true;
    ReportPrinterChoice().pdfFile = home.file(QStringLiteral("report.pdf"));
    makeResult(resultA(), QStringLiteral("2026-03-01T10:00:00"), -60, QStringLiteral("note of A"));
    load(resultA());
    HeldExclusively holder(resultA());
    ASSERT_TRUE(holder.held()) << holder.failure().toStdString();
    home.dialogs().clear();
    const int pdfs = pdfFiles().size();
    EXPECT_FALSE(PrintReport(PrintJobKind::Automatic));
    EXPECT_EQ(pdfFiles().size(), pdfs);
    EXPECT_EQ(messagesTitled(QStringLiteral("Print")),
              QStringList{QStringLiteral("Print|The report was not printed: the measurement file it shows cannot be "
                                         "read.") +
                          CR + CR + resultA() + CR + CR +
                          QStringLiteral("it is in use by another program: database is locked")});
    ASSERT_TRUE(holder.release());
    // Free again, the same result prints.
    home.dialogs().clear();
    EXPECT_TRUE(PrintReport(PrintJobKind::Automatic));
    EXPECT_EQ(pdfFiles().size(), pdfs + 1);
    EXPECT_EQ(home.dialogs().messages(), QStringList());
}

// A writer killed within its transaction (the program, or the machine,
// ended during "&OK" or a run) leaves its journal beside the result: the
// load undoes it in a folder that can be written, and the result loads with
// its confirmed note and rows. On a medium that cannot be written the load
// says what happened and what to do, and the result loads once copied with
// its journal to where it can be written.
TEST_F(ShownResult, AResultLeftWithAJournalByAKilledWriterLoadsAsLastConfirmed)
{
    for (const bool readOnlyMedium : {false, true}) {
        SCOPED_TRACE(readOnlyMedium ? "on a read-only medium" : "in a folder that can be written");
        const QString medium = home.file(readOnlyMedium ? QStringLiteral("medium") : QStringLiteral("folder"));
        ASSERT_TRUE(QDir().mkpath(medium));
        const QString a = medium + QStringLiteral("/a.emc");
        makeResult(a, QStringLiteral("2026-03-01T10:00:00"), -60, QStringLiteral("note of A"));
        HeldExclusively writer(a, HeldExclusively::Way::Writing);
        ASSERT_TRUE(writer.held()) << writer.failure().toStdString();
        ASSERT_TRUE(writer.kill());
        const QString journal = a + QStringLiteral("-journal");
        ASSERT_TRUE(QFile::exists(journal));
        home.dialogs().clear();

        QString loadable = a;
        if (readOnlyMedium) {
            const QByteArray dir = QFile::encodeName(medium);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(dir.constData(), dir.constData(), nullptr, MS_BIND, nullptr) != 0)
                GTEST_SKIP() << "no read-only medium can be mounted here (a mount needs root)";
            if (::mount(nullptr, dir.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                ::umount2(dir.constData(), MNT_DETACH);
                GTEST_SKIP() << "no read-only medium can be mounted here (a mount needs root)";
            }
            home.dialogs().fileAnswers = {a};
            Control<QAction>(mdi.get(), "mnulmeasure")->trigger();
            EXPECT_EQ(home.dialogs().messages(),
                      QStringList{QStringLiteral("Select Measurement|This measurement file cannot be read:") + CR + CR +
                                  a + CR + CR +
                                  QStringLiteral("A program ended while it was writing this file, and its "
                                                 "unfinished changes wait in \"a.emc-journal\" beside it. They can "
                                                 "only be undone where the file and its folder can be written "
                                                 "(Read-only file system): copy both files into such a folder and "
                                                 "load the file from there.")});
            EXPECT_NE(G.paths.measFilePath, a);
            // As the message says: both files copied to a folder that can be written.
            const QString copy = home.file(QStringLiteral("copied"));
            ASSERT_TRUE(QDir().mkpath(copy));
            ASSERT_TRUE(QFile::copy(a, copy + QStringLiteral("/a.emc")));
            ASSERT_TRUE(QFile::copy(journal, copy + QStringLiteral("/a.emc-journal")));
            ::umount2(dir.constData(), MNT_DETACH);
            EXPECT_TRUE(QFile::exists(journal));  // the medium was left as it was
            loadable = copy + QStringLiteral("/a.emc");
            home.dialogs().clear();
        }
        load(loadable);
        EXPECT_EQ(home.dialogs().messages(), QStringList());
        EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("note of A"));
        EXPECT_EQ(G.traces.pointCount, 3);
        EXPECT_FALSE(QFile::exists(loadable + QStringLiteral("-journal")));
        EXPECT_GT(peakPixels(), 0);
        typeAndConfirm(QStringLiteral(", confirmed"));
        EXPECT_EQ(StoredNoteOf(loadable), QStringLiteral("note of A, confirmed"));
        EXPECT_EQ(home.dialogs().messages(), QStringList());
    }
}

// After such a kill the user restores another result (a backup of Monday's,
// with its own limit line) over the file, as cp does: it loads as itself,
// none of the dead writer's pages played into it, and the user is told
// where the journal now lies. So is a file that is no result at all, which
// is then refused as such.
TEST_F(ShownResult, ABackupCopiedOverAResultBesideAKilledWritersJournalLoadsAsItselfAndIsTold)
{
    const QString a = resultA();
    const QString monday = home.file(QStringLiteral("monday.emc"));
    const QString text = home.file(QStringLiteral("notes.txt"));
    std::vector<CurvePoint> line;
    for (int i = 0; i < 400; ++i)
        line.push_back({30.f + 2.f * float(i), -50.f});
    makeResult(monday, QStringLiteral("2026-03-02T11:30:00"), -30, QStringLiteral("note of Monday"), line);
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("a text of the user's\n").repeated(2000));
    }
    const QString told = QStringLiteral("Select Measurement|A program ended while writing to this name, but the "
                                        "file has been replaced or changed since, so its unfinished changes were "
                                        "not played into it and now lie beside it as "
                                        "\"a.emc-journal.not-this-file\"."
                                         " Put beside the file they were written for, under that file's name "
                                         "followed by \"-journal\", they are played into it when it is next opened.") +
                         CR + CR + a;
    for (const bool result : {true, false}) {
        SCOPED_TRACE(result ? "a result copied over it" : "a text copied over it");
        for (const QString& f : QDir(home.path()).entryList({QStringLiteral("a.emc*")}, QDir::Files))
            QFile::remove(home.file(f));
        makeResult(a, QStringLiteral("2026-03-03T10:00:00"), -60, QStringLiteral("note of Tuesday"));
        HeldExclusively writer(a, HeldExclusively::Way::Writing);
        ASSERT_TRUE(writer.held()) << writer.failure().toStdString();
        ASSERT_TRUE(writer.kill());
        const QString journal = a + QStringLiteral("-journal");
        ASSERT_TRUE(QFile::exists(journal));
        const QString restored = result ? monday : text;
        {
            QFile from(restored), to(a);
            ASSERT_TRUE(from.open(QIODevice::ReadOnly));
            ASSERT_TRUE(to.open(QIODevice::WriteOnly | QIODevice::Truncate));  // the same file, as cp writes it
            ASSERT_EQ(to.write(from.readAll()), from.size());
        }
        home.dialogs().clear();
        home.dialogs().fileAnswers = {a};
        Control<QAction>(mdi.get(), "mnulmeasure")->trigger();
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_TRUE(QFile::exists(journal + QStringLiteral(".not-this-file")));
        if (!result) {
            EXPECT_EQ(home.dialogs().messages(),
                      (QStringList{told, QStringLiteral("Select Measurement|This is not a measurement file:") + CR +
                                             CR + a}));
            QFile f(a);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == QByteArray("a text of the user's\n").repeated(2000));
            continue;
        }
        EXPECT_EQ(home.dialogs().messages(), QStringList{told});
        EXPECT_EQ(G.paths.measFilePath, a);
        EXPECT_EQ(G.print.note.trimmed(), QStringLiteral("note of Monday"));
        EXPECT_EQ(G.traces.pointCount, 3);
        EXPECT_GT(peakPixels(), 0);
        MeasurementFileReader r;
        ASSERT_TRUE(r.open(a));
        EXPECT_EQ(r.rows().size(), 3u);
        EXPECT_EQ(r.limitLine(1).size(), line.size());
    }
}

// A run's file that stored nothing, loaded while the notes window of the
// result before is open: notes confirmed there now are for the file shown,
// which has no place for them, and never go into the result shown before.
TEST_F(ShownResult, NotesConfirmedWhileARunThatStoredNothingIsShownGoIntoNoOtherResult)
{
    makeBoth();
    const QString empty = home.file(QStringLiteral("stopped.emc"));
    ASSERT_TRUE(CreateMeasurementFileAt(empty));  // as a run stopped at once leaves it
    load(resultA());
    QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command5"), Qt::LeftButton);
    NotesWindow* n = NotesWindow::instance();
    ASSERT_NE(n, nullptr);
    load(empty);
    home.dialogs().clear();
    QTest::keyClicks(Control<QPlainTextEdit>(n, "Text1"), QStringLiteral(" typed while it is shown"));
    QTest::mouseClick(Control<QPushButton>(n, "Command3"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Notes|The notes could not be written into the measurement file:") + CR + CR +
                          empty + CR + CR + QStringLiteral("the file holds no settings row")});
    MeasurementFileReader r;
    ASSERT_TRUE(r.open(resultA()));
    const QVariantMap settings = r.settings();
    EXPECT_EQ(settings.value(QStringLiteral("note")).toString().trimmed(), QStringLiteral("note of A"));
}

// A writer still alive in its transaction leaves the same journal beside the
// result, but it is no one's to undo: the load waits for it or says the file
// is in use, and the writer's own rollback or commit stays its own.
TEST_F(ShownResult, AJournalOfAWriterStillAliveIsNotUndone)
{
    const QString a = home.file(QStringLiteral("a.emc"));
    makeResult(a, QStringLiteral("2026-03-01T10:00:00"), -60, QStringLiteral("note of A"));
    HeldExclusively writer(a, HeldExclusively::Way::Writing);
    ASSERT_TRUE(writer.held()) << writer.failure().toStdString();
    ASSERT_TRUE(QFile::exists(a + QStringLiteral("-journal")));
    home.dialogs().clear();
    home.dialogs().fileAnswers = {a};
    Control<QAction>(mdi.get(), "mnulmeasure")->trigger();
    EXPECT_EQ(home.dialogs().messages(),
              QStringList{QStringLiteral("Select Measurement|This measurement file is in use by another program:") +
                          CR + CR + a + CR + CR + QStringLiteral("database is locked")});
    EXPECT_NE(G.paths.measFilePath, a);
    EXPECT_TRUE(QFile::exists(a + QStringLiteral("-journal")));
    EXPECT_TRUE(writer.running());
    EXPECT_TRUE(writer.release()) << "the writer rolled back and ended";
    EXPECT_EQ(StoredNoteOf(a), QStringLiteral("note of A"));
}

// On an overlay (the root of containers and live systems) the first write
// copies the result up to the upper layer: a new birth time (and handle,
// where the overlay gives one) for the same file. "&OK" writes, and so does
// the next one; the chart keeps drawing it.
TEST_F(ShownResult, OnAnOverlayEveryOkWritesTheNotes)
{
    const QString root = home.file(QStringLiteral("overlay"));
    ASSERT_TRUE(QDir().mkpath(root));
    const QByteArray base = QFile::encodeName(root);
    // In a mount namespace of this process alone, nothing mounted here is
    // seen outside or outlives the process.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", base.constData(), "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "no file system can be mounted here (a mount needs root in its own mount namespace)";
    for (const char* d : {"lower", "upper", "work", "merged"})
        ASSERT_TRUE(QDir(root).mkpath(QLatin1String(d)));
    const QString lowerA = root + QStringLiteral("/lower/a.emc");
    makeResult(lowerA, QStringLiteral("2026-03-01T10:00:00"), -60, QStringLiteral("note of A"));
    const QByteArray options = "lowerdir=" + base + "/lower,upperdir=" + base + "/upper,workdir=" + base + "/work";
    const QByteArray merged = base + "/merged";
    if (::mount("overlay", merged.constData(), "overlay", 0, options.constData()) != 0) {
        ::umount2(base.constData(), MNT_DETACH);
        GTEST_SKIP() << "this system refuses to mount an overlay file system";
    }
    const QString a = QFile::decodeName(merged) + QStringLiteral("/a.emc");
    load(a);
    const FileIdentity before = IdentityOf(a);
    typeAndConfirm(QStringLiteral(", first"));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/upper/a.emc")));  // copied up
    const FileIdentity after = IdentityOf(a);
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_TRUE(after.birthNs != before.birthNs || after.handle != before.handle);
    typeAndConfirm(QStringLiteral(", second"));
    EXPECT_EQ(StoredNoteOf(a), QStringLiteral("note of A, first, second"));
    EXPECT_EQ(home.dialogs().messages(), QStringList());
    EXPECT_GT(peakPixels(), 0);
    EXPECT_EQ(home.dialogs().messages(), QStringList());
    ::umount2(merged.constData(), MNT_DETACH);
    ::umount2(base.constData(), MNT_DETACH);
}

}  // namespace
