/*
 * Builds the two curve definition editors, one for limit lines and one for loss/gain components,
 * on a shared base that lays out the frequency and level entries, the point grid and three preview
 * pictures. The base holds heads_, the definition rows, and points_, the points of the current
 * definition. Choosing a definition commits the bound one's distance and memo, moves heads_, and
 * the subclass's Show method rebinds points_ and refills the grid, which stores the curve's range
 * and redraws the preview. Entered levels pass through storedLevel and stored ones through
 * shownLevel, which the subclasses convert with a unit offset or a sign kept in G.defEdit.
 */
#include "CurveEditors.h"

#include "EditorFormat.h"
#include "Preview.h"
#include "core/State.h"
#include "display/Picture.h"
#include "core/KeyFilter.h"
#include "platform/Twips.h"
#include "platform/UserToggle.h"

#include <QApplication>
#include <cmath>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace {
bool IsEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }


QLabel* TextLabel(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

// Rebuilds the list only when its texts differ from the wanted ones; signals stay blocked while
// the index is set, so no handler sees the programmatic choice.
void SetComboItems(QComboBox* box, const QStringList& items, int current)
{
    const QSignalBlocker block(box);
    QStringList now;
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    if (now != items) {
        box->clear();
        box->addItems(items);
    }
    box->setCurrentIndex(current);
}

// A null Distance shows as empty text; any other value is rounded to a single before formatting,
// so the text matches what a single-precision store holds.
QString DistanceText(const QVariant& v)
{
    return v.isNull() ? QString() : GeneralNumber(float(v.toDouble()));
}
}  // namespace

// ---- shared part ---------------------------------------------------------------

CurveEditor::CurveEditor(DefKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), heads_(defquery::EditorHeads(kind))
{
}

