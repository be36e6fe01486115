#include "DefinitionDialogs.h"

#include "Controls.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace testdefs;

namespace {

QPointer<NewCopyDialog> newTestInstance, newConfInstance;
QPointer<DeleteDialog> delTestInstance, delConfInstance;

// Three downward chevrons between the copy controls.
class Chevrons : public QWidget {
public:
    Chevrons(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedHeight(30); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(color_, 2));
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

NewCopyDialog* Connect(NewCopyDialog* dialog) { return ConnectNewCopyDialog(dialog); }
DeleteDialog* Connect(DeleteDialog* dialog) { return ConnectDeleteDialog(dialog); }

template <class W, class... Args>
W* BringUp(QPointer<W>& instance, Args&&... args)
{
    if (!instance) {
        instance = Connect(new W(std::forward<Args>(args)...));
        instance->Form_Load();
        AdoptChildWindow(instance);
        MakeDialogFrame(instance);
    }
    RaiseChildWindow(instance);
    return instance;
}

}  // namespace

// ---- New / Copy ----

NewCopyDialog::NewCopyDialog(const DefinitionKind& kind, QWidget* parent)
    : QWidget(parent), kind_(kind), data3_(DataView::onTable(kind.table)), data2_(DataView::onTable(kind.table))
{
    const bool test = &kind == &TestKind();
    setObjectName(test ? QStringLiteral("newtest") : QStringLiteral("newconf"));
    setWindowTitle(test ? QStringLiteral("New / Copy Test") : QStringLiteral("New / Copy Configuration"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* v = new QVBoxLayout(this);
    captionLabel_ = new QLabel(QStringLiteral("New definition"), this);
    nameBox_ = new QLineEdit(this);
    // The longest name there can be; selecting and editing work as in any box.
    LimitNameBox(nameBox_);
    addButton_ = new QPushButton(QStringLiteral("Add New"), this);
    auto* top = new QGridLayout;
    top->addWidget(captionLabel_, 0, 0);
    top->addWidget(nameBox_, 1, 0);
    top->addWidget(addButton_, 1, 1);
    v->addLayout(top);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setLineWidth(3);
    v->addWidget(rule);

    auto* frame = new QFrame(this);
    auto* fv = new QVBoxLayout(frame);
    sourceBox_ = NameCombo(frame, QStringLiteral("Source for the copy"));
    copyButton_ = new QPushButton(QStringLiteral("Copy"), frame);
    copyButton_->setToolTip(QStringLiteral("Copy the data from the source (green) to the destination (red) setting"));
    destinationBox_ = NameCombo(frame, QStringLiteral("Destination for the copy"));
    fv->addWidget(sourceBox_);
    fv->addWidget(new Chevrons(QColor(128, 255, 128), frame));
    fv->addWidget(copyButton_);
    fv->addWidget(new Chevrons(QColor(255, 0, 0), frame));
    fv->addWidget(destinationBox_);
    v->addWidget(frame);
    // The documented control names, by which a trace or a test finds them.
    captionLabel_->setObjectName(QStringLiteral("Label1"));
    nameBox_->setObjectName(QStringLiteral("Text1"));
    addButton_->setObjectName(QStringLiteral("Command1"));
    sourceBox_->setObjectName(QStringLiteral("DBCombo1"));
    copyButton_->setObjectName(QStringLiteral("Command2"));
    destinationBox_->setObjectName(QStringLiteral("DBCombo2"));

    connect(addButton_, &QPushButton::clicked, this, [this] { emit addNewClicked(nameBox_->text()); });
    connect(copyButton_, &QPushButton::clicked, this,
            [this] { emit copyClicked(sourceBox_->currentText(), destinationBox_->currentText()); });
    connect(sourceBox_, QOverload<int>::of(&QComboBox::activated), this,
            [this] { emit sourceChosen(sourceBox_->currentText()); });
    connect(destinationBox_, QOverload<int>::of(&QComboBox::activated), this,
            [this] { emit destinationChosen(destinationBox_->currentText()); });
    sourceBox_->installEventFilter(this);
    destinationBox_->installEventFilter(this);
}

void NewCopyDialog::Form_Load()
{
    data3_.refresh();
    data2_.refresh();
    Form_Paint();
}

void NewCopyDialog::Form_Activate()
{
    data3_.refresh();
    if (!kind_.lastName->isEmpty())
        data2_.findFirst(kind_.nameField, kind_.lastName->trimmed());
    Form_Paint();
}

void NewCopyDialog::Form_Deactivate()
{
    emit left(destinationBox_->currentText().trimmed());
}

void NewCopyDialog::Form_Paint()
{
    if (data3_.isEmpty() || data2_.isEmpty())
        return;
    SetComboList(sourceBox_, data3_.column(kind_.nameField));
    SetComboList(destinationBox_, data2_.column(kind_.nameField));
    SetComboText(sourceBox_, data3_.field(kind_.nameField).toString());
    SetComboText(destinationBox_, data2_.field(kind_.nameField).toString());
}

void NewCopyDialog::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    emit left(destinationBox_->currentText().trimmed());
}

void NewCopyDialog::showDestination(const QString& name)
{
    SetComboText(destinationBox_, name);
}

bool NewCopyDialog::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    else if (e->type() == QEvent::WindowDeactivate && !unloaded_)
        Form_Deactivate();
    return QWidget::event(e);
}

bool NewCopyDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress || IsFocusKey(*static_cast<QKeyEvent*>(e)))
        return QWidget::eventFilter(watched, e);
    DataView& view = watched == sourceBox_ ? data3_ : data2_;
    auto* box = static_cast<QComboBox*>(watched);
    if (view.isEmpty())
        return false;
    if (ChooserKeyPress(box, e))
        return true;
    if (box == sourceBox_)
        emit sourceChosen(box->currentText());
    else
        emit destinationChosen(box->currentText());
    return true;
}

