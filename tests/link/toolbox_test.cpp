// The Toolbox window against the simulator: its texts, the trigger box as
// "Start", Enter and a repaint show it, the key filter, mouse-up handlers,
// "Cursor A -->", and "Stop" and closing the window during a wait.
#include "SimFixture.h"
#include "Controls.h"

#include "core/Hooks.h"
#include "link/Serial.h"
#include "link/ui/Toolbox.h"
#include "link/Trigger.h"
#include "platform/UserToggle.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// A press and release of `button` in the middle of the control.
void MouseClick(QWidget* w, Qt::MouseButton button)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The window brought to the front, as a click on its frame does.
void Activate(QWidget* w)
{
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
}

void Type(QWidget* w, const QString& keys)
{
    for (QChar c : keys) {
        const int code = c == QChar(13) ? int(Qt::Key_Return) : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

}  // namespace

class ToolboxWindow : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        Hooks().showChildWindow = [this](QWidget* w) {
            ++childWindows;
            w->show();
        };
        StartSim();
        OpenOnline();
        G.ui.decimalSeparator = '.';
        G.analyzer.attenuator = 10;
        G.analyzer.unitName = QStringLiteral("dBm");
        ShowToolbox();
        tb = setsingle();
        ASSERT_NE(tb, nullptr);
        giveUp.setSingleShot(true);
        giveUp.setInterval(10000);
        QObject::connect(&giveUp, &QTimer::timeout, [] {
            if (!TriggerMeasurementRunning())
                return;
            ADD_FAILURE() << "the trigger wait went on 10 s after the action that should end it; gave up";
            G.trigger.triggerActive = 0;
        });
    }
    void TearDown() override
    {
        giveUp.stop();
        delete setsingle();
        SimLink::TearDown();
    }

    Toolbox* tb = nullptr;
    int childWindows = 0;
    QTimer giveUp;
};

TEST_F(ToolboxWindow, ControlsTextsAndTips)
{
    EXPECT_EQ(tb->objectName(), "setsingle");
    EXPECT_EQ(tb->windowTitle(), "Toolbox");
    struct Text {
        QString shown, tip, expectedShown, expectedTip;
    } texts[] = {
        {Control<QLabel>(tb, "Label1")->text(), {}, "Triggervalue", {}},
        {Control<QLineEdit>(tb, "Text1")->text(), Control<QLineEdit>(tb, "Text1")->toolTip(), "-20.0", "Lvel for the trigger"},
        {Control<QLabel>(tb, "Label2")->text(), {}, "dBm", {}},
        {Control<QPushButton>(tb, "Command1")->text(), Control<QPushButton>(tb, "Command1")->toolTip(), "Cursor A -->", "Set the triggerlevel to the cursor 1 level"},
        {Control<QPushButton>(tb, "Command2")->text(), Control<QPushButton>(tb, "Command2")->toolTip(), "Start", "Wait for a triggersignal"},
        {Control<QPushButton>(tb, "Command3")->text(), Control<QPushButton>(tb, "Command3")->toolTip(), "Stop", "Set the analyser back into the normal mode"},
        {Control<QCheckBox>(tb, "Check1")->text(), {}, "Print after trigger and wait for trigger", {}},
        {Control<QLabel>(tb, "Label4")->text(), {}, "Read signal after trigger", {}},
        {Control<QLabel>(tb, "Label3")->text(), {}, "Not activ", {}},
        {Control<QGroupBox>(tb, "Frame1")->title(), {}, "Freq. Steps", {}},
        {Control<QLineEdit>(tb, "Text2")->text(), Control<QLineEdit>(tb, "Text2")->toolTip(), "10", "Step for the centerfrequency"},
        {Control<QPushButton>(tb, "Command4")->text(), Control<QPushButton>(tb, "Command4")->toolTip(), "Step -", "Subtract the selected value to the centerfrequency"},
        {Control<QPushButton>(tb, "Command5")->text(), Control<QPushButton>(tb, "Command5")->toolTip(), "Step +", "Add the selected value to the centerfrequency"},
    };
    for (const Text& t : texts) {
        EXPECT_EQ(t.shown, t.expectedShown);
        EXPECT_EQ(t.tip, t.expectedTip) << t.expectedShown.toStdString();
    }
    // Opening it again brings the one window to the front.
    ShowToolbox();
    EXPECT_EQ(setsingle(), tb);
    EXPECT_EQ(childWindows, 1);
}

