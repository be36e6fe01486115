#include "SettingSetDialogs.h"

#include "files/SettingSets.h"
#include "core/ChildWindow.h"
#include "core/Hooks.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

using namespace settingsets;

namespace {

QPointer<SaveSettingsDialog> saveInstance;
QPointer<LoadSettingsDialog> loadInstance;

// Name boxes stop taking characters at the longest name there can be.
bool discardKey(QLineEdit* box, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    return DiscardNameKey(box->text(), k->text(), box->hasSelectedText());
}

template <class W>
void bringUp(QPointer<W>& instance, void (*connectWindow)(W*))
{
    const bool fresh = !instance;
    W* w = OpenChildWindow(instance);
    if (fresh)
        connectWindow(w);
}

}  // namespace

// ---- Save settings ----

SaveSettingsDialog::SaveSettingsDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("saveset"));
    setWindowTitle(QStringLiteral("Save settings"));
    setAttribute(Qt::WA_DeleteOnClose);

    nameCaption_ = new QLabel(QStringLiteral("Name:"), this);
    nameBox_ = new QLineEdit(this);
    saveButton_ = new QPushButton(QStringLiteral("Save settings"), this);
    namesGrid_ = new QTableWidget(0, 1, this);
    namesGrid_->setTabKeyNavigation(false);  // Tab leaves the list; the arrows move within it
    namesGrid_->setHorizontalHeaderLabels({QStringLiteral("name")});
    namesGrid_->horizontalHeader()->setStretchLastSection(true);
    namesGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    namesGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    namesGrid_->setSelectionMode(QAbstractItemView::SingleSelection);

    // The documented control names, by which a trace or a test finds them.
    nameCaption_->setObjectName(QStringLiteral("Label1"));
    nameBox_->setObjectName(QStringLiteral("Text1"));
    saveButton_->setObjectName(QStringLiteral("Command1"));
    namesGrid_->setObjectName(QStringLiteral("DBGrid1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameCaption_);
    layout->addWidget(nameBox_);
    layout->addWidget(saveButton_);
    layout->addWidget(namesGrid_);

    // A click, Space or Enter and the accessibility press alike.
    connect(saveButton_, &QPushButton::clicked, this, &SaveSettingsDialog::saveClicked);
    connect(namesGrid_, &QTableWidget::cellClicked, this, [this](int row, int) { DBGrid1_Pick(row); });
    nameBox_->installEventFilter(this);
    Form_Load();
}

void SaveSettingsDialog::Form_Load()
{
    const auto sets = List();
    namesGrid_->setRowCount(int(sets.size()));
    for (size_t i = 0; i < sets.size(); ++i)
        namesGrid_->setItem(int(i), 0, new QTableWidgetItem(sets[i].name));
}

void SaveSettingsDialog::DBGrid1_Pick(int row)
{
    if (QTableWidgetItem* item = namesGrid_->item(row, 0))
        nameBox_->setText(item->text());
}

void SaveSettingsDialog::Command1_MouseUp()
{
    if (SaveCommand(nameBox_->text()))
        CloseChildWindow(this);
}

void SaveSettingsDialog::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    PerformPendingModeSwitch(true);
}

bool SaveSettingsDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == nameBox_ && discardKey(nameBox_, e))
        return true;
    return QWidget::eventFilter(watched, e);
}

void SaveSettingsDialog::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
}

// ---- Load settings ----

