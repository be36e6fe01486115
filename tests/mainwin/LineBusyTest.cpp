// What the user does while the line is in an exchange acts once the exchange
// has let the line go, in the order given, on the program as it is then;
// only Stop, "Auto", "RM" and the close act at once. Against the simulator
// at 19200 baud, paced, so that a block of "Auto" takes about a second.
#include "ForwardingDialogs.h"
#include "MainWindowControls.h"
#include "SimulatedMainWindow.h"
#include "TestHome.h"
#include "core/State.h"
#include "files/SaveMeasurement.h"
#include "link/Serial.h"
#include "link/Trigger.h"
#include "link/ui/PortDialog.h"
#include "link/ui/Toolbox.h"
#include "mainwin/FormRefs.h"
#include "platform/Dialogs.h"
#include "platform/HeldInput.h"
#include "display/ui/Picture.h"
#include "mainwin/Grafik.h"
#include "core/Hooks.h"
#include "preview/ui/NotesWindow.h"
#include "rk720sim/simulator.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Wire = std::vector<std::string>;

class LineBusy : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetDialogs(&home.dialogs());
        CloseSimulatedProgram(mdi, sim);
    }

    // A fresh program as a user starts it, "Auto" ticked, one read made: its
    // commands are those of every clean read.
    void Begin(bool read = true, bool connect = true)
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulatedAnalyzer(sim, home));
        ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi));
        mdi->show();
        mdi->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
        G.view.viewsample = 1;
        G.link.baudRate = baud;
        G.service.serialTimeout = 4;
        // The simulator listens at once at its new rate.
        G.service.newRateSettleMs = 100;
        sim->setPace(true);
        if (!connect)
            return;
        Box("ckauto")->setChecked(true);
        ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(u'\n').toStdString();
        if (!read) {
            home.dialogs().clear();
            return;
        }
        sim->clearLog();
        mdi->Timer1_Timer();
        cleanRead = sim->commands();
        ASSERT_EQ(std::count(cleanRead.begin(), cleanRead.end(), "#bm1"), 1);
        home.dialogs().clear();
    }

    QCheckBox* Box(const char* name) { return Control<QCheckBox>(MainToolbar(mdi.get()), name); }
    QPushButton* Button(const char* name) { return Control<QPushButton>(MainToolbar(mdi.get()), name); }
    QWidget* Autostore() { return HasControl<QWidget>(mdi.get(), "autost") ? Control<QWidget>(mdi.get(), "autost") : nullptr; }

    // Keys as a user types them, to the menu that is open or whatever has the focus.
    void Keys(std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys)
    {
        for (const auto& [key, mods] : keys) {
            QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                          : QApplication::focusWidget()   ? QApplication::focusWidget()
                                                          : mdi.get();
            QTest::keyClick(to, key, mods);
        }
    }

    // One tick's read of "Auto", with `press` made while its block comes:
    // `read` holds what went to the analyzer until the read had ended.
    void ReadPressing(const std::function<void()>& press)
    {
        // The analyzer pauses inside the block: the press falls inside the
        // read however busy the machine.
        sim->setBlockPause(std::chrono::milliseconds(300), 1000, 1);
        auto blockAsked = std::make_shared<std::atomic<bool>>(false);
        sim->setCommandObserver([blockAsked](const std::string& c) {
            if (c == "#bm1")
                *blockAsked = true;
        });
        bool pressed = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, Guarded([&] {
            if (pressed || !*blockAsked || G.ui.linkBusy == 0)
                return;
            pressed = true;
            press();
        }));
        user.start(5);
        sim->clearLog();
        const size_t shownBefore = home.dialogs().shown.size();
        mdi->Timer1_Timer();
        user.stop();
        sim->setCommandObserver({});
        read = sim->commands();
        shownInRead = home.dialogs().shown.size() - shownBefore;
        ASSERT_TRUE(pressed) << "the read let no window event run";
    }

    qint64 TriggerWait(const std::function<bool()>& during, bool byKeys = false);
    // The roads of WhatIsDoneDuringABlockActsOnceAfterTheRead from first to last (not included).
    void RoadsDuringABlock(size_t first, size_t last);

    // What went to the analyzer after the read.
    Wire After() const
    {
        const Wire all = sim->commands();
        return Wire(all.begin() + std::min(read.size(), all.size()), all.end());
    }
    static int Count(const Wire& w, const std::string& c) { return int(std::count(w.begin(), w.end(), c)); }

    TestHome home;
    std::unique_ptr<rk720sim::Simulator> sim;
    std::unique_ptr<MDI> mdi;
    int baud = 19200;  // the rate the program connects at
    Wire cleanRead;
    Wire read;
    size_t shownInRead = 0;
};

// A file dialog the user keeps open for a while, the main loop running on
// behind it, then cancels.
class HeldOpenFileDialog : public ForwardingDialogs {
public:
    HeldOpenFileDialog(ScriptedDialogs& inner, QTimer* mainLoop, int ms) : ForwardingDialogs(inner), mainLoop_(mainLoop), ms_(ms) {}
    bool shown = false;
    std::optional<QString> openFile(const FileDialogSpec&) override
    {
        mainLoop_->start();
        QEventLoop loop;
        QTimer::singleShot(ms_, &loop, &QEventLoop::quit);
        loop.exec();
        mainLoop_->stop();
        shown = true;
        return std::nullopt;
    }

private:
    QTimer* mainLoop_;
    int ms_;
};

// Each road pressed while the block of an "Auto" read comes: nothing of it
// happens inside the read (the read sends what a clean read sends, no
// dialog opens), it acts once after it, on the state the read left, and
// nothing is dropped.
// Twelve roads, in two tests of six so that neither runs long.
TEST_F(LineBusy, WhatIsDoneDuringABlockActsOnceAfterTheRead)
{
    RoadsDuringABlock(0, 6);
}

TEST_F(LineBusy, WhatIsDoneDuringABlockActsOnceAfterTheReadMoreRoads)
{
    RoadsDuringABlock(6, 12);
}