// Creates text1, text2, grid and the three pictures, so each subclass calls it in its constructor
// before touching any of them.
QWidget* CurveEditor::buildPointArea()
{
    auto* area = new QWidget(this);
    auto* g = new QGridLayout(area);
    g->setContentsMargins(0, 0, 0, 0);
    text1 = new QLineEdit(area);
    text2 = new QLineEdit(area);
    grid = new QTableWidget(1, 2, area);
    grid->horizontalHeader()->setVisible(false);
    grid->verticalHeader()->setVisible(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setColumnWidth(0, TwipsToPixels(1245));
    grid->setColumnWidth(1, TwipsToPixels(1245));
    grid->setMinimumWidth(TwipsToPixels(2 * 1245 + 400));
    g->addWidget(TextLabel(QStringLiteral("Freq. in MHz"), area), 0, 0);
    g->addWidget(TextLabel(QStringLiteral("Level"), area), 0, 1);
    g->addWidget(text1, 1, 0);
    g->addWidget(text2, 1, 1);
    g->addWidget(grid, 2, 0, 1, 2);

    picture1 = new Picture(area);
    picture2 = new Picture(area);
    picture3 = new Picture(area);
    picture1->setObjectName(kind_ == DefKind::Limit ? QStringLiteral("limPicture1") : QStringLiteral("LGPicture1"));
    picture2->setObjectName(kind_ == DefKind::Limit ? QStringLiteral("limPicture2") : QStringLiteral("LGPicture2"));
    picture3->setObjectName(kind_ == DefKind::Limit ? QStringLiteral("limPicture3") : QStringLiteral("LGPicture3"));
    // The side and bottom pictures take the window colour; the main picture keeps its own
    // background.
    const QColor face = palette().color(QPalette::Window);
    picture2->surface().setBackColor(face);
    picture3->surface().setBackColor(face);
    picture2->setFixedWidth(TwipsToPixels(700));
    picture3->setFixedHeight(TwipsToPixels(300));
    auto* preview = new QGridLayout;
    preview->setSpacing(0);
    preview->addWidget(picture2, 0, 0, 2, 1);  // taller than the picture, same top
    preview->addWidget(picture1, 0, 1);
    preview->addWidget(picture3, 1, 1);
    preview->setRowStretch(0, 1);
    preview->setColumnStretch(1, 1);
    g->addLayout(preview, 0, 2, 3, 1);
    g->setColumnStretch(2, 1);
    // The point list and the preview take the height the page has to spare.
    g->setRowStretch(2, 1);
    // At least five rows of the point list stay visible: five default row heights plus the frame
    // above and below.
    grid->setMinimumHeight(grid->verticalHeader()->defaultSectionSize() * 5 + 2 * grid->frameWidth());

    text1->installEventFilter(this);
    text2->installEventFilter(this);
    grid->installEventFilter(this);
    FilterNumericPaste(text1, false);
    FilterNumericPaste(text2, true);
    // Both a click and a keyboard move of the current cell load that row's point into the entry
    // fields.
    connect(grid, &QTableWidget::cellClicked, this, [this] { Grid_Click(); });
    connect(grid, &QTableWidget::currentCellChanged, this, [this] { Grid_Click(); });
    // Any picture's resize redraws all three, as the preview is drawn across them together.
    for (Picture* p : {picture1, picture2, picture3})
        connect(p, &Picture::resized, this, [this] { redrawPreview(); });
    return area;
}

// The number field's name comes from the kind's tables, so the same code reads either definition
// list.
qint32 CurveEditor::currentNr() const
{
    return heads_.field(TablesOf(kind_).nrField).toInt();
}

// Commits the distance and memo of the bound definition before moving, so edits go to the row they
// were typed for. A new choice drops any chosen point and resets both entries to 0; an
// out-of-range index still re-shows the current definition.
void CurveEditor::chooseDefinition(int index, bool byEnter)
{
    if (heads_.isEmpty())
        return;
    commitBound();
    if (index >= 0 && index < heads_.rowCount()) {
        heads_.setCurrentIndex(index);
        chosenPoint_ = -1;
        text1->setText(QStringLiteral("0"));
        text2->setText(QStringLiteral("0"));
        if (byEnter)
            QApplication::beep();
    }
    showCurrent();
}

// Writes only while the current row is still the bound one, so texts shown for one definition are
// never saved into another. Distance is compared and stored as a single, so 2.5 typed against a
// stored 2.5 writes nothing; the memo is written when its text differs. After a write the heads
// are re-read and moved back to the bound row. Returns the stored distance text only when the
// entry is no number, for the caller to put back.
std::optional<QString> CurveEditor::commitHeadFields(const QString& distanceText, const QString& memo)
{
    if (boundRow_ < 0 || heads_.currentRowid() != boundRow_)
        return std::nullopt;
    bool wrote = false;
    const auto distance = EntryNumber(distanceText);
    const QVariant stored = heads_.field(QStringLiteral("Distance"));
    if (distance && (stored.isNull() || float(stored.toDouble()) != float(*distance)))
        wrote |= SetHeadField(kind_, boundRow_, QStringLiteral("Distance"), double(float(*distance)));
    if (memo != heads_.field(QStringLiteral("Memo")).toString())
        wrote |= SetHeadField(kind_, boundRow_, QStringLiteral("Memo"), memo);
    if (wrote) {
        heads_.refresh();
        heads_.moveToRowid(boundRow_);
    }
    // A text that is no number keeps the stored distance.
    if (!distance)
        return DistanceText(heads_.field(QStringLiteral("Distance")));
    return std::nullopt;
}

void CurveEditor::bindPoints()
{
    // The points query is bound to the current definition's number, so this must follow any move
    // of heads_.
    points_.setSource(defquery::Points(kind_), {currentNr()});
    points_.refresh();
}

void CurveEditor::clearPictures()
{
    for (Picture* p : {picture1, picture2, picture3}) {
        p->surface().clear();
        p->update();
    }
}

// Clears first, so a definition without points leaves blank pictures rather than the last curve.
void CurveEditor::redrawPreview()
{
    clearPictures();
    if (!points_.isEmpty())
        drawPreview();
}

// The grid always keeps one row with empty cells, so an empty definition still shows a blank row.
// Each frequency cell carries its point's rowid in UserRole, which Grid_Click and Grid_KeyDown use
// to find the point. With points present the range is stored, then the preview drawn.
void CurveEditor::FillGrid()
{
    clearPictures();
    // Blocking the grid keeps the row rebuild from firing currentCellChanged and loading a point
    // into the entries.
    const QSignalBlocker block(grid);
    grid->setRowCount(1);
    grid->setItem(0, 0, new QTableWidgetItem);
    grid->setItem(0, 1, new QTableWidgetItem);
    if (points_.isEmpty())
        return;
    grid->setColumnWidth(0, TwipsToPixels(1245));
    grid->setColumnWidth(1, TwipsToPixels(1245));
    const std::vector<CurvePointRow> pts = CurvePointsOf(points_);
    grid->setRowCount(int(pts.size()));
    for (int i = 0; i < int(pts.size()); ++i) {
        auto* f = new QTableWidgetItem(GeneralNumber(pts[size_t(i)].frequency));
        f->setData(Qt::UserRole, pts[size_t(i)].rowid);
        grid->setItem(i, 0, f);
        grid->setItem(i, 1, new QTableWidgetItem(Fixed2(shownLevel(pts[size_t(i)].level))));
    }
    storeRange(*ComputeCurveRange(pts));
    drawPreview();
}

// Finds the point by the rowid kept in the frequency cell, not by row index, and marks it chosen
// so EnterPoint hands its rowid to StorePoint. The level is converted from storage and rounded to
// a single before it is shown.
void CurveEditor::Grid_Click()
{
    if (points_.isEmpty() || grid->currentRow() < 0)
        return;
    const QTableWidgetItem* item = grid->item(grid->currentRow(), 0);
    if (!item || !item->data(Qt::UserRole).isValid())
        return;
    const qint64 rowid = item->data(Qt::UserRole).toLongLong();
    for (const CurvePointRow& p : CurvePointsOf(points_)) {
        if (p.rowid == rowid) {
            chosenPoint_ = rowid;
            text1->setText(GeneralNumber(p.frequency));
            text2->setText(GeneralNumber(float(shownLevel(p.level))));
            return;
        }
    }
}

// Any key but Delete or Backspace only loads the current row's point. A deleted point drops the
// choice, re-reads the points and rebuilds the grid; the beep acknowledges the deletion.
void CurveEditor::Grid_KeyDown(int key)
{
    if (key != Qt::Key_Delete && key != Qt::Key_Backspace) {
        Grid_Click();
        return;
    }
    if (points_.isEmpty() || grid->currentRow() < 0)
        return;
    const QTableWidgetItem* item = grid->item(grid->currentRow(), 0);
    if (!item || !item->data(Qt::UserRole).isValid())
        return;
    if (DeletePoint(kind_, item->data(Qt::UserRole).toLongLong())) {
        chosenPoint_ = -1;
        points_.refresh();
        FillGrid();
        QApplication::beep();
    }
}

void CurveEditor::EnterPoint()
{
    // The chosen point's rowid, or -1 when none is chosen, goes to StorePoint with the entered
    // values.
    const auto f = EntryNumber(text1->text());
    const auto level = EntryNumber(text2->text());
    const QVariant nr = heads_.field(TablesOf(kind_).nrField);
    // No point without a definition, a frequency and a level; a number beyond
    // a single's range is refused like any other entry that cannot be stored.
    const float stored = level ? storedLevel(*level) : 0.0f;
    if (!heads_.hasCurrent() || nr.isNull() || !f || !level || !std::isfinite(float(*f)) ||
        !std::isfinite(stored)) {
        QApplication::beep();
        return;
    }
    if (!StorePoint(kind_, nr.toInt(), float(*f), stored, chosenPoint_)) {
        QApplication::beep();
        return;
    }
    // After a store the entries are emptied and focus returns to the frequency, ready for the next
    // point; the beep confirms the store.
    chosenPoint_ = -1;
    points_.refresh();
    text1->clear();
    text2->clear();
    text1->setFocus();
    FillGrid();
    QApplication::beep();
}

// Only key presses are handled here. Enter in the frequency moves to the level and Enter in the
// level stores the point; other keys go through the numeric filter, with the level field flagged
// true. Delete and Backspace in the grid delete the point; other grid keys pass on.
bool CurveEditor::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (watched == grid) {
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            Grid_KeyDown(key->key());
            return true;
        }
        return false;  // moving keys move the row, which loads its point
    }
    if (watched == text1 || watched == text2) {
        if (IsEnter(key)) {
            if (watched == text1)
                text2->setFocus();
            else
                EnterPoint();
            return true;
        }
        return FilterNumericKeyPress(static_cast<QLineEdit*>(watched), *key, watched == text2);
    }
    return QWidget::eventFilter(watched, e);
}

