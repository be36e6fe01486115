// Paper reports against a real print system: a private print server with
// queues that take jobs, refuse them and vanish, the analyzer simulated.
#include "MainWindowControls.h"
#include "PrintServer.h"
#include "TestHome.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "mainwin/MDI.h"
#include "preview/ui/PrintWindows.h"
#include "report/Report.h"
#include "SimulatedMainWindow.h"
#include "rk720sim/simulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Answers as ScriptedDialogs; "Printer setup" picks the queue named in
// `queue`, and the notes prompt runs `whilePromptWaits` before it is answered.
class PrintDialogs : public ScriptedDialogs {
public:
    bool choosePrinter(QPrinter* printer) override
    {
        const bool ok = ScriptedDialogs::choosePrinter(printer);
        if (ok && !queue.isEmpty())
            printer->setPrinterName(queue);
        return ok;
    }
    MsgResult message(const QString& title, const QString& text, MsgButtons b, MsgIcon i) override
    {
        const MsgResult r = ScriptedDialogs::message(title, text, b, i);
        if (text.startsWith(QStringLiteral("Ready to print notes?")) && whilePromptWaits)
            whilePromptWaits();
        return r;
    }
    QString queue;
    std::function<void()> whilePromptWaits;
};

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
        ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi));
        G.print.printVertical = 1;
        G.print.printNotes = 0;
        ReportPrinterChoice() = PrinterChoice{};
        chooseInPrinterSetup(QStringLiteral("Temp"));
    }
    void TearDown() override
    {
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
        ASSERT_EQ(ReportPrinterChoice().printerName, queue);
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
    QStringList titles(const QString& queue) const
    {
        QStringList out;
        for (const PrintServer::Job& j : server.jobs())
            if (j.queue == queue)
                out << j.title;
        return out;
    }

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

    // "Print after storage": each refused print is told, naming nothing as printed.
    dialogs.clear();
    startAutostore();
    storeNow();
    storeNow();
    const QStringList told = dialogs.messages();
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(told[i].startsWith(QStringLiteral("Print|The report was not printed: the printer Temp did not take "
                                                      "the job \"") +
                                       (i == 0 ? QStringLiteral("Automess.mes") : QStringLiteral("Automess1.mes")) +
                                       QStringLiteral("\": ")))
            << told[i].toStdString();
    EXPECT_TRUE(server.jobs().empty());

    // Taken again: each store is one job on the chosen queue, named for its file.
    ASSERT_TRUE(server.accept(QStringLiteral("Temp")));
    dialogs.clear();
    storeNow();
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
        dialogs.clear();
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

    // Automatic printing never waits for a choice: told, and nothing printed.
    chooseInPrinterSetup(QStringLiteral("Paper"));
    ASSERT_TRUE(server.remove(QStringLiteral("Paper")));
    dialogs.clear();
    startAutostore();
    storeNow();
    EXPECT_EQ(dialogs.messages().filter(QStringLiteral("Print|")),
              QStringList{QStringLiteral("Print|The report was not printed: the printer Paper is no longer there. "
                                         "Choose a printer in \"Printer setup\".")});

    // No print system at all: said first, then a PDF is offered.
    server.stop();
    dialogs.clear();
    pressPrint();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("The printer Paper cannot be reached: the print "
                                                                "system (") + server.socket()))
        << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(dialogs.shown[0].text.endsWith(QStringLiteral("The report can be saved as PDF instead.")));
    EXPECT_EQ(dialogs.shown[1].kind, QStringLiteral("save"));
}

TEST_F(PrintSystem, BothSheetsAreOneReportAndStoresDuringThePromptAreNamed)
{
    startAutostore();
    storeNow();  // Automess.mes, printed on its own
    ASSERT_EQ(titles(QStringLiteral("Temp")), QStringList{QStringLiteral("Automess.mes")});

    // A landscape report with notes while the storage goes on: two stores wait for the prompt.
    G.print.printVertical = 0;
    G.print.printNotes = 1;
    dialogs.clear();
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
                           QStringLiteral("Print|These reports were not printed: another report is being printed.\r"
                                          "Automess1.mes, Automess2.mes")}));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("Automess2.mes"))));
    // The chart sheet in landscape, then the notes sheet in portrait, each a document of its own.
    std::vector<PrintServer::Job> jobs = server.jobs();
    ASSERT_EQ(jobs.size(), 3u);
    std::sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    const QSizeF chart = MediaBox(server.document(jobs[1].id));
    const QSizeF notes = MediaBox(server.document(jobs[2].id));
    EXPECT_GT(chart.width(), chart.height()) << chart.width() << " x " << chart.height();
    EXPECT_LT(notes.width(), notes.height()) << notes.width() << " x " << notes.height();
    EXPECT_EQ(PrinterSettingsWindow::instance(), nullptr);

    // The next store prints again, without a prompt (nobody started it).
    dialogs.clear();
    storeNow();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'\n').toStdString();
    EXPECT_EQ(titles(QStringLiteral("Temp")).size(), 5);
    EXPECT_EQ(titles(QStringLiteral("Temp")).mid(3),
              (QStringList{QStringLiteral("Automess3.mes"), QStringLiteral("Automess3.mes")}));
}

}  // namespace
