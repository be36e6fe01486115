// Paper reports against a real print system: a private print server with
// queues that take jobs, refuse them and vanish, a scheduler that stops
// answering or ends, the analyzer simulated.
#include "MainWindowControls.h"
#include "PrintServer.h"
#include "FakePrintServer.h"
#include "PrintLengths.h"
#include "PickItem.h"
#include "TestDefinitions.h"
#include "TestHome.h"
#include "TestLimit.h"
#include "core/Hooks.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "link/Trigger.h"
#include "link/ui/Toolbox.h"
#include "mainwin/MDI.h"
#include "mainwin/MainWiring.h"
#include "platform/HeldInput.h"
#include "print/PrintSystem.h"
#include "platform/ui/PrinterChooser.h"
#include "platform/SystemError.h"
#include "preview/ui/NotesWindow.h"
#include "preview/ui/PrintWindows.h"
#include "preview/ui/Windows.h"
#include "report/PaperSheets.h"
#include "report/Report.h"
#include "SimulatedMainWindow.h"
#include "rk720sim/simulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QPlainTextEdit>
#include <QPointer>
#include <QAbstractButton>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QtGui/qpa/qwindowsysteminterface.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <cstring>
#include <optional>
#include <cstdio>
#include <random>
#include <map>
#include <unistd.h>
#include <sys/un.h>
#include <sys/socket.h>

namespace {

const QChar CR(13);

// Answers as ScriptedDialogs; "Printer setup" picks the queue named in
// `queue` (and the paper in `paper`), the notes prompt runs
// `whilePromptWaits` before it is answered, and every notice is kept with the
// key that decides which one it updates.
class PrintDialogs : public ScriptedDialogs {
public:
    bool choosePrinter(PrinterOffer& offer) override
    {
        if (inChooser) {
            // The program's own chooser, worked by the test as the user does.
            shown.push_back({QStringLiteral("printer"), QStringLiteral("Printer setup"), QString()});
            printerOffers.push_back(offer);
            QTimer::singleShot(0, Guarded([this] {
                PrinterChooser* w = nullptr;
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* c = qobject_cast<PrinterChooser*>(top); c && c->isVisible())
                        w = c;
                if (!w)
                    throw std::runtime_error("\"Printer setup\" is not shown");
                inChooser(w);
                if (w->isVisible()) {
                    ADD_FAILURE() << "\"Printer setup\" was left open";
                    w->reject();
                }
            }));
            return RunPrinterChooser(offer, nullptr);
        }
        const bool ok = ScriptedDialogs::choosePrinter(offer);
        if (ok && !queue.isEmpty()) {
            offer.printer = queue;
            offer.toFile = false;
        }
        if (ok && paper.isValid())
            offer.paper = paper.key();
        return ok;
    }
    MsgResult message(const QString& title, const QString& text, MsgButtons b, MsgIcon i) override
    {
        if (modal) {
            // As the user sees it: a box that holds every other window until
            // it is answered (here after a moment).
            QMessageBox box;
            box.setWindowModality(Qt::ApplicationModal);
            box.setText(text);
            QTimer::singleShot(300, &box, [&box] { box.accept(); });
            box.exec();
        }
        const MsgResult r = ScriptedDialogs::message(title, text, b, i);
        if (text.startsWith(QStringLiteral("Ready to print notes?")) && whilePromptWaits)
            whilePromptWaits();
        if (title == QStringLiteral("Exit Program") && text.contains(QStringLiteral("Wait for the print system")) &&
            whileCloseAsks)
            whileCloseAsks();
        return r;
    }
    bool waitOrEnd(const QString& title, const std::function<QString()>& text, const std::function<bool()>& over,
                   int ms, const QString& end) override
    {
        if (!closeNowWhen && !timeUpWhen)
            return ScriptedDialogs::waitOrEnd(title, text, over, ms, end);
        // As the wait's box: its text looked at anew every 100 ms, and
        // "Close now" pressed on what it shows the moment closeNowWhen holds.
        QElapsedTimer clock;
        clock.start();
        lastWaitText = text();
        for (;;) {
            if (over() || clock.elapsed() >= ms || (timeUpWhen && timeUpWhen())) {
                shown.push_back({QStringLiteral("wait"), title, lastWaitText});
                return false;
            }
            QTest::qWait(100);
            if (closeNowWhen && closeNowWhen())
                break;
            lastWaitText = text();
        }
        shown.push_back({QStringLiteral("wait"), title, lastWaitText});
        return true;
    }
    void notify(const QString& title, const QString& text, const QString& key, const QString& details) override
    {
        if (title == QStringLiteral("Print"))
            notices.push_back({text, key.isEmpty() ? text.section(CR, 0, 0) : key, details});
        if (shownNotices)
            shownNotices->notify(title, text, key, details);
        else
            ScriptedDialogs::notify(title, text, key, details);
    }
    bool noticeShown(const QString& title, const QString& key) const override
    {
        return shownNotices ? shownNotices->noticeShown(title, key) : ScriptedDialogs::noticeShown(title, key);
    }
    void forget()
    {
        clear();
        notices.clear();
    }
    struct Notice {
        QString text;
        QString key;
        QString details;  // every name, where the text names only some
    };
    std::vector<Notice> notices;  // "Print" notices only
    bool modal = false;           // messages are shown in a real modal box
    QString queue;
    QPageSize paper;
    std::function<void()> whilePromptWaits;
    // Runs while the close's question about the reports is open.
    std::function<void()> whileCloseAsks;
    // When set, the close's wait ends by "Close now" once it holds.
    std::function<bool()> closeNowWhen;
    // When set, the close's wait reaches its time limit once it holds.
    std::function<bool()> timeUpWhen;
    // When set, "Printer setup" is the real chooser, and this acts in it.
    std::function<void(PrinterChooser*)> inChooser;
    // When set, notices are shown in the boxes the user sees (and kept here).
    Dialogs* shownNotices = nullptr;
};

// The notice boxes on the screen, of that title.
std::vector<QMessageBox*> NoticeBoxes(const QString& title)
{
    std::vector<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->windowTitle() == title)
            out.push_back(b);
    return out;
}

// The page size of a spooled PDF, in points.
QSizeF MediaBox(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString number = QStringLiteral("\\s*([-\\d.]+)");
    const auto m = QRegularExpression(QStringLiteral("/MediaBox \\[") + number.repeated(4))
                       .match(QString::fromLatin1(f.readAll()));
    if (!m.hasMatch())
        return {};
    const auto v = [&](int i) { return m.captured(i).toDouble(); };
    return QSizeF(v(3) - v(1), v(4) - v(2));
}

std::string Text(const QString& s)
{
    return s.toStdString();
}
std::string Shown(const ScriptedDialogs& d)
{
    std::string out;
    for (const auto& s : d.shown)
        out += Text(s.kind + QLatin1Char('|') + s.title + QLatin1Char('|') + s.text) + "\n";
    return out;
}

// A press and release of the left button on the control (a check box on its
// box), as a window that is not shown on a screen gets it.
void MouseClick(QWidget* w)
{
    const QPointF at(qobject_cast<QCheckBox*>(w) ? 8.0 : w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A question's time, and the most the window may wait for a print system
// that does not answer, as the print system keeps to them now.
int AnswerMs()
{
    return printsystem::CurrentLengths().answerMs;
}
int MostWaitMs()
{
    return printsystem::CurrentLengths().windowWaitMs();
}
// How long a test waits for what comes at once, or by a deadline it does
// not assert, before it fails by name: room for a busy machine.
constexpr int LimitMs = 15000;

class PrintSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        if (!server.start(&error))
            GTEST_SKIP() << "no print server can run here: " << error.toStdString();
        for (const char* queue : {"Paper", "Temp"})
            ASSERT_TRUE(server.addQueue(QString::fromLatin1(queue))) << server.lastOutput().toStdString();
        ASSERT_TRUE(server.makeDefault(QStringLiteral("Paper"))) << server.lastOutput().toStdString();

        ASSERT_NO_FATAL_FAILURE(StartSimulatedAnalyzer(sim, home));
        SetDialogs(&dialogs);
        if (atStart_ == AtStart::Stalled) {
            ASSERT_TRUE(server.stall());
        } else if (atStart_ == AtStart::Ended) {
            server.stop();
        }
        ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi));
        G.print.printVertical = 1;
        G.print.printNotes = 0;
        ReportPrinterChoice() = PrinterChoice{};
        if (setUpPrinter_)
            chooseInPrinterSetup(QStringLiteral("Temp"));
    }
    void TearDown() override
    {
        // A stalled scheduler answers again, and what it was asked is answered.
        server.resume();
        if (mdi)
            Control<QTimer>(mdi.get(), "Timer1")->stop();
        EXPECT_TRUE(QTest::qWaitFor([] { return printsystem::Idle(); }, LimitMs));
        if (mdi) {
            delete PrinterSettingsWindow::instance();
            mdi->close();
            mdi.reset();
        }
        SetDialogs(&home.dialogs());
        ReportPrinterChoice() = PrinterChoice{};
        sim.reset();
        qunsetenv("RK720N_PORTS");
    }

    // "Prin&ter setup" as the user chooses a queue there.
    void chooseInPrinterSetup(const QString& queue)
    {
        dialogs.queue = queue;
        dialogs.printerAnswers.push_back(true);
        Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
        // The printer shown chosen and kept is the default one, which stays so.
        const QString& chosen = ReportPrinterChoice().printerName;
        ASSERT_EQ(chosen.isEmpty() ? printsystem::Known().defaultQueue : chosen, queue);
    }
    // The toolbar's "Print", then "&Print" in "Printer settings".
    void pressPrint()
    {
        QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command1"), Qt::LeftButton);
        PrinterSettingsWindow* s = PrinterSettingsWindow::instance();
        ASSERT_NE(s, nullptr);
        QTest::mouseClick(Control<QPushButton>(s, "Command1"), Qt::LeftButton);
    }
    // Automatic storage with "Print after storage", started in its window.
    void startAutostore()
    {
        G.autostore.autostoreBaseName = home.file(QStringLiteral("Automess"));
        Control<QAction>(mdi.get(), "mnuautostore")->trigger();
        QWidget* w = Control<QWidget>(mdi.get(), "autost");
        QTest::mouseClick(Control<QCheckBox>(w, "Check1"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(w, "Command2"), Qt::LeftButton);
        ASSERT_EQ(G.autostore.autostoreOn, 1);
        ASSERT_EQ(G.autostore.autostorePrint, 1);
        ASSERT_EQ(G.acq.autoRead, 1) << dialogs.messages().join(u'\n').toStdString();
    }
    // One main-loop tick with a store due: reads, stores, prints.
    void storeNow()
    {
        G.autostore.autostoreNext = QDateTime::currentDateTime().addSecs(-1);
        mdi->Timer1_Timer();
    }
    // Until the print system has answered everything it was given.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Idle(); }, LimitMs)); }
    QStringList titles(const QString& queue) const
    {
        QStringList out;
        for (const PrintServer::Job& j : server.jobs())
            if (j.queue == queue)
                out << j.title;
        return out;
    }
    std::vector<PrintServer::Job> sortedJobs() const
    {
        std::vector<PrintServer::Job> jobs = server.jobs();
        std::sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return jobs;
    }
    // The notice of a series, as it reads after its last update; every
    // update must be of that one notice.
    QString oneNotice() const
    {
        if (dialogs.notices.empty())
            return QString();
        for (const PrintDialogs::Notice& n : dialogs.notices)
            EXPECT_EQ(n.key, dialogs.notices.front().key) << n.text.toStdString();
        return dialogs.notices.back().text;
    }
    QString socketText(const char* says) const
    {
        return QStringLiteral("the print system (") + server.socket() + QStringLiteral(") ") +
               QString::fromLatin1(says);
    }
    QString noConnection(int error) const
    {
        return QStringLiteral("no connection to the print system (") + server.socket() + QStringLiteral("): ") +
               SystemErrorText(error) + QStringLiteral(".");
    }

    // A click on `w` that comes from the window system while the analyzer
    // is asked for the attenuator, once `armed` is set: just before a sweep
    // read lets the window's events run. `clicked` once it came.
    struct HeldClick {
        std::atomic<bool> armed{false};
        std::atomic<bool> clicked{false};
    };
    void clickWhileTheAttenuatorIsAsked(QWidget* w, HeldClick& click)
    {
        QWindow* window = w->window()->windowHandle();
        ASSERT_NE(window, nullptr);
        const QPoint onButton = w->rect().center();
        const QPointF at = w->mapTo(w->window(), onButton);
        const QPointF global = w->mapToGlobal(onButton);
        sim->setCommandObserver([&click, window, at, global](const std::string& command) {
            if (command.rfind("#at", 0) != 0 || !click.armed || click.clicked.exchange(true))
                return;
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        });
    }

    // The print system's times, short: a test waits two seconds, not four,
    // for a print system that does not answer.
    PrintLengths lengths_{PrintLengths::Short(2000)};
    bool setUpPrinter_ = true;  // "Printer setup" chooses "Temp" before the test
    // The scheduler while the program starts.
    enum class AtStart { Answers, Stalled, Ended } atStart_ = AtStart::Answers;
    PrintServer server;
    TestHome home;
    PrintDialogs dialogs;
    std::unique_ptr<rk720sim::Simulator> sim;
    std::unique_ptr<MDI> mdi;
};

TEST_F(PrintSystem, AJobCountsOnlyWhenThePrintSystemTookIt)
{
    // The queue refuses: "&Print" says so with the print system's reason and keeps the windows.
    ASSERT_TRUE(server.refuse(QStringLiteral("Temp")));
    pressPrint();
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Print|The report was not printed: the printer Temp "
                                                                "did not take the job \"Report 20")))
        << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("not accepting jobs")))
        << dialogs.messages()[0].toStdString();
    EXPECT_NE(PrinterSettingsWindow::instance(), nullptr);
    EXPECT_NE(PrintPreviewWindow::instance(), nullptr);

    // "Print after storage": each refused print is told, naming nothing as
    // printed, in the one notice of that cause (a night of refusals keeps its size).
    dialogs.forget();
    startAutostore();
    storeNow();
    storeNow();
    settle();
    ASSERT_EQ(dialogs.notices.size(), 2u) << Shown(dialogs);
    const QString told = oneNotice();
    EXPECT_TRUE(told.startsWith(QStringLiteral("These 2 reports were not printed: the printer Temp did not take the "
                                               "job: ")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(CR + QStringLiteral("Automess.mes, Automess1.mes"))) << told.toStdString();
    EXPECT_TRUE(server.jobs().empty());

    // Taken again: each store is one job on the chosen queue, named for its file.
    ASSERT_TRUE(server.accept(QStringLiteral("Temp")));
    dialogs.forget();
    storeNow();
    settle();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_EQ(titles(QStringLiteral("Temp")), QStringList{QStringLiteral("Automess2.mes")});
    EXPECT_TRUE(titles(QStringLiteral("Paper")).isEmpty());

    // And "&Print" closes its windows once the job was taken.
    pressPrint();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_EQ(titles(QStringLiteral("Temp")).size(), 2);
    EXPECT_EQ(PrinterSettingsWindow::instance(), nullptr);
    EXPECT_EQ(PrintPreviewWindow::instance(), nullptr);
}

