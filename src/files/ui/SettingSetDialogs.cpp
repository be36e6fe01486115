/*
 * Builds the "Save settings" and "Load settings" child windows and connects them to the
 * settingsets commands. Each window only emits signals. The Connect functions fill it from the
 * stored sets and route those signals to free handlers here, which call SaveCommand, LoadCommand
 * or Remove and close the window when the command asks for it. saveInstance and loadInstance track
 * the one open window of each kind; BringUp opens or raises it and connects only a window it has
 * just created. shownGeneration records the definitions generation at which the load window's list
 * was read, so a deletion refers to the sets as they were shown.
 */
#include "SettingSetDialogs.h"

#include "files/SettingSets.h"
#include "core/ChildWindow.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "platform/Captions.h"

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

// Each QPointer clears itself when its window is deleted on close, so saveset() and loadset()
// return nullptr then.
QPointer<SaveSettingsDialog> saveInstance;
QPointer<LoadSettingsDialog> loadInstance;

// Name boxes stop taking characters at the longest name there can be.
bool DiscardKey(QLineEdit* box, QEvent* e)
{
    // Only key presses can be discarded; every other event passes.
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    return DiscardNameKey(box->text(), k->text(), box->hasSelectedText());
}

template <class W>
void BringUp(QPointer<W>& instance, void (*connectWindow)(W*))
{
    // Checked before OpenChildWindow fills instance, so a raised window is neither filled nor
    // connected a second time and its signals do not run their handlers twice.
    const bool fresh = !instance;
    W* w = OpenChildWindow(instance);
    if (fresh)
        connectWindow(w);
}

// ---- the owner's side: what the windows' signals do ----

void Form_Load(SaveSettingsDialog* d)
{
    QStringList names;
    // The names come in List()'s order, by name without regard to letter case.
    for (const Entry& e : List())
        names.append(e.name);
    d->showNames(names);
}

void Command1_MouseUp(SaveSettingsDialog* d, const QString& name)
{
    // SaveCommand shows its own messages; on false the window stays open so the name can be
    // changed.
    if (SaveCommand(name))
        CloseChildWindow(d);
}

// The file the load window's sets were read from.
int shownGeneration = -1;

void Form_Load(LoadSettingsDialog* d)
{
    // Recorded before the list is read, so Remove later checks against the list as shown.
    shownGeneration = DefinitionsGeneration();
    d->showSets(List());
}

void Command1_MouseUp(LoadSettingsDialog* d, const QString& name)
{
    // Sets that could not be read keep the window for another try.
    const LoadOutcome outcome = LoadCommand(name);
    // Loaded and NotFound close the window; NoSets and Unreadable keep it open.
    if (outcome != LoadOutcome::NoSets && outcome != LoadOutcome::Unreadable)
        CloseChildWindow(d);
}

// "Delete selected": the box is emptied even when nothing is deleted.
void Command2_Click(LoadSettingsDialog* d, std::optional<qint64> row)
{
    // The name box is emptied first, even when nothing is selected or the deletion fails.
    d->clearName();
    if (!row)
        return;
    // The shown name goes to Remove and into the message; Remove refuses when the set is no longer
    // the one read at shownGeneration.
    if (!Remove({*row, d->nameOf(*row)}, shownGeneration))
        TellDefinitionNotStored(QStringLiteral("load setting"), QStringLiteral("The deletion of the setting"),
                                d->nameOf(*row));
    // Sets that cannot be read now (another program holds them) are still
    // stored: the list stays as it was.
    if (const auto sets = ReadList()) {
        // The generation moves on only when the list was actually read again, keeping it paired
        // with what the window shows.
        shownGeneration = DefinitionsGeneration();
        d->showSets(*sets);
    }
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
    nameCaption_->setBuddy(nameBox_);  // the box is heard by its caption
    saveButton_ = new QPushButton(QStringLiteral("Save settings"), this);
    namesGrid_ = new QTableWidget(0, 1, this);
    namesGrid_->setTabKeyNavigation(false);  // Tab leaves the list; the arrows move within it
    namesGrid_->setHorizontalHeaderLabels({QStringLiteral("name")});
    namesGrid_->horizontalHeader()->setStretchLastSection(true);
    // Read-only list with one whole row selectable at a time.
    namesGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    namesGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    namesGrid_->setSelectionMode(QAbstractItemView::SingleSelection);

    // The documented control names, by which a trace or a test finds them.
    nameCaption_->setObjectName(QStringLiteral("Label1"));
    nameBox_->setObjectName(QStringLiteral("Text1"));
    saveButton_->setObjectName(QStringLiteral("Command1"));
    namesGrid_->setObjectName(QStringLiteral("DBGrid1"));
    NameByUnshownCaption(namesGrid_, QStringLiteral("Saved settings"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameCaption_);
    layout->addWidget(nameBox_);
    layout->addWidget(saveButton_);
    layout->addWidget(namesGrid_);

    // A click, Space or Enter and the accessibility press alike.
    connect(saveButton_, &QPushButton::clicked, this, [this] { emit saveClicked(nameBox_->text()); });
    connect(namesGrid_, &QTableWidget::cellClicked, this, [this](int row, int) { DBGrid1_Pick(row); });
    // The filter limits the length of names typed into the box.
    nameBox_->installEventFilter(this);
}

void SaveSettingsDialog::showNames(const QStringList& names)
{
    // setRowCount drops rows beyond the new count, and the loop replaces every remaining item.
    namesGrid_->setRowCount(int(names.size()));
    for (int i = 0; i < names.size(); ++i)
        namesGrid_->setItem(i, 0, new QTableWidgetItem(names[i]));
}

void SaveSettingsDialog::DBGrid1_Pick(int row)
{
    // item() is null for a row without an item; the box is then left as it is.
    if (QTableWidgetItem* item = namesGrid_->item(row, 0))
        nameBox_->setText(item->text());
}

bool SaveSettingsDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == nameBox_ && DiscardKey(nameBox_, e))
        return true;
    return QWidget::eventFilter(watched, e);
}