// ---- limit line editor -----------------------------------------------------------

LimitEditor::LimitEditor(QWidget* parent)
    : CurveEditor(DefKind::Limit, parent), units_(defquery::Units())
{
    setObjectName(QStringLiteral("LimitEditor"));
    auto* top = new QGridLayout(this);
    limDBCombo1 = new QComboBox(this);
    limDBCombo1->setToolTip(QStringLiteral("Select the limitline definition"));
    limDBCombo2 = new QComboBox(this);
    // The unit combo starts with dBmW alone until ShowLimit fills it from the units table.
    limDBCombo2->addItem(QStringLiteral("dBmW"));
    limDBCombo2->setToolTip(QStringLiteral("Unit of this definitions"));
    QWidget* area = buildPointArea();
    text1->setToolTip(QStringLiteral("Input limit frequency"));
    text2->setToolTip(QStringLiteral("Input limit level"));

    limFrame2 = new QFrame(this);
    auto* f = new QGridLayout(limFrame2);
    limText3 = new QLineEdit(limFrame2);
    limText3->setToolTip(QStringLiteral("Valid distance for this settings"));
    limCheck1 = new QCheckBox(QStringLiteral("Radiated"), limFrame2);
    limCheck1->setToolTip(QStringLiteral("Limit for radiated signals"));
    limCheck2 = new QCheckBox(QStringLiteral("Logarithmic def."), limFrame2);
    limCheck2->setToolTip(QStringLiteral("The level/frequency scale is lin/log"));
    f->addWidget(limCheck1, 0, 0, 1, 2);
    f->addWidget(TextLabel(QStringLiteral("Distance (m)"), limFrame2), 1, 0);
    f->addWidget(limText3, 1, 1);
    f->addWidget(limCheck2, 2, 0, 1, 2);

    limText4 = new QPlainTextEdit(this);
    limText4->setToolTip(QStringLiteral("User defined text field"));
    limText4->setMaximumHeight(TwipsToPixels(900));
    limText5 = new QLineEdit(this);
    limText6 = new QLineEdit(this);
    limText5->setReadOnly(true);
    limText6->setReadOnly(true);

    top->addWidget(limDBCombo1, 0, 0, 1, 3);
    top->addWidget(limDBCombo2, 0, 3);
    top->addWidget(area, 1, 0, 1, 4);
    top->setRowStretch(1, 1);
    top->addWidget(limFrame2, 2, 0);
    auto* memo = new QGridLayout;
    memo->addWidget(TextLabel(QStringLiteral("Memo:"), this), 0, 0);
    memo->addWidget(limText4, 1, 0, 1, 4);
    memo->addWidget(TextLabel(QStringLiteral("Date"), this), 2, 0);
    memo->addWidget(limText5, 2, 1);
    memo->addWidget(TextLabel(QStringLiteral("Time"), this), 2, 2);
    memo->addWidget(limText6, 2, 3);
    top->addLayout(memo, 2, 1, 1, 3);
    top->setRowStretch(1, 1);

    limDBCombo1->installEventFilter(this);
    limDBCombo2->installEventFilter(this);
    limText3->installEventFilter(this);
    limText4->installEventFilter(this);
    FilterNumericPaste(limText3, false);
    connect(limDBCombo1, &QComboBox::activated, this, [this] { limDBCombo1_Choose(false); });
    connect(limDBCombo2, &QComboBox::activated, this, [this] { limDBCombo2_Choose(); });
    // Each change of a check, by code or user, follows through: Radiated enables the distance
    // field and the logarithmic check refills the grid.
    connect(limCheck1, &QCheckBox::toggled, limText3, &QWidget::setEnabled);
    connect(limCheck2, &QCheckBox::toggled, this, [this] { FillGrid(); });
    // Commits the bound fields first, then stores the flag as -1 for on and 0 for off and re-reads
    // the data.
    OnUserToggle(limCheck1, this, [this](bool on) {
        commitBound();
        SetHeadField(DefKind::Limit, heads_.currentRowid(), QStringLiteral("Radiated"), on ? -1 : 0);
        refreshData();
    });
    OnUserToggle(limCheck2, this, [this](bool on) {
        commitBound();
        SetHeadField(DefKind::Limit, heads_.currentRowid(), QStringLiteral("loga"), on ? -1 : 0);
        refreshData();
    });
    connect(limText3, &QLineEdit::editingFinished, this, [this] { commitBound(); });
    // The distance stays disabled until a shown definition has Radiated checked.
    limText3->setEnabled(false);
}

