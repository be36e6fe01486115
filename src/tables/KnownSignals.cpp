/*
 * Provides the "Known bands" tab: a read-only grid of the knownsignals table above entry boxes,
 * check boxes and buttons, with edits written through the SQL helpers here. known_ is the query
 * cursor over the table, and shownRow_ is the rowid of the band whose values the boxes currently
 * show. Each grid row change, button and focus loss first calls commitBound to write modified
 * boxes to shownRow_, then refreshes known_, moves it back by rowid and refills the grid and
 * boxes. Levels are stored minus the analyzer's unitoffset and shown with it added back.
 */
#include "KnownSignals.h"

#include "EditorFormat.h"
#include "core/DefinitionsDb.h"
#include "core/State.h"
#include "display/Surface.h"
#include "platform/Dialogs.h"
#include "core/KeyFilter.h"
#include "platform/PasteFilter.h"
#include "platform/UserToggle.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>

namespace {
// These names give the grid's column order, and they are the only names SetKnownField lets into
// its SQL text.
const QStringList KnownFields{QStringLiteral("signal"),    QStringLiteral("startfreq"), QStringLiteral("stopfreq"),
                              QStringLiteral("max-level"), QStringLiteral("min-level"), QStringLiteral("memo"),
                              QStringLiteral("screencolor"), QStringLiteral("hor"),     QStringLiteral("ver")};
// The most characters the band name box accepts, counted on its untrimmed text.
constexpr int NameLimit = 50;

uint32_t ToRgbValue(const QColor& c)
{
    // Packs red into the low byte, green into the next and blue into bits 16 to 23, so pure red
    // gives 0x0000FF.
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}
}  // namespace

namespace knownquery {
QString Ordered(int order)
{
    // Order 1 sorts by start frequency and any other value sorts by name, ignoring case. rowid
    // breaks ties, so bands with equal keys keep a fixed order.
    return order == 1 ? QStringLiteral("select rowid as rid, * from knownsignals order by startfreq, rowid")
                      : QStringLiteral("select rowid as rid, * from knownsignals order by signal collate nocase, rowid");
}
}  // namespace knownquery

std::optional<qint64> AddKnownSignal()
{
    QSqlQuery q(MainDb());
    // Every column takes its default value, and lastInsertId gives the new rowid.
    if (!q.exec(QStringLiteral("insert into knownsignals default values")))
        return std::nullopt;
    return q.lastInsertId().toLongLong();
}

bool DeleteKnownSignal(qint64 rowid)
{
    QSqlQuery q(MainDb());
    if (!q.prepare(QStringLiteral("delete from knownsignals where rowid = ?")))
        return false;
    q.addBindValue(rowid);
    // Returns true only when a row was actually removed, so a rowid that no longer exists gives
    // false.
    return q.exec() && q.numRowsAffected() > 0;
}

bool SetKnownField(qint64 rowid, const QString& field, const QVariant& value)
{
    const int i = KnownFields.indexOf(field);
    if (i < 0)
        return false;  // only the fixed field names reach the statement
    QSqlQuery q(MainDb());
    // The name is quoted because some fields, such as "max-level", contain a hyphen. Value and
    // rowid are bound, not pasted into the text.
    if (!q.prepare(QStringLiteral("update knownsignals set \"%1\" = ? where rowid = ?").arg(KnownFields[i])))
        return false;
    q.addBindValue(value);
    q.addBindValue(rowid);
    return q.exec();
}

// Maps box index to field: 0 is the name, 1 and 2 the frequencies, 3 and 4 the levels, 5 the memo.
// Name and memo are stored and shown exactly as typed.
std::optional<KnownEntry> KnownEntryFor(int index, const QString& text, double unitoffset)
{
    switch (index) {
    case 0:
        return KnownEntry{QStringLiteral("signal"), text, text};
    case 1:
    case 2: {
        const auto f = EntryNumber(text);
        if (!f)
            return std::nullopt;
        // A frequency is stored as parsed and shown with three decimals.
        return KnownEntry{index == 1 ? QStringLiteral("startfreq") : QStringLiteral("stopfreq"), *f,
                          Fixed3(*f)};
    }
    case 3:
    case 4: {
        const auto entered = EntryNumber(text);
        if (!entered)
            return std::nullopt;  // a level that is no number stores nothing
        // With unitoffset 107, an entered 40 stores -67 and the box then shows 40.0.
        const double level = *entered - unitoffset;
        return KnownEntry{index == 3 ? QStringLiteral("max-level") : QStringLiteral("min-level"), level,
                          Fixed1(unitoffset + level)};
    }
    case 5:
        return KnownEntry{QStringLiteral("memo"), text, text};
    default:
        return std::nullopt;
    }
}