TEST_F(PrintSystem, AVanishedPrinterIsNeverReplacedInSilence)
{
    ASSERT_TRUE(server.remove(QStringLiteral("Temp")));
    struct Case {
        bool chooseAgain;
        QStringList onPaper;
    } cases[] = {{false, {}}, {true, {QStringLiteral("Report")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chooseAgain);
        dialogs.forget();
        // The user is told, then asked for a printer; only a printer chosen then prints.
        dialogs.queue.clear();  // the dialog offers the system's default
        dialogs.printerAnswers = {c.chooseAgain};
        pressPrint();
        ASSERT_GE(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.messages().value(0),
                  QStringLiteral("Print|The report was not printed: the printer Temp is no longer there. Choose the "
                                 "printer to print on."));
        EXPECT_EQ(dialogs.shown[1].kind, QStringLiteral("printer"));
        QStringList onPaper = titles(QStringLiteral("Paper"));
        for (QString& t : onPaper)
            t = t.left(6);
        EXPECT_EQ(onPaper, c.onPaper);
        EXPECT_EQ(PrinterSettingsWindow::instance() != nullptr, !c.chooseAgain);
    }

    // The print system ended: the chosen printer is told unreachable with the
    // true reason, then a PDF is offered.
    server.stop();
    dialogs.forget();
    const QString pdf = home.file(QStringLiteral("instead.pdf"));
    dialogs.fileAnswers.push_back(pdf);
    pressPrint();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("The printer Paper cannot be reached: ") + noConnection(ENOENT) +
                                         QStringLiteral(" The report can be saved as PDF instead."));
    EXPECT_EQ(dialogs.shown[1].kind, QStringLiteral("save"));
    EXPECT_EQ(PdfPages(pdf), 1);
}

// A printer chosen in "Printer setup", then removed from the print system,
// whose default is another printer: the report goes nowhere else and the user
// is told, whether the printer was chosen as the default one shown or not,
// and whether the user prints or a store does.
TEST_F(PrintSystem, AChosenPrinterThatIsGoneIsToldAndNeverReplaced)
{
    const struct Case {
        const char* what;
        bool chosenAsDefault;
        bool store;
    } cases[] = {
        {"chosen, printed by the user", false, false},
        {"chosen as the default shown, printed by the user", true, false},
        {"chosen, stored", false, true},
        {"chosen as the default shown, stored", true, true},
    };
    startAutostore();
    int stores = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(server.addQueue(QStringLiteral("Temp"))) << server.lastOutput().toStdString();
        if (c.chosenAsDefault) {
            ASSERT_TRUE(server.makeDefault(QStringLiteral("Temp"))) << server.lastOutput().toStdString();
        }
        ReportPrinterChoice() = PrinterChoice{};
        ASSERT_NO_FATAL_FAILURE(chooseInPrinterSetup(QStringLiteral("Temp")));
        ASSERT_TRUE(server.makeDefault(QStringLiteral("Paper"))) << server.lastOutput().toStdString();
        ASSERT_TRUE(server.remove(QStringLiteral("Temp"))) << server.lastOutput().toStdString();
        dialogs.forget();
        if (c.store) {
            storeNow();
            settle();
            const QString name = stores == 0 ? QStringLiteral("Automess.mes") : QStringLiteral("Automess%1.mes").arg(stores);
            ++stores;
            ASSERT_EQ(dialogs.notices.size(), 1u) << Shown(dialogs);
            const QString told = dialogs.notices[0].text;
            EXPECT_TRUE(told.section(CR, 0, 0).endsWith(QStringLiteral(" not printed: the printer Temp is no longer "
                                                                       "there. Choose a printer in \"Printer setup\".")))
                << told.toStdString();
            EXPECT_TRUE(told.endsWith(name)) << told.toStdString();
        } else {
            dialogs.printerAnswers = {false};
            pressPrint();
            EXPECT_EQ(dialogs.messages().value(0),
                      QStringLiteral("Print|The report was not printed: the printer Temp is no longer there. Choose "
                                     "the printer to print on."))
                << Shown(dialogs);
        }
        EXPECT_TRUE(titles(QStringLiteral("Paper")).isEmpty()) << "printed on another printer";
        if (PrinterSettingsWindow::instance())
            Control<QPushButton>(PrinterSettingsWindow::instance(), "Command2")->click();
    }
}

// The default printer's queue takes another paper between two stores, made
// again with it or its default paper named anew: the next report asks for
// the paper the queue has now (on the page drawn for the paper known
// before), and the one after is drawn on it too.
TEST_F(PrintSystem, AReportAsksForThePaperItsQueueHasWhenItIsPrinted)
{
    ReportPrinterChoice() = PrinterChoice{};
    startAutostore();
    const QSizeF a4(595, 842), letter(612, 792);
    const auto printedOn = [&](const QString& media, const QSizeF& page) {
        const std::vector<PrintServer::Job> jobs = sortedJobs();
        ASSERT_FALSE(jobs.empty());
        const PrintServer::Job& last = jobs.back();
        SCOPED_TRACE(last.title.toStdString());
        EXPECT_EQ(last.queue, QStringLiteral("Paper"));
        EXPECT_EQ(server.media(last.id), media);
        const QSizeF drawn = MediaBox(server.document(last.id));
        EXPECT_NEAR(drawn.width(), page.width(), 1);
        EXPECT_NEAR(drawn.height(), page.height(), 1);
    };
    const struct Case {
        const char* what;
        std::function<bool(PrintServer&)> change;
    } cases[] = {
        {"made again with Letter",
         [](PrintServer& s) {
             return s.remove(QStringLiteral("Paper")) && s.addLetterQueue(QStringLiteral("Paper")) &&
                    s.makeDefault(QStringLiteral("Paper"));
         }},
        {"its default paper named Letter",
         [](PrintServer& s) {
             return s.setDefaultPaper(QStringLiteral("Paper"), QStringLiteral("na_letter_8.5x11in"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(server.remove(QStringLiteral("Paper")) && server.addQueue(QStringLiteral("Paper")) &&
                    server.makeDefault(QStringLiteral("Paper")))
            << server.lastOutput().toStdString();
        // Two stores: the paper of the first is learnt for the second.
        for (int i = 0; i < 2; ++i) {
            storeNow();
            settle();
        }
        printedOn(QStringLiteral("iso_a4_210x297mm"), a4);
        ASSERT_TRUE(c.change(server)) << server.lastOutput().toStdString();
        storeNow();
        settle();
        printedOn(QStringLiteral("na_letter_8.5x11in"), a4);
        storeNow();
        settle();
        printedOn(QStringLiteral("na_letter_8.5x11in"), letter);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << Shown(dialogs);
}

// A machine without a print system: with no printer ever chosen "&Print"
// goes straight to the PDF; a chosen printer is told with the true reason.
TEST_F(PrintSystem, WithoutAPrintSystemAPdfIsMadeAndAChosenPrinterIsToldWhy)
{
    server.stop();
    // A server that never ran, which this program never saw a printer of.
    const QString none = home.file(QStringLiteral("none.sock"));
    qputenv("CUPS_SERVER", QFile::encodeName(none));
    cupsSetServer(nullptr);
    const struct Case {
        QString chosen;
        QString told;  // empty: nothing
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("Temp"), QStringLiteral("Print|The printer Temp cannot be reached: no connection to the print "
                                                "system (") +
                                     none + QStringLiteral("): ") + SystemErrorText(ENOENT) +
                                     QStringLiteral(". The report can be saved as PDF instead.")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        ReportPrinterChoice() = PrinterChoice{};
        ReportPrinterChoice().printerName = c.chosen;
        dialogs.forget();
        const QString pdf = home.file(QStringLiteral("report%1.pdf").arg(++n));
        dialogs.fileAnswers.push_back(pdf);
        pressPrint();
        EXPECT_EQ(dialogs.messages(), c.told.isEmpty() ? QStringList() : QStringList{c.told});
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown.back().kind, QStringLiteral("save"));
        EXPECT_EQ(PdfPages(pdf), 1);
    }
}

TEST_F(PrintSystem, BothSheetsAreOneReportAndStoresDuringThePromptAreNamed)
{
    startAutostore();
    storeNow();  // Automess.mes, printed on its own
    settle();
    ASSERT_EQ(titles(QStringLiteral("Temp")), QStringList{QStringLiteral("Automess.mes")});

    // A landscape report with notes while the storage goes on: two stores wait for the prompt.
    G.print.printVertical = 0;
    G.print.printNotes = 1;
    dialogs.forget();
    int stored = 0;
    dialogs.whilePromptWaits = [&] {
        EXPECT_EQ(titles(QStringLiteral("Temp")).size(), 2) << "the chart sheet is out before the prompt";
        storeNow();
        storeNow();
        stored = 2;
    };
    pressPrint();
    ASSERT_EQ(stored, 2);
    EXPECT_EQ(titles(QStringLiteral("Temp")),
              (QStringList{QStringLiteral("Automess.mes"), QStringLiteral("Automess.mes"),
                           QStringLiteral("Automess.mes")}));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("Print|Ready to print notes? (Turn the paper)"),
                           QStringLiteral("Print|The report was not printed: another report is being printed.\r") +
                               QStringLiteral("Automess1.mes"),
                           QStringLiteral("Print|These 2 reports were not printed: another report is being printed.\r"
                                          "Automess1.mes, Automess2.mes")}));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("Automess2.mes"))));
    // The chart sheet in landscape, then the notes sheet in portrait, each a document of its own.
    const std::vector<PrintServer::Job> jobs = sortedJobs();
    ASSERT_EQ(jobs.size(), 3u);
    const QSizeF chart = MediaBox(server.document(jobs[1].id));
    const QSizeF notes = MediaBox(server.document(jobs[2].id));
    EXPECT_GT(chart.width(), chart.height()) << chart.width() << " x " << chart.height();
    EXPECT_LT(notes.width(), notes.height()) << notes.width() << " x " << notes.height();
    EXPECT_EQ(PrinterSettingsWindow::instance(), nullptr);

    // The next store prints again, without a prompt (nobody started it).
    dialogs.forget();
    storeNow();
    settle();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_EQ(titles(QStringLiteral("Temp")).size(), 5);
    EXPECT_EQ(titles(QStringLiteral("Temp")).mid(3),
              (QStringList{QStringLiteral("Automess3.mes"), QStringLiteral("Automess3.mes")}));
}

// The program just started, "Printer setup" never opened: a report it
// prints by itself goes to the default printer, which it looked for at start.
class PrintSystemAtStart : public PrintSystem {
protected:
    PrintSystemAtStart() { setUpPrinter_ = false; }
};

TEST_F(PrintSystemAtStart, AReportPrintedByItselfGoesToTheDefaultPrinter)
{
    settle();  // a moment after the start
    startAutostore();
    storeNow();
    settle();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_EQ(titles(QStringLiteral("Paper")), QStringList{QStringLiteral("Automess.mes")});
}

// The print system did not answer while the program started, or had ended:
// a report printed by itself is told with the true reason while it is away
// (or goes to the PDF file chosen), and goes to the default printer once the
// print system answers.
struct AwayCase {
    const char* what;
    bool stalled;    // otherwise ended
    bool pdfChosen;  // a report was saved as PDF before
};

class PrintSystemAwayAtStart : public PrintSystem, public ::testing::WithParamInterface<AwayCase> {
protected:
    PrintSystemAwayAtStart()
    {
        setUpPrinter_ = false;
        atStart_ = GetParam().stalled ? AtStart::Stalled : AtStart::Ended;
    }
};

