// What a screen reader hears while the program reads the analyzer and works
// by itself: nothing of a read that changed nothing, nothing under the caret
// the user put, and each notice as it appears, with the keyboard left where
// the user is.
#include "GrafikControls.h"
#include "HeardEvents.h"
#include "SimulatedMainWindow.h"
#include "TestHome.h"
#include "core/State.h"
#include "link/Serial.h"
#include "link/Trigger.h"
#include "link/ui/Toolbox.h"
#include "mainwin/Grafik.h"
#include "mainwin/MDI.h"
#include "mainwin/ModeSwitch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class ScreenReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulatedAnalyzer(sim, home));
        ASSERT_NO_FATAL_FAILURE(LoadSimulatedMainWindow(mdi, SimulatorSettleMs));
        mdi->show();
        mdi->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mdi.get()));
        Control<QCheckBox>(mdi.get(), "ckauto")->setChecked(true);  // connects
        ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
        mdi->Timer1_Timer();
    }
    void TearDown() override
    {
        G.autostore.autostoreOn = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetDialogs(&home.dialogs());
        mdi->close();
        mdi.reset();
        sim.reset();
        qunsetenv("RK720N_PORTS");
    }
    // One tick of the main timer, and the moment after it.
    void Tick()
    {
        mdi->Timer1_Timer();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Where the caret and the selection of a box are, as "caret/start/length".
    static std::string Place(QLineEdit* box)
    {
        return std::to_string(box->cursorPosition()) + "/" + std::to_string(box->selectionStart()) + "/" +
               std::to_string(box->selectionLength());
    }

    TestHome home;
    std::unique_ptr<rk720sim::Simulator> sim;
    std::unique_ptr<MDI> mdi;
};

// Four reads that change nothing are not heard at all, whatever control the
// user is in, and the caret and selection stay where the user put them.
TEST_F(ScreenReader, ReadsThatChangeNothingAreNotHeardAndLeaveTheCaret)
{
    Grafik* g = grafik();
    auto* tabs = Control<QTabWidget>(g, "grtab");
    const struct {
        const char* place;
        bool emc;
        int page;
        const char* control;
        std::function<void(QWidget*)> put;  // what the user does there first
    } places[] = {
        {"the setting memory list", false, 1, "cset", [](QWidget*) {}},
        {"Ref. level A, the caret put at its start", false, 1, "measText2",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Home); }},
        {"Centerfreq. with two digits selected", false, 1, "measText1",
         [](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Home);
             QTest::keyClick(w, Qt::Key_Right);
             QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
         }},
        {"the unit chooser, the caret inside its name", false, 1, "DBmeasur1",
         [](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Home);
             QTest::keyClick(w, Qt::Key_Right);
         }},
        // In EMC mode the chart is drawn again for each sweep of a run.
        {"the zoom start, zoom on, in EMC mode", true, 0, "Text2",
         [](QWidget* w) {
             QTest::keyClick(w, Qt::Key_Home);
             QTest::keyClick(w, Qt::Key_Right);
         }},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.place);
        if (p.emc)
            SwitchToEmcMode();
        tabs->setCurrentIndex(p.page);
        QCoreApplication::processEvents();
        if (p.emc && !Control<QCheckBox>(g, "Check6")->isChecked())
            QTest::mouseClick(Control<QCheckBox>(g, "Check6"), Qt::LeftButton, {}, QPoint(5, 5));
        Tick();
        auto* control = Control<QWidget>(g, p.control);
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        auto* box = qobject_cast<QLineEdit*>(control);
        if (auto* chooser = qobject_cast<QComboBox*>(control))
            box = chooser->lineEdit();
        p.put(box ? static_cast<QWidget*>(box) : control);
        ASSERT_TRUE(control->hasFocus());
        const std::string place = box ? Place(box) : std::string();
        const QString shown = box ? box->text() : Control<QComboBox>(g, p.control)->currentText();
        HeardEvents events;
        ASSERT_TRUE(events.active());
        for (int read = 0; read < 4; ++read) {
            G.ui.redrawRequest = 1;
            Tick();
        }
        for (const HeardEvents::Heard& e : events.events)
            ADD_FAILURE() << "heard 0x" << std::hex << e.type << " of "
                          << (e.object ? e.object->objectName().toStdString() : std::string()) << " \""
                          << e.name.toStdString() << "\"";
        EXPECT_TRUE(control->hasFocus());
        if (box) {
            EXPECT_EQ(box->text(), shown);
            EXPECT_EQ(Place(box), place);
        } else {
            EXPECT_EQ(Control<QComboBox>(g, p.control)->currentText(), shown);
        }
    }
}