// ---- the tab ---------------------------------------------------------------------

KnownSignalsEditor::KnownSignalsEditor(QWidget* parent) : QWidget(parent), known_(knownquery::Ordered(0))
{
    // known_ starts with query order 0, sorted by name.
    setObjectName(QStringLiteral("KnownSignalsEditor"));
    auto* g = new QGridLayout(this);
    DBGrid1 = new QTableWidget(this);
    // The grid takes no edits itself; every change goes through the boxes below it.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setVisible(false);

    // Labels 6 and 8 start empty and take the analyzer's unit name in ShowKnownSignal. Label 10 is
    // the colour swatch.
    const char* labels[11] = {"Frequency band name", "Bottom Freq.", "MHz", "Top Freq.", "MHz", "Max. Level", "",
                              "Min. Level", "", "", ""};
    for (int i = 0; i < 11; ++i)
        Label18[i] = new QLabel(QLatin1String(labels[i]), this);
    Label18[10]->setToolTip(QStringLiteral("Color for the signal (Chart/Printer)"));
    Label18[10]->setAutoFillBackground(true);
    Label18[10]->setMinimumSize(40, 20);
    const char* tips[5] = {"Input frequency band name", "Input bottom frequency", "Input top frequency",
                           "Input the maximum level of the signal", "Input the minimum level of the signal"};
    for (int i = 0; i < 5; ++i) {
        Text3[i] = new QLineEdit(this);
        Text3[i]->setToolTip(QLatin1String(tips[i]));
        // The editor's eventFilter handles Enter, focus loss, the name length limit and the
        // separator for each box.
        Text3[i]->installEventFilter(this);
        // The numbers' boxes turn "." and "," into the user's separator, typed or pasted.
        if (i > 0)
            FilterPastedText(Text3[i], [](QChar c) -> std::optional<QChar> {
                // Only the four number boxes get this paste mapping; box 0, the name, keeps pasted
                // dots and commas.
                return c == QLatin1Char('.') || c == QLatin1Char(',') ? DecimalSeparator() : c;
            });
    }
    Text3_5 = new QPlainTextEdit(this);
    Text3_5->setMaximumHeight(80);
    // The memo box is filtered too, so Enter stores it.
    Text3_5->installEventFilter(this);
    Check3 = new QCheckBox(QStringLiteral("Hor."), this);
    Check3->setToolTip(QStringLiteral("Tick measurement conditions (horizontal)"));
    Check4 = new QCheckBox(QStringLiteral("Ver."), this);
    Check4->setToolTip(QStringLiteral("Tick measurement conditions (vertical)"));
    Command4[0] = new QPushButton(QStringLiteral("New entry"), this);
    Command4[0]->setToolTip(QStringLiteral("Add a new entry"));
    Command4[1] = new QPushButton(QStringLiteral("Delete entry"), this);
    Command4[1]->setToolTip(QStringLiteral("Delete the selected entry"));
    Command5[0] = new QPushButton(QStringLiteral("Sort by name"), this);
    Command5[0]->setToolTip(QStringLiteral("Sort the known bands by frequency band name"));
    Command5[1] = new QPushButton(QStringLiteral("Sort by freq."), this);
    Command5[1]->setToolTip(QStringLiteral("Sort the known bands by frequency"));
    Command6 = new QPushButton(QStringLiteral("Change color"), this);
    Command6->setToolTip(QStringLiteral("Select the color for the signals"));

    g->addWidget(DBGrid1, 0, 0, 1, 6);
    g->addWidget(Label18[0], 1, 0);
    g->addWidget(Text3[0], 1, 1, 1, 3);
    g->addWidget(Label18[1], 2, 0);
    g->addWidget(Text3[1], 2, 1);
    g->addWidget(Label18[2], 2, 2);
    g->addWidget(Label18[3], 2, 3);
    g->addWidget(Text3[2], 2, 4);
    g->addWidget(Label18[4], 2, 5);
    g->addWidget(Label18[5], 3, 0);
    g->addWidget(Text3[3], 3, 1);
    g->addWidget(Label18[6], 3, 2);
    g->addWidget(Label18[7], 3, 3);
    g->addWidget(Text3[4], 3, 4);
    g->addWidget(Label18[8], 3, 5);
    g->addWidget(Text3_5, 4, 0, 1, 4);
    g->addWidget(Check3, 4, 4);
    g->addWidget(Check4, 4, 5);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Command4[0], Command4[1], Command5[0], Command5[1], Command6,
                                                      Label18[10]})
        buttons->addWidget(w);
    g->addLayout(buttons, 5, 0, 1, 6);
    g->setRowStretch(0, 1);

    connect(Command4[0], &QPushButton::clicked, this, [this] { Command4_Click(0); });
    connect(Command4[1], &QPushButton::clicked, this, [this] { Command4_Click(1); });
    connect(Command5[0], &QPushButton::clicked, this, [this] { Command5_Click(0); });
    connect(Command5[1], &QPushButton::clicked, this, [this] { Command5_Click(1); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    // The target band's rowid is taken before committing, because a commit refreshes known_ and
    // can reorder its rows. Afterwards the cursor is found again by rowid.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row) {
        const qint64 target = row >= 0 && row < known_.rowCount() ? known_.rowid(row) : -1;
        if (commitBound()) {
            known_.refresh();
            fillGrid();
        }
        // If the row held no band or its rowid is gone, the cursor falls back to the row index.
        if (target < 0 || !known_.moveToRowid(target))
            known_.setCurrentIndex(row);
        if (known_.hasCurrent()) {
            // Blocking the grid's signals keeps this reselection from calling the handler again.
            const QSignalBlocker block(DBGrid1);
            DBGrid1->setCurrentCell(known_.currentIndex(), 0);
        }
        ShowKnownSignal();
    });
    OnUserToggle(Check3, this, [this](bool on) {
        // A tick stores -1 and a cleared box stores 0; ShowKnownSignal treats any nonzero value as
        // ticked.
        if (known_.hasCurrent() && SetKnownField(known_.currentRowid(), QStringLiteral("hor"), on ? -1 : 0))
            refreshData();
    });
    OnUserToggle(Check4, this, [this](bool on) {
        if (known_.hasCurrent() && SetKnownField(known_.currentRowid(), QStringLiteral("ver"), on ? -1 : 0))
            refreshData();
    });
}