TEST_F(ToolboxWindow, StartShowsTheLevelAgainAndArmsTheSameAfterARepaint)
{
    sim->setTriggerAutoFire(0ms);
    G.acq.autoRead = 1;
    Control<QLineEdit>(tb, "Text1")->setText("-20.0");
    Control<QPushButton>(tb, "Command2")->click();
    EXPECT_EQ(Count("#tr-30.0"), 1);
    EXPECT_EQ(Control<QLineEdit>(tb, "Text1")->text(), "-20.0");
    EXPECT_EQ(Control<QLabel>(tb, "Label3")->text(), "Not activ");
    EXPECT_EQ(G.acq.autoRead, 0);
    EXPECT_EQ(autoChecked, 0);

    Activate(tb);
    EXPECT_EQ(Control<QLineEdit>(tb, "Text1")->text(), "-20.0");
    Control<QPushButton>(tb, "Command2")->click();
    EXPECT_EQ(Count("#tr-30.0"), 2);

    // A level that is not confirmed is replaced by a repaint.
    Control<QLineEdit>(tb, "Text1")->setText("-45");
    Activate(tb);
    EXPECT_EQ(Control<QLineEdit>(tb, "Text1")->text(), "-20.0");
}

TEST_F(ToolboxWindow, KeyFilterAndEnter)
{
    Control<QLineEdit>(tb, "Text1")->clear();
    Type(Control<QLineEdit>(tb, "Text1"), "-a5x,5");
    EXPECT_EQ(Control<QLineEdit>(tb, "Text1")->text(), "-5.5");
    Type(Control<QLineEdit>(tb, "Text1"), QString(QChar(13)));
    EXPECT_FLOAT_EQ(G.trigger.triggerLevel, -27.0f);  // -15.5 limited
    EXPECT_EQ(Control<QLineEdit>(tb, "Text1")->text(), "-17.0");
    EXPECT_TRUE(Commands().empty());  // Enter does not start

    G.ui.decimalSeparator = ',';
    Control<QLineEdit>(tb, "Text2")->clear();
    Type(Control<QLineEdit>(tb, "Text2"), "abc2.5");
    EXPECT_EQ(Control<QLineEdit>(tb, "Text2")->text(), "2,5");
}

TEST_F(ToolboxWindow, PastedTextObeysTheKeyFilter)
{
    // The trigger level takes "-", the step (a frequency) does not.
    for (QLineEdit* box : {Control<QLineEdit>(tb, "Text1"), Control<QLineEdit>(tb, "Text2")}) {
        box->clear();
        // A paste is taken as a number as a whole, or refused: letters, and
        // the mark that is not the program's separator, refuse it, and so does
        // what the box's text with it would not be one number.
        for (const char* pasted : {"ab-1x2,5", "-12,5", "-12.5", "12.5"}) {
            QApplication::clipboard()->setText(QLatin1String(pasted));
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
            QApplication::sendEvent(box, &paste);
        }
        EXPECT_EQ(box->text(), box->objectName() == QLatin1String("Text1") ? "-12.5" : "12.5")
            << box->objectName().toStdString();
    }
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ToolboxWindow, ButtonsActForEveryPressWhileTheBoxTakesEveryInput)
{
    G.analyzer.centerfreq = 500.0f;
    MouseClick(Control<QPushButton>(tb, "Command5"), Qt::RightButton);  // not a press of the button
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 500.0f);
    Control<QPushButton>(tb, "Command5")->click();  // Space, Enter and the accessibility press click it
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 510.0f);
    MouseClick(Control<QPushButton>(tb, "Command4"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 500.0f);
    EXPECT_EQ(Count("#cf0510.000"), 1);

    MouseClick(Control<QCheckBox>(tb, "Check1"), Qt::LeftButton);
    EXPECT_TRUE(Control<QCheckBox>(tb, "Check1")->isChecked());
    EXPECT_EQ(G.print.printAfterTrigger, 1);
    SetQuietly(Control<QCheckBox>(tb, "Check1"), false);  // the program's own setting: the state keeps its value
    EXPECT_EQ(G.print.printAfterTrigger, 1);
    Activate(tb);
    EXPECT_TRUE(Control<QCheckBox>(tb, "Check1")->isChecked());

    // The space key changes the box as the mouse does.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(Control<QCheckBox>(tb, "Check1"), &press);
    QApplication::sendEvent(Control<QCheckBox>(tb, "Check1"), &release);
    EXPECT_FALSE(Control<QCheckBox>(tb, "Check1")->isChecked());
    EXPECT_EQ(G.print.printAfterTrigger, 0);
}