// Re-reads heads and units and returns to the same definition by rowid, since a re-read loses the
// position; when that row is gone the points are re-read without being rebound.
void LimitEditor::refreshData()
{
    const qint64 row = heads_.currentRowid();
    heads_.refresh();
    units_.refresh();
    heads_.moveToRowid(row);
    if (heads_.hasCurrent())
        bindPoints();
    else
        points_.refresh();
}

// Levels go through the unit offset in G.defEdit, which ShowLimit and limDBCombo2_Choose set from
// the definition's unit.
double LimitEditor::shownLevel(float stored) const { return LimitShownLevel(stored, G.defEdit.limitUnitOffset); }
float LimitEditor::storedLevel(double entered) const { return LimitStoredLevel(entered, G.defEdit.limitUnitOffset); }

// The limit curve's range is kept in its own fields of the shared state, apart from the loss/gain
// range.
void LimitEditor::storeRange(const CurveRange& r)
{
    G.defEdit.limitFreqMin = r.freqMin;
    G.defEdit.limitFreqMax = r.freqMax;
    G.defEdit.limitLevelMin = r.levelMin;
    G.defEdit.limitLevelMax = r.levelMax;
}

void LimitEditor::drawPreview()
{
    DrawLimitPreview(picture1->surface(), picture2->surface(), picture3->surface(), CurvePointsOf(points_),
                     limCheck2->isChecked());
    for (Picture* p : {picture1, picture2, picture3})
        p->update();
}