void LineBusy::RoadsDuringABlock(size_t first, size_t last)
{
    baud = 115200;
    std::unique_ptr<QTimer> inDialog;
    std::unique_ptr<HeldOpenFileDialog> heldDialog;
    bool innerDone = false;
    Wire innerClean;
    const auto openAutostore = [&] {
        Control<QAction>(mdi.get(), "mnuautostore")->trigger();
        ASSERT_TRUE(Autostore());
    };
    const struct Road {
        const char* what;
        std::function<void()> before;  // outside any exchange
        std::function<void()> press;   // inside the block wait
        std::function<bool()> acted;
        std::function<void()> check;
    } roads[] = {
        {"\"&Data\" > \"&Load\" > \"&Measurements\", by its keys",
         [&] {
             const QString path = home.file(QStringLiteral("stored.mes"));
             ASSERT_TRUE(SaveMeasurementFile(path));
             home.dialogs().fileAnswers = {path};
         },
         [&] { Keys({{Qt::Key_D, Qt::AltModifier}, {Qt::Key_L, {}}, {Qt::Key_M, {}}}); },
         [&] { return mdi->windowTitle().contains(QStringLiteral("   File: ")); },
         [&] {
             // The file is shown as the file: the analyzer back in local, no read after.
             EXPECT_EQ(After(), Wire{"#kl0"});
             EXPECT_EQ(G.display.displayFromFile, 1);
             EXPECT_FALSE(Box("ckauto")->isChecked());
             EXPECT_FALSE(Box("ckrm")->isChecked());
             mdi->Timer1_Timer();
             EXPECT_EQ(After(), Wire{"#kl0"});
             EXPECT_TRUE(mdi->windowTitle().contains(QStringLiteral("stored.mes")));
         }},
        {"\"&Settings\" > \"&Configuration\", and its \"&Ok\" pressed inside a read of its own",
         [&] {
             innerDone = false;
             inDialog = std::make_unique<QTimer>();
             QObject::connect(inDialog.get(), &QTimer::timeout, Guarded([&] {
                 PortDialog* d = OpenPortDialog();
                 if (!d || innerDone)
                     return;
                 innerDone = true;
                 // The dialog is open: a tick of "Auto" reads behind it, and
                 // "&Ok" is pressed while that read's block comes.
                 ReadPressing([d] { QTest::mouseClick(Control<QPushButton>(d, "cbok"), Qt::LeftButton); });
                 innerClean = read;
             }));
             inDialog->start(20);
         },
         [&] { Keys({{Qt::Key_S, Qt::AltModifier}, {Qt::Key_C, {}}}); },
         [&] { return innerDone && !OpenPortDialog() && G.link.linkOnline == 1; },
         [&] {
             EXPECT_EQ(innerClean, cleanRead);
             // "&Ok" acted after that read: local first, then connected again.
             const Wire after = After();
             ASSERT_FALSE(after.empty());
             EXPECT_EQ(after.front(), "#kl0");
             EXPECT_EQ(Count(after, "#kl1"), 1);
             inDialog.reset();
         }},
        {"AutoStore \"&Start\"", openAutostore,
         [&] { QTest::mouseClick(Control<QPushButton>(Autostore(), "Command2"), Qt::LeftButton); },
         [&] { return G.autostore.autostoreOn == 1; },
         [&] {
             EXPECT_EQ(Control<QPushButton>(Autostore(), "Command2")->text(), QStringLiteral("Pause"));
             EXPECT_TRUE(G.autostore.autostoreNext.isValid());
             EXPECT_TRUE(Box("ckauto")->isChecked());
             EXPECT_GT(After().size(), 5u) << "the settings read back after the read";
         }},
        {"AutoStore \"S&top\"",
         [&] {
             openAutostore();
             QTest::mouseClick(Control<QPushButton>(Autostore(), "Command2"), Qt::LeftButton);
             ASSERT_EQ(G.autostore.autostoreOn, 1);
             G.autostore.autostoreNext = QDateTime::currentDateTime().addSecs(3600);
         },
         [&] { QTest::mouseClick(Control<QPushButton>(Autostore(), "Command4"), Qt::LeftButton); },
         [&] { return G.autostore.autostoreOn == 0; },
         [&] {
             EXPECT_FALSE(Box("ckauto")->isChecked());
             EXPECT_EQ(G.acq.autoRead, 0);
             mdi->Timer1_Timer();
             EXPECT_EQ(Count(After(), "#bm1"), 0) << "the series has stopped";
         }},
        {"AutoStore \"E&xit\"", openAutostore,
         [&] { QTest::mouseClick(Control<QPushButton>(Autostore(), "Command3"), Qt::LeftButton); },
         [&] { return !Autostore(); },
         [&] {
             EXPECT_FALSE(Box("ckauto")->isChecked());
             EXPECT_EQ(G.autostore.autostoreCounter, 0);
         }},
        {"AutoStore \"Select &Filename\"",
         [&] {
             openAutostore();
             home.dialogs().fileAnswers = {home.file(QStringLiteral("night.mes"))};
         },
         [&] { QTest::mouseClick(Control<QPushButton>(Autostore(), "Command1"), Qt::LeftButton); },
         [&] { return G.autostore.autostoreBaseName.trimmed() == home.file(QStringLiteral("night")); },
         [&] { EXPECT_TRUE(After().empty()); }},
        {"toolbar \"Set/Read\"", [] {}, [&] { QTest::mouseClick(Button("Command3"), Qt::LeftButton); },
         [&] { return Count(After(), "#bm1") == 1; },
         [&] {
             const Wire after = After();
             const auto bw = std::find(after.begin(), after.end(), "#bw1000");
             ASSERT_NE(bw, after.end()) << "the settings were sent";
             EXPECT_LT(bw - after.begin(), std::find(after.begin(), after.end(), "#bm1") - after.begin());
         }},
        {"Toolbox \"Start\"",
         [&] {
             QTest::mouseClick(Button("Command6"), Qt::LeftButton);  // "Toolbox": "Auto" off
             ASSERT_TRUE(setsingle());
             Box("ckauto")->setChecked(true);
             // Stopped once the trigger is armed.
             inDialog = std::make_unique<QTimer>();
             QObject::connect(inDialog.get(), &QTimer::timeout, Guarded([&] {
                 if (sim->state().triggerArmed && G.trigger.triggerActive == 1)
                     QTest::mouseClick(Control<QPushButton>(setsingle(), "Command3"), Qt::LeftButton);
             }));
             inDialog->start(20);
         },
         [&] { QTest::mouseClick(Control<QPushButton>(setsingle(), "Command2"), Qt::LeftButton); },
         [&] { return Count(After(), "#tr0") == 1 && !TriggerMeasurementRunning(); },
         [&] {
             const Wire after = After();
             ASSERT_FALSE(after.empty());
             EXPECT_EQ(after.front(), "#tr-30.0") << "armed after the read";
             EXPECT_FALSE(Box("ckauto")->isChecked());
             inDialog.reset();
         }},
        {"toolbar \"Erase\", then \"Read\"", [] {},
         [&] {
             QTest::mouseClick(Button("Command4"), Qt::LeftButton);
             QTest::mouseClick(Button("Command2"), Qt::LeftButton);
         },
         [&] { return Count(After(), "#bm1") == 1 && G.ui.linkBusy == 0; },
         [&] {
             // In that order: the traces of the read after the erase.
             EXPECT_NE(G.traces.sampleTrace[1000], 0);
         }},
        {"\"&Load\" > \"&Measurements\" held open 3 s (three time-outs) with the main loop on behind it, from an "
         "analyzer that pauses 0.4 s inside every block",
         [&] {
             G.service.serialTimeout = 1;
             heldDialog = std::make_unique<HeldOpenFileDialog>(home.dialogs(), Control<QTimer>(mdi.get(), "Timer1"),
                                                               3000);
             SetDialogs(heldDialog.get());
         },
         [&] {
             sim->setBlockPause(std::chrono::milliseconds(400), 1000);
             Keys({{Qt::Key_D, Qt::AltModifier}, {Qt::Key_L, {}}, {Qt::Key_M, {}}});
         },
         [&] { return heldDialog->shown && G.ui.linkBusy == 0; },
         [&] {
             SetDialogs(&home.dialogs());
             // Read on behind the dialog, healthy all along.
             EXPECT_GE(Count(After(), "#bm1"), 2);
             EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
             EXPECT_EQ(G.link.linkOnline, 1);
             EXPECT_TRUE(Box("ckauto")->isChecked());
             sim->setBlockPause(std::chrono::milliseconds(0), 0);
         }},
        {"Tab, Ctrl+A, \"-25\", Enter typed in \"Centerfreq. in MHz\": the keys after the Tab go where it went",
         [&] {
             Control<QTabWidget>(Forms().grafik, "grtab")->setCurrentIndex(1);  // "Settings-Normal"
             Control<QLineEdit>(Forms().grafik, "measText1")->setFocus();
         },
         [&] {
             Keys({{Qt::Key_Tab, {}}, {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Minus, {}}, {Qt::Key_2, {}},
                   {Qt::Key_5, {}}, {Qt::Key_Return, {}}});
         },
         [&] {
             const Wire after = After();
             return std::any_of(after.begin(), after.end(), [](const std::string& c) { return c.rfind("#rl-", 0) == 0; });
         },
         [&] {
             EXPECT_NEAR(G.analyzer.reflevel + G.analyzer.unitoffset + G.analyzer.attenuator, -25, 1e-4);
             const Wire after = After();
             EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const std::string& c) {
                 return c.rfind("#cf", 0) == 0 && c.size() > 3;
             })) << "the centre was not set";
             EXPECT_TRUE(Control<QLineEdit>(Forms().grafik, "measText2")->hasFocus());
         }},
        {"\"&Data\" > \"E&xit\", by its keys", [] {},
         [&] { Keys({{Qt::Key_D, Qt::AltModifier}, {Qt::Key_X, {}}}); },
         [&] { return mdi->unloaded() && !LinkPortOpen(); },
         [&] {
             EXPECT_EQ(After(), Wire{"#kl0"}) << "the analyzer back in local, after the read";
             EXPECT_FALSE(sim->state().remote);
             EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), "Exit Program|Save default settings?");
         }},
    };
    ASSERT_EQ(std::size(roads), 12u);
    for (size_t k = first; k < last; ++k) {
        const Road& r = roads[k];
        SCOPED_TRACE(r.what);
        ASSERT_NO_FATAL_FAILURE(Begin());
        ASSERT_NO_FATAL_FAILURE(r.before());
        home.dialogs().clear();
        ASSERT_NO_FATAL_FAILURE(ReadPressing(r.press));
        // Nothing of it inside the read.
        EXPECT_EQ(read, cleanRead);
        EXPECT_EQ(shownInRead, 0u) << "a dialog opened inside the read";
        EXPECT_TRUE(sim->rejected().empty());
        // Once after it.
        EXPECT_TRUE(QTest::qWaitFor(r.acted, 20000));
        EXPECT_EQ(HeldInputCount(), 0);
        r.check();  // a row that fails leaves the next its turn
        EXPECT_TRUE(home.dialogs().messages().filter(QStringLiteral("Serial - Error")).isEmpty())
            << home.dialogs().messages().join(u'\n').toStdString();
        TearDown();
        home.dialogs().clear();
    }
}

