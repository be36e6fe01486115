/*
 * Two small definition windows are built here. The New/Copy window has a name box with an Add
 * button, then a source list, a Copy button and a destination list, stacked or in a row as the
 * profile says. The Delete window has one editable name list and a button. Neither window changes
 * definitions itself: button clicks, list picks and window activation become signals carrying the
 * texts shown, and the owner fills the lists through the show methods. Both windows delete
 * themselves on close. unloaded_ makes the closing signal go out once and stops deactivation
 * signals after it.
 */
#include "DefinitionDialogs.h"

#include "ChooserKeys.h"
#include "core/KeyFilter.h"
#include "core/Names.h"
#include "platform/ComboItems.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Three downward chevrons between the stacked copy controls.
class Chevrons : public QWidget {
public:
    Chevrons(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedHeight(30); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(color_, 2));
        // Three V shapes 16 px wide and 6 px deep start at y 4, 12 and 20; the lowest ends at 26,
        // inside the fixed height of 30.
        const int cx = width() / 2;
        for (int i = 0; i < 3; ++i) {
            const int y = 4 + i * 8;
            p.drawLine(cx - 8, y, cx, y + 6);
            p.drawLine(cx, y + 6, cx + 8, y);
        }
    }

private:
    QColor color_;
};

QWidget* Mark(const NewCopyProfile& p, QColor color, QWidget* parent)
{
    // Stacked layouts point downward with chevrons; the row layout gets a bold ">>>" in the same
    // colour.
    if (p.layout == NewCopyProfile::Layout::Stacked)
        return new Chevrons(color, parent);
    auto* l = new QLabel(QStringLiteral(">>>"), parent);
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold").arg(color.name()));
    return l;
}

QComboBox* List(const NewCopyProfile& p, QWidget* parent, const QString& tip, QColor background)
{
    QComboBox* box = nullptr;
    if (p.editableLists) {
        box = NameCombo(parent, tip);
    } else {
        box = new QComboBox(parent);
        box->setToolTip(tip);
    }
    // An invalid colour leaves the box's own background.
    if (background.isValid())
        box->setStyleSheet(QStringLiteral("QComboBox { background-color: rgb(%1, %2, %3) }")
                               .arg(background.red())
                               .arg(background.green())
                               .arg(background.blue()));
    box->setMinimumContentsLength(p.listNameLength);
    // With this policy the width follows the minimum contents length rather than the longest name
    // in the list.
    if (p.listsKeepNameLength)
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

void SetRow(QComboBox* box, int row)
{
    // Signals are blocked so that nothing connected to the box hears a row set by the owner as
    // though the user had moved it.
    const QSignalBlocker block(box);
    box->setCurrentIndex(row);
}

}  // namespace

// ---- New / Copy ----

