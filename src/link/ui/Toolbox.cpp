#include "Toolbox.h"

#include "link/Serial.h"
#include "link/Trigger.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "core/State.h"
#include "platform/Dialogs.h"
#include "platform/HeldInput.h"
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
#include <utility>

namespace {

QPointer<Toolbox> current;

void Command1_MouseUp(Toolbox* w)
{
    w->setLevelText(TriggerLevelFromCursorA());
}

void Command2_Click(Toolbox* w, const QString& level)
{
    // An EMC test owns the analyzer until it has ended: the user is told, by
    // a notice that waits for nobody. A box that waited for its "OK" would
    // hold a "Sweep + Step" run where its dwell lets the click run.
    if (G.ui.emcRunning != 0) {
        dialogs().refuse(QStringLiteral("Toolbox"),
                         QStringLiteral("An EMC test is running: the trigger measurement can start once it has ended."));
        return;
    }
    // A second start while one runs refers to that one. (Pressed while the
    // line is in an exchange, "Start" acts once the exchange has let it go.)
    if (TriggerMeasurementRunning() || !LinkAvailable())
        return;
    G.acq.autoRead = 0;
    if (Hooks().setAutoChecked)
        Hooks().setAutoChecked(false);
    G.trigger.triggerActive = 1;
    w->setLevelText(TakeTriggerBox(level));
    // The window may be closed (and deleted) while the measurement runs:
    // nothing of it is touched afterwards.
    RunTriggerMeasurement();
}

void Command3_Click()
{
    G.trigger.triggerActive = 0;
}

void Check1_MouseUp(bool on)
{
    G.print.printAfterTrigger = on ? 1 : 0;
}

// Command4_MouseUp (direction -1) and Command5_MouseUp (+1).
void StepCenter(Toolbox* w, const QString& stepText, int direction)
{
    QString text = stepText;
    if (StepCentreFrequency(text, direction))
        w->setStepText(text);
}

void Text1_Enter(Toolbox* w, const QString& level)
{
    w->setLevelText(TakeTriggerBox(level));
}

void Form_Paint(Toolbox* w)
{
    w->showState(G.trigger.triggerActive == 1 ? trigger::StatusWaiting : trigger::StatusIdle,
                 G.analyzer.unitName.trimmed(), TriggerBoxText(), G.print.printAfterTrigger == 1);
}

void ConnectToolbox(Toolbox* w)
{
    QObject::connect(w, &Toolbox::cursorAClicked, w, [w] { Command1_MouseUp(w); });
    QObject::connect(w, &Toolbox::startClicked, w, [w](const QString& level) { Command2_Click(w, level); });
    QObject::connect(w, &Toolbox::stopClicked, w, [] { Command3_Click(); });
    QObject::connect(w, &Toolbox::printAfterTriggerToggled, w, [](bool on) { Check1_MouseUp(on); });
    QObject::connect(w, &Toolbox::stepClicked, w,
                     [w](const QString& text, int direction) { StepCenter(w, text, direction); });
    QObject::connect(w, &Toolbox::levelEntered, w, [w](const QString& level) { Text1_Enter(w, level); });
    QObject::connect(w, &Toolbox::activated, w, [w] { Form_Paint(w); });
    // The measurement shows its status in the window while there is one.
    TriggerStatusDisplay() = [w](const QString& text) { w->setStatusText(text); };
    QObject::connect(w, &QObject::destroyed, [] { TriggerStatusDisplay() = nullptr; });
    // Closing the window ends a trigger wait.
    QObject::connect(w, &Toolbox::closing, w, [] { G.trigger.triggerActive = 0; });
}

}  // namespace