TEST_P(PrintSystemAwayAtStart, AReportPrintedByItselfGoesToTheDefaultPrinterOnceItAnswers)
{
    const AwayCase& c = GetParam();
    settle();  // the question at start was not answered
    if (c.pdfChosen)
        ReportPrinterChoice().pdfFile = home.file(QStringLiteral("report.pdf"));
    startAutostore();
    if (!c.stalled) {
        storeNow();
        settle();
        if (c.pdfChosen) {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << Shown(dialogs);
        } else {
            ASSERT_EQ(dialogs.notices.size(), 1u) << Shown(dialogs);
            EXPECT_EQ(dialogs.notices[0].text,
                      QStringLiteral("The report was not printed: no PDF file has been chosen, and no printer can be "
                                     "reached: ") +
                          noConnection(ENOENT) +
                          QStringLiteral(" Choose a printer or a PDF file in \"Printer setup\", or print once with "
                                         "\"Print\".") +
                          CR + QStringLiteral("Automess.mes"));
        }
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    } else {
        ASSERT_TRUE(server.resume());
    }
    // Back: a PDF file chosen takes one more report while the print system is asked again.
    dialogs.forget();
    storeNow();
    settle();
    if (c.pdfChosen) {
        storeNow();
        settle();
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << Shown(dialogs);
    const QStringList pdfs = QDir(home.path()).entryList({QStringLiteral("report-*.pdf")});
    EXPECT_EQ(pdfs.size(), c.pdfChosen ? (c.stalled ? 1 : 2) : 0) << pdfs.join(u' ').toStdString();
    const QStringList onPaper = titles(QStringLiteral("Paper"));
    ASSERT_EQ(onPaper.size(), 1);
    EXPECT_TRUE(onPaper[0].startsWith(QStringLiteral("Automess"))) << onPaper[0].toStdString();
}

void PrintTo(const AwayCase& c, std::ostream* os)
{
    *os << c.what;
}

INSTANTIATE_TEST_SUITE_P(PrintSystem, PrintSystemAwayAtStart,
                         ::testing::Values(AwayCase{"Stalled", true, false}, AwayCase{"Ended", false, false},
                                           AwayCase{"StalledPdfChosen", true, true},
                                           AwayCase{"EndedPdfChosen", false, true}),
                         [](const ::testing::TestParamInfo<AwayCase>& info) { return std::string(info.param.what); });

// The chart sheet was taken; the print system ended while the paper was
// turned: the notes sheet is told lost, the chart sheet printed.
TEST_F(PrintSystem, ANotesSheetLostWhileThePaperIsTurnedIsToldAsSuch)
{
    G.print.printVertical = 0;
    G.print.printNotes = 1;
    dialogs.whilePromptWaits = [&] {
        EXPECT_EQ(titles(QStringLiteral("Temp")).size(), 1) << "the chart sheet is out before the prompt";
        server.stop();
    };
    pressPrint();
    const QStringList told = dialogs.messages();
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_EQ(told[0], QStringLiteral("Print|Ready to print notes? (Turn the paper)"));
    const QRegularExpression lost(QStringLiteral("^Print\\|The notes sheet of the report \"Report [-0-9 ]+\" was not "
                                                 "printed: the printer Temp cannot be reached: ") +
                                  QRegularExpression::escape(noConnection(ENOENT)) +
                                  QStringLiteral(" Its chart sheet was printed\\.$"));
    EXPECT_TRUE(lost.match(told[1]).hasMatch()) << told[1].toStdString();
    // Not all of it printed: the windows stay for another try.
    EXPECT_NE(PrinterSettingsWindow::instance(), nullptr);
}

// A scheduler that takes connections but answers nothing (stopped) holds up
// neither the main loop nor the window: while "&Print" waits a few seconds
// for it, sweeps are read once a second and stores made; then the user is
// told and offered the PDF; "Printer setup" says why it cannot choose; and
// the stores' reports are named in one notice.
TEST_F(PrintSystem, AStalledPrintSystemHoldsUpNoReadNoStoreAndNotTheWindow)
{
    startAutostore();
    QElapsedTimer clock;
    clock.start();
    std::mutex readsLock;
    std::vector<qint64> reads;  // when each sweep block was asked for
    sim->setCommandObserver([&](const std::string& command) {
        if (command == "#bm1") {
            std::lock_guard<std::mutex> lock(readsLock);
            reads.push_back(clock.elapsed());
        }
    });
    const auto readsBetween = [&](qint64 from, qint64 to) {
        std::lock_guard<std::mutex> lock(readsLock);
        return std::count_if(reads.begin(), reads.end(), [&](qint64 t) { return t >= from && t <= to; });
    };
    ASSERT_TRUE(server.stall());
    G.autostore.autostoreNext = QDateTime::currentDateTime();  // a store at the next tick
    Control<QTimer>(mdi.get(), "Timer1")->start();

    const QString pdf = home.file(QStringLiteral("stalled.pdf"));
    dialogs.forget();
    dialogs.fileAnswers.push_back(pdf);
    const qint64 pressed = clock.elapsed();
    pressPrint();
    const qint64 told = clock.elapsed();
    EXPECT_GE(told - pressed, AnswerMs() - 200);
    EXPECT_LE(told - pressed, MostWaitMs() + 2000);
    ASSERT_GE(dialogs.shown.size(), 2u) << Shown(dialogs);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("The printer Temp cannot be reached: ") +
                                         socketText("does not answer.") +
                                         QStringLiteral(" The report can be saved as PDF instead."))
        << Shown(dialogs) << server.status().toStdString();
    EXPECT_EQ(dialogs.shown[1].kind, QStringLiteral("save"));
    EXPECT_EQ(PdfPages(pdf), 1);
    // Read once a second, a sweep shows in a wait of two.
    EXPECT_GE(readsBetween(pressed, told), 1) << "sweeps are read while the print system is waited for";
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("Automess.mes"))));

    // "Printer setup" offers nothing it cannot know now: it says why no printer can be chosen.
    dialogs.forget();
    dialogs.printerAnswers.push_back(true);
    Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
    EXPECT_EQ(dialogs.messages().filter(QStringLiteral("Printer setup|")),
              QStringList{QStringLiteral("Printer setup|No printer can be chosen now: ") +
                          socketText("does not answer.") + QStringLiteral(" The printer chosen so far stays.")})
        << Shown(dialogs);
    EXPECT_EQ(std::count_if(dialogs.shown.begin(), dialogs.shown.end(),
                            [](const auto& s) { return s.kind == QStringLiteral("printer"); }),
              0);
    EXPECT_EQ(ReportPrinterChoice().printerName, QStringLiteral("Temp"));

    // The next store, and one notice naming both reports.
    G.autostore.autostoreNext = QDateTime::currentDateTime();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(home.file(QStringLiteral("Automess1.mes"))); }, 5000));
    const QString series = QStringLiteral("These 2 reports were not printed: the printer Temp cannot be reached: ") +
                           socketText("does not answer.") + CR + QStringLiteral("Automess.mes, Automess1.mes");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.notices.empty() && dialogs.notices.back().text == series; },
                                LimitMs))
        << (dialogs.notices.empty() ? std::string() : dialogs.notices.back().text.toStdString());
    EXPECT_EQ(oneNotice(), series);
    Control<QTimer>(mdi.get(), "Timer1")->stop();
    std::lock_guard<std::mutex> lock(readsLock);
    for (size_t i = 1; i < reads.size(); ++i)
        EXPECT_LT(reads[i] - reads[i - 1], 2500) << "no read for that long after " << reads[i - 1] << " ms";
}

// A slow print server: while a print waits for it, the sweep reads hand the
// user's clicks to the windows. A window closed or pressed again then is
// neither touched once gone nor printed from twice.
TEST_F(PrintSystem, APressWhileAPrintWaitsClosesOrPrintsNothingTwice)
{
    const struct Case {
        const char* what;
        bool question;        // "Print/Fax" of the question form, else "&Print" of "Printer settings"
        const char* pressed;  // during the wait
    } cases[] = {
        {"Cancel while the report waits", false, "Command2"},
        {"Print again while the report waits", false, "Command1"},
        {"Exit while the question waits", true, "Command2"},
        {"Print/Fax again while the question waits", true, "Command4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.forget();
        const int before = int(titles(QStringLiteral("Temp")).size());
        QPointer<QWidget> window;
        QPushButton* print = nullptr;
        if (c.question) {
            OpenFaxSupport();
            window = NotesWindow::instance();
            ASSERT_TRUE(window);
            QTest::keyClicks(Control<QPlainTextEdit>(window, "Text1"), QStringLiteral("Why is it so?"));
            print = Control<QPushButton>(window, "Command4");
        } else {
            QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command1"), Qt::LeftButton);
            window = PrinterSettingsWindow::instance();
            ASSERT_TRUE(window);
            print = Control<QPushButton>(window, "Command1");
        }
        ASSERT_TRUE(server.stall());
        bool pressed = false;
        QTimer::singleShot(500, window, [&] {
            pressed = true;
            QTest::mouseClick(Control<QPushButton>(window, c.pressed), Qt::LeftButton);
        });
        QObject caseScope;  // the resume below acts in this case only
        QTimer::singleShot(1500, &caseScope, [&] { server.resume(); });
        QTest::mouseClick(print, Qt::LeftButton);
        server.resume();
        EXPECT_TRUE(pressed);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << Shown(dialogs);
        EXPECT_EQ(int(titles(QStringLiteral("Temp")).size()), before + 1) << "one press, one print";
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(PrintPreviewWindow::instance(), nullptr);
    }
}

// What the user does while "&Print" waits for the print system waits too,
// though the sweeps read meanwhile let the window's events run: a click that
// comes while a sweep is being read is taken once the wait has ended.
TEST_F(PrintSystem, WhatTheUserDoesWhileAPrintWaitsIsTakenOnceItEnds)
{
    mdi->show();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    QCheckBox* autoBox = Control<QCheckBox>(MainToolbar(mdi.get()), "ckauto");
    QTest::mouseClick(autoBox, Qt::LeftButton, {}, QPoint(8, autoBox->height() / 2));
    ASSERT_EQ(G.acq.autoRead, 1) << dialogs.messages().join(u'\n').toStdString();
    ASSERT_EQ(NotesWindow::instance(), nullptr);
    HeldClick click;
    ASSERT_NO_FATAL_FAILURE(
        clickWhileTheAttenuatorIsAsked(Control<QPushButton>(MainToolbar(mdi.get()), "Command5"), click));
    Control<QTimer>(mdi.get(), "Timer1")->start();

    ASSERT_TRUE(server.stall());
    dialogs.forget();
    dialogs.fileAnswers.push_back(home.file(QStringLiteral("held.pdf")));
    bool notesDuringWait = true;
    QObject scope;  // ends the timers below with the test
    QTimer::singleShot(100, &scope, [&] { click.armed = true; });
    QTimer::singleShot(AnswerMs() - 500, &scope,
                       [&] { notesDuringWait = NotesWindow::instance() != nullptr; });
    pressPrint();
    click.armed = false;
    ASSERT_TRUE(click.clicked) << "no sweep was read while the print waited";
    EXPECT_FALSE(notesDuringWait) << "the click was taken while the print waited";
    EXPECT_TRUE(QTest::qWaitFor([] { return NotesWindow::instance() != nullptr; }, 3000)) << "the click was lost";
    sim->setCommandObserver(nullptr);
}

// "Print after trigger" with a scheduler that answers nothing: each trigger
// is read and armed again at once, "Stop" ends the measurement, and the
// reports not printed are named in one notice.
TEST_F(PrintSystem, PrintAfterTriggerArmsAgainOnTimeWhileThePrintSystemIsStalled)
{
    Control<QCheckBox>(MainToolbar(mdi.get()), "ckauto")->setChecked(true);  // connects
    ASSERT_EQ(G.link.linkOnline, 1) << dialogs.messages().join(u'\n').toStdString();
    QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command6"), Qt::LeftButton);
    Toolbox* tb = setsingle();
    ASSERT_NE(tb, nullptr);
    MouseClick(Control<QCheckBox>(tb, "Check1"));
    ASSERT_EQ(G.print.printAfterTrigger, 1);
    ASSERT_TRUE(server.stall());

    QElapsedTimer clock;
    clock.start();
    std::mutex lock;
    std::vector<qint64> armed;  // when each "#tr" arming was heard
    sim->setCommandObserver([&](const std::string& command) {
        if (command.rfind("#tr", 0) == 0 && command != "#tr0") {
            std::lock_guard<std::mutex> l(lock);
            armed.push_back(clock.elapsed());
        }
    });
    const auto armings = [&] {
        std::lock_guard<std::mutex> l(lock);
        return armed.size();
    };
    std::vector<qint64> fired;
    qint64 stopPressed = -1;
    QTimer analyzer;
    QObject::connect(&analyzer, &QTimer::timeout, [&] {
        if (!TriggerMeasurementRunning() || G.ui.busy != 1 || !sim->state().triggerArmed)
            return;
        if (fired.size() < 3 && armings() == fired.size() + 1) {
            ASSERT_TRUE(sim->fireTrigger());
            fired.push_back(clock.elapsed());
        } else if (fired.size() == 3 && armings() == 4 && stopPressed < 0) {
            stopPressed = clock.elapsed();
            MouseClick(Control<QPushButton>(tb, "Command3"));
        }
    });
    analyzer.start(5);
    MouseClick(Control<QPushButton>(tb, "Command2"));  // runs until "Stop"
    const qint64 ended = clock.elapsed();
    analyzer.stop();

    ASSERT_EQ(fired.size(), 3u);
    ASSERT_EQ(armings(), 4u);
    for (size_t i = 0; i < fired.size(); ++i)
        EXPECT_LT(armed[i + 1] - fired[i], 1500) << "trigger " << i << " armed again that late";
    ASSERT_GE(stopPressed, 0);
    EXPECT_LT(ended - stopPressed, 1000) << "Stop ends the measurement at once";
    EXPECT_FALSE(TriggerMeasurementRunning());

    const QRegularExpression series(QStringLiteral("^These 3 reports were not printed: the printer Temp cannot be "
                                                   "reached: ") +
                                    QRegularExpression::escape(socketText("does not answer.")) +
                                    QStringLiteral("\rReport [-0-9 ]+, Report [-0-9 ]+, Report [-0-9 ]+$"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !dialogs.notices.empty() && series.match(dialogs.notices.back().text).hasMatch(); },
        LimitMs))
        << (dialogs.notices.empty() ? std::string() : dialogs.notices.back().text.toStdString());
    EXPECT_TRUE(series.match(oneNotice()).hasMatch());
}

// The page follows the paper of the printer it goes to, unless the user
// chose another in "Printer setup": a report the user prints and one the
// program prints by itself alike.
TEST_F(PrintSystem, TheReportFollowsThePrintersPaper)
{
    ASSERT_TRUE(server.addLetterQueue(QStringLiteral("Letter"))) << server.lastOutput().toStdString();
    ASSERT_TRUE(server.makeDefault(QStringLiteral("Letter"))) << server.lastOutput().toStdString();
    const QSizeF letter(612, 792);
    const QSizeF a4(595, 842);
    const struct Case {
        const char* what;
        bool setUp;     // "Printer setup" chose the Letter queue
        QPageSize paper;  // and this paper in it
        QSizeF page;
        QString media;
    } cases[] = {
        {"the default printer, never set up", false, QPageSize(), letter, QStringLiteral("na_letter_8.5x11in")},
        {"set up with its paper unchanged", true, QPageSize(), letter, QStringLiteral("na_letter_8.5x11in")},
        {"set up with A4 chosen", true, QPageSize(QPageSize::A4), a4, QStringLiteral("A4")},
    };
    startAutostore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportPrinterChoice() = PrinterChoice{};
        dialogs.paper = c.paper;
        if (c.setUp)
            chooseInPrinterSetup(QStringLiteral("Letter"));
        dialogs.forget();
        const size_t before = server.jobs().size();
        pressPrint();
        storeNow();
        settle();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
        const std::vector<PrintServer::Job> jobs = sortedJobs();
        ASSERT_EQ(jobs.size(), before + 2);
        for (size_t i = before; i < jobs.size(); ++i) {
            EXPECT_EQ(jobs[i].queue, QStringLiteral("Letter"));
            const QSizeF page = MediaBox(server.document(jobs[i].id));
            EXPECT_NEAR(page.width(), c.page.width(), 1) << jobs[i].title.toStdString();
            EXPECT_NEAR(page.height(), c.page.height(), 1) << jobs[i].title.toStdString();
            EXPECT_EQ(server.media(jobs[i].id), c.media) << jobs[i].title.toStdString();
        }
    }
}

// The user's default printer is an instance of a queue, with options of its
// own (lpoptions): a report the user prints and one the program prints by
// itself go to that queue, with the instance's options and its paper (the
// queue's, unless the instance names another).
TEST_F(PrintSystemAtStart, ADefaultInstancePrintsOnItsQueueWithItsOptionsAndPaper)
{
    ASSERT_TRUE(server.addLetterQueue(QStringLiteral("Letter"))) << server.lastOutput().toStdString();
    QTemporaryDir userHome;
    ASSERT_TRUE(QDir(userHome.path()).mkpath(QStringLiteral(".cups")));
    std::map<QByteArray, std::optional<QByteArray>> kept;
    for (const char* name : {"HOME", "LPDEST", "PRINTER"})
        kept[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    const auto restore = qScopeGuard([&] {
        for (const auto& [name, value] : kept)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
    });
    qputenv("HOME", QFile::encodeName(userHome.path()));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    const struct Case {
        const char* lines;
        int priority;
        QSizeF page;
        QString media;
    } cases[] = {
        {"Dest Letter/x job-priority=77\nDefault Letter/x\n", 77, QSizeF(612, 792),
         QStringLiteral("na_letter_8.5x11in")},
        {"Dest Letter/y media=A4 job-priority=60 landscape\nDefault Letter/y\n", 60, QSizeF(595, 842),
         QStringLiteral("A4")},
    };
    startAutostore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        QFile options(userHome.filePath(QStringLiteral(".cups/lpoptions")));
        ASSERT_TRUE(options.open(QIODevice::WriteOnly | QIODevice::Truncate));
        options.write(c.lines);
        options.close();
        dialogs.forget();
        const size_t before = server.jobs().size();
        pressPrint();
        storeNow();
        settle();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << Shown(dialogs);
        const std::vector<PrintServer::Job> jobs = sortedJobs();
        ASSERT_EQ(jobs.size(), before + 2);
        for (size_t i = before; i < jobs.size(); ++i) {
            SCOPED_TRACE(jobs[i].title.toStdString());
            EXPECT_EQ(jobs[i].queue, QStringLiteral("Letter"));
            EXPECT_EQ(server.attribute(jobs[i].id, "job-priority"), QString::number(c.priority));
            EXPECT_EQ(server.media(jobs[i].id), c.media);
            // The report's own orientation, whatever the instance says.
            EXPECT_NE(server.attribute(jobs[i].id, "orientation-requested"), QStringLiteral("4"));
            EXPECT_EQ(server.attribute(jobs[i].id, "landscape"), QString());
            const QSizeF page = MediaBox(server.document(jobs[i].id));
            EXPECT_NEAR(page.width(), c.page.width(), 1);
            EXPECT_NEAR(page.height(), c.page.height(), 1);
        }
    }
}

