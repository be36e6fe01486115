#include "DefinitionDialogs.h"
#include "platform/ComboItems.h"

#include "tables/EditorFormat.h"
#include "Tables.h"
#include "core/KeyFilter.h"
#include "core/State.h"
#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void SetItems(QComboBox* box, const QStringList& items, int current)
{
    const QSignalBlocker block(box);
    ReplaceComboItems(box, items);
    box->setCurrentIndex(current);
}

QLabel* Chevrons(const QString& color, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral(">>>"), parent);
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold").arg(color));
    return l;
}
}  // namespace

// ---- create and copy -------------------------------------------------------------

NewDefinitionDialog::NewDefinitionDialog(DefKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), data2_(defquery::DestinationHeads(kind)), data3_(defquery::SourceHeads(kind))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kind == DefKind::Limit ? QStringLiteral("New / Copy Limitdefinition")
                                          : QStringLiteral("New / Copy Loss/Gain Components"));
    auto* v = new QVBoxLayout(this);
    captionLabel_ = new QLabel(QStringLiteral("New definition"), this);
    nameBox_ = new QLineEdit(this);
    addNewButton_ = new QPushButton(QStringLiteral("Add New"), this);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    auto* frame = new QFrame(this);
    auto* h = new QHBoxLayout(frame);
    sourceChooser_ = new QComboBox(frame);
    sourceChooser_->setToolTip(QStringLiteral("Source for the copy"));
    sourceChooser_->setStyleSheet(QStringLiteral("QComboBox { background-color: rgb(128, 255, 128) }"));
    copyButton_ = new QPushButton(QStringLiteral("Copy"), frame);
    captionLabel_->setObjectName(QStringLiteral("Label1"));
    nameBox_->setObjectName(QStringLiteral("Text1"));
    addNewButton_->setObjectName(QStringLiteral("Command1"));
    sourceChooser_->setObjectName(QStringLiteral("DBCombo1"));
    copyButton_->setObjectName(QStringLiteral("Command2"));
    copyButton_->setToolTip(QStringLiteral("Copy the data from the source (green) to the destination (red) setting"));
    destinationChooser_ = new QComboBox(frame);
    destinationChooser_->setObjectName(QStringLiteral("DBCombo2"));
    destinationChooser_->setToolTip(QStringLiteral("Destination for the copy"));
    destinationChooser_->setStyleSheet(QStringLiteral("QComboBox { background-color: rgb(255, 0, 0) }"));
    // Both lists show a whole usual name, not the first letters.
    for (QComboBox* box : {sourceChooser_, destinationChooser_}) {
        box->setMinimumContentsLength(26);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    h->addWidget(sourceChooser_, 1);
    h->addWidget(Chevrons(QStringLiteral("green"), frame));
    h->addWidget(copyButton_);
    h->addWidget(Chevrons(QStringLiteral("red"), frame));
    h->addWidget(destinationChooser_, 1);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameBox_, 1);
    nameRow->addWidget(addNewButton_);
    v->addWidget(captionLabel_);
    v->addLayout(nameRow);
    v->addWidget(line);
    v->addWidget(frame);

    // The longest name there can be; selecting and editing work as in any box.
    LimitNameBox(nameBox_);
    connect(addNewButton_, &QPushButton::clicked, this, [this] { emit addNewClicked(nameBox_->text()); });
    connect(copyButton_, &QPushButton::clicked, this,
            [this] { emit copyClicked(sourceChooser_->currentText(), destinationChooser_->currentText()); });
    connect(sourceChooser_, &QComboBox::activated, this, &NewDefinitionDialog::sourceChosen);
    connect(destinationChooser_, &QComboBox::activated, this, &NewDefinitionDialog::destinationChosen);
    // Form_Load: the lists open on the definitions database.
    data2_.refresh();
    data3_.refresh();
}

QString& NewDefinitionDialog::lastName() const
{
    return kind_ == DefKind::Limit ? G.defEdit.lastLimitName : G.defEdit.lastLossName;
}

