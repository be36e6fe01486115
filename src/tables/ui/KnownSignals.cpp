/*
 * Builds the known-bands tab: a grid of bands, five entry boxes (name, bottom and top frequency,
 * maximum and minimum level), a notes box, two measurement-condition ticks and five buttons. It
 * stores nothing itself. User actions become signals (entryLeft, entryConfirmed, bandChosen, the
 * toggles and the button clicks) for the owner to act on. The owner then calls refreshData,
 * FillGrid or showBand so the tab shows what is stored. The known_ view is the one data source:
 * FillGrid copies it into the grid, showBand fills the boxes from its current row and records that
 * row in shownRow_, and takeEditedEntries hands over the boxes the user changed since.
 */
#include "KnownSignals.h"

#include "tables/EditorFormat.h"
#include "display/Surface.h"
#include "core/KeyFilter.h"
#include "platform/UserToggle.h"
#include "platform/Captions.h"
#include "platform/ValueInUse.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <utility>
#include <QPushButton>
#include <QTableWidget>

namespace {
constexpr int NameLimit = 50;
// Boxes 1 and 2 hold the band's edges in MHz, 3 and 4 its levels; the name
// and the notes are free text.
bool IsNumberBox(int index) { return index >= 1 && index <= 4; }
// The bottom and top frequencies, then the maximum and minimum levels.
NumberKind KindOf(int index) { return index >= 3 ? NumberKind::Level : NumberKind::Unsigned; }
}  // namespace

// ---- the tab ---------------------------------------------------------------------