// "Printer setup" while the print system cannot be reached says why, offers
// what it named before with the printer chosen so far chosen, and OK
// changes nothing the user did not change: neither the printer chosen nor,
// with nothing known of any printer, the default printer for a PDF.
TEST_F(PrintSystem, PrinterSetupWhileThePrintSystemIsDownKeepsTheChoice)
{
    struct Seen {
        QStringList printers;
        QString current, note, paper;
    };
    const auto setUp = [&](Seen* seen) {
        dialogs.inChooser = [seen](PrinterChooser* w) {
            auto* printers = Control<QComboBox>(w, "printerBox");
            for (int i = 0; i < printers->count(); ++i)
                seen->printers << printers->itemText(i);
            seen->current = printers->currentText();
            seen->note = Control<QLabel>(w, "noteLabel")->isVisibleTo(w) ? Control<QLabel>(w, "noteLabel")->text()
                                                                        : QString();
            seen->paper = Control<QComboBox>(w, "paperBox")->currentText();
            QTest::mouseClick(Control<QPushButton>(w, "okButton"), Qt::LeftButton);
        };
        dialogs.forget();
        Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << Shown(dialogs);
    };
    const QString stays = QStringLiteral(" The printers it named before are offered; the printer chosen so far "
                                         "stays unless another is chosen.");

    // The print system ended: "Temp", chosen so far, stays chosen.
    server.stop();
    Seen ended;
    ASSERT_NO_FATAL_FAILURE(setUp(&ended));
    EXPECT_EQ(ended.printers, (QStringList{QStringLiteral("Paper"), QStringLiteral("Temp"),
                                           QStringLiteral("Print to File (PDF)")}));
    EXPECT_EQ(ended.current, QStringLiteral("Temp"));
    EXPECT_EQ(ended.paper, QStringLiteral("The printer's own paper"));
    EXPECT_EQ(ended.note, QStringLiteral("No connection to the print system (") + server.socket() +
                              QStringLiteral("): ") + SystemErrorText(ENOENT) + QStringLiteral(".") + stays);
    EXPECT_EQ(ReportPrinterChoice().printerName, QStringLiteral("Temp"));
    EXPECT_FALSE(ReportPrinterChoice().toFile);
    EXPECT_FALSE(ReportPrinterChoice().layout.isValid());

    // A print system never seen, that refuses connections: only a PDF can be
    // shown chosen, and OK keeps the default printer.
    QTemporaryDir dir;
    const QString refusing = dir.filePath(QStringLiteral("refusing.sock"));
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(refusing);
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);  // its file stays, with nobody behind it
    }
    qputenv("CUPS_SERVER", QFile::encodeName(refusing));
    cupsSetServer(nullptr);
    ReportPrinterChoice() = PrinterChoice{};
    Seen refused;
    ASSERT_NO_FATAL_FAILURE(setUp(&refused));
    EXPECT_EQ(refused.printers, QStringList{QStringLiteral("Print to File (PDF)")});
    EXPECT_EQ(refused.note, QStringLiteral("No connection to the print system (") + refusing + QStringLiteral("): ") +
                                SystemErrorText(ECONNREFUSED) +
                                QStringLiteral(". It has named no printer so far: a PDF file can be chosen with "
                                               "\"File...\"; otherwise reports go where they went before."))
        << "no printer named before is offered";
    EXPECT_TRUE(ReportPrinterChoice().printerName.isEmpty());
    EXPECT_FALSE(ReportPrinterChoice().toFile) << "OK moved every later print to a PDF";
    EXPECT_TRUE(ReportPrinterChoice().pdfFile.isEmpty());
}

// "Printer setup" offers the printers the print system named, a PDF file
// and the paper, and what the user picks there with mouse and keys is what
// the next print goes to; Cancel keeps the choice before.
TEST_F(PrintSystem, PrinterSetupOffersThePrintersNamedAndTheNextPrintTakesTheChoice)
{
    ASSERT_TRUE(server.addLetterQueue(QStringLiteral("Letter"))) << server.lastOutput().toStdString();
    const QStringList listed = {QStringLiteral("Letter"), QStringLiteral("Paper"), QStringLiteral("Temp"),
                                QStringLiteral("Print to File (PDF)")};
    const auto items = [](QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };

    // A printer and a paper of the short list, taken with Enter.
    dialogs.inChooser = [&](PrinterChooser* w) {
        auto* printers = Control<QComboBox>(w, "printerBox");
        EXPECT_EQ(items(printers), listed);
        EXPECT_EQ(printers->currentText(), QStringLiteral("Temp")) << "the printer chosen before";
        EXPECT_EQ(Control<QComboBox>(w, "paperBox")->currentText(), QStringLiteral("The printer's own paper"));
        EXPECT_FALSE(Control<QPushButton>(w, "fileButton")->isEnabled());
        EXPECT_FALSE(Control<QLabel>(w, "noteLabel")->isVisibleTo(w));
        PickItem(printers, QStringLiteral("Letter"));
        PickItem(Control<QComboBox>(w, "paperBox"), QStringLiteral("A4"));
        QTest::keyClick(Control<QComboBox>(w, "paperBox"), Qt::Key_Return);
    };
    Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
    EXPECT_EQ(ReportPrinterChoice().printerName, QStringLiteral("Letter"));
    EXPECT_FALSE(ReportPrinterChoice().toFile);
    dialogs.forget();
    size_t before = server.jobs().size();
    pressPrint();
    settle();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << Shown(dialogs);
    std::vector<PrintServer::Job> jobs = sortedJobs();
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().queue, QStringLiteral("Letter"));
    EXPECT_EQ(server.media(jobs.back().id), QStringLiteral("A4"));
    EXPECT_NEAR(MediaBox(server.document(jobs.back().id)).height(), 842, 1);

    // Cancel (Escape) after changing everything keeps that choice.
    const PrinterChoice kept = ReportPrinterChoice();
    dialogs.inChooser = [&](PrinterChooser* w) {
        EXPECT_EQ(Control<QComboBox>(w, "printerBox")->currentText(), QStringLiteral("Letter"));
        EXPECT_EQ(Control<QComboBox>(w, "paperBox")->currentText(), QStringLiteral("A4"));
        PickItem(Control<QComboBox>(w, "printerBox"), QStringLiteral("Temp"));
        PickItem(Control<QComboBox>(w, "paperBox"), QStringLiteral("Legal"));
        QTest::keyClick(Control<QComboBox>(w, "paperBox"), Qt::Key_Escape);
    };
    Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
    EXPECT_EQ(ReportPrinterChoice().printerName, kept.printerName);
    EXPECT_EQ(ReportPrinterChoice().toFile, kept.toFile);
    EXPECT_EQ(ReportPrinterChoice().pdfFile, kept.pdfFile);
    EXPECT_TRUE(ReportPrinterChoice().layout.pageSize().isEquivalentTo(kept.layout.pageSize()));

    // A PDF file chosen through the program's file dialog, the printer's own
    // paper again, taken with a click on OK: the next print writes that file.
    const QString pdf = home.file(QStringLiteral("chosen.pdf"));
    dialogs.forget();
    dialogs.fileAnswers = {pdf, pdf};
    dialogs.inChooser = [&](PrinterChooser* w) {
        PickItem(Control<QComboBox>(w, "printerBox"), QStringLiteral("Print to File (PDF)"));
        QTest::mouseClick(Control<QPushButton>(w, "fileButton"), Qt::LeftButton);
        EXPECT_EQ(Control<QLineEdit>(w, "fileBox")->text(), QDir::toNativeSeparators(pdf));
        // A PDF has no printer's paper: the one chosen before stays.
        EXPECT_EQ(items(Control<QComboBox>(w, "paperBox")).indexOf(QStringLiteral("The printer's own paper")), -1);
        EXPECT_EQ(Control<QComboBox>(w, "paperBox")->currentText(), QStringLiteral("A4"));
        QTest::mouseClick(Control<QPushButton>(w, "okButton"), Qt::LeftButton);
    };
    Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
    EXPECT_TRUE(ReportPrinterChoice().toFile);
    EXPECT_EQ(ReportPrinterChoice().pdfFile, pdf);
    EXPECT_TRUE(ReportPrinterChoice().layout.pageSize().isEquivalentTo(QPageSize(QPageSize::A4)));
    before = server.jobs().size();
    pressPrint();
    settle();
    ASSERT_GE(dialogs.shown.size(), 3u) << Shown(dialogs);
    EXPECT_EQ(dialogs.shown[1].kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs.shown[2].kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs.shown[2].text, pdf) << "the print proposes the file chosen";
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_EQ(server.jobs().size(), before);
}

// The printer chosen before was removed from the print system: the chooser
// says so over the one it shows chosen instead, and Escape keeps the choice.
TEST_F(PrintSystem, PrinterSetupTellsThePrinterChosenBeforeIsNoLongerThere)
{
    ASSERT_NO_FATAL_FAILURE(chooseInPrinterSetup(QStringLiteral("Temp")));
    ASSERT_TRUE(server.remove(QStringLiteral("Temp"))) << server.lastOutput().toStdString();
    QStringList offered;
    QString note, current;
    dialogs.inChooser = [&](PrinterChooser* w) {
        auto* printers = Control<QComboBox>(w, "printerBox");
        for (int i = 0; i < printers->count(); ++i)
            offered << printers->itemText(i);
        current = printers->currentText();
        if (Control<QLabel>(w, "noteLabel")->isVisibleTo(w))
            note = Control<QLabel>(w, "noteLabel")->text();
        QTest::keyClick(printers, Qt::Key_Escape);
    };
    Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Paper"), QStringLiteral("Print to File (PDF)")}));
    EXPECT_EQ(current, QStringLiteral("Paper"));
    EXPECT_EQ(note, QStringLiteral("The printer Temp chosen so far is no longer there."));
    EXPECT_EQ(ReportPrinterChoice().printerName, QStringLiteral("Temp"));
}

// The print system falls silent after the program's own question: the
// window's thread is never held, and the chooser opens from the printers
// named before, saying so; silent from the start, it says why none can be
// chosen and opens nothing.
TEST_F(PrintSystem, PrinterSetupNeverHoldsTheWindowOnASilentPrintSystem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ipp.sock"));
    FakePrintServer fake(path);
    ASSERT_TRUE(fake.ok());
    fake.printers = {"Temp", "Paper"};
    qputenv("CUPS_SERVER", QFile::encodeName(path));
    cupsSetServer(nullptr);
    const auto back = qScopeGuard([&] {
        EXPECT_TRUE(QTest::qWaitFor([] { return printsystem::Idle(); }, LimitMs));
        qputenv("CUPS_SERVER", QFile::encodeName(server.socket()));
        cupsSetServer(nullptr);
    });
    Control<QTimer>(mdi.get(), "Timer1")->stop();
    // The longest the window's thread went without running a timer.
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, since.restart());
    });
    tick.start(20);
    const auto setUp = [&] {
        since.start();
        longest = 0;
        Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
        longest = std::max(longest, since.elapsed());
    };

    // Answered: the printers it names are learnt.
    dialogs.forget();
    ASSERT_NO_FATAL_FAILURE(setUp());
    ASSERT_EQ(dialogs.printerOffers.size(), 1u);
    EXPECT_EQ(dialogs.printerOffers[0].printers, (std::vector<QString>{QStringLiteral("Temp"), QStringLiteral("Paper")}));

    // Silent after the program's own question.
    fake.setScript([](const FakePrintServer::Request& r) {
        return r.op == int(FakePrintServer::Op::GetPrinters) ? FakePrintServer::Reply{FakePrintServer::Way::Silent}
                                                               : FakePrintServer::Reply{};
    });
    QStringList offered;
    QString note;
    dialogs.inChooser = [&](PrinterChooser* w) {
        auto* printers = Control<QComboBox>(w, "printerBox");
        for (int i = 0; i < printers->count(); ++i)
            offered << printers->itemText(i);
        note = Control<QLabel>(w, "noteLabel")->text();
        QTest::keyClick(printers, Qt::Key_Escape);
    };
    dialogs.forget();
    {
        // "Printer setup" chosen again while the first waits opens nothing more.
        QObject owner;
        QTimer::singleShot(200, &owner, [&] { Control<QAction>(mdi.get(), "mnuprsetup")->trigger(); });
        ASSERT_NO_FATAL_FAILURE(setUp());
    }
    EXPECT_LT(longest, 1000) << "the window's thread was held";
    EXPECT_EQ(dialogs.printerOffers.size(), 1u) << "a second chooser opened";
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Temp"), QStringLiteral("Paper"),
                                    QStringLiteral("Print to File (PDF)")}));
    EXPECT_EQ(note, QStringLiteral("The print system did not name its printers now: these are the ones it named "
                                   "before."));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << Shown(dialogs);

    // Silent to every question: told why, nothing opened.
    fake.setScript([](const FakePrintServer::Request&) {
        return FakePrintServer::Reply{FakePrintServer::Way::Silent};
    });
    dialogs.forget();
    offered.clear();
    ASSERT_NO_FATAL_FAILURE(setUp());
    EXPECT_LT(longest, 1000) << "the window's thread was held";
    EXPECT_TRUE(offered.isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Printer setup|No printer can be chosen now: ")))
        << Text(dialogs.messages()[0]);
    EXPECT_TRUE(dialogs.messages()[0].endsWith(QStringLiteral(" The printer chosen so far stays.")));
    EXPECT_EQ(ReportPrinterChoice().printerName, QStringLiteral("Temp")) << "the printer chosen so far stays";
}

// The program looks for the print system at a server of the test's own
// while this lives; then at the private one again, once nothing is
// followed there any more (the follow bound passed at once).
class FakeInPlace {
public:
    // A server of the test's own answers at once: a question's time of a
    // second holds on a busy machine.
    FakeInPlace(const QString& fake, const QString& back) : lengths_(PrintLengths::Short(1000)), back_(back)
    {
        qputenv("CUPS_SERVER", QFile::encodeName(fake));
        cupsSetServer(nullptr);
    }
    ~FakeInPlace()
    {
        printsystem::PassTime(printsystem::CurrentLengths().followMs);
        EXPECT_TRUE(QTest::qWaitFor([] { return printsystem::Idle() && printsystem::Followed() == 0; },
                                    LimitMs));
        qputenv("CUPS_SERVER", QFile::encodeName(back_));
        cupsSetServer(nullptr);
    }

private:
    PrintLengths lengths_;
    QString back_;
};

// Jobs answered as `way` says; every other question after `ms` (`others`).
FakePrintServer::Script PrintJobs(FakePrintServer::Way way, int ms = 0, int status = 0, int others = 0)
{
    return [=](const FakePrintServer::Request& r) {
        return r.op == int(FakePrintServer::Op::PrintJob) ? FakePrintServer::Reply{way, ms, status}
                                                          : FakePrintServer::Reply{FakePrintServer::Way::Late, others};
    };
}