// "&Settings" > "&Configuration" chosen by its keys while "Auto" reads on,
// the main loop's timer running (a read follows a read), is not dropped: the
// dialog opens once the read under way has ended.
TEST_F(LineBusy, AMenuCommandChosenByKeysWhileAutoReadsOnActsAfterTheRead)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    bool typed = false, opened = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, Guarded([&] {
        if (PortDialog* d = OpenPortDialog()) {
            opened = true;
            d->reject();
            return;
        }
        if (!typed && G.ui.linkBusy > 0) {
            typed = true;
            Keys({{Qt::Key_S, Qt::AltModifier}, {Qt::Key_C, {}}});
        }
    }));
    user.start(20);
    QTimer* mainLoop = Control<QTimer>(mdi.get(), "Timer1");
    mainLoop->start();
    const bool done = QTest::qWaitFor([&] { return opened; }, 10000);
    mainLoop->stop();
    user.stop();
    EXPECT_TRUE(typed);
    EXPECT_TRUE(done) << "the dialog never opened";
    EXPECT_TRUE(QTest::qWaitFor([] { return HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 10000));
}

// A trigger measurement started with "Start" clicked (or pressed with Space
// where it has the focus); `during` runs from the window events of its wait,
// once the trigger is armed, every 20 ms until it returns true. The wait
// that has not ended 5 s after that is ended here, so that the test fails
// instead of waiting on. Returns how long the wait went on after it.
qint64 LineBusy::TriggerWait(const std::function<bool()>& during, bool byKeys)
{
    QTest::mouseClick(Button("Command6"), Qt::LeftButton);  // "Toolbox"
    if (!setsingle()) {
        ADD_FAILURE() << "no Toolbox";
        return -1;
    }
    QElapsedTimer sinceAct;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, Guarded([&] {
        if (sinceAct.isValid() && sinceAct.elapsed() > 5000 && G.trigger.triggerActive == 1)
            G.trigger.triggerActive = 0;
        if (sinceAct.isValid() || !sim->state().triggerArmed || G.trigger.triggerActive != 1 || !LineWaitsWithoutEnd())
            return;
        if (during())
            sinceAct.start();
    }));
    user.start(20);
    sim->clearLog();
    QPushButton* start = Control<QPushButton>(setsingle(), "Command2");
    if (byKeys) {
        start->setFocus();
        Keys({{Qt::Key_Space, {}}});
    } else {
        QTest::mouseClick(start, Qt::LeftButton);
    }
    const qint64 endedAfter = sinceAct.isValid() ? sinceAct.elapsed() : -1;
    user.stop();
    EXPECT_FALSE(TriggerMeasurementRunning());
    return endedAfter;
}

// The trigger wait, which may last for hours, holds none of the user's
// input: every way out acts at once, by the mouse and by the keys. Stop
// (clicked, or reached with Tab and pressed with Space) and the Toolbox's
// frame switch the trigger off once and arm nothing after; "RM" unticked
// switches it off and returns the analyzer to local operation; "E&xit" ends
// the wait as Stop does, returns the analyzer to local operation and ends
// the program; the main window closed ends the program and sends nothing
// more (the analyzer stays armed and in remote operation).
TEST_F(LineBusy, EveryWayOutOfTheTriggerWaitActsAtOnce)
{
    enum class Ends { Wait, Remote, Program, ProgramAsItIs };
    const struct Case {
        const char* what;
        bool startByKeys;
        std::function<void()> act;
        Ends ends;
    } cases[] = {
        {"Toolbox \"Stop\" clicked", false,
         [&] { QTest::mouseClick(Control<QPushButton>(setsingle(), "Command3"), Qt::LeftButton); }, Ends::Wait},
        {"\"Start\" pressed with Space, then Tab and Space", true,
         [&] { Keys({{Qt::Key_Tab, {}}, {Qt::Key_Space, {}}}); }, Ends::Wait},
        {"the Toolbox's frame closed", false, [&] { CloseByItsFrame(setsingle()); }, Ends::Wait},
        {"\"RM\" unticked", false,
         [&] { QTest::mouseClick(Box("ckrm"), Qt::LeftButton, {}, QPoint(5, Box("ckrm")->height() / 2)); },
         Ends::Remote},
        {"\"&Data\" > \"E&xit\" by its keys", false, [&] { Keys({{Qt::Key_D, Qt::AltModifier}, {Qt::Key_X, {}}}); },
         Ends::Program},
        {"the main window closed", false, [&] { mdi->close(); }, Ends::ProgramAsItIs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Begin(false));
        const qint64 endedAfter = TriggerWait([&] { c.act(); return true; }, c.startByKeys);
        ASSERT_GE(endedAfter, 0) << "the wait was not ended";
        EXPECT_LT(endedAfter, 1000);
        EXPECT_TRUE(QTest::qWaitFor([] { return HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 10000));
        if (c.ends == Ends::Program || c.ends == Ends::ProgramAsItIs) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return mdi->unloaded() && !LinkPortOpen(); }, 10000));
        }
        const Wire wire = sim->commands();
        switch (c.ends) {
        case Ends::Wait:
            EXPECT_EQ(wire, (Wire{"#tr-30.0", "#tr0"})) << "switched off once, armed no more";
            EXPECT_TRUE(sim->state().remote);
            break;
        case Ends::Remote:
        case Ends::Program:
            EXPECT_EQ(wire, (Wire{"#tr-30.0", "#tr0", "#kl0"}));
            EXPECT_FALSE(sim->state().remote);
            break;
        case Ends::ProgramAsItIs:
            EXPECT_EQ(sim->received(), "#tr-30.0\r") << "nothing after the arming";
            EXPECT_TRUE(sim->state().remote);
            break;
        }
        EXPECT_EQ(sim->state().triggerArmed, c.ends == Ends::ProgramAsItIs);
        if (c.ends == Ends::Remote) {
            EXPECT_FALSE(Box("ckrm")->isChecked());
        }
        const std::string told = home.dialogs().messages().join(u'\n').toStdString();
        if (c.ends == Ends::Program || c.ends == Ends::ProgramAsItIs)
            EXPECT_EQ(told, "Exit Program|Save default settings?");
        else
            EXPECT_EQ(told, "");
        TearDown();
        home.dialogs().clear();
    }
}

// The trigger firing just as "Stop" or "E&xit" switches it off (its "RD"
// comes before "#tr0" is sent, or meets the command's echo) is no failure
// of the line: nothing is told, nothing armed again, the analyzer stays
// connected ("Stop") or is returned to local operation ("E&xit"). An
// analyzer fallen silent instead is told once, and the link goes offline.
TEST_F(LineBusy, TheTriggerFiringAsItIsSwitchedOffIsNoError)
{
    enum class Analyzer { FiresJustBefore, FiresDuringTheEcho, FallsSilent };
    const struct Case {
        const char* what;
        bool exit;
        Analyzer analyzer;
    } cases[] = {
        {"\"Stop\", fired just before", false, Analyzer::FiresJustBefore},
        {"\"Stop\", fired during the echo of \"#tr0\"", false, Analyzer::FiresDuringTheEcho},
        {"\"E&xit\", fired just before", true, Analyzer::FiresJustBefore},
        {"\"E&xit\", fired during the echo of \"#tr0\"", true, Analyzer::FiresDuringTheEcho},
        {"\"Stop\", the analyzer fallen silent", false, Analyzer::FallsSilent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Begin(false));
        G.service.serialTimeout = 1;
        QTimer fire;
        fire.setSingleShot(true);
        QObject::connect(&fire, &QTimer::timeout, [&] { sim->fireTrigger(); });
        const qint64 endedAfter = TriggerWait([&] {
            if (c.analyzer == Analyzer::FiresDuringTheEcho) {
                sim->setEchoDelay(std::chrono::milliseconds(300), 1);
                fire.start(100);
            } else if (c.analyzer == Analyzer::FiresJustBefore) {
                sim->fireTrigger();
            } else {
                sim->setSilent(true);
            }
            if (c.exit)
                Keys({{Qt::Key_D, Qt::AltModifier}, {Qt::Key_X, {}}});
            else
                QTest::mouseClick(Control<QPushButton>(setsingle(), "Command3"), Qt::LeftButton);
            return true;
        });
        ASSERT_GE(endedAfter, 0) << "the wait was not ended";
        EXPECT_TRUE(QTest::qWaitFor([] { return HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 10000));
        if (c.exit) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return mdi->unloaded() && !LinkPortOpen(); }, 10000));
        }
        const Wire wire = sim->commands();
        EXPECT_EQ(std::count(wire.begin(), wire.end(), "#tr-30.0"), 1) << "armed again";
        const bool fired = c.analyzer != Analyzer::FallsSilent;
        if (fired) {
            EXPECT_FALSE(sim->state().triggerArmed);
            EXPECT_EQ(sim->state().remote, !c.exit);
        }
        EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(),
                  c.exit ? "Exit Program|Save default settings?"
                  : fired ? ""
                          : "Serial - Error| Data send error ( #tr0 )");
        if (!c.exit) {
            EXPECT_EQ(G.link.linkOnline, fired ? 1 : 0);
            EXPECT_EQ(Box("ckrm")->isChecked(), fired);
        }
        TearDown();
        home.dialogs().clear();
    }
}