KnownSignalsEditor::KnownSignalsEditor(QWidget* parent) : QWidget(parent), known_(knownquery::Ordered(0))
{
    setObjectName(QStringLiteral("KnownSignalsEditor"));
    auto* g = new QGridLayout(this);
    bandGrid_ = new QTableWidget(this);
    bandGrid_->setObjectName(QStringLiteral("DBGrid1"));
    NameByUnshownCaption(bandGrid_, QStringLiteral("Known bands"));
    // The grid only displays bands; every change goes through the boxes below it.
    bandGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid as it leaves every other control; the arrows move within it.
    bandGrid_->setTabKeyNavigation(false);
    // With whole single rows selectable, the row passed by currentCellChanged is the chosen band.
    bandGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    bandGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    bandGrid_->verticalHeader()->setVisible(false);

    // Captions 6 and 8 start blank and get the level unit in showBand; caption 10 becomes the
    // colour swatch.
    const char* labels[11] = {"Frequency band name", "Bottom Freq.", "MHz", "Top Freq.", "MHz", "Max. Level", "",
                              "Min. Level", "", "", ""};
    for (int i = 0; i < 11; ++i) {
        captions_[i] = new QLabel(QLatin1String(labels[i]), this);
        captions_[i]->setObjectName(QStringLiteral("Label18_%1").arg(i));
    }
    captions_[10]->setToolTip(QStringLiteral("Color for the signal (Chart/Printer)"));
    captions_[10]->setAutoFillBackground(true);
    captions_[10]->setMinimumSize(40, 20);
    const char* tips[5] = {"Input frequency band name", "Input bottom frequency", "Input top frequency",
                           "Input the maximum level of the signal", "Input the minimum level of the signal"};
    for (int i = 0; i < 5; ++i) {
        entryBoxes_[i] = new QLineEdit(this);
        entryBoxes_[i]->setObjectName(QStringLiteral("Text3_%1").arg(i));
        entryBoxes_[i]->setToolTip(QLatin1String(tips[i]));
        // The filter turns Enter into entryConfirmed, caps the name length and screens the keys
        // typed into the number boxes.
        entryBoxes_[i]->installEventFilter(this);
        if (IsNumberBox(i))
            FilterNumericPaste(entryBoxes_[i], KindOf(i));
        QLineEdit* box = entryBoxes_[i];
        // Leaving a box emits entryLeft only if its text changed since it was last set or handed
        // over; leaving an untouched box sends nothing.
        TakeWhenLeft(box, this, [this, box, i] {
            if (box->isModified())
                emit entryLeft(i, box->text());
        });
    }
    // Each box is heard by the caption before it; the notes have none of their own.
    for (const auto& [caption, box] : {std::pair{0, 0}, {1, 1}, {3, 2}, {5, 3}, {7, 4}})
        captions_[caption]->setBuddy(entryBoxes_[box]);
    notesBox_ = new QPlainTextEdit(this);
    notesBox_->setObjectName(QStringLiteral("Text3_5"));
    notesBox_->setAccessibleName(QStringLiteral("Notes"));
    notesBox_->setMaximumHeight(80);
    notesBox_->setTabChangesFocus(true);  // Tab moves on; the notes hold no tab characters
    notesBox_->installEventFilter(this);
    horizontalCheck_ = new QCheckBox(QStringLiteral("Hor."), this);
    horizontalCheck_->setObjectName(QStringLiteral("Check3"));
    horizontalCheck_->setToolTip(QStringLiteral("Tick measurement conditions (horizontal)"));
    verticalCheck_ = new QCheckBox(QStringLiteral("Ver."), this);
    verticalCheck_->setObjectName(QStringLiteral("Check4"));
    verticalCheck_->setToolTip(QStringLiteral("Tick measurement conditions (vertical)"));
    newEntryButton_ = new QPushButton(QStringLiteral("New entry"), this);
    newEntryButton_->setObjectName(QStringLiteral("Command4_0"));
    newEntryButton_->setToolTip(QStringLiteral("Add a new entry"));
    deleteEntryButton_ = new QPushButton(QStringLiteral("Delete entry"), this);
    deleteEntryButton_->setObjectName(QStringLiteral("Command4_1"));
    deleteEntryButton_->setToolTip(QStringLiteral("Delete the selected entry"));
    sortByNameButton_ = new QPushButton(QStringLiteral("Sort by name"), this);
    sortByNameButton_->setObjectName(QStringLiteral("Command5_0"));
    sortByNameButton_->setToolTip(QStringLiteral("Sort the known bands by frequency band name"));
    sortByFreqButton_ = new QPushButton(QStringLiteral("Sort by freq."), this);
    sortByFreqButton_->setObjectName(QStringLiteral("Command5_1"));
    sortByFreqButton_->setToolTip(QStringLiteral("Sort the known bands by frequency"));
    colorButton_ = new QPushButton(QStringLiteral("Change color"), this);
    colorButton_->setObjectName(QStringLiteral("Command6"));
    colorButton_->setToolTip(QStringLiteral("Select the color for the signals"));

    g->addWidget(bandGrid_, 0, 0, 1, 6);
    g->addWidget(captions_[0], 1, 0);
    g->addWidget(entryBoxes_[0], 1, 1, 1, 3);
    g->addWidget(captions_[1], 2, 0);
    g->addWidget(entryBoxes_[1], 2, 1);
    g->addWidget(captions_[2], 2, 2);
    g->addWidget(captions_[3], 2, 3);
    g->addWidget(entryBoxes_[2], 2, 4);
    g->addWidget(captions_[4], 2, 5);
    g->addWidget(captions_[5], 3, 0);
    g->addWidget(entryBoxes_[3], 3, 1);
    g->addWidget(captions_[6], 3, 2);
    g->addWidget(captions_[7], 3, 3);
    g->addWidget(entryBoxes_[4], 3, 4);
    g->addWidget(captions_[8], 3, 5);
    g->addWidget(notesBox_, 4, 0, 1, 4);
    g->addWidget(horizontalCheck_, 4, 4);
    g->addWidget(verticalCheck_, 4, 5);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{newEntryButton_, deleteEntryButton_, sortByNameButton_, sortByFreqButton_, colorButton_,
                                                      captions_[10]})
        buttons->addWidget(w);
    g->addLayout(buttons, 5, 0, 1, 6);
    g->setRowStretch(0, 1);

    connect(newEntryButton_, &QPushButton::clicked, this, &KnownSignalsEditor::newEntryClicked);
    connect(deleteEntryButton_, &QPushButton::clicked, this, &KnownSignalsEditor::deleteEntryClicked);
    // The sort orders match the order known_ opens with (0, by name).
    connect(sortByNameButton_, &QPushButton::clicked, this, [this] { emit sortClicked(0); });
    connect(sortByFreqButton_, &QPushButton::clicked, this, [this] { emit sortClicked(1); });
    connect(colorButton_, &QPushButton::clicked, this, &KnownSignalsEditor::colorClicked);
    // currentCellChanged passes the new row first, so bandChosen receives the grid row index.
    // FillGrid and selectCurrentBand block this signal while they move the selection.
    connect(bandGrid_, &QTableWidget::currentCellChanged, this, &KnownSignalsEditor::bandChosen);
    OnUserToggle(horizontalCheck_, this, [this](bool on) { emit horizontalToggled(on); });
    OnUserToggle(verticalCheck_, this, [this](bool on) { emit verticalToggled(on); });
}