// A print server that has each sheet whole but confirms it only after its
// time, and answers every question late (an overloaded scheduler): a
// landscape report with notes goes out whole, each sheet in its own time,
// and is told as sent and not confirmed, never as printed nor as not
// printed. Refused once it answers, a report is named then, once, though
// both its sheets are refused; a notes sheet refused while its chart sheet
// waits for its answer is named once that answer has come.
TEST_F(PrintSystem, ASheetConfirmedAfterTheDeadlineIsToldAsSentAndNamedOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ipp.sock"));
    FakePrintServer slow(path);
    ASSERT_TRUE(slow.ok());
    FakeInPlace in(path, server.socket());
    const PrintLengths quick(PrintLengths::Short(500));
    // Confirmed well after a sheet's time, so that no answer comes within the print's own wait.
    const int lateMs = 3 * AnswerMs();
    slow.setScript(PrintJobs(FakePrintServer::Way::Late, lateMs, 0, 100));
    G.print.printVertical = 0;
    G.print.printNotes = 1;
    const auto answered = [] { return QTest::qWaitFor([] { return printsystem::Followed() == 0; }, LimitMs); };

    dialogs.forget();
    pressPrint();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("Print|Ready to print notes? (Turn the paper)"),
                           QStringLiteral("Print|The report was sent to the printer Temp; the print system has not "
                                          "confirmed it yet. Should it refuse it, lose it or never confirm it, a "
                                          "notice will say so.")}))
        << Shown(dialogs);
    EXPECT_EQ(slow.jobs(), 2) << "the chart sheet and the notes sheet";
    EXPECT_EQ(PrinterSettingsWindow::instance(), nullptr) << "closed as after a print";
    ASSERT_TRUE(answered());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.notices.empty()) << "confirmed late, and named";

    // Printed by itself and refused once it answers: named then, once,
    // though both its sheets are refused.
    slow.setScript(PrintJobs(FakePrintServer::Way::Late, lateMs, 0x0507, 100));
    startAutostore();
    dialogs.forget();
    storeNow();
    settle();
    EXPECT_EQ(slow.jobs(), 4) << "both sheets handed over";
    ASSERT_TRUE(answered());
    EXPECT_EQ(oneNotice(), QStringLiteral("The report was not printed: the printer Temp did not take the job: "
                                          "The printer refuses jobs.") +
                               CR + QStringLiteral("Automess.mes"));
    EXPECT_EQ(dialogs.notices.size(), 1u);

    // "&Print" refused once it answers: told then, the job named once.
    dialogs.forget();
    pressPrint();
    ASSERT_TRUE(answered());
    ASSERT_EQ(dialogs.notices.size(), 1u) << Shown(dialogs);
    const QRegularExpression refused(QStringLiteral("^The report \"[^\"]+\" sent to the printer was not "
                                                    "printed: the printer Temp did not take the job: The printer "
                                                    "refuses jobs\\.$"));
    EXPECT_TRUE(refused.match(oneNotice()).hasMatch()) << oneNotice().toStdString();

    // The notes sheet refused at once while its chart sheet waits for its
    // late confirmation: named once that has come, with what became of the
    // chart sheet; the print the user waited for says so at once.
    slow.setScript([&slow, lateMs](const FakePrintServer::Request& r) {
        if (r.op != int(FakePrintServer::Op::PrintJob))
            return FakePrintServer::Reply{FakePrintServer::Way::Late, 100};
        return slow.jobs() % 2 == 1 ? FakePrintServer::Reply{FakePrintServer::Way::Late, lateMs}
                                    : FakePrintServer::Reply{FakePrintServer::Way::Answer, 0, 0x0507};
    });
    dialogs.forget();
    storeNow();
    settle();
    EXPECT_TRUE(dialogs.notices.empty()) << "told before its chart sheet was answered";
    ASSERT_TRUE(answered());
    ASSERT_EQ(dialogs.notices.size(), 1u) << Shown(dialogs);
    EXPECT_EQ(dialogs.notices[0].text, QStringLiteral("The notes sheet of the report \"Automess1.mes\" was not "
                                                      "printed: the printer Temp did not take the job: The printer "
                                                      "refuses jobs. Its chart sheet was printed."));
    dialogs.forget();
    pressPrint();
    ASSERT_EQ(dialogs.messages().size(), 2) << Shown(dialogs);
    EXPECT_TRUE(dialogs.messages()[1].endsWith(QStringLiteral("Its chart sheet was sent; the print system has not "
                                                              "confirmed it yet.")))
        << Text(dialogs.messages()[1]);
    ASSERT_TRUE(answered());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.notices.empty()) << "its chart sheet printed: nothing more to say";
}

// Reports the print system has whole and never confirms (it confirms only
// 20 s later, the clock set on past the follow bound before), however many
// are followed when the bound ends: each may not have been printed, and is
// named so once, in one notice with one reason; none is named not printed.
// A report the user printed that is never confirmed is named once too.
TEST_F(PrintSystem, ReportsNeverConfirmedAreNamedOnceAsMayNotHaveBeenPrinted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ipp.sock"));
    FakePrintServer silent(path);
    ASSERT_TRUE(silent.ok());
    silent.setScript(PrintJobs(FakePrintServer::Way::Late, 20000));
    FakeInPlace in(path, server.socket());
    startAutostore();
    dialogs.forget();
    constexpr int Stores = 10;
    QStringList stored;
    for (int i = 0; i < Stores; ++i) {
        storeNow();
        stored << (i == 0 ? QStringLiteral("Automess.mes") : QStringLiteral("Automess%1.mes").arg(i));
        // The sheet's time passes once the print system has it whole and its
        // answer is awaited.
        ASSERT_TRUE(QTest::qWaitFor([&] { return silent.jobs() == i + 1 && printsystem::Followed() == i + 1; },
                                    LimitMs));
        printsystem::PassTime(AnswerMs());
        settle();
    }
    EXPECT_EQ(printsystem::Followed(), Stores);
    EXPECT_TRUE(dialogs.notices.empty()) << dialogs.notices.front().text.toStdString();
    pressPrint();
    ASSERT_EQ(dialogs.messages().size(), 1) << Shown(dialogs);
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("has not confirmed it yet"))) << Shown(dialogs);
    printsystem::PassTime(printsystem::CurrentLengths().followMs);
    ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Followed() == 0; }, LimitMs));
    QCoreApplication::processEvents();
    const QString why = QStringLiteral("the print system (") + path +
                        QStringLiteral(") received the job for the printer Temp but never confirmed it. Look at the "
                                       "printer, and print it again if it is missing.");
    std::vector<PrintDialogs::Notice> series, user;
    for (const PrintDialogs::Notice& n : dialogs.notices)
        (n.text.startsWith(QStringLiteral("The report \"")) ? user : series).push_back(n);
    ASSERT_EQ(series.size(), size_t(Stores)) << "one update for each store";
    for (const PrintDialogs::Notice& n : series)
        EXPECT_EQ(n.key, QStringLiteral("may not have been printed: ") + why);
    EXPECT_EQ(Text(series.back().text), Text(QStringLiteral("These 10 reports may not have been printed: ") + why + CR +
                                             QStringLiteral("The first was Automess.mes, the last Automess9.mes; the "
                                                            "details name every one.")));
    EXPECT_EQ(series.back().details.split(u'\n'), stored) << "each store named once, in the order stored";
    ASSERT_EQ(user.size(), 1u);
    EXPECT_TRUE(user[0].text.endsWith(QStringLiteral("\" sent to the printer may not have been printed: ") + why))
        << Text(user[0].text);
    EXPECT_EQ(silent.jobs(), Stores + 1) << "each handed over once";
}

// A series the print system takes whole and never answers for, more of it
// than any bound of sheets followed, then the print system goes away, or
// restarts: every store is named once, in one notice with one reason (it may
// have printed them), its details naming each in the order stored; a report
// stored after that is not printed for its own reason, or printed.
TEST_F(PrintSystem, APrintSystemThatGoesAwayOrRestartsWithReportsSentNamesThemOnce)
{
    const struct Case {
        const char* what;
        bool back;  // it takes connections again at once
        const char* why;
    } cases[] = {
        {"gone", false, ") went away after the job for the printer Temp was handed to it."},
        {"restarted", true, ") ended the connection without an answer after the job for the printer Temp was "
                            "handed to it."},
    };
    startAutostore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ipp.sock"));
        auto going = std::make_unique<FakePrintServer>(path);
        ASSERT_TRUE(going->ok());
        going->setScript(PrintJobs(FakePrintServer::Way::Silent));
        FakeInPlace in(path, server.socket());
        const QString base = QString::fromLatin1(c.what);
        G.autostore.autostoreBaseName = home.file(base);
        G.autostore.autostoreCounter = 0;
        dialogs.forget();
        constexpr int Stores = 13;
        QStringList stored;
        for (int i = 0; i < Stores; ++i) {
            storeNow();
            stored << base + (i == 0 ? QString() : QString::number(i)) + QStringLiteral(".mes");
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return going->jobs() == i + 1 && printsystem::Followed() == i + 1; }, LimitMs));
            printsystem::PassTime(AnswerMs());
            settle();
        }
        ASSERT_EQ(printsystem::Followed(), Stores);
        EXPECT_TRUE(dialogs.notices.empty()) << dialogs.notices.front().text.toStdString();
        if (c.back)
            going->endConnections();  // as a scheduler that restarts, taking connections again
        else
            going.reset();
        ASSERT_TRUE(QTest::qWaitFor([] { return printsystem::Followed() == 0; }, LimitMs));
        ASSERT_EQ(dialogs.notices.size(), size_t(Stores)) << "one update for each store";
        const QString told = oneNotice();
        EXPECT_EQ(Text(told.section(CR, 0, 0)),
                  Text(QStringLiteral("These 13 reports may not have been printed: the print system (") + path +
                       QString::fromLatin1(c.why) +
                       QStringLiteral(" Look at the printer, and print it again if it is missing.")));
        EXPECT_EQ(Text(dialogs.notices.back().details), Text(stored.join(u'\n'))) << "each store named once, in order";

        dialogs.notices.clear();
        if (c.back) {
            going.reset();
            going = std::make_unique<FakePrintServer>(path);
            ASSERT_TRUE(going->ok());
        }
        storeNow();
        settle();
        if (c.back) {
            EXPECT_TRUE(dialogs.notices.empty()) << Shown(dialogs);
            EXPECT_EQ(going->jobs(), 1);
        } else {
            ASSERT_EQ(dialogs.notices.size(), 1u);
            EXPECT_EQ(dialogs.notices[0].text, QStringLiteral("The report was not printed: the printer Temp cannot be "
                                                              "reached: no connection to the print system (") +
                                                   path + QStringLiteral("): ") + SystemErrorText(ENOENT) +
                                                   QStringLiteral(".") + CR + base + QStringLiteral("13.mes"));
        }
    }
}

// A refusal between printed reports. The user puts the notice of the first
// refused report away at the very moment the answer to the next one is on
// its way to the window (the window has not run its events since): that
// report is named in a notice on the screen, never added to the box put
// away, which goes once the window's events run.
TEST_F(PrintSystem, ARefusalToldAsItsNoticeIsPutAwayIsNamed)
{
    SetDialogs(nullptr);
    Dialogs& shown = ::dialogs();
    SetDialogs(&dialogs);
    dialogs.shownNotices = &shown;
    const auto putAway = qScopeGuard([&] {
        dialogs.shownNotices = nullptr;
        for (QMessageBox* b : NoticeBoxes(QStringLiteral("Print")))
            b->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    startAutostore();
    storeNow();
    settle();
    ASSERT_EQ(titles(QStringLiteral("Temp")), QStringList{QStringLiteral("Automess.mes")});

    ASSERT_TRUE(server.refuse(QStringLiteral("Temp")));
    storeNow();
    settle();
    ASSERT_EQ(NoticeBoxes(QStringLiteral("Print")).size(), 1u);
    QPointer<QMessageBox> first = NoticeBoxes(QStringLiteral("Print")).front();
    EXPECT_EQ(first->text().section(u'\n', 1), QStringLiteral("Automess1.mes")) << first->text().toStdString();

    storeNow();
    // Its sheet is let go the moment its answer is sent to the window; the
    // window runs no events meanwhile.
    const QDir spool(Spool().path());
    QElapsedTimer clock;
    clock.start();
    while (!spool.entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty() && clock.elapsed() < LimitMs)
        QThread::msleep(5);
    ASSERT_TRUE(spool.entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty()) << "the answer did not come";
    QThread::msleep(20);
    QTest::mouseClick(first->button(QMessageBox::Ok), Qt::LeftButton);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the box put away stays";
    const std::vector<QMessageBox*> boxes = NoticeBoxes(QStringLiteral("Print"));
    ASSERT_EQ(boxes.size(), 1u) << "the report refused as its notice was put away is on no screen";
    EXPECT_EQ(boxes.front()->text().section(u'\n', 1), QStringLiteral("Automess2.mes"))
        << boxes.front()->text().toStdString();
    EXPECT_EQ(titles(QStringLiteral("Temp")), QStringList{QStringLiteral("Automess.mes")});
}

// Closing the program while a stored report is not yet confirmed, or not
// yet handed to the print system: the question names it and what ending now
// leaves unprinted; the wait shows what it waits for and ends at once on
// "Close now"; once it ends by itself, each report is named once with what
// became of it, and no notice names it besides.
struct CloseCase {
    const char* what;
    FakePrintServer::Way job;  // how the print system answers the job
    int jobMs;
    int status;
    int questionMs;            // how late it answers every question (the sheet's among them)
    bool handedOver;           // the close comes once the print system has the sheet whole
    MsgResult answer;          // to the question
    bool closeNow;             // "Close now" pressed the moment the wait shows
    bool boundPasses;          // the follow bound passes during the wait
    const char* question;      // its text before the last two lines
    const char* waiting;       // the wait's text; empty: no wait
    const char* summary;       // the last word; empty: none
    bool atOnce;               // the window closes within a second
};

class CloseDuringAPrintWait : public PrintSystem, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringAPrintWait, TellsWhatIsUnknownAndTheWaitEndsOnRequest)
{
    const CloseCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ipp.sock"));
    FakePrintServer slow(path);
    ASSERT_TRUE(slow.ok());
    FakeInPlace in(path, server.socket());
    // Late: once the sheet's time is up.
    slow.setScript(PrintJobs(c.job, c.jobMs < 0 ? AnswerMs() + 1000 : c.jobMs, c.status, c.questionMs));
    startAutostore();
    storeNow();
    if (c.handedOver) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow.jobs() == 1; }, LimitMs));
    }
    dialogs.forget();
    dialogs.messageAnswers = {c.answer};
    dialogs.waitAnswers = {c.closeNow};
    QObject scope;
    if (c.boundPasses)
        QTimer::singleShot(500, &scope, [] { printsystem::PassTime(printsystem::CurrentLengths().followMs); });
    QElapsedTimer clock;
    clock.start();
    mdi->close();
    const qint64 closed = clock.elapsed();
    std::vector<ScriptedDialogs::Shown> told;
    for (const auto& s : dialogs.shown)
        if (s.title == QStringLiteral("Exit Program") && !s.text.startsWith(QStringLiteral("Save default settings?")))
            told.push_back(s);
    ASSERT_GE(told.size(), 1u) << Shown(dialogs);
    EXPECT_EQ(Text(told[0].text), Text(QString::fromUtf8(c.question) +
                                       QStringLiteral("\r\rWait for the print system before the program ends (at "
                                                      "most 2 minutes)?")));
    size_t next = 1;
    if (*c.waiting) {
        ASSERT_GT(told.size(), next) << Shown(dialogs);
        EXPECT_EQ(told[next].kind, QStringLiteral("wait"));
        EXPECT_EQ(Text(told[next].text), c.waiting);
        ++next;
    }
    if (*c.summary) {
        ASSERT_GT(told.size(), next) << Shown(dialogs);
        EXPECT_EQ(Text(told[next].text), Text(QString::fromUtf8(c.summary).replace(QStringLiteral("<fake>"), path)));
        ++next;
    }
    EXPECT_EQ(told.size(), next) << Shown(dialogs);
    EXPECT_TRUE(dialogs.notices.empty()) << dialogs.notices.front().text.toStdString();
    if (c.atOnce)
        EXPECT_LT(closed, 1000);
    else
        EXPECT_GE(closed, 1000) << "closed before the print system said it";
}

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.what;
}