// While the trigger waits the window is the user's: "Notes" opens, the
// cursor keys move the cursor on the chart, a tab of the measurement window
// comes up, and "Print after trigger and wait for trigger" ticked applies
// to the trigger it was ticked for, each at once; "Read" and "Load" >
// "Measurements" (which returns the analyzer to local operation), which
// need the line, are refused with the reason at once, before any file is
// chosen, and send nothing. The trigger then fires: read, printed, armed
// again.
TEST_F(LineBusy, TheWindowStaysTheUsersWhileTheTriggerWaits)
{
    ASSERT_NO_FATAL_FAILURE(Begin(false));
    int prints = 0;
    Hooks().printReport = [&prints] { ++prints; };
    Grafik* g = Forms().grafik;
    ASSERT_TRUE(g);
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(0);
    Picture* chart = Control<Picture>(g, "Picture1");
    const QString reason = QStringLiteral("Toolbox|") + WaitingForTriggerText();
    int turn = 0;  // each a turn of the window's events of its own, as the user's doings are
    const qint64 endedAfter = TriggerWait([&] {
        switch (turn++) {
        case 0: {
            QTest::mouseClick(Button("Command5"), Qt::LeftButton);  // "Notes"
            EXPECT_TRUE(NotesWindow::instance() && NotesWindow::instance()->isVisible());
            const QString before = Control<QLabel>(g, "freqa")->text();
            chart->setFocus();
            QTest::keyClick(chart, Qt::Key_Right);
            EXPECT_NE(Control<QLabel>(g, "freqa")->text(), before) << "the cursor did not move";
            QTabBar* tabs = Control<QTabWidget>(g, "grtab")->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            EXPECT_EQ(Control<QTabWidget>(g, "grtab")->currentIndex(), 1);
            QCheckBox* print = Control<QCheckBox>(setsingle(), "Check1");
            QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(5, print->height() / 2));
            EXPECT_EQ(G.print.printAfterTrigger, 1);
            QTest::mouseClick(Button("Command2"), Qt::LeftButton);  // "Read"
            EXPECT_EQ(home.dialogs().messages(), QStringList{reason});
            return false;
        }
        case 1:
            Keys({{Qt::Key_D, Qt::AltModifier}, {Qt::Key_L, {}}, {Qt::Key_M, {}}});
            EXPECT_EQ(home.dialogs().messages(), (QStringList{reason, reason}));
            EXPECT_EQ(home.dialogs().shown.size(), 2u) << "a file dialog opened";
            EXPECT_EQ(sim->commands(), Wire{"#tr-30.0"}) << "nothing sent in the wait";
            EXPECT_TRUE(sim->fireTrigger());
            return false;
        default:
            // Fired, read, printed and armed again: the test stops it.
            if (Count(sim->commands(), "#tr-30.0") < 2)
                return false;
            QTest::mouseClick(Control<QPushButton>(setsingle(), "Command3"), Qt::LeftButton);
            return true;
        }
    });
    ASSERT_GE(endedAfter, 0) << "the wait was not ended";
    EXPECT_EQ(HeldInputCount(), 0);
    const Wire wire = sim->commands();
    EXPECT_EQ(Count(wire, "#bm1"), 1) << "the trigger's read, and no other";
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(wire.back(), "#tr0");
    EXPECT_EQ(home.dialogs().messages(), (QStringList{reason, reason})) << "told once for each";
    EXPECT_EQ(G.display.displayFromFile, 0);
}

// While the trigger waits, what would change what it works with (the port,
// the mode and the traces it reads, the database) or needs the line (the
// start of a series of AutoStore) is refused with the reason, by the keys,
// the mouse and as a screen reader presses it, and changes nothing; what needs no line (AutoStore's file
// name and its "E&xit") acts. The trigger then fires and its read reads
// memory B as the measurement set it.
TEST_F(LineBusy, WhatTheTriggerWaitCannotServeIsRefusedWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(Begin(false));
    Keys({{Qt::Key_M, Qt::AltModifier}, {Qt::Key_A, {}}});  // "&Mode" > "&Autostore"
    ASSERT_TRUE(Autostore());
    home.dialogs().clear();
    home.dialogs().fileAnswers = {home.file(QStringLiteral("night.mes"))};
    const QString reason = QStringLiteral("Toolbox|") + WaitingForTriggerText();
    const auto asked = [this](const QString& title) {
        return std::any_of(home.dialogs().shown.begin(), home.dialogs().shown.end(),
                           [&](const ScriptedDialogs::Shown& s) { return s.title == title; });
    };
    const struct Turn {
        const char* what;
        std::function<void()> act;
        std::function<bool()> acted;  // besides the notice, or in its place
        bool refused;
    } turns[] = {
        {"\"&Settings\" > \"&Configuration\"", [&] { Keys({{Qt::Key_S, Qt::AltModifier}, {Qt::Key_C, {}}}); },
         [] { return OpenPortDialog() != nullptr; }, true},
        {"\"&Mode\" > \"&EMC\"", [&] { Control<QAction>(mdi.get(), "mnuemc")->trigger(); },
         [&] { return G.modeState.mode != 0 || asked(QStringLiteral("Select EMC-Mode")); }, true},
        {"\"&Mode\" > \"&Autostore\"", [&] { Control<QAction>(mdi.get(), "mnuautostore")->trigger(); },
         [] { return G.view.viewb != 1 || G.view.viewsample != 0; }, true},
        {"\"&Data\" > \"D&atabase selection\"", [&] { Control<QAction>(mdi.get(), "mnuseldata")->trigger(); },
         [&] { return asked(QStringLiteral("Select Database")); }, true},
        {"AutoStore \"&Start\"", [&] { QTest::mouseClick(Control<QPushButton>(Autostore(), "Command2"), Qt::LeftButton); },
         [&] {
             return G.autostore.autostoreOn != 0 ||
                    Control<QPushButton>(Autostore(), "Command2")->text().remove(u'&') != QStringLiteral("Start");
         },
         true},
        {"AutoStore \"Select &Filename\"",
         [&] { QTest::mouseClick(Control<QPushButton>(Autostore(), "Command1"), Qt::LeftButton); },
         [&] { return G.autostore.autostoreBaseName.trimmed() == home.file(QStringLiteral("night")); }, false},
        {"AutoStore \"E&xit\"", [&] { QTest::mouseClick(Control<QPushButton>(Autostore(), "Command3"), Qt::LeftButton); },
         [&] { return !Autostore() || !Autostore()->isVisible(); }, false},
    };
    QStringList told;
    size_t turn = 0;
    // Each turn is judged on the next, once its events have run.
    const auto judge = [&](const Turn& t) {
        SCOPED_TRACE(t.what);
        if (t.refused)
            told << reason;
        EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), told.join(u'\n').toStdString());
        EXPECT_NE(t.acted(), t.refused);
        EXPECT_TRUE(LineWaitsWithoutEnd()) << "the wait has ended";
    };
    const qint64 endedAfter = TriggerWait([&] {
        if (turn > 0)
            judge(turns[turn - 1]);
        if (turn < std::size(turns)) {
            turns[turn++].act();
            return false;
        }
        EXPECT_EQ(sim->commands(), Wire{"#tr-30.0"}) << "nothing sent in the wait";
        return sim->fireTrigger();
    });
    ASSERT_GE(endedAfter, 0) << "the wait was not ended";
    EXPECT_EQ(turn, std::size(turns));
    // The trigger's read reads memory B, as the measurement set it.
    const Wire wire = sim->commands();
    const auto block = std::find(wire.begin(), wire.end(), "#bm1");
    ASSERT_NE(block, wire.end());
    const auto mode = std::find_if(std::make_reverse_iterator(block), wire.rend(),
                                   [](const std::string& c) { return c.rfind("#vm", 0) == 0 && c.size() == 4; });
    ASSERT_NE(mode, wire.rend());
    EXPECT_EQ(*mode, "#vm1");
    EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), told.join(u'\n').toStdString())
        << "told once for each";
}