void NewCopyDialog::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

// ---- Delete ----

DeleteDialog::DeleteDialog(const DefinitionKind& kind, QWidget* parent)
    : QWidget(parent), kind_(kind), data2_(DataView::onTable(kind.table))
{
    const bool test = &kind == &TestKind();
    setObjectName(test ? QStringLiteral("deltest") : QStringLiteral("delconf"));
    setWindowTitle(test ? QStringLiteral("Delete EMC-Test") : QStringLiteral("Delete Configurations"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(this);
    nameBox_ = NameCombo(this, QString());
    deleteButton_ = new QPushButton(test ? QStringLiteral("Delete EMC-Test") : QStringLiteral("Delete configuration"), this);
    deleteButton_->setToolTip(test ? QStringLiteral("Delete the selected EMC-Test")
                              : QStringLiteral("Delete the selected configuration (workplace)"));
    nameBox_->setObjectName(QStringLiteral("DBCombo2"));
    deleteButton_->setObjectName(QStringLiteral("Command1"));
    v->addWidget(nameBox_);
    v->addWidget(deleteButton_);
    connect(deleteButton_, &QPushButton::clicked, this, [this] { emit deleteClicked(nameBox_->currentText()); });
    connect(nameBox_, QOverload<int>::of(&QComboBox::activated), this,
            [this] { emit nameChosen(nameBox_->currentText()); });
    nameBox_->installEventFilter(this);
}

void DeleteDialog::Form_Load()
{
    data2_.refresh();
    Form_Paint();
}

void DeleteDialog::Form_Paint()
{
    SetComboList(nameBox_, data2_.column(kind_.nameField));
    if (!data2_.isEmpty())
        SetComboText(nameBox_, data2_.field(kind_.nameField).toString());
}

void DeleteDialog::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    emit left();
}

void DeleteDialog::showNames(const QStringList& names, const QString& shown)
{
    SetComboList(nameBox_, names);
    SetComboText(nameBox_, shown);
}

void DeleteDialog::clearName()
{
    SetComboText(nameBox_, QString());
}

bool DeleteDialog::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Paint();
    else if (e->type() == QEvent::WindowDeactivate && !unloaded_)
        emit left();
    return QWidget::event(e);
}