void KnownSignalsEditor::refreshData()
{
    // A refresh can reorder rows, so the cursor is moved back to the same rowid before the grid is
    // refilled.
    const qint64 row = known_.currentRowid();
    known_.refresh();
    known_.moveToRowid(row);
    fillGrid();
}

void KnownSignalsEditor::fillGrid()
{
    // Blocked so that clearing and rebuilding the grid does not fire currentCellChanged and
    // trigger a commit.
    const QSignalBlocker block(DBGrid1);
    DBGrid1->clear();
    DBGrid1->setColumnCount(KnownFields.size());
    DBGrid1->setHorizontalHeaderLabels(KnownFields);
    DBGrid1->setRowCount(known_.rowCount());
    for (int r = 0; r < known_.rowCount(); ++r)
        for (int c = 0; c < KnownFields.size(); ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(known_.value(r, KnownFields[c]).toString()));
    if (known_.hasCurrent())
        DBGrid1->setCurrentCell(known_.currentIndex(), 0);
}

void KnownSignalsEditor::ShowKnownSignal()
{
    known_.ensureLoaded();
    // The grid is rebuilt only when its row count differs from the cursor's.
    if (DBGrid1->rowCount() != known_.rowCount())
        fillGrid();
    const QString unit = G.analyzer.unitName.trimmed();
    Label18[6]->setText(unit);
    Label18[8]->setText(unit);
    // shownRow_ stays -1 when no band is current, so commitBound writes nothing and storedText
    // returns the box text.
    shownRow_ = -1;
    if (!known_.hasCurrent())
        return;
    shownRow_ = known_.currentRowid();
    const double offset = double(G.analyzer.unitoffset);
    auto number = [&](const char* f) {
        const QVariant v = known_.field(QLatin1String(f));
        // Shown with up to 15 significant digits, whereas an Enter shows three decimals (Fixed3).
        return v.isNull() ? QString() : GeneralNumber(v.toDouble());
    };
    auto level = [&](const char* f) {
        const QVariant v = known_.field(QLatin1String(f));
        // The unit offset is added back, so stored -67 with offset 107 shows 40.
        return v.isNull() ? QString() : GeneralNumber(v.toDouble() + offset);
    };
    Text3[0]->setText(known_.field(QStringLiteral("signal")).toString());
    Text3[1]->setText(number("startfreq"));
    Text3[2]->setText(number("stopfreq"));
    Text3[3]->setText(level("max-level"));
    Text3[4]->setText(level("min-level"));
    Text3_5->setPlainText(known_.field(QStringLiteral("memo")).toString());
    // Blocked so that setting the ticks does not write them back through OnUserToggle.
    const QSignalBlocker b3(Check3), b4(Check4);
    Check3->setChecked(known_.field(QStringLiteral("hor")).toInt() != 0);
    Check4->setChecked(known_.field(QStringLiteral("ver")).toInt() != 0);
    // screencolor is read as the packed RGB value and painted as the swatch background.
    Label18[10]->setStyleSheet(QStringLiteral("background-color: %1")
                                   .arg(FromRgbValue(uint32_t(known_.field(QStringLiteral("screencolor")).toLongLong()))
                                            .name()));
}