// A setting of the analyzer changed while the trigger waits (typed into a
// box and taken by Enter, an option or a tick pressed) is refused with the
// reason, sends nothing, and the page goes on showing the setting the
// analyzer keeps, as the program goes on holding it.
TEST_F(LineBusy, ASettingChangedWhileTheTriggerWaitsIsRefusedAndShownAsTheAnalyzerKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(Begin(false));
    Grafik* g = Forms().grafik;
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);  // "Settings-Normal"
    const auto typed = [&](const char* box, std::initializer_list<Qt::Key> keys) {
        Control<QLineEdit>(g, box)->setFocus();
        Keys({{Qt::Key_A, Qt::ControlModifier}});
        for (Qt::Key k : keys)
            Keys({{k, {}}});
        Keys({{Qt::Key_Return, {}}});
    };
    const auto press = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); };
    const auto text = [&](const char* box) { return Control<QLineEdit>(g, box)->text(); };
    const QString centre = text("measText1"), level = text("measText2");
    const float centreMHz = G.analyzer.centerfreq, refLevel = G.analyzer.reflevel;
    const int span = G.analyzer.span, spanOption = Control<QButtonGroup>(g, "ospan")->checkedId();
    const bool video = Control<QCheckBox>(g, "CVideo")->isChecked();
    const struct Turn {
        const char* what;
        std::function<void()> act;
        std::function<bool()> kept;
    } turns[] = {
        {"\"77\" in \"Centerfreq. in MHz\"", [&] { typed("measText1", {Qt::Key_7, Qt::Key_7}); },
         [&] { return text("measText1") == centre && G.analyzer.centerfreq == centreMHz; }},
        {"\"-50\" in the reference level", [&] { typed("measText2", {Qt::Key_Minus, Qt::Key_5, Qt::Key_0}); },
         [&] { return text("measText2") == level && G.analyzer.reflevel == refLevel; }},
        {"another span", [&] { press(Control<QButtonGroup>(g, "ospan")->button(spanOption == 11 ? 10 : 11)); },
         [&] { return Control<QButtonGroup>(g, "ospan")->checkedId() == spanOption && G.analyzer.span == span; }},
        {"\"Video Filter\"", [&] { press(Control<QCheckBox>(g, "CVideo")); },
         [&] { return Control<QCheckBox>(g, "CVideo")->isChecked() == video && (G.analyzer.videofilter != 0) == video; }},
    };
    const QString reason = QStringLiteral("Toolbox|") + WaitingForTriggerText();
    QStringList told;
    size_t turn = 0;
    const qint64 endedAfter = TriggerWait([&] {
        if (turn > 0) {
            SCOPED_TRACE(turns[turn - 1].what);
            told << reason;
            EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), told.join(u'\n').toStdString());
            EXPECT_TRUE(turns[turn - 1].kept());
        }
        if (turn < std::size(turns)) {
            turns[turn++].act();
            return false;
        }
        EXPECT_EQ(sim->commands(), Wire{"#tr-30.0"}) << "nothing sent in the wait";
        QTest::mouseClick(Control<QPushButton>(setsingle(), "Command3"), Qt::LeftButton);  // "Stop"
        return true;
    });
    ASSERT_GE(endedAfter, 0) << "the wait was not ended";
    EXPECT_EQ(turn, std::size(turns));
    EXPECT_EQ(sim->state().centerMHz, centreMHz);
}

// The analyzer's print key pressed between two exchanges of the read that
// follows a trigger, printing after each trigger (so that the measurement
// goes on and waits again): the next wait serves it as a key pressed while
// it waits (the trigger off, a read, a report, the trigger armed again),
// not the key poll once the measurement has ended, hours later.
TEST_F(LineBusy, APrintKeyPressedWhileTheTriggerMeasurementReadsIsServedByItsNextWait)
{
    baud = 115200;
    ASSERT_NO_FATAL_FAILURE(Begin(false));
    G.service.serialTimeout = 1;
    G.print.printAfterTrigger = 1;
    int prints = 0;
    Hooks().printReport = [&prints] { ++prints; };
    QTest::mouseClick(Button("Command6"), Qt::LeftButton);  // "Toolbox"
    ASSERT_TRUE(setsingle());
    bool fired = false, pressed = false;
    int printsAtStop = -1;
    QElapsedTimer sincePress;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, Guarded([&] {
        if (!TriggerMeasurementRunning())
            return;
        if (!fired) {
            if (LineWaitsWithoutEnd() && sim->state().triggerArmed)
                fired = sim->fireTrigger();
            return;
        }
        if (!pressed) {
            // From the events the read lets run between two of its exchanges.
            if (LineWaitsWithoutEnd() || G.ui.linkBusy == 0 || !LineSettled())
                return;
            pressed = true;
            const size_t before = sim->bytesWritten();
            sim->pressPrintKey();
            ASSERT_TRUE(sim->waitForBytesWritten(before + 2, std::chrono::milliseconds(5000)));
            QElapsedTimer t;
            t.start();
            while (InBufferCount() < 2 && t.elapsed() < 5000)
                QThread::msleep(1);
            sincePress.start();
            return;
        }
        // Served, or given up on: the test stops the measurement as it waits.
        if (printsAtStop < 0 && LineWaitsWithoutEnd() && (prints >= 2 || sincePress.elapsed() > 3000)) {
            printsAtStop = prints;
            QTest::mouseClick(Control<QPushButton>(setsingle(), "Command3"), Qt::LeftButton);
        }
    }));
    user.start(0);
    QTest::mouseClick(Control<QPushButton>(setsingle(), "Command2"), Qt::LeftButton);  // "Start"
    user.stop();
    EXPECT_FALSE(TriggerMeasurementRunning());
    ASSERT_TRUE(pressed) << "the read let no window event run between two exchanges";
    mdi->Timer4_Timer();
    EXPECT_EQ(printsAtStop, 2) << "the key was not served while the measurement went on";
    EXPECT_EQ(prints, 2) << "the key poll served it once more after the measurement";
    EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), "");
    EXPECT_EQ(G.link.linkOnline, 1);
    Hooks().printReport = nullptr;
}

// "RM" or "Auto" unticked (the box that started it) while a connection
// awaits an analyzer that is silent, echoes late or leaves the model
// unanswered ends the connection once what it owes to the byte under way
// has come or its time-out (1 s here) has passed, never after the search of
// every rate; while the analyzer settles at its new rate nothing is owed
// and it ends at once, as the close ends it at once: nothing told, not a
// byte more sent (no other rate tried, no "#kl0" for an analyzer never
// taken into remote operation), "RM" and "Auto" unticked, the program
// ended by the close.
TEST_F(LineBusy, UntickingTheBoxThatConnectsOrTheCloseEndsAConnectionUnderWay)
{
    enum class Analyzer { Silent, Late, Unanswered, Settling };
    const struct Case {
        const char* what;
        Analyzer analyzer;
        const char* startedBy;  // and ended by, unless the window is closed
        bool close;
        qint64 atLeastMs;  // from the start to the end
        qint64 belowMs;    // from the act to the end
    } cases[] = {
        // The echo of the probe's first byte is owed: its time-out is awaited.
        {"a silent analyzer, \"RM\" unticked", Analyzer::Silent, "ckrm", false, 900, 1500},
        {"a silent analyzer, the window closed", Analyzer::Silent, "ckrm", true, 0, 600},
        {"an analyzer 0.75 s late, \"Auto\" unticked", Analyzer::Late, "ckauto", false, 700, 1500},
        {"an analyzer 0.75 s late, the window closed", Analyzer::Late, "ckrm", true, 0, 600},
        {"the model unanswered, \"RM\" unticked", Analyzer::Unanswered, "ckrm", false, 900, 1500},
        // Nothing is owed while it settles.
        {"an analyzer settling at its new rate, \"RM\" unticked", Analyzer::Settling, "ckrm", false, 0, 600},
    };
    const auto tick = [this](const char* box) {
        QTest::mouseClick(Box(box), Qt::LeftButton, {}, QPoint(5, Box(box)->height() / 2));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Begin(false, false));
        ASSERT_EQ(G.link.linkOnline, 0);
        G.service.serialTimeout = 1;
        G.service.newRateSettleMs = 1000;
        if (c.analyzer == Analyzer::Silent)
            sim->setSilent(true);
        else if (c.analyzer == Analyzer::Late)
            sim->setEchoDelay(std::chrono::milliseconds(750), 1);
        else if (c.analyzer == Analyzer::Unanswered)
            sim->setSuppressReplies(1);
        auto rateSet = std::make_shared<std::atomic<bool>>(false);
        sim->setCommandObserver([rateSet](const std::string& command) {
            if (command.rfind("#br", 0) == 0)
                *rateSet = true;
        });
        QElapsedTimer sinceStart, sinceAct;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, Guarded([&] {
            const bool due = c.analyzer == Analyzer::Settling ? bool(*rateSet) : sinceStart.elapsed() > 300;
            if (sinceAct.isValid() || G.ui.linkBusy == 0 || !due)
                return;
            sinceAct.start();
            sim->clearLog();
            if (c.close)
                mdi->close();
            else
                tick(c.startedBy);
        }));
        user.start(20);
        sinceStart.start();
        tick(c.startedBy);
        const qint64 endedAt = sinceStart.elapsed();
        user.stop();
        sim->setCommandObserver({});
        ASSERT_TRUE(sinceAct.isValid()) << "the connection let no window event run";
        EXPECT_TRUE(QTest::qWaitFor([&] { return HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 10000));
        EXPECT_GE(endedAt, c.atLeastMs) << "what the analyzer owes was not awaited";
        EXPECT_LT(sinceAct.elapsed(), c.belowMs);
        if (c.close) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !LinkPortOpen(); }, 5000)) << "the program did not end";
        }
        EXPECT_EQ(sim->received(), "");
        EXPECT_EQ(G.link.linkOnline, 0);
        if (!c.close) {
            EXPECT_FALSE(Box("ckrm")->isChecked());
            EXPECT_FALSE(Box("ckauto")->isChecked());
        }
        EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(),
                  c.close ? "Exit Program|Save default settings?" : "");
        TearDown();
        home.dialogs().clear();
    }
}