// The current band is kept by row id, not by position, so it stays current even if the reload
// reorders the rows or adds new ones.
void KnownSignalsEditor::refreshData()
{
    const qint64 row = known_.currentRowid();
    known_.refresh();
    known_.moveToRowid(row);
    FillGrid();
}

void KnownSignalsEditor::FillGrid()
{
    // Blocked so that clearing and reselecting do not emit bandChosen back to the owner.
    const QSignalBlocker block(bandGrid_);
    bandGrid_->clear();
    // There is one column per field name, and the header shows the field name as it stands.
    bandGrid_->setColumnCount(knownquery::Fields().size());
    bandGrid_->setHorizontalHeaderLabels(knownquery::Fields());
    bandGrid_->setRowCount(known_.rowCount());
    for (int r = 0; r < known_.rowCount(); ++r)
        for (int c = 0; c < knownquery::Fields().size(); ++c)
            bandGrid_->setItem(r, c, new QTableWidgetItem(known_.value(r, knownquery::Fields()[c]).toString()));
    if (known_.hasCurrent())
        bandGrid_->setCurrentCell(known_.currentIndex(), 0);
}

void KnownSignalsEditor::showBand(const QString& unitName, double unitOffset)
{
    known_.ensureLoaded();
    // The grid is rebuilt here only when the row count changed; changed values with the same count
    // are refilled through refreshData.
    if (bandGrid_->rowCount() != known_.rowCount())
        FillGrid();
    captions_[6]->setText(unitName);
    captions_[8]->setText(unitName);
    // Reset first, so that with no current band the boxes are bound to no row and
    // CommitKnownEntries keeps edits waiting.
    shownRow_ = -1;
    if (!known_.hasCurrent())
        return;
    shownRow_ = known_.currentRowid();
    auto number = [&](const char* f) {
        const QVariant v = known_.field(QLatin1String(f));
        return v.isNull() ? QString() : GeneralNumber(v.toDouble());
    };
    // Levels are shown with the unit offset added: a stored 40 with an offset of 10 shows as 50. A
    // null field shows an empty box.
    auto level = [&](const char* f) {
        const QVariant v = known_.field(QLatin1String(f));
        return v.isNull() ? QString() : GeneralNumber(v.toDouble() + unitOffset);
    };
    // setText also clears each box's modified flag, so showing a band does not count as an edit.
    entryBoxes_[0]->setText(known_.field(QStringLiteral("signal")).toString());
    entryBoxes_[1]->setText(number("startfreq"));
    entryBoxes_[2]->setText(number("stopfreq"));
    entryBoxes_[3]->setText(level("max-level"));
    entryBoxes_[4]->setText(level("min-level"));
    notesBox_->setPlainText(known_.field(QStringLiteral("memo")).toString());
    // Blocked so that showing a band's ticks does not emit the toggle signals and store them
    // again.
    const QSignalBlocker b3(horizontalCheck_), b4(verticalCheck_);
    horizontalCheck_->setChecked(known_.field(QStringLiteral("hor")).toInt() != 0);
    verticalCheck_->setChecked(known_.field(QStringLiteral("ver")).toInt() != 0);
    // The colour is stored as an integer, is turned into a QColor, and its name is used as the
    // swatch background.
    captions_[10]->setStyleSheet(QStringLiteral("background-color: %1")
                                   .arg(FromRgbValue(uint32_t(known_.field(QStringLiteral("screencolor")).toLongLong()))
                                            .name()));
}