void SaveSettingsDialog::closeEvent(QCloseEvent* e)
{
    // unloaded_ makes closing fire only once, even if closeEvent runs more than once; the close is
    // always accepted.
    if (!unloaded_) {
        unloaded_ = true;
        emit closing();
    }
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
    // Typed text is never added to the list, so the list holds only stored sets.
    namesBox_->setInsertPolicy(QComboBox::NoInsert);
    loadButton_ = new QPushButton(QStringLiteral("Load settings"), this);
    deleteButton_ = new QPushButton(QStringLiteral("Delete selected"), this);

    namesBox_->setObjectName(QStringLiteral("DBCombo1"));
    loadButton_->setObjectName(QStringLiteral("Command1"));
    deleteButton_->setObjectName(QStringLiteral("Command2"));
    NameByUnshownCaption(namesBox_, QStringLiteral("Saved settings"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(loadButton_);
    buttons->addWidget(deleteButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(namesBox_);
    layout->addLayout(buttons);

    connect(loadButton_, &QPushButton::clicked, this, [this] { emit loadClicked(namesBox_->currentText()); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] {
        // With an empty list, Delete sends none even if current_ still holds a row.
        emit deleteClicked(namesBox_->count() > 0 ? current_ : std::nullopt);
    });
    // Picking a name from the list is a mouse release in the combo box.
    connect(namesBox_, QOverload<int>::of(&QComboBox::activated), this, [this] { DBCombo1_Select(); });
    namesBox_->installEventFilter(this);
    // Key events reach the combo box's line edit, while mouse releases reach the combo itself;
    // both are filtered.
    namesBox_->lineEdit()->installEventFilter(this);
}

QString LoadSettingsDialog::nameOf(qint64 row) const
{
    const int i = namesBox_->findData(row);
    // findData returns -1 when no item carries that rowid, which gives an empty name.
    return i >= 0 ? namesBox_->itemText(i) : QString();
}

void LoadSettingsDialog::showSets(const std::vector<Entry>& sets)
{
    namesBox_->clear();
    for (const Entry& e : sets)
        namesBox_->addItem(e.name, e.row);
    current_ = sets.empty() ? std::nullopt : std::optional<qint64>(sets.front().row);
    if (namesBox_->count() > 0)
        Form_Paint();
    else
        namesBox_->setEditText(QString());
}

void LoadSettingsDialog::clearName()
{
    namesBox_->setEditText(QString());
}

void LoadSettingsDialog::Form_Paint()
{
    // With no current set, whatever text the box holds stays.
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
    // Reset before the search, so a text that matches no set leaves none current; "abcd" typed
    // would still select a set named "ABCD".
    current_.reset();
    for (int i = 0; i < namesBox_->count(); ++i) {
        if (namesBox_->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            current_ = namesBox_->itemData(i).toLongLong();
            break;
        }
    }
}

bool LoadSettingsDialog::event(QEvent* e)
{
    // The base handling runs first; on each show or activation the box then goes back to the
    // current set's name, replacing any typed text.
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate)
        Form_Paint();
    return r;
}

bool LoadSettingsDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == namesBox_->lineEdit()) {
        if (DiscardKey(namesBox_->lineEdit(), e))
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
    if (!unloaded_) {
        unloaded_ = true;
        emit closing();
    }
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
    Form_Load(d);
    QObject::connect(d, &SaveSettingsDialog::saveClicked, d, [d](const QString& name) { Command1_MouseUp(d, name); });
    // Closing the save window passes true and closing the load window passes false.
    QObject::connect(d, &SaveSettingsDialog::closing, d, [] { PerformPendingModeSwitch(true); });
}

void ConnectLoadSettingsDialog(LoadSettingsDialog* d)
{
    Form_Load(d);
    QObject::connect(d, &LoadSettingsDialog::loadClicked, d, [d](const QString& name) { Command1_MouseUp(d, name); });
    QObject::connect(d, &LoadSettingsDialog::deleteClicked, d,
                     [d](std::optional<qint64> row) { Command2_Click(d, row); });
    QObject::connect(d, &LoadSettingsDialog::closing, d, [] { PerformPendingModeSwitch(false); });
}

void ShowSaveSettingsDialog()
{
    // Opens the save window, or raises the one already open.
    BringUp(saveInstance, &ConnectSaveSettingsDialog);
}

void ShowLoadSettingsDialog()
{
    BringUp(loadInstance, &ConnectLoadSettingsDialog);
}