// "Auto" or "RM" unticked during a read of "Auto" acts at once (the box
// shows it, the window answers), but the read ends only once the analyzer
// has sent what it owes: a block that pauses 0.9 s (a time-out of 1 s) is
// read whole, one that stopped coming is waited for to its time-out, so
// that nothing of it meets "#kl0". "Auto" tells nothing and connects
// nothing; "RM" returns the analyzer to local operation ("#kl0" taken, or,
// unanswered by an analyzer fallen silent, told once) and stays unticked,
// never connected again. The close ends the read at once: nothing is sent
// after it.
TEST_F(LineBusy, UntickedDuringAReadTheBoxStaysAndTheAnalyzerGetsWhatFollowsOnlyAfterWhatItOwes)
{
    baud = 115200;
    enum class Act { Auto, Remote, Close };
    enum class Block { Pauses, Stops, StopsThenSilent };
    const struct Case {
        const char* what;
        Act act;
        Block block;
        qint64 atLeastMs;  // from the last byte heard to the read's end
        qint64 belowMs;    // from the act to the read's end
        const char* told;
    } cases[] = {
        {"\"Auto\" unticked in a 0.9 s pause", Act::Auto, Block::Pauses, 850, 3000, ""},
        {"\"RM\" unticked in a 0.9 s pause", Act::Remote, Block::Pauses, 850, 3000, ""},
        {"\"Auto\" unticked, the block stopped coming", Act::Auto, Block::Stops, 950, 3000, ""},
        {"\"RM\" unticked, the analyzer fallen silent", Act::Remote, Block::StopsThenSilent, 950, 3000,
         "Serial - Error| Data send error ( #kl0 )"},
        {"the window closed, the block stopped coming", Act::Close, Block::Stops, 0, 500,
         "Exit Program|Save default settings?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Begin());
        G.service.serialTimeout = 1;
        // The analyzer pauses (or stops) 1000 bytes into its block, whatever
        // the machine's load: the act always falls inside the read.
        if (c.block == Block::Pauses)
            sim->setBlockPause(std::chrono::milliseconds(900), 1000, 1);
        else
            sim->setShortBlock(true, 1000);
        QElapsedTimer sinceAct;
        qint64 quietAtAct = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, Guarded([&] {
            if (sinceAct.isValid() || G.ui.linkBusy == 0 || sim->sent().size() < 1000 ||
                MsSinceLastByte() < 150)
                return;
            if (c.block == Block::StopsThenSilent)
                sim->setSilent(true);
            quietAtAct = MsSinceLastByte();
            sinceAct.start();
            if (c.act == Act::Close)
                mdi->close();
            else
                QTest::mouseClick(Box(c.act == Act::Auto ? "ckauto" : "ckrm"), Qt::LeftButton, {},
                                  QPoint(5, Box("ckrm")->height() / 2));
        }));
        user.start(5);
        sim->clearLog();
        mdi->Timer1_Timer();
        const qint64 readEnded = sinceAct.isValid() ? sinceAct.elapsed() : -1;
        user.stop();
        ASSERT_GE(readEnded, 0) << "the read let no window event run";
        EXPECT_GE(quietAtAct + readEnded, c.atLeastMs) << "the wait for what the analyzer owes was cut";
        EXPECT_LT(readEnded, c.belowMs);
        EXPECT_TRUE(QTest::qWaitFor([] { return HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 10000));
        if (c.act == Act::Close) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return mdi->unloaded() && !LinkPortOpen(); }, 10000));
        } else {
            // Nothing connects again, no read follows.
            mdi->Timer1_Timer();
            const Wire wire = sim->commands();
            EXPECT_EQ(Count(wire, "#bm1"), 1);
            EXPECT_EQ(Count(wire, "#KV"), 0);
            EXPECT_EQ(Count(wire, "#kl1"), 0);
            EXPECT_FALSE(Box("ckauto")->isChecked());
            EXPECT_EQ(Box("ckrm")->isChecked(), c.act == Act::Auto);
            EXPECT_TRUE(sim->rejected().empty());
        }
        if (c.act == Act::Remote) {
            EXPECT_EQ(G.link.linkOnline, 0);
            if (c.block != Block::StopsThenSilent) {
                // The block whole, nothing more of the read (its read-back
                // of the settings): the analyzer is let go next.
                const Wire wire = sim->commands();
                const auto block = std::find(wire.begin(), wire.end(), "#bm1");
                EXPECT_EQ(Wire(block, wire.end()), (Wire{"#bm1", "#kl0"}));
                EXPECT_FALSE(sim->state().remote) << "the analyzer was not returned to local operation";
            }
        }
        EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), c.told);
        sim->setShortBlock(false);
        TearDown();
        home.dialogs().clear();
    }
}