void LimitEditor::commitBound()
{
    // A returned text means the distance entry was no number, so the field gets the stored
    // distance back.
    if (const auto stored = commitHeadFields(limText3->text(), limText4->toPlainText()))
        limText3->setText(*stored);
}

// Does nothing until both definitions and units exist, and falls back to the first definition when
// none is current.
void LimitEditor::ShowLimit()
{
    heads_.ensureLoaded();
    units_.ensureLoaded();
    if (heads_.isEmpty() || units_.isEmpty())
        return;
    if (!heads_.hasCurrent())
        heads_.setCurrentIndex(0);
    SetComboItems(limDBCombo1, heads_.column(QStringLiteral("LimitName")), heads_.currentIndex());
    bindPoints();
    {
        // The checks are set with signals blocked so showing a definition writes no flags and
        // refills nothing; for the same reason the distance field's enabled state is set by hand
        // below.
        const QSignalBlocker b1(limCheck1), b2(limCheck2);
        limCheck1->setChecked(heads_.field(QStringLiteral("Radiated")).toInt() != 0);
        limCheck2->setChecked(heads_.field(QStringLiteral("loga")).toInt() != 0);
    }
    limText3->setText(DistanceText(heads_.field(QStringLiteral("Distance"))));
    limText3->setEnabled(limCheck1->isChecked());
    limText4->setPlainText(heads_.field(QStringLiteral("Memo")).toString());
    limText5->setText(heads_.field(QStringLiteral("dat")).toString());
    limText6->setText(heads_.field(QStringLiteral("tim")).toString());
    const QString unit = heads_.field(QStringLiteral("limunit")).toString();
    const int u = units_.indexOf(QStringLiteral("unitname"), unit);
    const QStringList unitNames = units_.column(QStringLiteral("unitname"));
    // An unknown or empty unit selects dBmW with offset 0; if dBmW is not in the list either,
    // indexOf gives -1 and no unit is selected.
    if (u >= 0) {
        SetComboItems(limDBCombo2, unitNames, u);
        G.defEdit.limitUnitOffset = LimitUnitOffset(units_.value(u, QStringLiteral("unitoffset")).toDouble());
    } else {
        SetComboItems(limDBCombo2, unitNames, int(unitNames.indexOf(QStringLiteral("dBmW"))));
        G.defEdit.limitUnitOffset = 0;
    }
    // Bound only after every field shows this definition, so commitBound never saves another
    // definition's texts into it.
    boundRow_ = heads_.currentRowid();
    FillGrid();
}