constexpr int LateMs = -1;  // once the sheet's time is up
INSTANTIATE_TEST_SUITE_P(
    PrintSystem, CloseDuringAPrintWait,
    ::testing::Values(
        CloseCase{"Waits", FakePrintServer::Way::Late, LateMs, 0, 0, true, MsgResult::Yes, false, false,
                  "The print system has not yet confirmed the report Automess.mes.",
                  "Waiting for the print system (at most 2 minutes).\rNot yet confirmed: Automess.mes.\r\r\"Close "
                  "now\" ends the wait: the print system may still print Automess.mes.",
                  "", false},
        CloseCase{"ClosesAtOnce", FakePrintServer::Way::Late, LateMs, 0, 0, true, MsgResult::No, false, false,
                  "The print system has not yet confirmed the report Automess.mes.", "", "", true},
        CloseCase{"ClosesNowWhileItWaits", FakePrintServer::Way::Silent, 0, 0, 0, true, MsgResult::Yes, true, false,
                  "The print system has not yet confirmed the report Automess.mes.",
                  "Waiting for the print system (at most 2 minutes).\rNot yet confirmed: Automess.mes.\r\r\"Close "
                  "now\" ends the wait: the print system may still print Automess.mes.",
                  "", true},
        CloseCase{"NotHandedOver", FakePrintServer::Way::Answer, 0, 0, 3000, false, MsgResult::No, false, false,
                  "The report Automess.mes has not yet been handed to the print system: it will not be printed if "
                  "the program ends now.",
                  "", "", true},
        CloseCase{"NotHandedOverClosesNow", FakePrintServer::Way::Answer, 0, 0, 3000, false, MsgResult::Yes, true,
                  false,
                  "The report Automess.mes has not yet been handed to the print system: it will not be printed if "
                  "the program ends now.",
                  "Waiting for the print system (at most 2 minutes).\rNot yet handed to the print system: "
                  "Automess.mes.\r\r\"Close now\" ends the wait: Automess.mes will not be printed.",
                  "", true},
        CloseCase{"StillUnconfirmedAtTheBound", FakePrintServer::Way::Silent, 0, 0, 0, true, MsgResult::Yes, false,
                  true, "The print system has not yet confirmed the report Automess.mes.",
                  "Waiting for the print system (at most 2 minutes).\rNot yet confirmed: Automess.mes.\r\r\"Close "
                  "now\" ends the wait: the print system may still print Automess.mes.",
                  "Automess.mes may not have been printed: the print system (<fake>) received the job for the "
                  "printer Temp but never confirmed it. Look at the printer, and print it again if it is missing.",
                  true},
        CloseCase{"RefusedWhileItWaits", FakePrintServer::Way::Late, LateMs, 0x0507, 0, true, MsgResult::Yes, false,
                  false, "The print system has not yet confirmed the report Automess.mes.",
                  "Waiting for the print system (at most 2 minutes).\rNot yet confirmed: Automess.mes.\r\r\"Close "
                  "now\" ends the wait: the print system may still print Automess.mes.",
                  "Automess.mes was not printed: the printer Temp did not take the job: The printer refuses jobs.",
                  false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.what); });

// AutoStore runs, "&Print" waits for a silent print system and ends in a
// warning: a click on AutoStore's "&Stop" during the wait still stops the
// series, before the warning holds every other window.
TEST_F(PrintSystem, AStopClickedWhileAPrintWaitsActsThoughTheWaitEndsInAWarning)
{
    startAutostore();
    mdi->show();
    mdi->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
    HeldClick click;
    ASSERT_NO_FATAL_FAILURE(clickWhileTheAttenuatorIsAsked(
        Control<QPushButton>(Control<QWidget>(mdi.get(), "autost"), "Command4"), click));
    Control<QTimer>(mdi.get(), "Timer1")->start();
    ASSERT_TRUE(server.stall());
    dialogs.forget();
    dialogs.modal = true;
    QObject scope;  // ends the timer below with the test
    QTimer::singleShot(100, &scope, [&] { click.armed = true; });
    pressPrint();  // the warning, then the PDF offered and cancelled
    click.armed = false;
    dialogs.modal = false;
    sim->setCommandObserver(nullptr);
    ASSERT_TRUE(click.clicked) << "no sweep was read while the print waited";
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("does not answer"))) << Shown(dialogs);
    EXPECT_EQ(G.autostore.autostoreOn, 0) << "the click on Stop was lost";
}

// Many stores with the print system away (a night's, far more than a notice
// names in its text): one notice that keeps its size on the screen and names
// every store in its details.
TEST_F(PrintSystem, ManyStoresNotPrintedAreOneNoticeWithinTheScreen)
{
    ReportPrinterChoice() = PrinterChoice{};
    startAutostore();
    server.stop();
    dialogs.forget();
    constexpr int Stores = 60;
    QStringList names;
    for (int i = 0; i < Stores; ++i) {
        storeNow();
        names << (i == 0 ? QStringLiteral("Automess.mes") : QStringLiteral("Automess%1.mes").arg(i));
    }
    settle();
    ASSERT_EQ(dialogs.notices.size(), size_t(Stores));
    const QString cause = QStringLiteral("the printer Paper cannot be reached: no connection to the print system (") +
                          server.socket() + QStringLiteral("): ") + SystemErrorText(ENOENT) + QStringLiteral(".");
    EXPECT_EQ(oneNotice(), QStringLiteral("These %1 reports were not printed: ").arg(Stores) + cause + CR +
                               QStringLiteral("The first was Automess.mes, the last Automess%1.mes; the details "
                                              "name every one.")
                                   .arg(Stores - 1));
    EXPECT_EQ(dialogs.notices.back().details.split(u'\n'), names);
    EXPECT_EQ(dialogs.notices[ListedNames - 1].details, QString()) << "a few names are in the text";
    EXPECT_EQ(dialogs.notices[ListedNames].details.split(u'\n'), names.mid(0, ListedNames + 1));

    // The box the user sees, its details open.
    SetDialogs(nullptr);
    const auto scripted = qScopeGuard([&] { SetDialogs(&dialogs); });
    ::dialogs().notify(QStringLiteral("Print"), dialogs.notices.back().text, dialogs.notices.back().key,
                       dialogs.notices.back().details);
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->windowTitle() == QStringLiteral("Print"))
            box = b;
    ASSERT_NE(box, nullptr);
    const auto closeIt = qScopeGuard([&] { box->close(); });
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::ActionRole)
            b->click();  // "Show Details..."
    QCoreApplication::processEvents();
    EXPECT_EQ(box->detailedText().split(u'\n'), names);
    const QRect screen = box->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->frameGeometry().height() << " px tall";
}

// A long run as a night of automatic storage meets a print system that
// stalls, restarts and refuses at random and a line that loses a byte now
// and then, the user putting notices away, pressing Escape, printing and
// opening "Printer setup" meanwhile; then the close. Every store is printed
// once or named once (in a notice or at the close), none twice, none
// neither, and nothing named not printed was printed; the stored files'
// settings and the span of their traces are told.
// Run only when RK720N_SOAK_S sets its length in seconds (600 for the night
// in short); RK720N_SOAK_SEED sets its chance, RK720N_SOAK_LOSS the line's
// (one byte in that many lost; 0: none).
class PrintSoak : public PrintSystem {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIntValue("RK720N_SOAK_S") <= 0)
            GTEST_SKIP() << "a long run: RK720N_SOAK_S sets its length in seconds";
        PrintSystem::SetUp();
    }
    // A night as the program spends it: its own lengths.
    PrintLengths programs_{printsystem::Lengths{}};
};

// The settings row of a stored file but its date, as text, and the first
// and last frequency of its traces (MHz); empty: none.
QString SettingsRow(const QString& path, QString* traces)
{
    QString row;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("soak-settings"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select * from Settings")) && q.next()) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    if (r.fieldName(i) != QStringLiteral("dat"))
                        row += r.fieldName(i) + QLatin1Char('=') + r.value(i).toString().trimmed() + QLatin1Char(' ');
            }
            q.finish();
            if (q.exec(QStringLiteral("select min(Frequency), max(Frequency) from Measurement")) && q.next())
                *traces = q.value(0).toString() + QStringLiteral("..") + q.value(1).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("soak-settings"));
    return row;
}