// A value the analyzer changed is shown in the box the user is in, with the
// caret where the user put it.
TEST_F(ScreenReader, AChangedValueIsShownUnderTheCaretTheUserPut)
{
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    Tick();
    auto* refLevel = Control<QLineEdit>(g, "measText2");
    ASSERT_EQ(refLevel->text(), QStringLiteral("-20.0"));
    refLevel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refLevel, Qt::Key_Home);
    QTest::keyClick(refLevel, Qt::Key_Right);
    rk720sim::State changed = sim->state();
    changed.refLevelDbm = -35.0;
    sim->setState(changed);
    Tick();
    EXPECT_EQ(refLevel->text(), QStringLiteral("-25.0"));
    EXPECT_EQ(Place(refLevel), "1/-1/0");
    // A selection over the whole value covers the new one, shorter or longer.
    QTest::keyClick(refLevel, Qt::Key_A, Qt::ControlModifier);
    changed.attenuatorDb = 40.0;
    sim->setState(changed);
    Tick();
    EXPECT_EQ(refLevel->text(), QStringLiteral("5.0"));
    EXPECT_EQ(refLevel->selectedText(), QStringLiteral("5.0"));
    changed.attenuatorDb = 10.0;
    sim->setState(changed);
    Tick();
    EXPECT_EQ(refLevel->text(), QStringLiteral("-25.0"));
    EXPECT_EQ(refLevel->selectedText(), QStringLiteral("-25.0"));
    // A part selected stays on the same characters.
    QTest::keyClick(refLevel, Qt::Key_Home);
    QTest::keyClick(refLevel, Qt::Key_Right);
    QTest::keyClick(refLevel, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(refLevel, Qt::Key_Right, Qt::ShiftModifier);
    changed.refLevelDbm = -45.0;
    sim->setState(changed);
    Tick();
    EXPECT_EQ(refLevel->text(), QStringLiteral("-35.0"));
    EXPECT_EQ(Place(refLevel), "3/1/2");
    // So does one selected leftwards, the caret at its start.
    QTest::keyClick(refLevel, Qt::Key_End);
    QTest::keyClick(refLevel, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(refLevel, Qt::Key_Left, Qt::ShiftModifier);
    changed.refLevelDbm = -55.0;
    sim->setState(changed);
    Tick();
    EXPECT_EQ(refLevel->text(), QStringLiteral("-45.0"));
    EXPECT_EQ(Place(refLevel), "3/3/2");
    // A caret after the value stays after it, the value shorter or longer.
    QTest::keyClick(refLevel, Qt::Key_End);
    changed.refLevelDbm = -35.0;
    changed.attenuatorDb = 40.0;
    sim->setState(changed);
    Tick();
    EXPECT_EQ(refLevel->text(), QStringLiteral("5.0"));
    EXPECT_EQ(Place(refLevel), "3/-1/0");
    changed.attenuatorDb = 0.0;
    sim->setState(changed);
    Tick();
    EXPECT_EQ(refLevel->text(), QStringLiteral("-35.0"));
    EXPECT_EQ(Place(refLevel), "5/-1/0");
}

// An entry the commit takes as it was typed is not written again: nothing
// is heard of the box and the caret stays where the user put it. The box is
// no longer being typed in, so the next value the analyzer reports is shown
// in it while the user stays there.
TEST_F(ScreenReader, AnEntryTakenAsTypedIsNotWrittenAgainAndThenFollowsTheAnalyzer)
{
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    Tick();
    auto* refLevel = Control<QLineEdit>(g, "measText2");
    ASSERT_EQ(refLevel->text(), QStringLiteral("-20.0"));
    refLevel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refLevel, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(refLevel, QStringLiteral("-25.0"));  // as the commit writes it
    QTest::keyClick(refLevel, Qt::Key_Home);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    HeardEvents events;
    ASSERT_TRUE(events.active());
    QTest::keyClick(refLevel, Qt::Key_Return);
    Tick();
    ASSERT_EQ(sim->state().refLevelDbm, -35.0) << "the entry was sent";
    EXPECT_EQ(refLevel->text().toStdString(), "-25.0");
    EXPECT_EQ(Place(refLevel), "0/-1/0") << "the caret where the user put it";
    for (const HeardEvents::Heard& e : events.events)
        if (e.object == refLevel)
            ADD_FAILURE() << "heard 0x" << std::hex << e.type << " of the box";
    rk720sim::State changed = sim->state();
    changed.refLevelDbm = -45.0;
    sim->setState(changed);
    Tick();
    EXPECT_TRUE(refLevel->hasFocus());
    EXPECT_EQ(refLevel->text().toStdString(), "-35.0") << "the analyzer's new value is shown";
}

// A press refused while the trigger waits is answered each time: the
// notice that tells why is heard again at the second press, though it says
// the same, and the keyboard stays where the user is.
TEST_F(ScreenReader, EachRefusedPressIsHeard)
{
    SetDialogs(nullptr);  // the program's own notices
    QTest::mouseClick(Control<QPushButton>(MainToolbar(mdi.get()), "Command6"), Qt::LeftButton);  // "Toolbox"
    ASSERT_TRUE(setsingle());
    std::unique_ptr<HeardEvents> events;
    const auto heard = [&] {
        int n = 0;
        for (const HeardEvents::Heard& e : events->events)
            if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) {
                EXPECT_EQ(e.name, QStringLiteral("Toolbox"));
                EXPECT_EQ(e.value, WaitingForTriggerText());
                ++n;
            }
        return n;
    };
    QWidget* focus = nullptr;
    int presses = 0;
    QElapsedTimer sincePress, since;
    since.start();
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &user, [&] {
        if (since.elapsed() > 15000) {  // the wait is ended here, and the test fails
            user.stop();
            G.trigger.triggerActive = 0;
            return;
        }
        // The keys go to the window the user works in.
        if (!sim->state().triggerArmed || !LineWaitsWithoutEnd() || QApplication::activeWindow() != mdi.get())
            return;
        if (!events) {
            focus = QApplication::focusWidget();
            events = std::make_unique<HeardEvents>();
        }
        // Each press once the one before has been answered, or given up.
        if (presses < 2 && (presses == 0 || heard() == presses || sincePress.elapsed() > 3000)) {
            ++presses;  // "Read", by its keys
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
            sincePress.start();
            return;
        }
        if (presses < 2 || (heard() < 2 && sincePress.elapsed() < 3000))
            return;
        EXPECT_EQ(QApplication::focusWidget(), focus) << "the keyboard stayed";
        user.stop();
        QTest::mouseClick(Control<QPushButton>(setsingle(), "Command3"), Qt::LeftButton);  // "Stop"
    });
    user.start(20);
    const auto stop = qScopeGuard([&] { G.trigger.triggerActive = 0; });
    QTest::mouseClick(Control<QPushButton>(setsingle(), "Command2"), Qt::LeftButton);  // "Start"
    ASSERT_TRUE(events) << "the trigger did not wait";
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(heard(), 2) << "heard at each press";
}

