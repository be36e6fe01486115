/*
 * Builds the Toolbox window: a trigger-level box with its unit, Start and Stop for the trigger
 * measurement, a print-after-trigger check box, and a step box with buttons that move the centre
 * frequency. The handlers only read or write the boxes and call the procedures of Trigger.h, which
 * keep the state in G (triggerActive, triggerLevel, printAfterTrigger). Form_Paint copies that
 * state back into the widgets whenever the window is shown or activated. While the window exists,
 * the constructor hooks the status label into TriggerStatusDisplay, and the destructor unhooks it.
 */
#include "Toolbox.h"

#include "Serial.h"
#include "Trigger.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "core/State.h"
#include "platform/UserToggle.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>

namespace {

// QPointer sets itself back to null when the window is deleted, so once a closed Toolbox is gone,
// setsingle returns nullptr.
QPointer<Toolbox> current;

}  // namespace

Toolbox::Toolbox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("setsingle"));
    setWindowTitle(QStringLiteral("Toolbox"));
    // Closing deletes the window, which runs the destructor and, through it, unhooks the status
    // display.
    setAttribute(Qt::WA_DeleteOnClose);

    Label1 = new QLabel(QStringLiteral("Triggervalue"), this);
    Text1 = new QLineEdit(QStringLiteral("30"), this);
    Text1->setToolTip(QStringLiteral("Lvel for the trigger"));
    Label2 = new QLabel(this);
    Command1 = new QPushButton(QStringLiteral("Cursor A -->"), this);
    Command1->setToolTip(QStringLiteral("Set the triggerlevel to the cursor 1 level"));
    Command2 = new QPushButton(QStringLiteral("Start"), this);
    Command2->setToolTip(QStringLiteral("Wait for a triggersignal"));
    Command3 = new QPushButton(QStringLiteral("Stop"), this);
    Command3->setToolTip(QStringLiteral("Set the analyser back into the normal mode"));
    Check1 = new QCheckBox(QStringLiteral("Print after trigger and wait for trigger"), this);
    // Runs only for the user's change; Form_Paint sets the box with SetQuietly, so a repaint never
    // writes printAfterTrigger back.
    OnUserToggle(Check1, this, [this] { Check1_MouseUp(); });
    Label4 = new QLabel(QStringLiteral("Read signal after trigger"), this);
    Label3 = new QLabel(trigger::StatusIdle, this);
    Label3->setFrameShape(QFrame::Panel);
    Label3->setFrameShadow(QFrame::Sunken);

    Frame1 = new QGroupBox(QStringLiteral("Freq. Steps"), this);
    Text2 = new QLineEdit(QStringLiteral("10"), Frame1);
    Text2->setToolTip(QStringLiteral("Step for the centerfrequency"));
    Command4 = new QPushButton(QStringLiteral("Step -"), Frame1);
    Command4->setToolTip(QStringLiteral("Subtract the selected value to the centerfrequency"));
    Command5 = new QPushButton(QStringLiteral("Step +"), Frame1);
    Command5->setToolTip(QStringLiteral("Add the selected value to the centerfrequency"));
    auto* steps = new QHBoxLayout(Frame1);
    steps->addWidget(Command4);
    steps->addWidget(Text2);
    steps->addWidget(Command5);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Label2, 0, 2);
    grid->addWidget(Command1, 0, 3);
    grid->addWidget(Command2, 1, 0);
    grid->addWidget(Command3, 1, 1);
    grid->addWidget(Label3, 1, 2, 1, 2);
    grid->addWidget(Check1, 2, 0, 1, 4);
    grid->addWidget(Label4, 3, 0, 1, 4);
    grid->addWidget(Frame1, 4, 0, 1, 4);

    // Every button acts alike for a click, Space or Enter and the
    // accessibility press.
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_MouseUp(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_MouseUp(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_MouseUp(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // Both boxes pass their key presses through eventFilter: Enter is handled there, and every
    // other key is checked by FilterNumericKeyPress.
    Text1->installEventFilter(this);
    Text2->installEventFilter(this);
    for (QLineEdit* box : {Text1, Text2})
        FilterNumericPaste(box);

    // RunTriggerMeasurement reports its progress through this callback while it holds the line.
    TriggerStatusDisplay() = [this](const QString& text) {
        Label3->setText(text);
        Label3->repaint();  // the measurement is still busy: show it now
    };
}

Toolbox::~Toolbox()
{
    // Cleared before the labels go, so a measurement that is still running cannot call into a
    // deleted label.
    TriggerStatusDisplay() = nullptr;
    Form_Unload();
}

// ---- handlers -------------------------------------------------------------------

void Toolbox::Command1_MouseUp()
{
    Text1->setText(TriggerLevelFromCursorA());
}

void Toolbox::Command2_Click()
{
    // A second start while one runs, a start from the events of another
    // exchange, or one during an EMC test (which owns the analyzer) would
    // send on a line that is not free: refused.
    if (TriggerMeasurementRunning() || !LinkAvailable() || G.ui.emcRunning != 0)
        return;
    G.acq.autoRead = 0;
    if (Hooks().setAutoChecked)
        Hooks().setAutoChecked(false);
    G.trigger.triggerActive = 1;
    // An entry that was typed but never confirmed with Enter becomes triggerLevel here, so
    // ArmTrigger arms at the level shown in the box.
    Text1->setText(TakeTriggerBox(Text1->text()));
    // The window may be closed (and deleted) while the measurement runs:
    // nothing of it is touched afterwards.
    RunTriggerMeasurement();
}

void Toolbox::Command3_Click()
{
    // Stop only clears the flag; TriggerAnswer checks it on each look, at most every 20 ms, ends
    // the wait as Stopped, and the measurement then runs its ending steps.
    G.trigger.triggerActive = 0;
}

void Toolbox::Check1_MouseUp()
{
    G.print.printAfterTrigger = Check1->isChecked() ? 1 : 0;
}

void Toolbox::Command4_MouseUp()
{
    step(-1);
}

void Toolbox::Command5_MouseUp()
{
    step(1);
}

void Toolbox::step(int direction)
{
    QString text = Text2->text();
    // StepCentreFrequency refuses during an EMC run or while the line is busy, and then the box
    // keeps what was typed. Otherwise the box is rewritten as a plain number; for example, "10.50"
    // becomes "10.5".
    if (StepCentreFrequency(text, direction))
        Text2->setText(text);
}

bool Toolbox::Text1_Enter()
{
    Text1->setText(TakeTriggerBox(Text1->text()));
    return true;
}

void Toolbox::Form_Paint()
{
    Label3->setText(G.trigger.triggerActive == 1 ? trigger::StatusWaiting : trigger::StatusIdle);
    Label2->setText(G.analyzer.unitName.trimmed());
    Text1->setText(TriggerBoxText());
    // SetQuietly keeps Check1_MouseUp from firing for this programmatic change.
    SetQuietly(Check1, G.print.printAfterTrigger == 1);
}

void Toolbox::Form_Unload()
{
    // Reached from both closeEvent and the destructor; clearing the flag twice changes nothing.
    G.trigger.triggerActive = 0;
}

// ---- events ---------------------------------------------------------------------

bool Toolbox::event(QEvent* e)
{
    // Shown, restored or brought to the front: the moments the window is
    // drawn anew, not every repaint of a child (that would undo typing).
    if (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate)
        Form_Paint();
    return QWidget::event(e);
}

bool Toolbox::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || (watched != Text1 && watched != Text2))
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return watched == Text1 ? Text1_Enter() : true;
    return FilterNumericKeyPress(static_cast<QLineEdit*>(watched), *key);
}

void Toolbox::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
}

// ---- the instance ---------------------------------------------------------------

Toolbox* setsingle()
{
    return current;
}

void ShowToolbox()
{
    OpenChildWindow(current);
}