DefinitionNewCopyDialog::DefinitionNewCopyDialog(const NewCopyProfile& profile, QWidget* parent)
    : QWidget(parent), activateOnShow_(profile.activateOnShow)
{
    if (!profile.objectName.isEmpty())
        setObjectName(profile.objectName);
    setWindowTitle(profile.title);
    // The window is deleted after it closes; closing, emitted from closeEvent, is the last signal
    // before that.
    setAttribute(Qt::WA_DeleteOnClose);
    const bool stacked = profile.layout == NewCopyProfile::Layout::Stacked;

    auto* v = new QVBoxLayout(this);
    captionLabel_ = new QLabel(QStringLiteral("New definition"), this);
    nameBox_ = new QLineEdit(this);
    captionLabel_->setBuddy(nameBox_);  // the box is heard by its caption
    // The longest name there can be; selecting and editing work as in any box.
    LimitNameBox(nameBox_);
    addButton_ = new QPushButton(QStringLiteral("Add New"), this);
    // Stacked: the caption sits above the name box, with the button beside the box. Row layout:
    // the caption, then the box stretched beside the button.
    if (stacked) {
        auto* top = new QGridLayout;
        top->addWidget(captionLabel_, 0, 0);
        top->addWidget(nameBox_, 1, 0);
        top->addWidget(addButton_, 1, 1);
        v->addLayout(top);
    } else {
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(nameBox_, 1);
        nameRow->addWidget(addButton_);
        v->addWidget(captionLabel_);
        v->addLayout(nameRow);
    }
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    if (stacked)
        rule->setLineWidth(3);
    v->addWidget(rule);

    auto* frame = new QFrame(this);
    sourceBox_ = List(profile, frame, QStringLiteral("Source for the copy"), profile.sourceList);
    copyButton_ = new QPushButton(QStringLiteral("Copy"), frame);
    copyButton_->setToolTip(QStringLiteral("Copy the data from the source (green) to the destination (red) setting"));
    destinationBox_ = List(profile, frame, QStringLiteral("Destination for the copy"), profile.destinationList);
    if (stacked) {
        auto* fv = new QVBoxLayout(frame);
        fv->addWidget(sourceBox_);
        fv->addWidget(Mark(profile, profile.sourceMark, frame));
        fv->addWidget(copyButton_);
        fv->addWidget(Mark(profile, profile.destinationMark, frame));
        fv->addWidget(destinationBox_);
    } else {
        auto* h = new QHBoxLayout(frame);
        h->addWidget(sourceBox_, 1);
        h->addWidget(Mark(profile, profile.sourceMark, frame));
        h->addWidget(copyButton_);
        h->addWidget(Mark(profile, profile.destinationMark, frame));
        h->addWidget(destinationBox_, 1);
    }
    v->addWidget(frame);
    // The documented control names, by which a trace or a test finds them.
    captionLabel_->setObjectName(QStringLiteral("Label1"));
    nameBox_->setObjectName(QStringLiteral("Text1"));
    addButton_->setObjectName(QStringLiteral("Command1"));
    sourceBox_->setObjectName(QStringLiteral("DBCombo1"));
    copyButton_->setObjectName(QStringLiteral("Command2"));
    destinationBox_->setObjectName(QStringLiteral("DBCombo2"));

    // Button signals carry the texts untrimmed; only deactivated and closing trim the destination.
    connect(addButton_, &QPushButton::clicked, this, [this] { emit addNewClicked(nameBox_->text()); });
    connect(copyButton_, &QPushButton::clicked, this,
            [this] { emit copyClicked(sourceBox_->currentText(), destinationBox_->currentText()); });
    // activated comes only from the user's picks and from Choose, not from showSourceRow or
    // showSourceName.
    connect(sourceBox_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int row) { emit sourceChosen(sourceBox_->currentText(), row); });
    connect(destinationBox_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int row) { emit destinationChosen(destinationBox_->currentText(), row); });
    // Without chooserKeys the lists keep the plain key handling of QComboBox.
    if (profile.chooserKeys) {
        sourceBox_->installEventFilter(this);
        destinationBox_->installEventFilter(this);
    }
}

void DefinitionNewCopyDialog::showSourceList(const QStringList& names)
{
    SetComboList(sourceBox_, names);
}

void DefinitionNewCopyDialog::showDestinationList(const QStringList& names)
{
    SetComboList(destinationBox_, names);
}

void DefinitionNewCopyDialog::showSourceRow(int row)
{
    SetRow(sourceBox_, row);
}

void DefinitionNewCopyDialog::showDestinationRow(int row)
{
    SetRow(destinationBox_, row);
}

void DefinitionNewCopyDialog::showSourceName(const QString& name)
{
    SetComboText(sourceBox_, name);
}

void DefinitionNewCopyDialog::showDestination(const QString& name)
{
    SetComboText(destinationBox_, name);
}

void DefinitionNewCopyDialog::clearNewName()
{
    nameBox_->clear();
    // Focus returns to the name box, ready for the next name.
    nameBox_->setFocus(Qt::OtherFocusReason);
}

void DefinitionNewCopyDialog::Form_Activate()
{
    emit activated();
}

void DefinitionNewCopyDialog::Form_Deactivate()
{
    emit deactivated(destinationBox_->currentText().trimmed());
}

void DefinitionNewCopyDialog::Form_Unload()
{
    if (unloaded_)
        return;
    // Set before the signal, so a second close, or a deactivation that the signal's handlers
    // cause, is not reported again.
    unloaded_ = true;
    emit closing(destinationBox_->currentText().trimmed());
}

bool DefinitionNewCopyDialog::event(QEvent* e)
{
    // With activateOnShow_, showing counts as activation, so the owner hears of it even when the
    // window is not made active.
    if (e->type() == QEvent::WindowActivate || (activateOnShow_ && e->type() == QEvent::Show))
        Form_Activate();
    else if (e->type() == QEvent::WindowDeactivate && !unloaded_)
        Form_Deactivate();
    return QWidget::event(e);
}