// What the user types in a box waits through every read and redraw, also
// one that brings a new value, and through a notice that appears meanwhile
// (the rest of the typing goes on in the box), until the user commits it
// with Enter; then the box shows the value taken, as the program writes it.
TEST_F(ScreenReader, TypingWaitsThroughReadsAndNoticesUntilEnterTakesIt)
{
    Grafik* g = grafik();
    SetDialogs(nullptr);  // the program's own notices
    const struct {
        const char* box;
        bool emc;  // in EMC mode, zoom on: each read draws the chart again
        const char* typed[2];  // a notice appears between the two
        const char* taken;
    } boxes[] = {
        {"measText2", false, {"-3", "0"}, "-30.0"},  // the analyzer's reference level changes meanwhile
        {"Text2", true, {"1", "2"}, "12.000"},
        {"Text4", true, {"1", "5"}, "15.000"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        if (b.emc) {
            SwitchToEmcMode();
            Control<QTabWidget>(g, "grtab")->setCurrentIndex(0);
            QCoreApplication::processEvents();
            if (!Control<QCheckBox>(g, "Check6")->isChecked())
                QTest::mouseClick(Control<QCheckBox>(g, "Check6"), Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
        }
        Tick();
        auto* box = Control<QLineEdit>(g, b.box);
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(b.typed[0]));
        dialogs().notify(QStringLiteral("Print"), QStringLiteral("The report was not printed: the printer Temp is gone."));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClicks(box, QString::fromLatin1(b.typed[1]));
        const std::string typed = std::string(b.typed[0]) + b.typed[1];
        rk720sim::State changed = sim->state();
        changed.refLevelDbm -= 5.0;
        sim->setState(changed);
        for (int read = 0; read < 3; ++read) {
            G.ui.redrawRequest = 1;
            Tick();
            ASSERT_EQ(box->text().toStdString(), typed) << "read " << read;
        }
        QTest::keyClick(box, Qt::Key_Return);
        Tick();
        EXPECT_EQ(box->text().toStdString(), b.taken);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* notice = qobject_cast<QMessageBox*>(w))
                notice->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Menu commands on a slow line (the window's events run while the command
// talks to the analyzer): the box the menu gave the focus back to is heard
// once the command is done, after the question it asks and nothing behind
// that question in between.
TEST_F(ScreenReader, AMenuCommandThatWaitsForTheAnalyzerIsHeardWhenDone)
{
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    Tick();
    auto* refLevel = Control<QLineEdit>(g, "measText2");
    SetDialogs(nullptr);  // the program's own question
    sim->setEchoDelay(std::chrono::milliseconds(150));
    const struct {
        const char* road;
        Qt::Key menu, entry;
        std::vector<std::string> told;  // until the command is done, or its question answered
    } roads[] = {
        {"Mode > Normal, asks nothing", Qt::Key_M, Qt::Key_N, {"Ref. level A"}},
        // Last: the program ends once the question is answered.
        {"Data > Exit", Qt::Key_D, Qt::Key_X, {"alert Exit Program", "Yes"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        refLevel->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        HeardEvents events;
        ASSERT_TRUE(events.active());
        size_t heardUntilAnswered = 0;
        int activeFor = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || QApplication::activeWindow() != box || ++activeFor < 3)
                return;
            heardUntilAnswered = events.events.size();
            answer.stop();
            box->reject();
        });
        answer.start(20);
        // The keys come as the window system brings them, to the window in front.
        QTest::keyClick(mdi->windowHandle(), road.menu, Qt::AltModifier);
        QCoreApplication::processEvents();
        ASSERT_TRUE(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), road.entry);
        std::vector<std::string> told;
        auto heard = [&](size_t until) {
            told.clear();
            for (size_t i = 0; i < until; ++i) {
                const HeardEvents::Heard& e = events.events[i];
                if (e.type == QAccessible::Alert)
                    told.push_back("alert " + e.name.toStdString());
                else if (e.type == QAccessible::Focus && e.role != QAccessible::MenuItem)
                    told.push_back(e.name.toStdString());
            }
            return told;
        };
        if (heardUntilAnswered == 0) {  // no question: the command is done
            EXPECT_TRUE(QTest::qWaitFor([&] { return !heard(events.events.size()).empty(); }, 5000));
        }
        EXPECT_EQ(heard(heardUntilAnswered ? heardUntilAnswered : events.events.size()), road.told);
    }
}

// A store that fails is heard the moment its notice appears, with its title
// and text, while the keyboard stays in the box the user is in; the same
// failure again is not heard again.
TEST_F(ScreenReader, AFailedStoreIsHeardOnceAndTheKeyboardStaysWhereTheUserIs)
{
    Grafik* g = grafik();
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    Tick();
    SetDialogs(nullptr);  // the program's own notices
    // A folder chosen for the series and removed since.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("series")));
    G.autostore.autostoreBaseName = home.file(QStringLiteral("series/run"));
    ASSERT_TRUE(QDir(home.file(QStringLiteral("series"))).removeRecursively());
    G.autostore.autostoreCounter = 0;
    G.autostore.autostoreInterval = 5;
    G.autostore.autostoreOn = 1;
    auto* refLevel = Control<QLineEdit>(g, "measText2");
    refLevel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refLevel, Qt::Key_Home);
    QCoreApplication::processEvents();  // the focus is told
    HeardEvents events;
    ASSERT_TRUE(events.active());
    std::vector<std::string> heard;
    for (int store = 0; store < 3; ++store) {
        events.events.clear();
        G.autostore.autostoreNext = QDateTime::currentDateTime().addSecs(-1);  // due
        Tick();
        for (const HeardEvents::Heard& e : events.events) {
            if (e.type == QAccessible::ObjectShow && e.role == QAccessible::Notification) {
                EXPECT_EQ(e.name, QStringLiteral("Auto Save"));
                heard.push_back(e.value.toStdString());
            }
            EXPECT_NE(e.type, QAccessible::Focus) << "store " << store << " moved the focus to \""
                                                  << e.name.toStdString() << "\"";
        }
        EXPECT_EQ(QApplication::activeWindow(), mdi.get()) << "store " << store;
        EXPECT_TRUE(refLevel->hasFocus()) << "store " << store;
        EXPECT_EQ(Place(refLevel), "0/-1/0") << "store " << store;
    }
    ASSERT_EQ(heard.size(), 1u) << "heard once";
    EXPECT_EQ(QString::fromStdString(heard[0]).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Bad Filename"));
    EXPECT_TRUE(QString::fromStdString(heard[0]).contains(home.file(QStringLiteral("series/run.mes"))))
        << heard[0];
}

}  // namespace