void LimitEditor::limDBCombo1_Choose(bool byEnter)
{
    chooseDefinition(limDBCombo1->currentIndex(), byEnter);
}

// Stores the unit name as the units table spells it; a typed text naming no unit writes nothing,
// and ShowLimit then shows the stored unit again.
void LimitEditor::limDBCombo2_Choose()
{
    if (heads_.isEmpty() || units_.isEmpty())
        return;
    commitBound();
    const QString text = limDBCombo2->currentText().trimmed();
    const int u = units_.indexOf(QStringLiteral("unitname"), text);
    if (u >= 0 && heads_.hasCurrent()) {
        const QString name = units_.value(u, QStringLiteral("unitname")).toString();
        if (SetHeadField(DefKind::Limit, heads_.currentRowid(), QStringLiteral("limunit"), name)) {
            G.defEdit.limitUnitOffset = LimitUnitOffset(units_.value(u, QStringLiteral("unitoffset")).toDouble());
            const qint64 row = heads_.currentRowid();
            heads_.refresh();
            heads_.moveToRowid(row);
        }
    }
    ShowLimit();
}

bool LimitEditor::eventFilter(QObject* watched, QEvent* e)
{
    // The memo commits on focus loss, since a plain text edit has no editingFinished signal.
    if (watched == limText4 && e->type() == QEvent::FocusOut)
        commitBound();
    if (e->type() != QEvent::KeyPress)
        return CurveEditor::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    // Enter in a combo chooses; printable keys are swallowed, and in the unit combo they also
    // re-show the definition, so typed text never changes a choice.
    if (watched == limDBCombo1 || watched == limDBCombo2) {
        if (heads_.isEmpty() || (watched == limDBCombo2 && units_.isEmpty()))
            return false;
        if (IsEnter(key)) {
            if (watched == limDBCombo1)
                limDBCombo1_Choose(true);
            else
                limDBCombo2_Choose();
            return true;
        }
        if (key->text().isEmpty() || !key->text().at(0).isPrint())
            return false;  // moving through the list
        if (watched == limDBCombo2)
            ShowLimit();
        return true;  // typed characters never reach the choosers
    }
    if (watched == limText3) {
        // Enter in the distance is swallowed; editingFinished commits it.
        if (IsEnter(key))
            return true;
        return FilterNumericKeyPress(limText3, *key, false);
    }
    return CurveEditor::eventFilter(watched, e);
}

// ---- loss/gain editor ----------------------------------------------------------