// A failed soak keeps what judges it: the scheduler's folder (its logs,
// spool and job files) and, in "stores.txt", each store as the scheduler
// and the program see it. Returns the folder kept in, or why none was.
QString KeepSoak(const PrintServer& server, unsigned seed, const QString& stores)
{
    QTemporaryDir kept(QDir::tempPath() + QStringLiteral("/rk720n-soak-%1-XXXXXX").arg(seed));
    if (!kept.isValid())
        return QStringLiteral("nothing kept: ") + kept.errorString();
    kept.setAutoRemove(false);
    const QDir from(server.folder());
    for (QDirIterator it(from.path(), QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString file = it.next();
        if (!it.fileInfo().isFile())
            continue;  // the socket
        const QString to = kept.filePath(from.relativeFilePath(file));
        QDir().mkpath(QFileInfo(to).path());
        QFile::copy(file, to);
    }
    QFile f(kept.filePath(QStringLiteral("stores.txt")));
    if (f.open(QIODevice::WriteOnly))
        f.write(stores.toUtf8());
    return kept.path();
}

const char* StateName(SheetState state)
{
    switch (state) {
    case SheetState::Waiting: return "waiting";
    case SheetState::Sent: return "sent";
    case SheetState::Unconfirmed: return "unconfirmed";
    case SheetState::Printed: return "printed";
    case SheetState::NotPrinted: return "not printed";
    case SheetState::MayNotBe: return "may not be";
    }
    return "?";
}

// What the program knows of a print: each sheet's state and the print
// system's word on it.
QString ProgramView(const PaperSheets& s)
{
    QString out;
    for (const SheetRecord& r : s.sheets) {
        out += QStringLiteral(" [") + QLatin1String(StateName(r.state));
        if (r.handed) {
            const printsystem::Handed& h = *r.handed;
            out += QStringLiteral(" job %1 reach %2").arg(h.jobId).arg(int(h.about.reach));
            if (h.sent)
                out += QLatin1String(h.followed ? " sent, followed" : " sent");
            if (h.lost)
                out += QStringLiteral(" lost");
            if (h.notTried)
                out += QStringLiteral(" not tried");
            if (!h.refusal.isEmpty())
                out += QStringLiteral(" refused: ") + h.refusal;
        }
        out += QLatin1String(r.final ? ", final" : "") + QLatin1String(r.named ? ", named" : "") + u']';
    }
    if (!s.spoolFailure.isEmpty() || !s.leftOut.isEmpty())
        out += QStringLiteral(" not drawn: ") + s.spoolFailure + s.leftOut;
    return out + QLatin1String(s.ended ? "" : " (not ended)") + QLatin1String(s.named ? " (named)" : "") +
           QLatin1String(s.atClose ? " (at the close)" : "");
}

TEST_F(PrintSoak, EveryStoreIsPrintedOrNamedOnce)
{
    const int seconds = qEnvironmentVariableIntValue("RK720N_SOAK_S");
    // Bounded by its own length, beyond the limit of a test of a few seconds.
    AllowThisTest(seconds);
    const unsigned seed = qEnvironmentVariableIsSet("RK720N_SOAK_SEED")
                              ? unsigned(qEnvironmentVariableIntValue("RK720N_SOAK_SEED"))
                              : unsigned(QDateTime::currentMSecsSinceEpoch());
    const int loss = qEnvironmentVariableIsSet("RK720N_SOAK_LOSS") ? qEnvironmentVariableIntValue("RK720N_SOAK_LOSS")
                                                                   : 3000;
    std::mt19937 chance(seed);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(chance); };
    SetDialogs(nullptr);
    Dialogs& shown = ::dialogs();
    SetDialogs(&dialogs);
    dialogs.shownNotices = &shown;
    const auto putAway = qScopeGuard([&] {
        dialogs.shownNotices = nullptr;
        for (QMessageBox* b : NoticeBoxes(QStringLiteral("Print")))
            b->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    startAutostore();
    // Each store's print, held to the end to tell what the program knew of
    // it: handed over as the store prints, it has had no answer yet.
    std::map<QString, std::vector<std::shared_ptr<PaperSheets>>> programs;
    const std::function<void()> printReport = Hooks().printReport;
    Hooks().printReport = [&] {
        printReport();
        for (const auto& s : OpenPrints())
            if (s->kind == PrintJobKind::Automatic) {
                auto& all = programs[s->jobName];
                if (std::find(all.begin(), all.end(), s) == all.end())
                    all.push_back(s);
            }
    };
    const auto unwatch = qScopeGuard([&] { Hooks().printReport = printReport; });
    mdi->show();
    G.autostore.autostoreInterval = 5;
    G.autostore.autostoreNext = QDateTime::currentDateTime().addSecs(5);
    QElapsedTimer clock;
    clock.start();
    std::mutex readsLock;
    std::vector<qint64> reads;
    sim->setCommandObserver([&](const std::string& command) {
        if (command == "#bm1") {
            std::lock_guard<std::mutex> lock(readsLock);
            reads.push_back(clock.elapsed());
        }
    });
    sim->setLineLoss(loss, seed);
    Control<QTimer>(mdi.get(), "Timer1")->start();

    int stalls = 0, restarts = 0, refusals = 0, putAways = 0, escapes = 0, setups = 0, prints = 0;
    // The user's prints bear the name of the file stored last, as every report during a series does.
    std::map<QString, int> userPrinted;
    qint64 stalledUntil = -1, refusingUntil = -1;
    // When the series stored last, to the second: a series that ends before
    // the run does is told with what was on then.
    int lastCounter = G.autostore.autostoreCounter;
    qint64 lastStoreMs = 0;
    QObject scope;
    QTimer troubles;
    QObject::connect(&troubles, &QTimer::timeout, &scope, [&] {
        const qint64 now = clock.elapsed();
        if (G.autostore.autostoreCounter != lastCounter) {
            lastCounter = G.autostore.autostoreCounter;
            lastStoreMs = now;
        }
        if (stalledUntil >= 0) {
            if (now >= stalledUntil) {
                server.resume();
                stalledUntil = -1;
            } else if (between(0, 99) < 4) {
                // Restarted while it stalls: the connections it holds end unanswered.
                server.stop();
                QString error;
                ASSERT_TRUE(server.start(&error)) << error.toStdString();
                stalledUntil = -1;
                ++restarts;
            }
            return;
        }
        if (refusingUntil >= 0 && now >= refusingUntil) {
            server.accept(QStringLiteral("Temp"));
            refusingUntil = -1;
        }
        const int roll = between(0, 99);
        if (roll < 6) {
            ASSERT_TRUE(server.stall());
            stalledUntil = now + between(2000, 25000);
            ++stalls;
        } else if (roll < 9) {
            server.stop();
            QString error;
            ASSERT_TRUE(server.start(&error)) << error.toStdString();
            ++restarts;
        } else if (roll < 15 && refusingUntil < 0) {
            server.refuse(QStringLiteral("Temp"));
            refusingUntil = now + between(3000, 20000);
            ++refusals;
        }
    });
    troubles.start(1000);
    QTimer user;
    user.setSingleShot(true);
    QObject::connect(&user, &QTimer::timeout, &scope, [&] {
        const int roll = between(0, 99);
        const std::vector<QMessageBox*> boxes = NoticeBoxes(QStringLiteral("Print"));
        if (roll < 35 && !boxes.empty()) {
            QTest::mouseClick(boxes.front()->button(QMessageBox::Ok), Qt::LeftButton);
            ++putAways;
        } else if (roll < 60 && QApplication::activeWindow()) {
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
            ++escapes;
        } else if (roll >= 60 && roll < 64) {
            Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
            ++setups;
        } else if (roll >= 64 && roll < 70) {
            // What the user prints is told by the print itself; stores go on meanwhile.
            if (PrinterSettingsWindow* w = PrinterSettingsWindow::instance()) {
                // Held while a sweep is read, the click acts after it, maybe after the next store too.
                const int next = G.autostore.autostoreCounter;
                ++userPrinted[ReportJobName()];
                ++userPrinted[next == 0 ? QStringLiteral("Automess.mes") : QStringLiteral("Automess%1.mes").arg(next)];
                QTest::mouseClick(Control<QPushButton>(w, "Command1"), Qt::LeftButton);
                ++prints;
            } else {
                QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command1"), Qt::LeftButton);
            }
        }
        user.start(between(300, 2000));
    });
    user.start(500);
    QTest::qWait(seconds * 1000);
    user.stop();
    troubles.stop();
    const qint64 runMs = clock.elapsed();
    const bool seriesOn = G.autostore.autostoreOn == 1, autoOn = G.acq.autoRead == 1;
    Control<QTimer>(mdi.get(), "Timer1")->stop();
    sim->setCommandObserver(nullptr);
    sim->setLineLoss(0);
    server.resume();
    server.accept(QStringLiteral("Temp"));

    // A last store, and the close at once, waiting for the print system.
    storeNow();
    printsystem::DeliverPending();
    QStringList open;
    for (const auto& s : OpenPrints())
        open << s->jobName;
    const std::vector<PrintDialogs::Notice> notices = dialogs.notices;
    dialogs.forget();
    dialogs.messageAnswers = {MsgResult::Yes};
    dialogs.waitAnswers = {false};
    QElapsedTimer closing;
    closing.start();
    mdi->close();
    const qint64 closeMs = closing.elapsed();
    QStringList closeTexts;
    for (const auto& sh : dialogs.shown)
        if (sh.title == QStringLiteral("Exit Program"))
            closeTexts << sh.text;
    closeTexts << dialogs.lastWaitText;

    // What became of each store.
    const int stores = G.autostore.autostoreCounter;
    const QRegularExpression name(QStringLiteral("Automess\\d*\\.mes"));
    const auto namesIn = [&](const QString& text) {
        QStringList out;
        for (auto it = name.globalMatch(text); it.hasNext();)
            out << it.next().captured(0);
        return out;
    };
    std::map<QString, int> printed, named, namedNotPrinted, userNamed;
    // A notice of a print the user made names it in quotes, one of stores
    // names each in a list.
    const QRegularExpression quoted(QStringLiteral("\"Automess\\d*\\.mes\""));
    std::map<int, QString> held;  // the scheduler's jobs, by number
    for (const PrintServer::Job& j : server.jobs()) {
        held[j.id] = j.title;
        const int state = server.attribute(j.id, "job-state").toInt();
        if (state != 7 && state != 8)  // neither canceled nor aborted
            ++printed[j.title];
    }
    std::map<QString, QStringList> lists;  // by notice, the names it holds
    std::map<std::string, int> reasons;
    for (const PrintDialogs::Notice& n : notices) {
        const QStringList now = namesIn(n.details.isEmpty() ? n.text : n.details);
        QStringList& before = lists[n.key];
        // A notice still shown takes each further report into its list in
        // the order stored, maybe before those it names; put away, its list
        // starts again.
        QStringList added = now;
        if (std::all_of(before.begin(), before.end(), [&](const QString& b) { return now.contains(b); }))
            for (const QString& b : before)
                added.removeOne(b);
        const bool users = n.text.contains(quoted);
        for (const QString& nm : added) {
            ++(users ? userNamed : named)[nm];
            ++reasons[n.key.contains(QStringLiteral("did not take"))       ? "refused"
                      : n.key.contains(QStringLiteral("cannot be reached")) ? "not reached"
                      : n.key.contains(QStringLiteral("never confirmed"))   ? "never confirmed"
                      : n.key.startsWith(QStringLiteral("may not"))         ? "may not have been printed"
                                                                            : "other"];
            if (n.key.startsWith(QStringLiteral("not printed:")))
                ++namedNotPrinted[nm];
        }
        before = now;
    }
    for (const QString& nm : open)
        ++named[nm];
    int printedOnce = 0, namedOnce = 0, atClose = int(open.size()), notStored = 0;
    QStringList wrong, lostByScheduler;
    // The files, by their settings row and by the span of their traces.
    std::map<QString, QStringList> settings, traces;
    for (int i = 0; i < stores; ++i) {
        const QString nm = i == 0 ? QStringLiteral("Automess.mes") : QStringLiteral("Automess%1.mes").arg(i);
        const int p = printed[nm], n = named[nm];
        if (!QFile::exists(home.file(nm))) {
            // A read the line spoiled beyond mending stores nothing, and nothing of it is printed.
            ++notStored;
            if (p > 0)
                wrong << QStringLiteral("%1: not stored, printed %2").arg(nm).arg(p);
            continue;
        }
        QString span;
        settings[SettingsRow(home.file(nm), &span)] << nm;
        traces[span] << nm;
        const int user = userPrinted[nm];
        if (user > 0) {
            // Which of its prints the user made cannot be told apart: at most one is the store's.
            if (p > 1 + user || n > 1 || userNamed[nm] > user)
                wrong << QStringLiteral("%1: printed %2 (the user %3 times), named %4 (the user's print %5 times)")
                             .arg(nm)
                             .arg(p)
                             .arg(user)
                             .arg(n)
                             .arg(userNamed[nm]);
            continue;
        }
        // Printed by the program's rule, as the print system confirmed every
        // sheet, then lost where the program cannot see: the scheduler was
        // killed before it wrote the jobs down, and holds none of them now
        // (a later job may bear the number).
        const auto& mine = programs[nm];
        if (p == 0 && n == 0 && !server.kills().isEmpty() && mine.size() == 1 && !mine[0]->sheets.empty() &&
            std::all_of(mine[0]->sheets.begin(), mine[0]->sheets.end(), [&](const SheetRecord& r) {
                return r.state == SheetState::Printed && held[r.handed->jobId] != nm;
            })) {
            lostByScheduler << nm;
            continue;
        }
        if (p > 1 || n > 1 || (p == 0 && n == 0) || (p > 0 && namedNotPrinted[nm] > 0) || userNamed[nm] > 0)
            wrong << QStringLiteral("%1: printed %2, named %3 (as the user's print %4)")
                         .arg(nm)
                         .arg(p)
                         .arg(n)
                         .arg(userNamed[nm]);
        printedOnce += p == 1 && n == 0;
        namedOnce += n == 1 && !open.contains(nm);
    }
    qint64 longestGap = 0;
    int readsAfterLastStore = 0;
    {
        std::lock_guard<std::mutex> lock(readsLock);
        for (size_t i = 1; i < reads.size(); ++i)
            longestGap = std::max(longestGap, reads[i] - reads[i - 1]);
        readsAfterLastStore =
            int(std::count_if(reads.begin(), reads.end(), [&](qint64 t) { return t > lastStoreMs + 1000; }));
    }
    std::printf("soak: %d s, seed %u, a byte in %d lost: %d stores; %d printed once, %d named once in a notice, %d "
                "named at the close, %d not stored; %d wrong\n  troubles: %d stalls, %d restarts, %d refusals; user: "
                "%d notices put away, %d Escapes, %d \"Printer setup\", %d prints\n  the close took %lld ms; the "
                "longest gap between reads %lld ms; %d settings rows\n",
                seconds, seed, loss, stores, printedOnce, namedOnce, atClose, notStored, int(wrong.size()), stalls,
                restarts, refusals, putAways, escapes, setups, prints, closeMs, longestGap, int(settings.size()));
    std::printf("  the series stored last %lld s before the end, %d sweeps asked for after it; then automatic storage "
                "%s, \"Auto\" %s\n",
                (runMs - lastStoreMs) / 1000, readsAfterLastStore, seriesOn ? "on" : "off", autoOn ? "on" : "off");
    for (const QString& kill : server.kills())
        std::printf("  the scheduler killed at %s\n", Text(kill).c_str());
    if (!lostByScheduler.isEmpty())
        std::printf("  confirmed, then lost with a scheduler killed: %s\n", Text(lostByScheduler.join(u' ')).c_str());
    for (const auto& [why, count] : reasons)
        std::printf("  named %s: %d\n", why.c_str(), count);
    for (const QString& t : closeTexts)
        std::printf("  close: %s\n", Text(t).c_str());
    // Told, not judged: a reply the line spoiled that still reads as a value
    // its field takes ("sp1000" that lost a byte is "sp100") is taken by the
    // read-back of the settings, stored with the next store and used for
    // the frequencies of the read after it.
    for (const auto& [row, files] : settings)
        std::printf("  settings of %s: %s\n", Text(files.join(u' ')).c_str(), Text(row).c_str());
    for (const auto& [span, files] : traces)
        std::printf("  traces from %s MHz: %s\n", Text(span).c_str(), Text(files.join(u' ')).c_str());
    if (!wrong.isEmpty()) {
        QString view;
        std::map<QString, QStringList> atServer;
        for (const PrintServer::Job& j : server.jobs())
            atServer[j.title] << QStringLiteral("%1 %2 state %3 (%4)")
                                     .arg(j.id)
                                     .arg(j.queue, server.attribute(j.id, "job-state"),
                                          server.attribute(j.id, "job-state-reasons"));
        for (int i = 0; i < stores; ++i) {
            const QString nm = i == 0 ? QStringLiteral("Automess.mes") : QStringLiteral("Automess%1.mes").arg(i);
            view += nm + QStringLiteral(": printed %1, named %2, the user printed %3\n  scheduler: ")
                             .arg(printed[nm])
                             .arg(named[nm])
                             .arg(userPrinted[nm]) +
                    atServer[nm].join(QStringLiteral("; ")) + QStringLiteral("\n  program:");
            for (const auto& s : programs[nm])
                view += ProgramView(*s);
            view += u'\n';
        }
        for (const PrintDialogs::Notice& n : notices)
            view += QStringLiteral("notice: ") + n.text + QStringLiteral(" | ") + n.details + u'\n';
        wrong << QStringLiteral("kept in ") + KeepSoak(server, seed, view);
    }
    EXPECT_TRUE(wrong.isEmpty()) << Text(wrong.join(u'\n'));
    for (const QString& nm : open)
        EXPECT_TRUE(closeTexts.join(u' ').contains(nm) || closeTexts.join(u' ').contains(QStringLiteral(" reports, the first")))
            << Text(nm);
}

// A soak's length goes beyond the time limit of every test: it is allowed
// that long, and ends when its time is up, not at the limit.
TEST(SoakLimitDeathTest, ATestAllowedLongerRunsPastTheLimit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test runs again in a process of its own, with a limit of 2 s.
    const QByteArray before = qgetenv("RK720N_TEST_LIMIT");
    qputenv("RK720N_TEST_LIMIT", "2");
    const auto back = qScopeGuard([&] {
        if (before.isEmpty())
            qunsetenv("RK720N_TEST_LIMIT");
        else
            qputenv("RK720N_TEST_LIMIT", before);
    });
    EXPECT_EXIT(
        {
            AllowThisTest(3);
            QThread::msleep(3000);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A test that dies takes its print server with it: none is left running,
// holding the output of the tests open.
TEST(PrintServerDeathTest, EndsWithTheTestThatStartedIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test runs again in a process of its own, which tells this one its server.
    const auto pidFile = [](qint64 test) {
        return QDir::temp().filePath(QStringLiteral("rk720n-print-server-of-%1").arg(test));
    };
    EXPECT_DEATH(
        {
            PrintServer server;
            QString error;
            QFile f(pidFile(getppid()));
            if (server.start(&error) && f.open(QIODevice::WriteOnly))
                f.write(QByteArray::number(server.pid()) + '\n' + QFile::encodeName(server.folder()));
            f.close();
            std::abort();
        },
        "");
    QFile f(pidFile(getpid()));
    if (!f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no print server can run here";
    const QList<QByteArray> told = f.readAll().split('\n');
    f.remove();
    const pid_t pid = pid_t(told.value(0).toLongLong());
    ASSERT_GT(pid, 0);
    // The server's folder, which the test that died could not remove.
    const QString folder = QFile::decodeName(told.value(1));
    const auto removeFolder = qScopeGuard([&] {
        if (folder.startsWith(QDir::tempPath() + QStringLiteral("/rk720n-cups-")))
            QDir(folder).removeRecursively();
    });
    // Gone, or ended and not yet collected by whoever adopted it.
    const auto ended = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().split(')').value(1).trimmed().startsWith('Z');
    };
    EXPECT_TRUE(QTest::qWaitFor(ended, 5000)) << "the print server " << pid << " is still running";
}

// A series of stores whose reports cannot be printed: one notice says why
// and names every store not printed.
struct SeriesCase {
    const char* what;
    bool chosen;  // "Temp" chosen; otherwise the default printer "Paper"
    std::function<void(PrintServer&)> breakIt;
    std::function<QString(const PrintServer&)> cause;
};

void PrintTo(const SeriesCase& c, std::ostream* os)
{
    *os << c.what;
}

class PrintSeries : public PrintSystem, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(PrintSeries, NamesEveryStoreNotPrinted)
{
    const SeriesCase& c = GetParam();
    if (!c.chosen)
        ReportPrinterChoice() = PrinterChoice{};
    startAutostore();
    c.breakIt(server);
    dialogs.forget();
    const QStringList names = {QStringLiteral("Automess.mes"), QStringLiteral("Automess1.mes"),
                               QStringLiteral("Automess2.mes")};
    for (const QString& name : names) {
        storeNow();
        EXPECT_TRUE(QFile::exists(home.file(name)));
    }
    settle();
    const QString cause = c.cause(server);
    ASSERT_EQ(dialogs.notices.size(), 3u) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_EQ(dialogs.notices[0].text, QStringLiteral("The report was not printed: ") + cause + CR + names[0]);
    EXPECT_EQ(oneNotice(),
              QStringLiteral("These 3 reports were not printed: ") + cause + CR + names.join(QStringLiteral(", ")));
}

INSTANTIATE_TEST_SUITE_P(
    PrintSystem, PrintSeries,
    ::testing::Values(
        SeriesCase{"QueueRemoved", true, [](PrintServer& s) { ASSERT_TRUE(s.remove(QStringLiteral("Temp"))); },
                   [](const PrintServer&) {
                       return QStringLiteral("the printer Temp is no longer there. Choose a printer in \"Printer "
                                             "setup\".");
                   }},
        // Learnt with the first store, the missing default keeps the next ones from being drawn at all.
        SeriesCase{"NoDefaultPrinter", false,
                   [](PrintServer& s) { ASSERT_TRUE(s.remove(QStringLiteral("Paper"))); },
                   [](const PrintServer&) {
                       return QStringLiteral("the print system has no default printer. Choose a printer in "
                                             "\"Printer setup\".");
                   }},
        SeriesCase{"SchedulerEnded", false, [](PrintServer& s) { s.stop(); },
                   [](const PrintServer& s) {
                       return QStringLiteral("the printer Paper cannot be reached: no connection to the print "
                                             "system (") +
                              s.socket() + QStringLiteral("): ") + SystemErrorText(ENOENT) + QStringLiteral(".");
                   }}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.what); });


// The window closed while "&Print" waits for the print system: the wait
// ends at once, the print says what became of its report (and offers no
// PDF, the window being gone, nor asks for the paper to be turned) or leaves
// it to the close's question, and only then does the program end; nothing
// is shown after its end.
struct PrintCloseCase {
    const char* what;
    bool stalled;       // the print system takes nothing; else it has the job and never answers
    bool setup;         // "Printer setup" waits, not "&Print"
    const char* told;   // what the user is told, in order
    bool notes = false;  // a landscape report with notes: closed as its chart sheet waits
};

void PrintTo(const PrintCloseCase& c, std::ostream* os)
{
    *os << c.what;
}

#define SaveDefaults "message|Exit Program|Save default settings?"

class CloseWhileThePrintWaits : public PrintSystem, public ::testing::WithParamInterface<PrintCloseCase> {};

TEST_P(CloseWhileThePrintWaits, TellsTheReportOnceAndEndsAfterThePrint)
{
    const PrintCloseCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ipp.sock"));
    FakePrintServer silent(path);
    ASSERT_TRUE(silent.ok());
    silent.setScript(PrintJobs(FakePrintServer::Way::Silent));
    std::optional<FakeInPlace> in;
    if (c.stalled)
        ASSERT_TRUE(server.stall());
    else
        in.emplace(path, server.socket());
    mdi->show();
    if (c.notes) {
        G.print.printVertical = 0;
        G.print.printNotes = 1;
    }
    dialogs.forget();
    dialogs.messageAnswers = {c.stalled || c.notes ? MsgResult::Ok : MsgResult::No, MsgResult::No, MsgResult::No};
    bool printing = false, ended = false, endedInsidePrint = false;
    size_t shownAtEnd = 0;
    QString name;  // the report's, as the print system has it
    QElapsedTimer sinceClose;
    qint64 closeTook = -1;
    WhenProgramEnds([&] {
        ended = true;
        closeTook = sinceClose.elapsed();
        endedInsidePrint = printing;
        shownAtEnd = dialogs.shown.size();
    });
    const auto noEnd = qScopeGuard([] { WhenProgramEnds(nullptr); });
    // Closed as the window system closes it, once the print system has
    // been asked (and, when it takes jobs, has the report).
    QObject scope;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, &scope, [&] {
        if (!printsystem::Idle() && (c.stalled || silent.jobs() == 1)) {
            closer.stop();
            if (!OpenPrints().empty())
                name = OpenPrints().front()->jobName;
            sinceClose.start();
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(mdi->windowHandle());
        }
    });
    closer.start();
    printing = true;
    if (c.setup)
        Control<QAction>(mdi.get(), "mnuprsetup")->trigger();
    else
        pressPrint();
    printing = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, LimitMs)) << Shown(dialogs);
    EXPECT_FALSE(endedInsidePrint) << "the program ended inside the print";
    // The print's wait for the print system holds the close no longer.
    EXPECT_LT(closeTook, AnswerMs() / 2) << "the close waited for the print system";
    EXPECT_EQ(shownAtEnd, dialogs.shown.size()) << "shown after the end:\n" << Shown(dialogs);
    QStringList told;
    for (const auto& s : dialogs.shown)
        told << s.kind + QLatin1Char('|') + s.title + QLatin1Char('|') + s.text;
    QString expected = QString::fromUtf8(c.told);
    expected.replace(QStringLiteral("<socket>"), server.socket());
    expected.replace(QStringLiteral("<name>"), name);
    EXPECT_EQ(Text(told.join(u'\n')), Text(expected));
    EXPECT_EQ(silent.jobs(), c.stalled ? 0 : 1);
    server.resume();
    EXPECT_TRUE(titles(QStringLiteral("Temp")).isEmpty()) << "printed after the close";
}

INSTANTIATE_TEST_SUITE_P(
    PrintSystem, CloseWhileThePrintWaits,
    ::testing::Values(PrintCloseCase{"PrintSystemStalled", true, false,
                                     "message|Print|The report was not printed: the window was closed before the "
                                     "print system answered.\n" SaveDefaults},
                      PrintCloseCase{"SentNotConfirmed", false, false,
                                     "message|Exit Program|The print system has not yet confirmed the report "
                                     "<name>.\r\rWait for the print system before the program ends (at most 2 "
                                     "minutes)?\n" SaveDefaults},
                      PrintCloseCase{"PrinterSetupOnAStalledPrintSystem", true, true, SaveDefaults},
                      PrintCloseCase{"NotesSheetNotAskedFor", false, false,
                                     "message|Print|The notes sheet of the report \"<name>\" was not printed: the "
                                     "window was closed before the paper was turned. Its chart sheet was sent; the "
                                     "print system has not confirmed it yet.\nmessage|Exit Program|The print system "
                                     "has not yet confirmed the report <name>.\r\rWait for the print system before "
                                     "the program ends (at most 2 minutes)?\n" SaveDefaults,
                                     true}),
    [](const ::testing::TestParamInfo<PrintCloseCase>& info) { return std::string(info.param.what); });


// Stores printed by themselves wait behind a stalled print system as the
// window closes, and the print system comes back while the close's question
// about them is open: none of them is handed over while it is open, so that
// what it says of them stays true, and the time it is open counts against
// none of them. Answered No, none is ever printed; answered Yes, each is
// printed while the wait shows.
TEST_F(PrintSystem, TheCloseQuestionStaysTrueWhileItIsOpen)
{
    const struct Case {
        const char* what;
        MsgResult answer;
        int printed;
    } cases[] = {{"closed at once", MsgResult::No, 0}, {"waited for", MsgResult::Yes, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!mdi) {
            ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi));
        }
        ASSERT_NO_FATAL_FAILURE(startAutostore());
        const int before = int(titles(QStringLiteral("Temp")).size());
        ASSERT_TRUE(server.stall());
        for (int i = 0; i < 3; ++i)
            storeNow();
        dialogs.forget();
        dialogs.messageAnswers = {c.answer, MsgResult::No};
        dialogs.waitAnswers = {false};
        int handedWhileAsked = -1;
        dialogs.whileCloseAsks = [&] {
            // The user reads the question; the print system answers again meanwhile.
            server.resume();
            QTest::qWait(AnswerMs());
            handedWhileAsked = int(titles(QStringLiteral("Temp")).size()) - before;
            // Reading it long, longer than a report may wait behind others: no time of theirs.
            printsystem::PassTime(printsystem::CurrentLengths().mostQueuedMs + 1000);
        };
        mdi->close();
        dialogs.whileCloseAsks = nullptr;
        EXPECT_TRUE(dialogs.messages().value(0).contains(QStringLiteral("will not be printed if the program ends now")))
            << Shown(dialogs);
        EXPECT_EQ(handedWhileAsked, 0) << "handed over while the question said it was not";
        settle();
        EXPECT_EQ(int(titles(QStringLiteral("Temp")).size()) - before, c.printed) << Shown(dialogs);
        EXPECT_TRUE(dialogs.notices.empty()) << Shown(dialogs);
        mdi.reset();
    }
}