bool DeleteDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == nameBox_ && e->type() == QEvent::KeyPress) {
        // Only a typed character can make the name too long; a selection it
        // replaces makes room for it.
        return TypedCharacter(*static_cast<QKeyEvent*>(e)) && !nameBox_->lineEdit()->hasSelectedText() &&
               !NameTakesAnotherCharacter(nameBox_->currentText());
    }
    if (watched == nameBox_ && e->type() == QEvent::KeyRelease)
        emit nameChosen(nameBox_->currentText());
    return QWidget::eventFilter(watched, e);
}

void DeleteDialog::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

// ---- connecting ----

NewCopyDialog* ConnectNewCopyDialog(NewCopyDialog* dialog)
{
    using D = NewCopyDialog;
    QObject::connect(dialog, &D::addNewClicked, dialog, [dialog](const QString& name) {
        const DefinitionKind& kind = dialog->kind();
        if (AddNewDefinition(kind, dialog->sources(), dialog->destinations(), name) == AddResult::Added) {
            dialog->showDestination(*kind.lastName);
            dialog->Form_Paint();
        }
    });
    // The views' current rows are the names the lists show: each choice
    // moves them (sourceChosen, destinationChosen).
    QObject::connect(dialog, &D::copyClicked, dialog,
                     [dialog] { CopyDefinition(dialog->kind(), dialog->sources(), dialog->destinations()); });
    QObject::connect(dialog, &D::sourceChosen, dialog, [dialog](const QString& name) {
        if (!dialog->sources().isEmpty())
            dialog->sources().findFirst(dialog->kind().nameField, name);
    });
    QObject::connect(dialog, &D::destinationChosen, dialog, [dialog](const QString& name) {
        if (!dialog->destinations().isEmpty())
            dialog->destinations().findFirst(dialog->kind().nameField, name);
    });
    // The measurement window takes up what the dialog changed.
    QObject::connect(dialog, &D::left, dialog, [dialog](const QString& destination) {
        *dialog->kind().lastName = destination;
        TakeUpKind(dialog->kind());
    });
    return dialog;
}

DeleteDialog* ConnectDeleteDialog(DeleteDialog* dialog)
{
    using D = DeleteDialog;
    QObject::connect(dialog, &D::deleteClicked, dialog, [dialog](const QString& name) {
        dialog->clearName();
        DataView& view = dialog->definitions();
        const QString shown = DeleteDefinition(dialog->kind(), view, name);
        dialog->showNames(view.column(dialog->kind().nameField), shown);
    });
    QObject::connect(dialog, &D::nameChosen, dialog, [dialog](const QString& name) {
        if (!dialog->definitions().isEmpty())
            dialog->definitions().findFirst(dialog->kind().nameField, name);
    });
    QObject::connect(dialog, &D::left, dialog, [dialog] { TakeUpKind(dialog->kind()); });
    return dialog;
}

// ---- instances ----

NewCopyDialog* newtest() { return newTestInstance; }
NewCopyDialog* newconf() { return newConfInstance; }
DeleteDialog* deltest() { return delTestInstance; }
DeleteDialog* delconf() { return delConfInstance; }

void OpenNewTestDialog()
{
    BringUp(newTestInstance, TestKind());
}

void OpenNewConfigDialog()
{
    BringUp(newConfInstance, ConfigKind());
}

void OpenDeleteTestDialog()
{
    BringUp(delTestInstance, TestKind());
}

void OpenDeleteConfigDialog()
{
    BringUp(delConfInstance, ConfigKind());
}