LossGainEditor::LossGainEditor(QWidget* parent) : CurveEditor(DefKind::LossGain, parent)
{
    setObjectName(QStringLiteral("LossGainEditor"));
    // The shared sign is forced to 1 or -1 before any level is shown.
    if (G.defEdit.lossGainSign != 1 && G.defEdit.lossGainSign != -1)
        G.defEdit.lossGainSign = 1;
    auto* top = new QGridLayout(this);
    LGDBCombo1 = new QComboBox(this);
    LGDBCombo1->setToolTip(QStringLiteral("Select loss/gain item"));
    QWidget* area = buildPointArea();
    text1->setToolTip(QStringLiteral("Input correction frequency"));
    text2->setToolTip(QStringLiteral("Input correction level"));

    LGFrame2 = new QFrame(this);
    auto* f = new QGridLayout(LGFrame2);
    lgOption1 = new QButtonGroup(this);
    const char* caps[3] = {"Antenna", "Loss component", "Gain component"};
    const char* tips[3] = {"This correction definition is for an antenna",
                           "This correction definition is for a loss component",
                           "This correction definition is for a gain component"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QLatin1String(caps[i]), LGFrame2);
        b->setToolTip(QLatin1String(tips[i]));
        // Button ids 0 to 2 are lostyp values: ShowLossGain checks the button with the
        // definition's lostyp, and only 0 shows the distance.
        lgOption1->addButton(b, i);
        f->addWidget(b, i, 0, 1, 2);
    }
    LGLabel3 = TextLabel(QStringLiteral("Distance (m)"), LGFrame2);
    LGText3 = new QLineEdit(LGFrame2);
    LGText3->setToolTip(QStringLiteral("Valid antenna distance for this correction values"));
    f->addWidget(LGLabel3, 3, 0);
    f->addWidget(LGText3, 3, 1);

    LGText4 = new QPlainTextEdit(this);
    LGText4->setToolTip(QStringLiteral("User defined text field"));
    LGText4->setMaximumHeight(TwipsToPixels(900));
    LGText5 = new QLineEdit(this);
    LGText6 = new QLineEdit(this);
    LGText5->setReadOnly(true);
    LGText6->setReadOnly(true);

    top->addWidget(LGDBCombo1, 0, 0, 1, 4);
    top->addWidget(area, 1, 0, 1, 4);
    top->setRowStretch(1, 1);
    top->addWidget(LGFrame2, 2, 0);
    auto* memo = new QGridLayout;
    memo->addWidget(TextLabel(QStringLiteral("Memo:"), this), 0, 0);
    memo->addWidget(LGText4, 1, 0, 1, 4);
    memo->addWidget(TextLabel(QStringLiteral("Date"), this), 2, 0);
    memo->addWidget(LGText5, 2, 1);
    memo->addWidget(TextLabel(QStringLiteral("Time"), this), 2, 2);
    memo->addWidget(LGText6, 2, 3);
    top->addLayout(memo, 2, 1, 1, 3);
    top->setRowStretch(1, 1);

    LGDBCombo1->installEventFilter(this);
    LGText3->installEventFilter(this);
    LGText4->installEventFilter(this);
    FilterNumericPaste(LGText3, false);
    connect(LGDBCombo1, &QComboBox::activated, this, [this] { LGDBCombo1_Choose(false); });
    OnUserChoice(lgOption1, this, [this](int id) { lgOption1_MouseUp(id); });
    connect(LGText3, &QLineEdit::editingFinished, this, [this] { commitBound(); });
}

void LossGainEditor::refreshData()
{
    const qint64 row = heads_.currentRowid();
    heads_.refresh();
    heads_.moveToRowid(row);
    if (heads_.hasCurrent())
        bindPoints();
    else
        points_.refresh();
}

// Any value but -1 counts as +1.
static int16_t EditSign()
{
    return G.defEdit.lossGainSign == -1 ? int16_t(-1) : int16_t(1);
}

double LossGainEditor::shownLevel(float stored) const { return LossShownLevel(stored, EditSign()); }
float LossGainEditor::storedLevel(double entered) const { return LossStoredLevel(entered, EditSign()); }