LoadSettingsDialog::LoadSettingsDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loadset"));
    setWindowTitle(QStringLiteral("Load settings"));
    setAttribute(Qt::WA_DeleteOnClose);

    namesBox_ = new QComboBox(this);
    namesBox_->setEditable(true);
    namesBox_->setInsertPolicy(QComboBox::NoInsert);
    loadButton_ = new QPushButton(QStringLiteral("Load settings"), this);
    deleteButton_ = new QPushButton(QStringLiteral("Delete selected"), this);

    namesBox_->setObjectName(QStringLiteral("DBCombo1"));
    loadButton_->setObjectName(QStringLiteral("Command1"));
    deleteButton_->setObjectName(QStringLiteral("Command2"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(loadButton_);
    buttons->addWidget(deleteButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(namesBox_);
    layout->addLayout(buttons);

    connect(loadButton_, &QPushButton::clicked, this, &LoadSettingsDialog::loadClicked);
    connect(deleteButton_, &QPushButton::clicked, this, &LoadSettingsDialog::deleteClicked);
    // Picking a name from the list is a mouse release in the combo box.
    connect(namesBox_, QOverload<int>::of(&QComboBox::activated), this, [this] { DBCombo1_Select(); });
    namesBox_->installEventFilter(this);
    namesBox_->lineEdit()->installEventFilter(this);
    Form_Load();
}

void LoadSettingsDialog::fill()
{
    const auto sets = List();
    namesBox_->clear();
    for (const Entry& e : sets)
        namesBox_->addItem(e.name, e.row);
    current_ = sets.empty() ? std::nullopt : std::optional<qint64>(sets.front().row);
}

void LoadSettingsDialog::Form_Load()
{
    fill();
    Form_Paint();
}

void LoadSettingsDialog::Form_Paint()
{
    if (!current_)
        return;
    const int i = namesBox_->findData(*current_);
    if (i >= 0)
        namesBox_->setEditText(namesBox_->itemText(i));
}

void LoadSettingsDialog::DBCombo1_Select()
{
    if (namesBox_->count() == 0)
        return;
    // The text as typed: a name with blanks around it selects nothing.
    const QString text = namesBox_->currentText();
    current_.reset();
    for (int i = 0; i < namesBox_->count(); ++i) {
        if (namesBox_->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            current_ = namesBox_->itemData(i).toLongLong();
            break;
        }
    }
}

void LoadSettingsDialog::Command1_MouseUp()
{
    if (LoadCommand(namesBox_->currentText()) != LoadOutcome::NoSets)
        CloseChildWindow(this);
}

void LoadSettingsDialog::Command2_Click()
{
    namesBox_->setEditText(QString());
    if (namesBox_->count() == 0 || !current_)
        return;
    if (!Remove(*current_))
        return;
    fill();
    if (namesBox_->count() > 0)
        Form_Paint();
    else
        namesBox_->setEditText(QString());
}

void LoadSettingsDialog::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    PerformPendingModeSwitch(false);
}

bool LoadSettingsDialog::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate)
        Form_Paint();
    return r;
}

bool LoadSettingsDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == namesBox_->lineEdit()) {
        if (discardKey(namesBox_->lineEdit(), e))
            return true;
        if (e->type() == QEvent::KeyRelease)
            DBCombo1_Select();
    } else if (watched == namesBox_ && e->type() == QEvent::MouseButtonRelease) {
        DBCombo1_Select();
    }
    return QWidget::eventFilter(watched, e);
}

void LoadSettingsDialog::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
}

SaveSettingsDialog* saveset()
{
    return saveInstance;
}

LoadSettingsDialog* loadset()
{
    return loadInstance;
}

void ConnectSaveSettingsDialog(SaveSettingsDialog* d)
{
    QObject::connect(d, &SaveSettingsDialog::saveClicked, d, [d] { d->Command1_MouseUp(); });
}

void ConnectLoadSettingsDialog(LoadSettingsDialog* d)
{
    QObject::connect(d, &LoadSettingsDialog::loadClicked, d, [d] { d->Command1_MouseUp(); });
    QObject::connect(d, &LoadSettingsDialog::deleteClicked, d, [d] { d->Command2_Click(); });
}

void ShowSaveSettingsDialog()
{
    bringUp(saveInstance, &ConnectSaveSettingsDialog);
}

void ShowLoadSettingsDialog()
{
    bringUp(loadInstance, &ConnectLoadSettingsDialog);
}
