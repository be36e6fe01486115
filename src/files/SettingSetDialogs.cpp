/*
 * Two windows for named setting sets: a save window with a name box and a one-column table of
 * stored names, and a load window with an editable combo box and buttons to load or delete. Each
 * window lives in a QPointer that OpenChildWindow is given, and it is deleted when closed. The
 * windows read the list through the settingsets functions and pass the typed name to SaveCommand
 * or LoadCommand, closing only when the command's result allows it. Key presses in the name boxes
 * go through DiscardNameKey so a name stops growing at its length limit. Closing either window
 * runs a pending mode switch once: the save window's close switches to EMC mode, the load window's
 * to normal mode.
 */
#include "SettingSetDialogs.h"

#include "SettingSets.h"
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

// A QPointer turns null once its window is deleted, which WA_DeleteOnClose does on close, so
// saveset() and loadset() return null while no window is open.
QPointer<SaveSettingsDialog> saveInstance;
QPointer<LoadSettingsDialog> loadInstance;

// Name boxes stop taking characters at the longest name there can be.
bool discardKey(QLineEdit* box, QEvent* e)
{
    // Only a key press can add a character; every other event goes on to normal handling.
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // The key's text is checked, not its code, so keys that produce no character are never
    // blocked.
    return DiscardNameKey(box->text(), k->text(), box->hasSelectedText());
}

template <class W>
void bringUp(QPointer<W>& instance)
{
    OpenChildWindow(instance);
}

}  // namespace

// ---- Save settings ----

SaveSettingsDialog::SaveSettingsDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("saveset"));
    setWindowTitle(QStringLiteral("Save settings"));
    // Deleting on close clears the QPointer, so the next Show builds a new window whose Form_Load
    // reads the list again.
    setAttribute(Qt::WA_DeleteOnClose);

    Label1 = new QLabel(QStringLiteral("Name:"), this);
    Text1 = new QLineEdit(this);
    Command1 = new QPushButton(QStringLiteral("Save settings"), this);
    // The table is read-only and selects single whole rows, so a click stands for exactly one
    // stored name.
    DBGrid1 = new QTableWidget(0, 1, this);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("name")});
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Text1);
    layout->addWidget(Command1);
    layout->addWidget(DBGrid1);

    // A click, Space or Enter and the accessibility press alike.
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_MouseUp(); });
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int row, int) { DBGrid1_Pick(row); });
    // Keys reach eventFilter before Text1 handles them, so returning true there drops the key.
    Text1->installEventFilter(this);
    Form_Load();
}

void SaveSettingsDialog::Form_Load()
{
    // Names come in the order ReadList sorts them; a failed read shows an empty table, because
    // List falls back to an empty vector.
    const auto sets = List();
    DBGrid1->setRowCount(int(sets.size()));
    for (size_t i = 0; i < sets.size(); ++i)
        DBGrid1->setItem(int(i), 0, new QTableWidgetItem(sets[i].name));
}

void SaveSettingsDialog::DBGrid1_Pick(int row)
{
    // item is null for a row with no cell, and the name box then keeps its text.
    if (QTableWidgetItem* item = DBGrid1->item(row, 0))
        Text1->setText(item->text());
}

void SaveSettingsDialog::Command1_MouseUp()
{
    // SaveCommand shows its own messages, so after a refusal (a name too short or too long, a
    // declined overwrite, a failed write) the window stays open for another try.
    if (SaveCommand(Text1->text()))
        CloseChildWindow(this);
}

void SaveSettingsDialog::Form_Unload()
{
    // The flag makes the pending switch run at most once per window, however often Form_Unload is
    // reached.
    if (unloaded_)
        return;
    unloaded_ = true;
    PerformPendingModeSwitch(true);
}