// The close's wait shows a stored report not yet handed to the print
// system, which takes it the moment before the user presses "Close now" on
// what the wait shows: the user is not left believing it will not be
// printed.
TEST_F(PrintSystem, AReportHandedOverAsTheWaitIsEndedIsToldItMayStillPrint)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ipp.sock"));
    FakePrintServer slow(path);
    ASSERT_TRUE(slow.ok());
    FakeInPlace in(path, server.socket());
    std::atomic<bool> received{false};
    // Its questions late, so that the close finds the sheet not handed over; the job taken at once.
    slow.setScript([&](const FakePrintServer::Request& r) {
        if (r.op != int(FakePrintServer::Op::PrintJob))
            return FakePrintServer::Reply{FakePrintServer::Way::Late, AnswerMs() / 3};
        received = true;
        return FakePrintServer::Reply{};
    });
    startAutostore();
    storeNow();
    dialogs.forget();
    dialogs.messageAnswers = {MsgResult::Yes, MsgResult::Ok, MsgResult::No};
    dialogs.closeNowWhen = [&] { return received.load(); };
    mdi->close();
    dialogs.closeNowWhen = nullptr;
    settle();
    ASSERT_EQ(slow.jobs(), 1) << Shown(dialogs);
    ASSERT_TRUE(dialogs.lastWaitText.contains(QStringLiteral("Automess.mes will not be printed"))) << Shown(dialogs);
    QStringList after;
    for (const auto& sh : dialogs.shown)
        if (sh.kind == QStringLiteral("message") && !sh.text.contains(QStringLiteral("Wait for the print system")) &&
            !sh.text.startsWith(QStringLiteral("Save default settings?")))
            after << sh.text;
    EXPECT_EQ(Text(after.join(u'|')),
              "Automess.mes was handed to the print system as the wait ended: it may still be printed.")
        << Shown(dialogs);
    EXPECT_TRUE(dialogs.notices.empty()) << Shown(dialogs);
}

// The close's wait ends, by "Close now" or at its time limit, while the
// sheet of a stored report is being sent to a print system slow to take it
// in: the sheet goes whole, and what the user is told last says the report
// may still be printed.
TEST_F(PrintSystem, ASheetBeingSentAsTheWaitEndsIsToldItMayStillPrint)
{
    const struct Case {
        const char* what;
        bool closeNow;
        const char* told;
    } cases[] = {
        {"Close now", true, "%1 was handed to the print system as the wait ended: it may still be printed."},
        {"time limit", false, "The print system has still not confirmed %1; it may print it still."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!mdi) {
            ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi));
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ipp.sock"));
        FakePrintServer slow(path);
        ASSERT_TRUE(slow.ok());
        FakeInPlace in(path, server.socket());
        // A sheet's time that holds the job's slow start on a busy machine.
        PrintLengths lengths(PrintLengths::Short(3000));
        // Its questions late, so that the close finds the sheet not handed
        // over; the job's go-ahead late; the job never confirmed.
        slow.setScript([](const FakePrintServer::Request& r) {
            return r.op == int(FakePrintServer::Op::PrintJob) ? FakePrintServer::Reply{FakePrintServer::Way::Silent}
                                                              : FakePrintServer::Reply{FakePrintServer::Way::Late, 500};
        });
        slow.jobContinueMs = 900;
        ASSERT_NO_FATAL_FAILURE(startAutostore());
        storeNow();
        dialogs.forget();
        dialogs.messageAnswers = {MsgResult::Yes, MsgResult::Ok, MsgResult::No};
        const QString name = OpenPrints().empty() ? QString() : OpenPrints().front()->jobName;
        // The wait ends once the print system has the job's beginning.
        (c.closeNow ? dialogs.closeNowWhen : dialogs.timeUpWhen) = [&] { return slow.jobsBegun() == 1; };
        mdi->close();
        dialogs.closeNowWhen = nullptr;
        dialogs.timeUpWhen = nullptr;
        ASSERT_TRUE(dialogs.lastWaitText.contains(QStringLiteral("Not yet handed to the print system: ") + name))
            << Shown(dialogs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow.jobs() == 1; }, LimitMs)) << "the sheet did not go whole";
        QStringList after;
        for (const auto& sh : dialogs.shown)
            if (sh.kind == QStringLiteral("message") && !sh.text.contains(QStringLiteral("Wait for the print system")) &&
                !sh.text.startsWith(QStringLiteral("Save default settings?")))
                after << sh.text;
        EXPECT_EQ(Text(after.join(u'|')), Text(QString::fromUtf8(c.told).arg(name))) << Shown(dialogs);
        EXPECT_TRUE(dialogs.notices.empty()) << Shown(dialogs);
        mdi.reset();
    }
}

// Stores printed by themselves wait behind a stalled print system as the
// window closes; the user is told they will not be printed and does not
// wait (No, or "Close now"): the print system, back before the program
// has ended, prints none of them.
TEST_F(PrintSystem, ReportsToldAtTheCloseThatTheyWillNotBePrintedAreNot)
{
    const struct Case {
        const char* what;
        MsgResult answer;
    } cases[] = {{"not waited for", MsgResult::No}, {"the wait ended at once", MsgResult::Yes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!mdi) {
            ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi));
        }
        ASSERT_NO_FATAL_FAILURE(startAutostore());
        const int before = int(titles(QStringLiteral("Temp")).size());
        ASSERT_TRUE(server.stall());
        for (int i = 0; i < 3; ++i)
            storeNow();
        dialogs.forget();
        dialogs.messageAnswers = {c.answer, MsgResult::No};
        dialogs.waitAnswers = {true};
        mdi->close();
        const QString question = dialogs.messages().value(0);
        ASSERT_TRUE(question.contains(QStringLiteral("will not be printed if the program ends now"))) << Shown(dialogs);
        server.resume();
        settle();
        const QStringList printed = titles(QStringLiteral("Temp")).mid(before);
        for (const QString& name : printed)
            EXPECT_FALSE(question.section(QStringLiteral("handed to the print system"), 1).contains(name))
                << Text(name) << " printed after: " << Text(question);
        EXPECT_TRUE(dialogs.notices.empty()) << Shown(dialogs);
        mdi.reset();
    }
}

}  // namespace