void NewDefinitionDialog::Form_Activate()
{
    const qint64 dest = data2_.currentRowid();
    data3_.refresh();
    data2_.refresh();  // another window may have added or deleted one
    data2_.moveToRowid(dest);
    const QString last = lastName().trimmed();
    if (!last.isEmpty())
        data2_.findFirst(TablesOf(kind_).nameField, last);
    Form_Paint();
}

void NewDefinitionDialog::Form_Paint()
{
    if (data2_.isEmpty() || data3_.isEmpty())
        return;
    const QString name = TablesOf(kind_).nameField;
    SetItems(sourceChooser_, data3_.column(name), data3_.currentIndex());
    SetItems(destinationChooser_, data2_.column(name), data2_.currentIndex());
}

void NewDefinitionDialog::Form_Deactivate()
{
    emit deactivated(destinationChooser_->currentText().trimmed());
}

void NewDefinitionDialog::Form_Unload()
{
    emit closing(destinationChooser_->currentText().trimmed());
}

bool NewDefinitionDialog::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        Form_Activate();
    else if (e->type() == QEvent::WindowDeactivate)
        Form_Deactivate();
    return QWidget::event(e);
}

void NewDefinitionDialog::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
}

// ---- delete ------------------------------------------------------------------------

DeleteDefinitionDialog::DeleteDefinitionDialog(DefKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), data2_(defquery::DestinationHeads(kind))
{
    setAttribute(Qt::WA_DeleteOnClose);
    const bool limit = kind == DefKind::Limit;
    setWindowTitle(limit ? QStringLiteral("Delete limitdefinition") : QStringLiteral("Delete Loss/Gain Components"));
    auto* v = new QVBoxLayout(this);
    nameChooser_ = new QComboBox(this);
    nameChooser_->setEditable(true);
    nameChooser_->setInsertPolicy(QComboBox::NoInsert);
    deleteButton_ = new QPushButton(limit ? QStringLiteral("Delete limitdefinition") : QStringLiteral("Delete Loss/Gain components"),
                               this);
    nameChooser_->setObjectName(QStringLiteral("DBCombo2"));
    deleteButton_->setObjectName(QStringLiteral("Command1"));
    deleteButton_->setToolTip(limit ? QStringLiteral("Delete the selected limitdefinition")
                               : QStringLiteral("Delete the selected Loss/Gain component"));
    v->addWidget(nameChooser_);
    v->addWidget(deleteButton_);
    nameChooser_->lineEdit()->installEventFilter(this);
    connect(nameChooser_, &QComboBox::activated, this, [this] { emit nameChosen(nameChooser_->currentText()); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { emit deleteClicked(nameChooser_->currentText()); });
    data2_.refresh();
    showList();
}

void DeleteDefinitionDialog::showList()
{
    const QSignalBlocker block(nameChooser_);
    const QString text = nameChooser_->currentText();
    nameChooser_->clear();
    nameChooser_->addItems(data2_.column(TablesOf(kind_).nameField));
    nameChooser_->setCurrentIndex(-1);
    nameChooser_->setEditText(text);
}

void DeleteDefinitionDialog::Form_Paint()
{
    if (!data2_.isEmpty())
        nameChooser_->setEditText(data2_.field(TablesOf(kind_).nameField).toString());
}

void DeleteDefinitionDialog::clearName()
{
    nameChooser_->setEditText(QString());
}

void DeleteDefinitionDialog::Form_Unload()
{
    emit closing();
}

bool DeleteDefinitionDialog::event(QEvent* e)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate)
        Form_Paint();
    return QWidget::event(e);
}

bool DeleteDefinitionDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == nameChooser_->lineEdit()) {
        if (e->type() == QEvent::KeyPress) {
            // Only a typed character can make the name too long; a selection
            // it replaces makes room for it.
            const auto typed = TypedCharacter(*static_cast<QKeyEvent*>(e));
            if (typed && !nameChooser_->lineEdit()->hasSelectedText() &&
                !NameBoxTakesKey(nameChooser_->currentText(), *typed))
                return true;
        } else if (e->type() == QEvent::KeyRelease) {
            emit nameChosen(nameChooser_->currentText());
        }
    }
    return QWidget::eventFilter(watched, e);
}

void DeleteDefinitionDialog::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
}