bool KnownSignalsEditor::commitBound()
{
    bool wrote = false;
    for (int i = 0; i < 5; ++i) {
        // Writes go to shownRow_, the band the boxes were filled from, because the cursor may
        // already be on the newly selected row.
        if (shownRow_ < 0 || !Text3[i]->isModified())
            continue;
        // The modified flag is cleared before the write, so an entry that stores nothing is not
        // tried again.
        Text3[i]->setModified(false);
        const auto entry = KnownEntryFor(i, Text3[i]->text(), double(G.analyzer.unitoffset));
        if (entry && SetKnownField(shownRow_, entry->field, entry->value))
            wrote = true;
    }
    // True only when at least one field was written; callers refresh only in that case.
    return wrote;
}

QString KnownSignalsEditor::storedText(int index)
{
    static const char* fields[5] = {"signal", "startfreq", "stopfreq", "max-level", "min-level"};
    // When no band is shown, or the cursor has moved off the shown band, the box keeps its own
    // text.
    if (index < 0 || index >= 5 || shownRow_ < 0 || known_.currentRowid() != shownRow_)
        return Text3[index]->text();
    const QVariant v = known_.field(QLatin1String(fields[index]));
    if (index == 0)
        return v.toString();
    if (v.isNull())
        return QString();
    // As Enter shows an entry.
    const double offset = double(G.analyzer.unitoffset);
    // Stored -67 with offset 107 gives 40.0, and a stored frequency of 12.5 gives 12.500.
    return index >= 3 ? Fixed1(v.toDouble() + offset) : Fixed3(v.toDouble());
}

void KnownSignalsEditor::Command4_Click(int index)
{
    known_.ensureLoaded();
    // Pending edits are committed first, so they land on the old band before rows are added or
    // removed.
    if (commitBound())
        refreshData();
    if (index == 0) {
        const auto row = AddKnownSignal();
        known_.refresh();
        if (row)
            known_.moveToRowid(*row);  // the new band is the current one, whatever the order
        fillGrid();
        ShowKnownSignal();
        Text3[0]->setFocus();
    } else {
        if (!known_.hasCurrent())
            return;
        // The delete result is not checked; the grid and boxes are reread either way.
        DeleteKnownSignal(known_.currentRowid());
        known_.refresh();
        fillGrid();
        ShowKnownSignal();
    }
}