// Bytes of an exchange are never the analyzer's keys: a block whose trailer
// holds "PR" and "LO" thrown away with a corrupted echo, or drained after a
// pause longer than the time-out cut it, prints nothing and unticks
// nothing at the key poll; the read is made again and the series goes on.
// (A key pressed between two reads is served: MainLoop.PrintKeyWhileAutoReadsPrints.)
TEST_F(LineBusy, NoByteOfAnExchangeIsTakenForTheAnalyzersKeys)
{
    const struct Case {
        const char* what;
        std::function<void(rk720sim::Simulator&)> fault;
    } cases[] = {
        {"the echo of the CR of \"#bm1\" corrupted", [](rk720sim::Simulator& s) {
             s.setEchoFault(rk720sim::EchoFault::WrongEcho, 1, 4, "#bm1"); }},
        {"a block cut by a pause longer than the time-out", [](rk720sim::Simulator& s) {
             s.setBlockPause(std::chrono::milliseconds(1500), 1000, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Begin());
        G.service.serialTimeout = 1;
        sim->setPace(false);
        int printed = 0;
        Hooks().printReport = [&printed] { ++printed; };
        sim->setTrailerCentre("PRLOPRLO");
        c.fault(*sim);
        mdi->Timer1_Timer();
        mdi->Timer1_Timer();
        mdi->Timer4_Timer();
        EXPECT_TRUE(QTest::qWaitFor([] { return HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 10000));
        EXPECT_EQ(printed, 0);
        EXPECT_TRUE(Box("ckauto")->isChecked());
        EXPECT_TRUE(Box("ckrm")->isChecked());
        EXPECT_EQ(G.link.linkOnline, 1);
        EXPECT_EQ(Count(sim->commands(), "#kl0"), 0);
        EXPECT_GE(Count(sim->commands(), "#bm1"), 3) << "read again, and the series went on";
        EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), "");
        sim->setTrailerCentre("");
        TearDown();
        home.dialogs().clear();
    }
}

// The question an exchange itself asks takes its answer through the
// accessibility interface as it does by the mouse and the keys: "Serial -
// Error", shown from inside the read of "Read" (the analyzer has fallen
// silent), is put away at once by the press of its "OK", and the read ends.
TEST_F(LineBusy, TheExchangesOwnQuestionIsAnsweredThroughTheAccessibilityInterface)
{
    ASSERT_NO_FATAL_FAILURE(Begin(false));
    G.service.serialTimeout = 1;
    sim->setSilent(true);
    QStringList asked;
    QElapsedTimer sincePress;
    qint64 answeredAfter = -1;
    QPointer<QMessageBox> pressed;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, Guarded([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == pressed)
            return;
        asked << box->windowTitle();
        if (pressed) {  // a second box: not expected, put away so that the test ends
            box->done(QMessageBox::Ok);
            return;
        }
        pressed = box;
        sincePress.start();
        QObject::connect(box, &QDialog::finished, [&] { answeredAfter = sincePress.elapsed(); });
        QAccessibleInterface* ok = QAccessible::queryAccessibleInterface(box->button(QMessageBox::Ok));
        ASSERT_TRUE(ok && ok->actionInterface());
        ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Held, it would wait for ever: it is put away here and the test fails.
        QTimer::singleShot(3000, box, [box] { box->done(QMessageBox::Ok); });
    }));
    user.start(20);
    SetDialogs(nullptr);  // the program's own message box
    QTest::mouseClick(Button("Command2"), Qt::LeftButton);  // "Read"
    SetDialogs(&home.dialogs());
    user.stop();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Serial - Error")});
    EXPECT_GE(answeredAfter, 0);
    EXPECT_LT(answeredAfter, 1000);
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_FALSE(Box("ckrm")->isChecked());
    EXPECT_EQ(G.ui.linkBusy, 0);
}

// A tick of the main loop that comes while another exchange has the line
// (the read of "Read") neither reads nor stores the traces that read is
// still filling; the next tick does.
TEST_F(LineBusy, ATickInsideAnotherReadReadsAndStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    G.autostore.autostoreBaseName = home.file(QStringLiteral("tick"));
    G.autostore.autostoreInterval = 5;
    G.autostore.autostoreOn = 1;
    G.autostore.autostoreNext = QDateTime::currentDateTime().addSecs(-1);  // due
    const auto stored = [this] { return QDir(home.path()).entryList({QStringLiteral("tick*.mes")}).size(); };
    auto blockAsked = std::make_shared<std::atomic<bool>>(false);
    sim->setCommandObserver([blockAsked](const std::string& c) {
        if (c == "#bm1")
            *blockAsked = true;
    });
    bool ticked = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, Guarded([&] {
        if (ticked || !*blockAsked || G.ui.linkBusy == 0)
            return;
        ticked = true;
        mdi->Timer1_Timer();
    }));
    tick.start(5);
    sim->clearLog();
    Button("Command2")->click();  // "Read"
    tick.stop();
    sim->setCommandObserver({});
    ASSERT_TRUE(ticked);
    EXPECT_EQ(Count(sim->commands(), "#bm1"), 1) << "one read, the button's";
    EXPECT_EQ(stored(), 0);
    mdi->Timer1_Timer();
    EXPECT_EQ(stored(), 1);
}

// The measurement window closed by its frame while a block comes (a child
// window's frame acts at once): the read ends as a clean read ends, nothing
// is told, and the next tick's redraw brings the window back.
TEST_F(LineBusy, TheMeasurementWindowClosedDuringAReadComesBackWithTheNextTick)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    QPointer<Grafik> before = Forms().grafik.data();
    ASSERT_TRUE(before);
    ASSERT_NO_FATAL_FAILURE(ReadPressing([&] { before->parentWidget()->close(); }));
    EXPECT_EQ(read, cleanRead);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // as the main loop deletes it
    EXPECT_FALSE(before);
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(u'\n').toStdString();
    mdi->Timer1_Timer();
    ASSERT_TRUE(Forms().grafik);
    EXPECT_TRUE(Forms().grafik->isVisible());
    EXPECT_EQ(Count(After(), "#bm1"), 1);
}

// Keys typed ahead in one read: "&Settings" > "&Configuration", then the
// shortcut of "Read" (Alt+R). The dialog opens after the read; while it is
// open (and "Auto" reads behind it) the shortcut waits, as a click on the
// window behind it does, and acts once the dialog has gone.
TEST_F(LineBusy, AShortcutTypedAfterTheKeysOfADialogWaitsForTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    int readsWhileOpen = -1;
    bool opened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, Guarded([&] {
        PortDialog* d = OpenPortDialog();
        if (!d || opened)
            return;
        opened = true;
        sim->clearLog();
        mdi->Timer1_Timer();  // a tick of "Auto" behind the dialog
        QTimer::singleShot(400, d, Guarded([this, d, &readsWhileOpen] {
            readsWhileOpen = Count(sim->commands(), "#bm1");
            QTest::mouseClick(Control<QPushButton>(d, "cbabbruch"), Qt::LeftButton);
        }));
    }));
    watch.start(10);
    ASSERT_NO_FATAL_FAILURE(ReadPressing([&] {
        Keys({{Qt::Key_S, Qt::AltModifier}, {Qt::Key_C, {}}, {Qt::Key_R, Qt::AltModifier}});
    }));
    EXPECT_EQ(read, cleanRead);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readsWhileOpen >= 0 && !OpenPortDialog() && HeldInputCount() == 0 && G.ui.linkBusy == 0; },
        15000));
    watch.stop();
    EXPECT_TRUE(opened);
    EXPECT_EQ(readsWhileOpen, 1) << "only the tick's read while the dialog is open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Count(sim->commands(), "#bm1") == 2; }, 5000))
        << "the read of \"Read\" after the dialog";
}

// An entry chosen through the accessibility interface while a block comes
// ("&Load" > "&Measurements") is held; the main window closed in the same
// read ends the program: nothing more is sent to the analyzer, and nothing
// held acts after that (no file dialog, no file loaded into the ended program).
TEST_F(LineBusy, WhatIsHeldWhenTheWindowClosesActsNoMore)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    const QString path = home.file(QStringLiteral("stored.mes"));
    ASSERT_TRUE(SaveMeasurementFile(path));
    home.dialogs().fileAnswers = {path};
    ASSERT_NO_FATAL_FAILURE(ReadPressing([&] {
        Control<QAction>(mdi.get(), "mnulmeasure")->trigger();  // as a screen reader presses it
        ASSERT_EQ(HeldInputCount(), 1);
        mdi->close();
    }));
    // Once the program has ended (its port closed) nothing can act any more.
    EXPECT_TRUE(QTest::qWaitFor([this] { return HeldInputCount() == 0 && G.ui.linkBusy == 0 && mdi->unloaded() && !LinkPortOpen(); },
                                10000));
    EXPECT_EQ(After(), Wire{});
    EXPECT_TRUE(sim->state().remote);
    QStringList asked;
    for (const auto& s : home.dialogs().shown)
        asked << s.kind + u'|' + s.title;
    EXPECT_EQ(asked.join(u'\n').toStdString(), "message|Exit Program");
    EXPECT_EQ(G.display.displayFromFile, 0);
}

}  // namespace


// An analyzer that fell silent in the middle of a block, its read being
// made again: the window closed as the attempt goes out ends the read as
// the close ends any other; the silence is no failure told at the close,
// and no further command goes out.
TEST_F(LineBusy, TheWindowClosedWhileASilentAnalyzerIsReadAgainTellsNothing)
{
    ASSERT_NO_FATAL_FAILURE(Begin());
    G.service.serialTimeout = 1;
    sim->setShortBlock(true, 500);
    auto blockAsked = std::make_shared<std::atomic<bool>>(false);
    sim->setCommandObserver([blockAsked](const std::string& c) {
        if (c == "#bm1")
            *blockAsked = true;
    });
    size_t heardWhenSilent = 0;
    size_t commandsAtClose = 0;
    bool closed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, Guarded([&] {
        if (closed || !*blockAsked)
            return;
        if (heardWhenSilent == 0) {
            // The short block has come: the analyzer says nothing more.
            if (sim->bytesWritten() >= 500) {
                sim->setSilent(true);
                heardWhenSilent = sim->received().size();
            }
        } else if (sim->received().size() > heardWhenSilent && G.ui.linkBusy != 0) {
            // The read's next attempt has begun.
            closed = true;
            commandsAtClose = sim->commands().size();
            mdi->close();
        }
    }));
    user.start(2);
    sim->clearLog();
    mdi->Timer1_Timer();
    user.stop();
    sim->setCommandObserver({});
    ASSERT_TRUE(closed) << "the read was not made again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return mdi->unloaded() && !LinkPortOpen(); }, 10000));
    EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), "Exit Program|Save default settings?");
    EXPECT_EQ(sim->commands().size(), commandsAtClose) << "sent after the close: " << sim->received();
}