// With the workplace correction on, the level taken from cursor A is shown as
// "Start" reads it back, so "Start" arms at the level cursor A gave.
TEST_F(ToolboxWindow, CursorATakesTheCorrectionOut)
{
    G.workplace.correctionon = 1;
    G.workplace.devicea = 7;
    G.db.slotCurve[0] = {{0.0f, 5.0f}, {2000.0f, 5.0f}};
    G.workplace.configdist = 3;
    G.limits.lmaxdist = 10;  // D = 20 lg(10 / 3) = 10.46 dB
    G.cursor.cursorAFreq = 100;
    G.cursor.cursorALevel = -40;
    MouseClick(Control<QPushButton>(tb, "Command1"), Qt::LeftButton);
    EXPECT_NEAR(G.workplace.totalCorrection, 5.0 - 10.4576, 1e-3);
    EXPECT_NEAR(G.trigger.triggerLevel, -40 - 10 - (5.0 - 10.4576), 1e-3);
    EXPECT_EQ(Control<QLineEdit>(tb, "Text1")->text(), "-34.5");

    sim->setTriggerAutoFire(0ms);
    Control<QPushButton>(tb, "Command2")->click();
    EXPECT_EQ(Count("#tr-44.5"), 1);

    G.workplace.correctionon = 0;  // without correction: the cursor's level
    G.cursor.cursorALevel = -95;
    MouseClick(Control<QPushButton>(tb, "Command1"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(G.trigger.triggerLevel, -99.8f);
    EXPECT_EQ(Control<QLineEdit>(tb, "Text1")->text(), "-89.8");
}

TEST_F(ToolboxWindow, StopAndASecondStartWhileWaiting)
{
    WhenWaiting(Guarded([this] {
        EXPECT_EQ(Control<QLabel>(tb, "Label3")->text(), "Wait for trigger");
        Control<QPushButton>(tb, "Command2")->click();  // refused: one measurement at a time
        Control<QPushButton>(tb, "Command3")->click();
    }), &giveUp);
    Control<QPushButton>(tb, "Command2")->click();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"#tr-30.0", "#tr0"}));
    EXPECT_EQ(Control<QLabel>(tb, "Label3")->text(), "Not activ");
    EXPECT_EQ(G.trigger.triggerActive, 0);
}

// An EMC test owns the analyzer: neither a trigger nor a step may send.
TEST_F(ToolboxWindow, NothingStartsDuringAnEmcTest)
{
    G.ui.emcRunning = -1;
    G.analyzer.centerfreq = 500.0f;
    Control<QPushButton>(tb, "Command2")->click();
    MouseClick(Control<QPushButton>(tb, "Command5"), Qt::LeftButton);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(G.trigger.triggerActive, 0);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 500.0f);
    // Told by a notice that waits for nobody: a run goes on behind it.
    const QString running = QStringLiteral("An EMC test is running: the trigger measurement can start once it has ended.");
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Toolbox|") + running});
    EXPECT_TRUE(home.dialogs().noticeShown(QStringLiteral("Toolbox"), running));
}

TEST_F(ToolboxWindow, ClosingTheWindowStopsTheWait)
{
    QPointer<Toolbox> window(tb);
    WhenWaiting([window] { window->close(); }, &giveUp);
    Control<QPushButton>(window, "Command2")->click();
    EXPECT_EQ(Commands(), (std::vector<std::string>{"#tr-30.0", "#tr0"}));
    EXPECT_EQ(G.trigger.triggerActive, 0);
    EXPECT_EQ(G.ui.busy, 0);
    EXPECT_EQ(timer4, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(setsingle(), nullptr);
    EXPECT_FALSE(TriggerStatusDisplay()) << "the next measurement would show its status in the deleted window";
}