std::vector<std::pair<int, QString>> KnownSignalsEditor::takeEditedEntries()
{
    // Each modified flag is cleared as the text is taken, so an edit is handed over only once. The
    // notes box is not part of this.
    std::vector<std::pair<int, QString>> edited;
    for (int i = 0; i < 5; ++i) {
        if (!entryBoxes_[i]->isModified())
            continue;
        entryBoxes_[i]->setModified(false);
        edited.emplace_back(i, entryBoxes_[i]->text());
    }
    return edited;
}

void KnownSignalsEditor::selectCurrentBand()
{
    if (!known_.hasCurrent())
        return;
    // Blocked so that selecting from code does not emit bandChosen and start a commit again.
    const QSignalBlocker block(bandGrid_);
    bandGrid_->setCurrentCell(known_.currentIndex(), 0);
}

QString KnownSignalsEditor::storedText(int index, double unitOffset)
{
    // The field names follow the box order, 0 to 4.
    static const char* fields[5] = {"signal", "startfreq", "stopfreq", "max-level", "min-level"};
    // When the box's band is not the current row, the box keeps the text that was typed into it.
    if (index < 0 || index >= 5 || shownRow_ < 0 || known_.currentRowid() != shownRow_)
        return entryBoxes_[index]->text();
    const QVariant v = known_.field(QLatin1String(fields[index]));
    if (index == 0)
        return v.toString();
    if (v.isNull())
        return QString();
    // As Enter shows an entry.
    return index >= 3 ? Fixed1(v.toDouble() + unitOffset) : Fixed3(v.toDouble());
}

void KnownSignalsEditor::showEntryText(int index, const QString& text)
{
    // Index 5 is the notes box; any other index changes nothing.
    if (index >= 0 && index < 5)
        entryBoxes_[index]->setText(text);
    else if (index == 5)
        notesBox_->setPlainText(text);
}

void KnownSignalsEditor::focusEntry(int index)
{
    if (index >= 0 && index < 5)
        entryBoxes_[index]->setFocus();
    else if (index == 5)
        notesBox_->setFocus();
}

bool KnownSignalsEditor::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    int index = -1;
    // Find which box the key came from: 0 to 4 are the entry boxes and 5 is the notes box; a key
    // from anything else is left to the base class.
    for (int i = 0; i < 5; ++i)
        if (watched == entryBoxes_[i])
            index = i;
    if (watched == notesBox_)
        index = 5;
    if (index < 0)
        return QWidget::eventFilter(watched, e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter sends the box's text. It is consumed for boxes 0 to 4, but the notes box still
    // receives it as a line break.
    if (enter) {
        emit entryConfirmed(index, index < 5 ? entryBoxes_[index]->text() : notesBox_->toPlainText());
        return index != 5;  // the notes box takes its line break
    }
    const QString t = key->text();
    // Keys without text, such as arrows and Shift, pass through unchanged.
    if (t.isEmpty())
        return false;
    // The band name counts every character it holds, blanks at its ends too.
    if (index == 0 && t.at(0).isPrint() && entryBoxes_[0]->text().size() >= NameLimit) {
        // Once the name has 50 characters, a printable key beeps and is dropped. Backspace carries
        // no printable character, so it still works.
        QApplication::beep();
        return true;
    }
    // For the number boxes the numeric key filter decides, and its result says whether the key was
    // consumed.
    if (IsNumberBox(index))
        return FilterNumericKeyPress(entryBoxes_[index], *key, KindOf(index));
    // Name and notes keys below the limit reach the box as typed.
    return false;
}