bool DefinitionNewCopyDialog::eventFilter(QObject* watched, QEvent* e)
{
    // Focus keys, as IsFocusKey judges them, non-key events and events of other objects keep their
    // normal path.
    if (e->type() != QEvent::KeyPress || IsFocusKey(*static_cast<QKeyEvent*>(e)) ||
        (watched != sourceBox_ && watched != destinationBox_))
        return QWidget::eventFilter(watched, e);
    // Escape goes on to the window, which it closes as it closes every other.
    if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
        return false;
    auto* box = static_cast<QComboBox*>(watched);
    // When choosable returns false for this list, the key goes on to the box's own handling.
    if (!choosable(box == sourceBox_))
        return false;
    if (ChooserKeyPress(box, e))
        return true;
    // A key the chooser did not take, such as Enter or Ctrl with a letter, is swallowed, and the
    // row shown is reported again.
    if (box == sourceBox_)
        emit sourceChosen(box->currentText(), box->currentIndex());
    else
        emit destinationChosen(box->currentText(), box->currentIndex());
    return true;
}

void DefinitionNewCopyDialog::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

// ---- Delete ----

DefinitionDeleteDialog::DefinitionDeleteDialog(const DeleteProfile& profile, QWidget* parent)
    : QWidget(parent), activateOnShow_(profile.activateOnShow)
{
    if (!profile.objectName.isEmpty())
        setObjectName(profile.objectName);
    setWindowTitle(profile.title);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    // lineEdit() is used below without a check, so this box must be editable.
    nameBox_ = NameCombo(this, QString());
    nameBox_->setMinimumContentsLength(profile.listNameLength);
    deleteButton_ = new QPushButton(profile.buttonCaption, this);
    deleteButton_->setToolTip(profile.buttonTip);
    nameBox_->setObjectName(QStringLiteral("DBCombo2"));
    deleteButton_->setObjectName(QStringLiteral("Command1"));
    v->addWidget(nameBox_);
    v->addWidget(deleteButton_);
    connect(deleteButton_, &QPushButton::clicked, this, [this] { emit deleteClicked(nameBox_->currentText()); });
    connect(nameBox_, QOverload<int>::of(&QComboBox::activated), this,
            [this] { emit nameChosen(nameBox_->currentText()); });
    // Keys reach the box's text either through the box or straight.
    nameBox_->installEventFilter(this);
    nameBox_->lineEdit()->installEventFilter(this);
}

void DefinitionDeleteDialog::showNameList(const QStringList& names)
{
    SetComboList(nameBox_, names);
}

void DefinitionDeleteDialog::showNames(const QStringList& names, const QString& shown)
{
    SetComboList(nameBox_, names);
    SetComboText(nameBox_, shown);
}

void DefinitionDeleteDialog::showName(const QString& name)
{
    SetComboText(nameBox_, name);
}

void DefinitionDeleteDialog::clearName()
{
    SetComboText(nameBox_, QString());
}

QString DefinitionDeleteDialog::shownName() const
{
    return nameBox_->currentText();
}

void DefinitionDeleteDialog::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    emit closing();
}

bool DefinitionDeleteDialog::event(QEvent* e)
{
    // Activation, or showing with activateOnShow_, runs Form_Paint; deactivation is told only
    // until the window has unloaded.
    if (e->type() == QEvent::WindowActivate || (activateOnShow_ && e->type() == QEvent::Show))
        Form_Paint();
    else if (e->type() == QEvent::WindowDeactivate && !unloaded_)
        emit deactivated();
    return QWidget::event(e);
}

bool DefinitionDeleteDialog::eventFilter(QObject* watched, QEvent* e)
{
    // Watching both the box and its line edit means one filter sees keys whichever of them
    // receives them.
    if (watched != nameBox_ && watched != nameBox_->lineEdit())
        return QWidget::eventFilter(watched, e);
    // True swallows the key. At the longest allowed name, typing another letter with nothing
    // selected is dropped; with a selection the letter goes through, since it replaces the
    // selection.
    if (e->type() == QEvent::KeyPress) {
        // Only a typed character can make the name too long; a selection it
        // replaces makes room for it.
        return TypedCharacter(*static_cast<QKeyEvent*>(e)) && !nameBox_->lineEdit()->hasSelectedText() &&
               !NameTakesAnotherCharacter(nameBox_->currentText());
    }
    // A key the text did not take goes on to the box: told once, there.
    if (watched == nameBox_ && e->type() == QEvent::KeyRelease)
        emit nameChosen(nameBox_->currentText());
    // Events that were not swallowed, including the line edit's releases, go on to their normal
    // handling.
    return QWidget::eventFilter(watched, e);
}

void DefinitionDeleteDialog::closeEvent(QCloseEvent* e)
{
    // Form_Unload runs before the base closeEvent, so closing is emitted while the window still
    // exists.
    Form_Unload();
    QWidget::closeEvent(e);
}