bool SaveSettingsDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Text1 && discardKey(Text1, e))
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

    DBCombo1 = new QComboBox(this);
    // The name can be typed, and NoInsert keeps typed text out of the list, so the items stay the
    // stored sets only.
    DBCombo1->setEditable(true);
    DBCombo1->setInsertPolicy(QComboBox::NoInsert);
    Command1 = new QPushButton(QStringLiteral("Load settings"), this);
    Command2 = new QPushButton(QStringLiteral("Delete selected"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBCombo1);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_MouseUp(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // Picking a name from the list is a mouse release in the combo box.
    connect(DBCombo1, QOverload<int>::of(&QComboBox::activated), this, [this] { DBCombo1_Select(); });
    DBCombo1->installEventFilter(this);
    // An editable combo box takes keys in its inner line edit, so that line edit is filtered for
    // keys, and the combo box for mouse releases.
    DBCombo1->lineEdit()->installEventFilter(this);
    Form_Load();
}

void LoadSettingsDialog::fill()
{
    const auto sets = List();
    DBCombo1->clear();
    for (const Entry& e : sets)
        DBCombo1->addItem(e.name, e.row);
    // Each item carries its rowid as data; the chosen set starts as the first in list order, or
    // none when no sets are stored.
    current_ = sets.empty() ? std::nullopt : std::optional<qint64>(sets.front().row);
}

void LoadSettingsDialog::Form_Load()
{
    fill();
    Form_Paint();
}

void LoadSettingsDialog::Form_Paint()
{
    // With nothing chosen, the typed text stays as it is.
    if (!current_)
        return;
    // The lookup is by rowid, so a set is found even when several names differ only in case.
    const int i = DBCombo1->findData(*current_);
    if (i >= 0)
        DBCombo1->setEditText(DBCombo1->itemText(i));
}

void LoadSettingsDialog::DBCombo1_Select()
{
    if (DBCombo1->count() == 0)
        return;
    // The text as typed: a name with blanks around it selects nothing.
    const QString text = DBCombo1->currentText();
    current_.reset();
    for (int i = 0; i < DBCombo1->count(); ++i) {
        // The match ignores case: typing "test" chooses an item named "Test". With no match
        // current_ stays empty, and Delete then removes nothing.
        if (DBCombo1->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            current_ = DBCombo1->itemData(i).toLongLong();
            break;
        }
    }
}

void LoadSettingsDialog::Command1_MouseUp()
{
    // The window also closes after LoadCommand reports a name that was not found or could not be
    // read; it stays open only when no sets are stored.
    if (LoadCommand(DBCombo1->currentText()) != LoadOutcome::NoSets)
        CloseChildWindow(this);
}

void LoadSettingsDialog::Command2_Click()
{
    // The text is cleared before the checks, so even a Delete that removes nothing empties the
    // box.
    DBCombo1->setEditText(QString());
    if (DBCombo1->count() == 0 || !current_)
        return;
    if (!Remove(*current_))
        return;
    // After the refill, current_ is the first remaining set, and Form_Paint shows its name.
    fill();
    if (DBCombo1->count() > 0)
        Form_Paint();
    else
        DBCombo1->setEditText(QString());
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
    // Each show or activation puts the chosen set's name back in the box; typed text that matched
    // nothing stays, because current_ is then empty.
    if (e->type() == QEvent::Show || e->type() == QEvent::WindowActivate)
        Form_Paint();
    return r;
}

bool LoadSettingsDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == DBCombo1->lineEdit()) {
        if (discardKey(DBCombo1->lineEdit(), e))
            return true;
        // A key release comes after the edit has taken the key, so the choice follows the text as
        // typed.
        if (e->type() == QEvent::KeyRelease)
            DBCombo1_Select();
    } else if (watched == DBCombo1 && e->type() == QEvent::MouseButtonRelease) {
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

void ShowSaveSettingsDialog()
{
    // One template serves both windows, each with its own QPointer.
    bringUp(saveInstance);
}

void ShowLoadSettingsDialog()
{
    bringUp(loadInstance);
}