// "RM" unticked while "Read" reads the analyzer's settings (the analyzer
// slow to echo a command): the command under way is read to its end, and
// the analyzer is let go next; no further setting is asked for, no block.
TEST_F(LineBusy, RMUntickedWhileTheSettingsAreReadLetsTheAnalyzerGoAfterTheCommandUnderWay)
{
    ASSERT_NO_FATAL_FAILURE(Begin(false));
    // The first command's echo comes late, within the time-out: the click
    // falls into it however busy the machine.
    G.service.serialTimeout = 2;
    sim->setEchoDelay(std::chrono::milliseconds(1200), 1);
    bool unticked = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, Guarded([&] {
        if (unticked || G.ui.linkBusy == 0)
            return;
        unticked = true;
        QTest::mouseClick(Box("ckrm"), Qt::LeftButton, {}, QPoint(5, Box("ckrm")->height() / 2));
    }));
    user.start(5);
    sim->clearLog();
    QTest::mouseClick(Button("Command2"), Qt::LeftButton);  // "Read"
    user.stop();
    ASSERT_TRUE(unticked) << "the read let no window event run";
    EXPECT_TRUE(QTest::qWaitFor([] { return HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 10000));
    EXPECT_EQ(sim->commands(), (Wire{"#es0", "#kl0"}));
    EXPECT_FALSE(sim->state().remote);
    EXPECT_FALSE(Box("ckrm")->isChecked());
    EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), "");
}

// A "Read" held behind a read of "Auto", and what the user does while it
// reads: held behind it, given one after the other once the line is free,
// each as new work of its own. A second click on "Read" is one more read
// and leaves the button up; what follows "RM" unticked (the held read ends
// after its command under way) connects and reads anew.
TEST_F(LineBusy, WhatIsDoneWhileAHeldReadReadsActsAfterItAsNewWork)
{
    const auto rm = [&] { QTest::mouseClick(Box("ckrm"), Qt::LeftButton, {}, QPoint(5, Box("ckrm")->height() / 2)); };
    const struct Case {
        const char* what;
        std::function<void()> press;
        int blocks;  // read after the "Auto" read
    } cases[] = {
        {"\"RM\" unticked, then \"Set/Read\"", [&] { rm(); QTest::mouseClick(Button("Command3"), Qt::LeftButton); }, 1},
        {"\"RM\" unticked and ticked again, then \"Set/Read\"",
         [&] { rm(); rm(); QTest::mouseClick(Button("Command3"), Qt::LeftButton); }, 1},
        {"\"RM\" unticked, then \"Read\" again", [&] { rm(); QTest::mouseClick(Button("Command2"), Qt::LeftButton); }, 1},
        {"\"Read\" again", [&] { QTest::mouseClick(Button("Command2"), Qt::LeftButton); }, 2},
    };
    baud = 115200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Begin());
        G.service.serialTimeout = 2;
        ASSERT_NO_FATAL_FAILURE(ReadPressing([&] { QTest::mouseClick(Button("Command2"), Qt::LeftButton); }));
        // The held "Read" asks first for what the analyzer echoes late: the
        // user acts inside it however busy the machine.
        sim->setEchoDelay(std::chrono::milliseconds(1200), 1);
        bool acted = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, Guarded([&] {
            if (acted || G.ui.linkBusy == 0)
                return;
            acted = true;
            c.press();
        }));
        user.start(5);
        EXPECT_TRUE(QTest::qWaitFor([&] { return acted && HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 20000));
        user.stop();
        const Wire after = After();
        EXPECT_EQ(Count(after, "#bm1"), c.blocks);
        EXPECT_FALSE(Button("Command2")->isDown());
        EXPECT_TRUE(Box("ckrm")->isChecked());
        EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), "");
        TearDown();
        home.dialogs().clear();
    }
}

// "RM" unticked while the trace of memory B comes, the analyzer showing the
// sample: the read ends with that block and reads no settings back, but the
// analyzer is let go showing the sample again, as the user had it and the
// window shows it.
TEST_F(LineBusy, RMUntickedWhileAnotherTraceIsReadLetsTheAnalyzerGoShowingWhatItShowed)
{
    baud = 115200;
    ASSERT_NO_FATAL_FAILURE(Begin(false));
    G.service.serialTimeout = 1;
    G.view.viewb = 1;  // read after the sample, as "#vm1"
    ASSERT_EQ(G.analyzer.readmode, 0);
    sim->setBlockPause(std::chrono::milliseconds(300), 1000);
    bool unticked = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, Guarded([&] {
        const Wire wire = sim->commands();
        if (unticked || G.ui.linkBusy == 0 || Count(wire, "#bm1") < 2)
            return;
        unticked = true;
        QTest::mouseClick(Box("ckrm"), Qt::LeftButton, {}, QPoint(5, Box("ckrm")->height() / 2));
    }));
    user.start(5);
    sim->clearLog();
    mdi->Timer1_Timer();
    user.stop();
    ASSERT_TRUE(unticked) << "the read let no window event run";
    EXPECT_TRUE(QTest::qWaitFor([] { return HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 10000));
    const Wire wire = sim->commands();
    const auto memoryB = std::find(wire.begin(), wire.end(), "#vm1");
    ASSERT_NE(memoryB, wire.end());
    EXPECT_EQ(Wire(memoryB, wire.end()), (Wire{"#vm1", "#rl", "#at", "#bm1", "#vm0", "#kl0"}));
    EXPECT_EQ(sim->state().displayMode, 0);
    EXPECT_FALSE(sim->state().remote);
    EXPECT_EQ(G.analyzer.readmode, 0);
    EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), "");
}

// A box unticked and ticked again while it connects (the analyzer settling
// at its new rate): the connection under way ends, and the tick that came
// last connects anew; the box stays ticked as the user left it. "RM"
// left unticked while "Auto" connects leaves both unticked and the analyzer
// local.
TEST_F(LineBusy, ABoxUntickedAndTickedAgainWhileItConnectsConnects)
{
    struct Case {
        const char* what;
        const char* starts;                 // the box whose tick connects
        std::vector<const char*> clicks;    // while the analyzer settles
        bool rm, autoRead;                  // what is ticked at the end
    } cases[] = {
        {"RM again", "ckrm", {"ckrm", "ckrm"}, true, false},
        {"Auto again", "ckauto", {"ckauto", "ckauto"}, true, true},
        {"RM ticked and unticked under Auto", "ckauto", {"ckrm", "ckrm"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Begin(false, false));
        G.service.serialTimeout = 1;
        G.service.newRateSettleMs = 1000;
        auto rateSet = std::make_shared<std::atomic<bool>>(false);
        sim->setCommandObserver([rateSet](const std::string& command) {
            if (command.rfind("#br", 0) == 0)
                *rateSet = true;
        });
        const auto click = [this](const char* box) {
            QTest::mouseClick(Box(box), Qt::LeftButton, {}, QPoint(5, Box(box)->height() / 2));
        };
        bool acted = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, Guarded([&] {
            if (acted || G.ui.linkBusy == 0 || !*rateSet)
                return;
            acted = true;
            for (const char* box : c.clicks)
                click(box);
        }));
        user.start(20);
        click(c.starts);
        user.stop();
        sim->setCommandObserver({});
        ASSERT_TRUE(acted) << "the connection let no window event run";
        EXPECT_TRUE(QTest::qWaitFor([&] { return HeldInputCount() == 0 && G.ui.linkBusy == 0; }, 10000));
        EXPECT_EQ(Box("ckrm")->isChecked(), c.rm);
        EXPECT_EQ(Box("ckauto")->isChecked(), c.autoRead);
        EXPECT_EQ(G.acq.autoRead, c.autoRead ? 1 : 0);
        EXPECT_EQ(G.link.linkOnline, c.rm ? 1 : 0);
        EXPECT_EQ(sim->state().remote, c.rm);
        EXPECT_EQ(home.dialogs().messages().join(u'\n').toStdString(), "");
        CloseSimulatedProgram(mdi, sim);
        home.dialogs().clear();
    }
}