void KnownSignalsEditor::Command5_Click(int index)
{
    // Edits are committed under the old order; the refresh below covers any write.
    commitBound();
    // Button 0 sorts by name and button 1 by frequency, matching Ordered.
    known_.setSource(knownquery::Ordered(index));
    known_.refresh();
    fillGrid();
    ShowKnownSignal();
}

void KnownSignalsEditor::Command6_Click()
{
    known_.ensureLoaded();
    if (!known_.hasCurrent())
        return;
    const uint32_t old = uint32_t(known_.field(QStringLiteral("screencolor")).toLongLong());
    const auto chosen = dialogs().chooseColor(FromRgbValue(old));
    // A cancelled dialog writes the old colour back unchanged.
    const uint32_t color = chosen ? ToRgbValue(*chosen) : old;
    SetKnownField(known_.currentRowid(), QStringLiteral("screencolor"), qint64(color));
    refreshData();
    ShowKnownSignal();
}

void KnownSignalsEditor::storeEntry(int index, const QString& text)
{
    known_.ensureLoaded();
    if (!known_.hasCurrent())
        return;
    const auto entry = KnownEntryFor(index, text, double(G.analyzer.unitoffset));
    // Writes to the shown band when there is one, otherwise to the cursor's current row.
    const qint64 row = shownRow_ >= 0 ? shownRow_ : known_.currentRowid();
    if (!entry) {
        // A text that is no number keeps the stored value, shown again.
        if (index < 5)
            Text3[index]->setText(storedText(index));
        return;
    }
    if (!SetKnownField(row, entry->field, entry->value))
        return;
    refreshData();
    if (index < 5)
        Text3[index]->setText(entry->shown);
}

void KnownSignalsEditor::Text3_Enter(int index)
{
    // Index 5 reads the memo box.
    const QString text = index < 5 ? Text3[index]->text() : Text3_5->toPlainText();
    storeEntry(index, text);
    // Enter moves focus from the name through the four numbers to the memo; the memo keeps focus.
    if (index < 4)
        Text3[index + 1]->setFocus();
    else if (index == 4)
        Text3_5->setFocus();
}

bool KnownSignalsEditor::eventFilter(QObject* watched, QEvent* e)
{
    // When a modified box loses focus, all modified boxes are committed and this box is rewritten
    // in its normalised form, or with its stored text if the entry stores nothing.
    if (e->type() == QEvent::FocusOut) {
        for (int i = 0; i < 5; ++i) {
            if (watched != Text3[i] || !Text3[i]->isModified())
                continue;
            // The text is read here, before commitBound clears the box's modified flag.
            const QString text = Text3[i]->text();
            if (commitBound())
                refreshData();
            // A text that is no number keeps the stored value, shown again.
            const auto entry = KnownEntryFor(i, text, double(G.analyzer.unitoffset));
            Text3[i]->setText(entry ? entry->shown : storedText(i));
        }
        // Focus loss is never consumed, so the box still loses focus normally.
        return QWidget::eventFilter(watched, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    int index = -1;
    for (int i = 0; i < 5; ++i)
        if (watched == Text3[i])
            index = i;
    if (watched == Text3_5)
        index = 5;
    if (index < 0)
        return QWidget::eventFilter(watched, e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter) {
        Text3_Enter(index);
        // Returning true swallows Enter in the line boxes; the memo still gets its line break
        // after storing.
        return index != 5;  // the notes box takes its line break
    }
    const QString t = key->text();
    // Keys that produce no text, such as arrows, pass through untouched.
    if (t.isEmpty())
        return false;
    // The band name counts every character it holds, blanks at its ends too.
    if (index == 0 && t.at(0).isPrint() && Text3[0]->text().size() >= NameLimit) {
        QApplication::beep();
        return true;
    }
    if (t.at(0) == QLatin1Char('.') || t.at(0) == QLatin1Char(',')) {
        const QChar sep = DecimalSeparator();
        // In every watched box, the name and memo included, a typed dot or comma becomes the
        // user's separator. A key that already is the separator passes as typed.
        if (sep != t.at(0)) {
            if (index < 5)
                Text3[index]->insert(QString(sep));
            else
                Text3_5->insertPlainText(QString(sep));
            return true;
        }
    }
    return false;
}