Toolbox::Toolbox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("setsingle"));
    setWindowTitle(QStringLiteral("Toolbox"));
    setAttribute(Qt::WA_DeleteOnClose);

    levelCaption_ = new QLabel(QStringLiteral("Triggervalue"), this);
    levelBox_ = new QLineEdit(QStringLiteral("30"), this);
    levelBox_->setToolTip(QStringLiteral("Lvel for the trigger"));
    levelCaption_->setBuddy(levelBox_);  // the box is heard by its caption
    unitLabel_ = new QLabel(this);
    cursorAButton_ = new QPushButton(QStringLiteral("Cursor A -->"), this);
    cursorAButton_->setToolTip(QStringLiteral("Set the triggerlevel to the cursor 1 level"));
    startButton_ = new QPushButton(QStringLiteral("Start"), this);
    startButton_->setToolTip(QStringLiteral("Wait for a triggersignal"));
    stopButton_ = new QPushButton(QStringLiteral("Stop"), this);
    // Stop ends the trigger wait at once: it takes the user's input while
    // the wait holds the line, where every other control waits for it.
    ActsAtOnce(stopButton_);
    stopButton_->setToolTip(QStringLiteral("Set the analyser back into the normal mode"));
    printAfterTriggerBox_ = new QCheckBox(QStringLiteral("Print after trigger and wait for trigger"), this);
    OnUserToggle(printAfterTriggerBox_, this,
                 [this] { emit printAfterTriggerToggled(printAfterTriggerBox_->isChecked()); });
    readAfterTriggerLabel_ = new QLabel(QStringLiteral("Read signal after trigger"), this);
    statusLabel_ = new QLabel(trigger::StatusIdle, this);
    statusLabel_->setFrameShape(QFrame::Panel);
    statusLabel_->setFrameShadow(QFrame::Sunken);

    stepsFrame_ = new QGroupBox(QStringLiteral("Freq. Steps"), this);
    stepBox_ = new QLineEdit(QStringLiteral("10"), stepsFrame_);
    stepBox_->setToolTip(QStringLiteral("Step for the centerfrequency"));
    // The frame's title is the step box's caption, the one it has.
    stepBox_->setAccessibleName(stepsFrame_->title());
    stepDownButton_ = new QPushButton(QStringLiteral("Step -"), stepsFrame_);
    stepDownButton_->setToolTip(QStringLiteral("Subtract the selected value to the centerfrequency"));
    stepUpButton_ = new QPushButton(QStringLiteral("Step +"), stepsFrame_);
    stepUpButton_->setToolTip(QStringLiteral("Add the selected value to the centerfrequency"));
    auto* steps = new QHBoxLayout(stepsFrame_);
    steps->addWidget(stepDownButton_);
    steps->addWidget(stepBox_);
    steps->addWidget(stepUpButton_);

    // The documented control names, by which a trace or a test finds them.
    const std::pair<QWidget*, const char*> names[] = {
        {levelCaption_, "Label1"},   {levelBox_, "Text1"},          {unitLabel_, "Label2"},
        {cursorAButton_, "Command1"}, {startButton_, "Command2"},    {stopButton_, "Command3"},
        {printAfterTriggerBox_, "Check1"}, {readAfterTriggerLabel_, "Label4"}, {statusLabel_, "Label3"},
        {stepsFrame_, "Frame1"},     {stepBox_, "Text2"},           {stepDownButton_, "Command4"},
        {stepUpButton_, "Command5"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));

    auto* grid = new QGridLayout(this);
    grid->addWidget(levelCaption_, 0, 0);
    grid->addWidget(levelBox_, 0, 1);
    grid->addWidget(unitLabel_, 0, 2);
    grid->addWidget(cursorAButton_, 0, 3);
    grid->addWidget(startButton_, 1, 0);
    grid->addWidget(stopButton_, 1, 1);
    grid->addWidget(statusLabel_, 1, 2, 1, 2);
    grid->addWidget(printAfterTriggerBox_, 2, 0, 1, 4);
    grid->addWidget(readAfterTriggerLabel_, 3, 0, 1, 4);
    grid->addWidget(stepsFrame_, 4, 0, 1, 4);
    // Tab as the step row stands: the box between its two buttons.
    setTabOrder(stepDownButton_, stepBox_);
    setTabOrder(stepBox_, stepUpButton_);

    // Every button acts alike for a click, Space or Enter and the
    // accessibility press.
    connect(cursorAButton_, &QPushButton::clicked, this, &Toolbox::cursorAClicked);
    connect(stepDownButton_, &QPushButton::clicked, this, [this] { emit stepClicked(stepBox_->text(), -1); });
    connect(stepUpButton_, &QPushButton::clicked, this, [this] { emit stepClicked(stepBox_->text(), 1); });
    connect(startButton_, &QPushButton::clicked, this, [this] { emit startClicked(levelBox_->text()); });
    connect(stopButton_, &QPushButton::clicked, this, &Toolbox::stopClicked);
    levelBox_->installEventFilter(this);
    stepBox_->installEventFilter(this);
    // The trigger level may lie below zero; the step is a frequency.
    FilterNumericPaste(levelBox_, NumberKind::Level);
    FilterNumericPaste(stepBox_, NumberKind::Unsigned);
}

Toolbox::~Toolbox()
{
    Form_Unload();
}

void Toolbox::setStatusText(const QString& text)
{
    statusLabel_->setText(text);
    statusLabel_->repaint();  // the measurement is still busy: show it now
}

void Toolbox::setLevelText(const QString& text)
{
    levelBox_->setText(text);
}

void Toolbox::setStepText(const QString& text)
{
    stepBox_->setText(text);
}

void Toolbox::showState(const QString& status, const QString& unit, const QString& level, bool printAfterTrigger)
{
    statusLabel_->setText(status);
    unitLabel_->setText(unit);
    levelBox_->setText(level);
    SetQuietly(printAfterTriggerBox_, printAfterTrigger);
}

void Toolbox::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    emit closing();
}

// ---- events ---------------------------------------------------------------------

bool Toolbox::event(QEvent* e)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate)
        emit activated();
    return QWidget::event(e);
}

bool Toolbox::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || (watched != levelBox_ && watched != stepBox_))
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == levelBox_)
            emit levelEntered(levelBox_->text());
        return true;
    }
    return FilterNumericKeyPress(static_cast<QLineEdit*>(watched), *key,
                                 watched == levelBox_ ? NumberKind::Level : NumberKind::Unsigned);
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
    if (!current) {
        current = new Toolbox;
        // Connected before it is first shown, which draws the state.
        ConnectToolbox(current);
        AdoptChildWindow(current);
    }
    RaiseChildWindow(current);
}