void LossGainEditor::storeRange(const CurveRange& r)
{
    G.defEdit.lossFreqMin = r.freqMin;
    G.defEdit.lossFreqMax = r.freqMax;
    G.defEdit.lossLevelMin = r.levelMin;
    G.defEdit.lossLevelMax = r.levelMax;
}

void LossGainEditor::drawPreview()
{
    DrawLossGainPreview(picture1->surface(), picture2->surface(), picture3->surface(), CurvePointsOf(points_));
    for (Picture* p : {picture1, picture2, picture3})
        p->update();
}

void LossGainEditor::commitBound()
{
    if (const auto stored = commitHeadFields(LGText3->text(), LGText4->toPlainText()))
        LGText3->setText(*stored);
}

void LossGainEditor::ShowLossGain()
{
    heads_.ensureLoaded();
    if (heads_.isEmpty())
        return;
    if (!heads_.hasCurrent())
        heads_.setCurrentIndex(0);
    SetComboItems(LGDBCombo1, heads_.column(QStringLiteral("LosName")), heads_.currentIndex());
    bindPoints();
    const QVariant typ = heads_.field(QStringLiteral("lostyp"));
    // A type for which LossGainSign gives no sign is shown like a null type.
    if (const auto sign = typ.isNull() ? std::nullopt : LossGainSign(typ.toInt())) {
        SetQuietly(lgOption1->button(typ.toInt()), true);
        LGLabel3->setVisible(typ.toInt() == 0);
        LGText3->setVisible(typ.toInt() == 0);
        G.defEdit.lossGainSign = *sign;
    } else {
        // A component without a type (a new one) shows no type, and its
        // levels are taken as entered: the type and sign of the component
        // shown before are never carried over.
        lgOption1->setExclusive(false);
        // Exclusivity is lifted for the moment, because an exclusive group will not uncheck its
        // last checked button.
        for (QAbstractButton* b : lgOption1->buttons())
            b->setChecked(false);
        lgOption1->setExclusive(true);
        LGLabel3->setVisible(false);
        LGText3->setVisible(false);
        G.defEdit.lossGainSign = 1;
    }
    LGText3->setText(DistanceText(heads_.field(QStringLiteral("Distance"))));
    LGText4->setPlainText(heads_.field(QStringLiteral("Memo")).toString());
    LGText5->setText(heads_.field(QStringLiteral("dat")).toString());
    LGText6->setText(heads_.field(QStringLiteral("tim")).toString());
    boundRow_ = heads_.currentRowid();
    FillGrid();
}

void LossGainEditor::LGDBCombo1_Choose(bool byEnter)
{
    chooseDefinition(LGDBCombo1->currentIndex(), byEnter);
}

// Shows the distance only for button 0. The bound fields are committed before the new type is
// written, and ShowLossGain then takes the sign for that type.
void LossGainEditor::lgOption1_MouseUp(int index)
{
    LGLabel3->setVisible(index == 0);
    LGText3->setVisible(index == 0);
    if (heads_.hasCurrent()) {
        commitBound();
        const qint64 row = heads_.currentRowid();
        if (SetHeadField(DefKind::LossGain, row, QStringLiteral("lostyp"), index)) {
            heads_.refresh();
            heads_.moveToRowid(row);
        }
    }
    ShowLossGain();
}

bool LossGainEditor::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == LGText4 && e->type() == QEvent::FocusOut)
        commitBound();
    if (e->type() != QEvent::KeyPress)
        return CurveEditor::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    // Typed characters in the component combo are swallowed, so only Enter or moving through the
    // list chooses.
    if (watched == LGDBCombo1) {
        if (heads_.isEmpty())
            return false;
        if (IsEnter(key)) {
            LGDBCombo1_Choose(true);
            return true;
        }
        if (key->text().isEmpty() || !key->text().at(0).isPrint())
            return false;
        return true;
    }
    if (watched == LGText3) {
        if (IsEnter(key))
            return true;
        return FilterNumericKeyPress(LGText3, *key, false);
    }
    return CurveEditor::eventFilter(watched, e);
}
