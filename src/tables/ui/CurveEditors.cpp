/*
 * Builds the limit-line and loss/gain editor pages over a shared base that keeps two record views:
 * the definition heads and the points of the current head. Each constructor calls buildChooser,
 * then buildPointArea, then makes its head frame with the distance box, then calls layOut, which
 * needs that box to exist already. ShowLimit and ShowLossGain load the heads, bind the points and
 * fill the controls with their signals blocked. They end in FillGrid, whose rangeShown and
 * previewDue signals let the owner paint the preview on the three surfaces. User actions are not
 * stored here: they are emitted as signals for the owner to handle.
 */
#include "CurveEditors.h"
#include "core/ui/ChooserKeys.h"
#include "platform/ComboItems.h"
#include "platform/Captions.h"

#include "tables/EditorFormat.h"
#include "display/ui/Picture.h"
#include "core/KeyFilter.h"
#include "platform/Twips.h"
#include "platform/UserToggle.h"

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


// A caption; the box it names (its buddy) is heard by it.
QLabel* TextLabel(const QString& text, QWidget* parent, QWidget* names = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(names);
    return label;
}

// The captions of the point grid's columns: the entry fields' above them.
const QString PointColumns[2] = {QStringLiteral("Freq. in MHz"), QStringLiteral("Level")};

// A cell of the point grid, heard with its column's caption: the grid's
// headers are hidden, so a screen reader would say a bare number, or
// nothing at all for the empty row of a definition without points.
QTableWidgetItem* PointCell(int column, const QString& text = QString())
{
    // The accessible text joins the column caption and the cell text. For example, "150" in column
    // 0 is heard as "Freq. in MHz: 150", and an empty level cell as "Level: (empty)".
    auto* cell = new QTableWidgetItem(text);
    cell->setData(Qt::AccessibleTextRole,
                  PointColumns[column] + QStringLiteral(": ") + (text.isEmpty() ? QStringLiteral("(empty)") : text));
    return cell;
}

void SetComboItems(QComboBox* box, const QStringList& items, int current)
{
    // The box's signals are blocked while its list and current index are replaced, so a refill
    // never reports a change of index; a current of -1 leaves no item shown.
    const QSignalBlocker block(box);
    ReplaceComboItems(box, items);
    box->setCurrentIndex(current);
}

// The memo and the read-only date and time of a definition, made in this
// order (the Tab order) and named with the editor's prefix.
struct RecordBoxes {
    QPlainTextEdit* memo;
    QLineEdit* date;
    QLineEdit* time;
};

RecordBoxes MakeRecordBoxes(QWidget* parent, const QString& prefix)
{
    RecordBoxes r{new QPlainTextEdit(parent), nullptr, nullptr};
    r.memo->setObjectName(prefix + QStringLiteral("Text4"));
    r.memo->setToolTip(QStringLiteral("User defined text field"));
    r.memo->setMaximumHeight(TwipsToPixels(900));
    // Tab moves on, as from every other box; a memo holds no tab characters.
    r.memo->setTabChangesFocus(true);
    // Date and time are only shown as stored; nothing on the page edits them.
    r.date = new QLineEdit(parent);
    r.time = new QLineEdit(parent);
    r.date->setObjectName(prefix + QStringLiteral("Text5"));
    r.time->setObjectName(prefix + QStringLiteral("Text6"));
    r.date->setReadOnly(true);
    r.time->setReadOnly(true);
    return r;
}
}  // namespace

// ---- shared part ---------------------------------------------------------------

CurveEditor::CurveEditor(DefKind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), heads_(defquery::EditorHeads(kind))
{
}

void CurveEditor::buildChooser(const QString& objectName, const QString& tip, const QString& accessibleName)
{
    definitionChooser_ = new QComboBox(this);
    definitionChooser_->setObjectName(objectName);
    definitionChooser_->setToolTip(tip);
    NameByUnshownCaption(definitionChooser_, accessibleName);
    definitionChooser_->installEventFilter(this);
    // activated fires only for a pick from the list, even of the same item, and is reported with
    // byEnter false; Enter reaches eventFilter through the filter installed above and is reported
    // there with true.
    connect(definitionChooser_, &QComboBox::activated, this, [this](int index) { emit definitionChosen(index, false); });
}

void CurveEditor::layOut(QGridLayout* top, QWidget* beside, QWidget* area, QWidget* head)
{
    const RecordBoxes record =
        MakeRecordBoxes(this, kind_ == DefKind::Limit ? QStringLiteral("lim") : QStringLiteral("LG"));
    memoBox_ = record.memo;
    dateBox_ = record.date;
    timeBox_ = record.time;

    // The chooser spans three columns when a widget sits beside it in column 3, otherwise all
    // four. The entry area fills row 1 and takes the spare height; the head goes to row 2 at the
    // left, with the memo grid in columns 1 to 3.
    top->addWidget(definitionChooser_, 0, 0, 1, beside ? 3 : 4);
    if (beside)
        top->addWidget(beside, 0, 3);
    top->addWidget(area, 1, 0, 1, 4);
    top->setRowStretch(1, 1);
    top->addWidget(head, 2, 0);
    auto* memo = new QGridLayout;
    memo->addWidget(TextLabel(QStringLiteral("Memo:"), this, memoBox_), 0, 0);
    memo->addWidget(memoBox_, 1, 0, 1, 4);
    memo->addWidget(TextLabel(QStringLiteral("Date"), this, dateBox_), 2, 0);
    memo->addWidget(dateBox_, 2, 1);
    memo->addWidget(TextLabel(QStringLiteral("Time"), this, timeBox_), 2, 2);
    memo->addWidget(timeBox_, 2, 3);
    top->addLayout(memo, 2, 1, 1, 3);

    // distanceBox_ is made by the subclass before layOut is called, so it is not null here.
    distanceBox_->installEventFilter(this);
    FilterNumericPaste(distanceBox_, NumberKind::Unsigned);
    connect(distanceBox_, &QLineEdit::returnPressed, this, &CurveEditor::headFieldsLeft);
    for (QWidget* box : std::initializer_list<QWidget*>{distanceBox_, memoBox_})
        TakeWhenLeft(box, this, [this] { emit headFieldsLeft(); });
}

QWidget* CurveEditor::buildPointArea()
{
    auto* area = new QWidget(this);
    auto* g = new QGridLayout(area);
    g->setContentsMargins(0, 0, 0, 0);
    freqBox_ = new QLineEdit(area);
    levelBox_ = new QLineEdit(area);
    // The grid starts with one row of two empty cells, so a definition without points still shows
    // a row.
    pointGrid_ = new QTableWidget(1, 2, area);
    const QString prefix = kind_ == DefKind::Limit ? QStringLiteral("lim") : QStringLiteral("LG");
    freqBox_->setObjectName(prefix + QStringLiteral("Text1"));
    levelBox_->setObjectName(prefix + QStringLiteral("Text2"));
    pointGrid_->setObjectName(prefix + QStringLiteral("Grid1"));
    // The hidden headers name the columns (and the grid is named for what it
    // holds) as a screen reader hears them.
    pointGrid_->setHorizontalHeaderLabels({PointColumns[0], PointColumns[1]});
    pointGrid_->setItem(0, 0, PointCell(0));
    pointGrid_->setItem(0, 1, PointCell(1));
    pointGrid_->setAccessibleName(kind_ == DefKind::Limit ? QStringLiteral("Limit points")
                                                          : QStringLiteral("Correction points"));
    pointGrid_->horizontalHeader()->setVisible(false);
    pointGrid_->verticalHeader()->setVisible(false);
    // Cells are never edited in place: points change only through the two entry fields.
    pointGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid as it leaves every other control; the arrows move within it.
    pointGrid_->setTabKeyNavigation(false);
    pointGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    pointGrid_->setColumnWidth(0, TwipsToPixels(1245));
    pointGrid_->setColumnWidth(1, TwipsToPixels(1245));
    pointGrid_->setMinimumWidth(TwipsToPixels(2 * 1245 + 400));
    g->addWidget(TextLabel(QStringLiteral("Freq. in MHz"), area, freqBox_), 0, 0);
    g->addWidget(TextLabel(QStringLiteral("Level"), area, levelBox_), 0, 1);
    g->addWidget(freqBox_, 1, 0);
    g->addWidget(levelBox_, 1, 1);
    g->addWidget(pointGrid_, 2, 0, 1, 2);

    // The level strip gets a fixed width and the frequency strip a fixed height, both taking the
    // window colour. The picture between them takes all stretch in both directions.
    previewPicture_ = new Picture(area);
    levelAxisPicture_ = new Picture(area);
    freqAxisPicture_ = new Picture(area);
    previewPicture_->setObjectName(prefix + QStringLiteral("Picture1"));
    levelAxisPicture_->setObjectName(prefix + QStringLiteral("Picture2"));
    freqAxisPicture_->setObjectName(prefix + QStringLiteral("Picture3"));
    const QColor face = palette().color(QPalette::Window);
    levelAxisPicture_->surface().setBackColor(face);
    freqAxisPicture_->surface().setBackColor(face);
    levelAxisPicture_->setFixedWidth(TwipsToPixels(700));
    freqAxisPicture_->setFixedHeight(TwipsToPixels(300));
    auto* preview = new QGridLayout;
    preview->setSpacing(0);
    // Spanning both rows makes the level strip as tall as the picture plus the frequency strip,
    // with its top level with the picture's top.
    preview->addWidget(levelAxisPicture_, 0, 0, 2, 1);  // taller than the picture, same top
    preview->addWidget(previewPicture_, 0, 1);
    preview->addWidget(freqAxisPicture_, 1, 1);
    preview->setRowStretch(0, 1);
    preview->setColumnStretch(1, 1);
    g->addLayout(preview, 0, 2, 3, 1);
    g->setColumnStretch(2, 1);
    // The point list and the preview take the height the page has to spare.
    g->setRowStretch(2, 1);
    // The minimum height leaves room for five rows plus the frame at top and bottom.
    pointGrid_->setMinimumHeight(pointGrid_->verticalHeader()->defaultSectionSize() * 5 + 2 * pointGrid_->frameWidth());

    freqBox_->installEventFilter(this);
    levelBox_->installEventFilter(this);
    pointGrid_->installEventFilter(this);
    FilterNumericPaste(freqBox_, NumberKind::Unsigned);
    FilterNumericPaste(levelBox_, NumberKind::Level);
    // Both signals report the row. A click on the row already current still counts, arrow moves
    // count too, and a click onto another row can report it twice.
    connect(pointGrid_, &QTableWidget::cellClicked, this, [this] { emit pointChosen(currentPointRow()); });
    connect(pointGrid_, &QTableWidget::currentCellChanged, this, [this] { emit pointChosen(currentPointRow()); });
    for (Picture* p : {previewPicture_, levelAxisPicture_, freqAxisPicture_})
        connect(p, &Picture::resized, this, [this] { redrawPreview(); });
    return area;
}

qint32 CurveEditor::currentNr() const
{
    // The number is read from the current head's number column; with no current head the invalid
    // value gives 0.
    return heads_.field(TablesOf(kind_).nrField).toInt();
}

void CurveEditor::bindPoints()
{
    // The points are queried for the current head's number and loaded at once.
    points_.setSource(defquery::Points(kind_), {currentNr()});
    points_.refresh();
}

void CurveEditor::clearPictures()
{
    for (Picture* p : {previewPicture_, levelAxisPicture_, freqAxisPicture_}) {
        p->surface().clear();
        p->update();
    }
}

void CurveEditor::redrawPreview()
{
    clearPictures();
    // With no points the pictures stay blank and no preview is requested.
    if (!points_.isEmpty())
        emit previewDue();
}

Surface& CurveEditor::previewSurface() { return previewPicture_->surface(); }
Surface& CurveEditor::levelStripSurface() { return levelAxisPicture_->surface(); }
Surface& CurveEditor::freqStripSurface() { return freqAxisPicture_->surface(); }

void CurveEditor::FillGrid()
{
    clearPictures();
    // Signals are blocked so that the rebuild, which changes the current cell, does not emit
    // pointChosen.
    const QSignalBlocker block(pointGrid_);
    pointGrid_->setRowCount(1);
    pointGrid_->setItem(0, 0, PointCell(0));
    pointGrid_->setItem(0, 1, PointCell(1));
    // Without points the grid keeps the single empty row, and neither the range nor a preview is
    // announced.
    if (points_.isEmpty())
        return;
    pointGrid_->setColumnWidth(0, TwipsToPixels(1245));
    pointGrid_->setColumnWidth(1, TwipsToPixels(1245));
    const std::vector<CurvePointRow> pts = CurvePointsOf(points_);
    pointGrid_->setRowCount(int(pts.size()));
    for (int i = 0; i < int(pts.size()); ++i) {
        // Each frequency cell carries its point's row id, which is how currentPointRow tells apart
        // two points at the same frequency. Levels pass through shownLevel, so the unit offset or
        // sign must be set before this runs.
        QTableWidgetItem* f = PointCell(0, GeneralNumber(pts[size_t(i)].frequency));
        f->setData(Qt::UserRole, pts[size_t(i)].rowid);
        pointGrid_->setItem(i, 0, f);
        pointGrid_->setItem(i, 1, PointCell(1, Fixed2(shownLevel(pts[size_t(i)].level))));
    }
    emit rangeShown(*ComputeCurveRange(pts));
    emit previewDue();
}

qint64 CurveEditor::currentPointRow() const
{
    if (pointGrid_->currentRow() < 0)
        return -1;
    const QTableWidgetItem* item = pointGrid_->item(pointGrid_->currentRow(), 0);
    // The empty row's cells carry no row id, so choosing that row gives -1.
    return item && item->data(Qt::UserRole).isValid() ? item->data(Qt::UserRole).toLongLong() : -1;
}

void CurveEditor::showPointEntry(const QString& frequency, const QString& level)
{
    freqBox_->setText(frequency);
    levelBox_->setText(level);
}

void CurveEditor::clearPointEntry()
{
    freqBox_->clear();
    levelBox_->clear();
    // Focus goes to the frequency box, the first field of the next point.
    freqBox_->setFocus();
}

bool CurveEditor::eventFilter(QObject* watched, QEvent* e)
{
    // Only key presses are handled here; every other event goes to the base class.
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (watched == definitionChooser_) {
        // With no definitions loaded, keys reach the chooser untouched.
        if (heads_.isEmpty())
            return false;
        switch (ListChooserKeyOf(*key)) {
        case ListChooserKey::Enter:
            emit definitionChosen(definitionChooser_->currentIndex(), true);
            return true;
        case ListChooserKey::Typed:
            // Typed characters are consumed so that the combo box cannot jump to an item by
            // typing; arrow and other keys fall through to the list.
            return true;  // typed characters never reach the choosers
        case ListChooserKey::Other:
            break;
        }
        return false;  // moving through the list
    }
    if (watched == pointGrid_) {
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            // Delete and Backspace are both consumed and reported with the key and the current
            // row. The row is -1 on the empty row, and the owner decides what follows.
            emit pointDeleteKeyPressed(key->key(), currentPointRow());
            return true;
        }
        return false;  // moving keys move the row, which loads its point
    }
    if (watched == freqBox_ || watched == levelBox_) {
        // Enter in the frequency box only moves on to the level box. Enter in the level box hands
        // over both texts, so a point is entered from the level field.
        if (IsEnter(key)) {
            if (watched == freqBox_)
                levelBox_->setFocus();
            else
                emit pointEntered(freqBox_->text(), levelBox_->text());
            return true;
        }
        // Any other key is passed to the numeric filter, with the level kind for the level box and
        // unsigned for the frequency box. Its result decides whether the key is dropped.
        return FilterNumericKeyPress(static_cast<QLineEdit*>(watched), *key,
                                     watched == levelBox_ ? NumberKind::Level : NumberKind::Unsigned);
    }
    if (watched == distanceBox_) {
        // Enter in the distance box is consumed and does nothing more.
        if (IsEnter(key))
            return true;
        return FilterNumericKeyPress(distanceBox_, *key, NumberKind::Unsigned);
    }
    return QWidget::eventFilter(watched, e);
}

// ---- limit line editor -----------------------------------------------------------

LimitEditor::LimitEditor(QWidget* parent)
    : CurveEditor(DefKind::Limit, parent), units_(defquery::Units())
{
    // Order matters: the definition chooser is made first and stays the first Tab stop. The unit
    // chooser and the point area follow, and distanceBox_ is made inside the head frame before
    // layOut uses it.
    setObjectName(QStringLiteral("LimitEditor"));
    auto* top = new QGridLayout(this);
    buildChooser(QStringLiteral("limDBCombo1"), QStringLiteral("Select the limitline definition"),
                 QStringLiteral("Limit definition"));
    unitChooser_ = new QComboBox(this);
    unitChooser_->setObjectName(QStringLiteral("limDBCombo2"));
    // Until a line is shown, the unit chooser holds the single item "dBmW".
    unitChooser_->addItem(QStringLiteral("dBmW"));
    unitChooser_->setToolTip(QStringLiteral("Unit of this definitions"));
    NameByUnshownCaption(unitChooser_, QStringLiteral("Unit"));
    QWidget* area = buildPointArea();
    freqBox_->setToolTip(QStringLiteral("Input limit frequency"));
    levelBox_->setToolTip(QStringLiteral("Input limit level"));

    headFrame_ = new QFrame(this);
    headFrame_->setObjectName(QStringLiteral("limFrame2"));
    auto* f = new QGridLayout(headFrame_);
    distanceBox_ = new QLineEdit(headFrame_);
    distanceBox_->setObjectName(QStringLiteral("limText3"));
    distanceBox_->setToolTip(QStringLiteral("Valid distance for this settings"));
    radiatedCheck_ = new QCheckBox(QStringLiteral("Radiated"), headFrame_);
    radiatedCheck_->setObjectName(QStringLiteral("limCheck1"));
    radiatedCheck_->setToolTip(QStringLiteral("Limit for radiated signals"));
    logarithmicCheck_ = new QCheckBox(QStringLiteral("Logarithmic def."), headFrame_);
    logarithmicCheck_->setObjectName(QStringLiteral("limCheck2"));
    logarithmicCheck_->setToolTip(QStringLiteral("The level/frequency scale is lin/log"));
    f->addWidget(radiatedCheck_, 0, 0, 1, 2);
    f->addWidget(TextLabel(QStringLiteral("Distance (m)"), headFrame_, distanceBox_), 1, 0);
    f->addWidget(distanceBox_, 1, 1);
    f->addWidget(logarithmicCheck_, 2, 0, 1, 2);
    // Tab as the rows stand: the distance below the tick that enables it.
    setTabOrder(radiatedCheck_, distanceBox_);
    setTabOrder(distanceBox_, logarithmicCheck_);
    layOut(top, unitChooser_, area, headFrame_);

    unitChooser_->installEventFilter(this);
    connect(unitChooser_, &QComboBox::activated, this, [this] { emit unitChosen(unitChooser_->currentText()); });
    // Any change of the Radiated tick enables or disables the distance box. ShowLimit blocks these
    // signals, so it sets the enabled state itself.
    connect(radiatedCheck_, &QCheckBox::toggled, distanceBox_, &QWidget::setEnabled);
    // Any change of the logarithmic tick not blocked by ShowLimit rebuilds the grid, which
    // requests a preview drawn with the new interpolation.
    connect(logarithmicCheck_, &QCheckBox::toggled, this, [this] { FillGrid(); });
    OnUserToggle(radiatedCheck_, this, [this](bool on) { emit radiatedToggled(on); });
    OnUserToggle(logarithmicCheck_, this, [this](bool on) { emit logarithmicToggled(on); });
    // The distance stays disabled until a radiated line is shown.
    distanceBox_->setEnabled(false);
}

void LimitEditor::refreshData()
{
    // The current row id and name are taken before refresh, because refresh drops the current row.
    const qint64 row = heads_.currentRowid();
    const QVariant name = heads_.field(TablesOf(kind()).nameField);
    heads_.refresh();
    units_.refresh();
    // A line another program deleted and added again is still the one shown.
    if (!heads_.moveToRowid(row) && !name.isNull())
        heads_.findFirst(TablesOf(kind()).nameField, name);
    if (heads_.hasCurrent())
        bindPoints();
    else
        points_.refresh();
}

// Stored levels are converted with the offset of the unit currently shown, set in ShowLimit.
double LimitEditor::shownLevel(float stored) const { return LimitShownLevel(stored, unitOffset_); }
float LimitEditor::storedLevel(double entered) const { return LimitStoredLevel(entered, unitOffset_); }
bool LimitEditor::logarithmicShown() const { return logarithmicCheck_->isChecked(); }

QString LimitEditor::enteredDistance() const { return distanceBox_->text(); }
QString LimitEditor::enteredMemo() const { return memoBox_->toPlainText(); }
void LimitEditor::showDistance(const QString& text) { distanceBox_->setText(text); }

void LimitEditor::ShowLimit()
{
    heads_.ensureLoaded();
    units_.ensureLoaded();
    // With no lines or no units nothing on the page changes; otherwise the first line becomes
    // current when none is.
    if (heads_.isEmpty() || units_.isEmpty())
        return;
    if (!heads_.hasCurrent())
        heads_.setCurrentIndex(0);
    SetComboItems(definitionChooser_, heads_.column(QStringLiteral("LimitName")), heads_.currentIndex());
    bindPoints();
    {
        // The ticks are set with their signals blocked, so neither the grid rebuild nor the toggle
        // reports fire here. The distance box's enabled state is therefore set just below, and the
        // grid is filled once at the end.
        const QSignalBlocker b1(radiatedCheck_), b2(logarithmicCheck_);
        radiatedCheck_->setChecked(heads_.field(QStringLiteral("Radiated")).toInt() != 0);
        logarithmicCheck_->setChecked(heads_.field(QStringLiteral("loga")).toInt() != 0);
    }
    distanceBox_->setText(DistanceText(heads_.field(QStringLiteral("Distance"))));
    distanceBox_->setEnabled(radiatedCheck_->isChecked());
    memoBox_->setPlainText(heads_.field(QStringLiteral("Memo")).toString());
    dateBox_->setText(heads_.field(QStringLiteral("dat")).toString());
    timeBox_->setText(heads_.field(QStringLiteral("tim")).toString());
    const QString unit = heads_.field(QStringLiteral("limunit")).toString();
    // The stored unit is matched against the unit names without regard to case, since the value is
    // text.
    const int u = units_.indexOf(QStringLiteral("unitname"), unit);
    const QStringList unitNames = units_.column(QStringLiteral("unitname"));
    if (u >= 0) {
        SetComboItems(unitChooser_, unitNames, u);
        unitOffset_ = LimitUnitOffset(units_.value(u, QStringLiteral("unitoffset")).toDouble());
    } else {
        // When the stored unit is not in the list, "dBmW" is shown and the levels are taken with
        // offset 0. If "dBmW" is missing too, no unit is shown.
        SetComboItems(unitChooser_, unitNames, int(unitNames.indexOf(QStringLiteral("dBmW"))));
        unitOffset_ = 0;
    }
    // The unit is reported before FillGrid, which converts every level with unitOffset_.
    emit unitShown(unitOffset_);
    // boundRow_ records which head row the distance and memo boxes now belong to.
    boundRow_ = heads_.currentRowid();
    FillGrid();
}

// The unit chooser; the rest is the editors' common filter.
bool LimitEditor::eventFilter(QObject* watched, QEvent* e)
{
    // Only key presses in the unit chooser are handled here; with no lines or units such keys pass
    // through.
    if (watched != unitChooser_ || e->type() != QEvent::KeyPress)
        return CurveEditor::eventFilter(watched, e);
    if (heads_.isEmpty() || units_.isEmpty())
        return false;
    switch (ListChooserKeyOf(*static_cast<QKeyEvent*>(e))) {
    case ListChooserKey::Enter:
        emit unitChosen(unitChooser_->currentText());
        return true;
    case ListChooserKey::Typed:
        // A typed character is dropped and the whole line is shown again, putting the chooser back
        // on the stored unit.
        ShowLimit();  // shows the line's stored unit again
        return true;
    case ListChooserKey::Other:
        break;
    }
    return false;
}

// ---- loss/gain editor ----------------------------------------------------------

LossGainEditor::LossGainEditor(QWidget* parent) : CurveEditor(DefKind::LossGain, parent)
{
    // There is no widget beside the chooser here, so it spans all four columns.
    setObjectName(QStringLiteral("LossGainEditor"));
    auto* top = new QGridLayout(this);
    buildChooser(QStringLiteral("LGDBCombo1"), QStringLiteral("Select loss/gain item"),
                 QStringLiteral("Loss/Gain component"));
    QWidget* area = buildPointArea();
    freqBox_->setToolTip(QStringLiteral("Input correction frequency"));
    levelBox_->setToolTip(QStringLiteral("Input correction level"));

    typeFrame_ = new QFrame(this);
    typeFrame_->setObjectName(QStringLiteral("LGFrame2"));
    auto* f = new QGridLayout(typeFrame_);
    typeButtons_ = new QButtonGroup(this);
    typeButtons_->setObjectName(QStringLiteral("lgOption1"));
    const char* caps[3] = {"Antenna", "Loss component", "Gain component"};
    const char* tips[3] = {"This correction definition is for an antenna",
                           "This correction definition is for a loss component",
                           "This correction definition is for a gain component"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QLatin1String(caps[i]), typeFrame_);
        b->setObjectName(QStringLiteral("lgOption1_%1").arg(i));
        b->setToolTip(QLatin1String(tips[i]));
        // The button ids 0, 1 and 2 equal the stored type values, which is how ShowLossGain finds
        // the button to check.
        typeButtons_->addButton(b, i);
        f->addWidget(b, i, 0, 1, 2);
    }
    distanceLabel_ = TextLabel(QStringLiteral("Distance (m)"), typeFrame_);
    distanceLabel_->setObjectName(QStringLiteral("LGLabel3"));
    distanceBox_ = new QLineEdit(typeFrame_);
    distanceBox_->setObjectName(QStringLiteral("LGText3"));
    distanceBox_->setToolTip(QStringLiteral("Valid antenna distance for this correction values"));
    // The caption was made before its box, so its buddy is set here.
    distanceLabel_->setBuddy(distanceBox_);
    f->addWidget(distanceLabel_, 3, 0);
    f->addWidget(distanceBox_, 3, 1);
    layOut(top, nullptr, area, typeFrame_);

    OnUserChoice(typeButtons_, this, [this](int id) { emit typeChosen(id); });
}

void LossGainEditor::refreshData()
{
    // As in the limit editor: id and name are kept before refresh and used to find the component
    // again, by id first, then by name.
    const qint64 row = heads_.currentRowid();
    const QVariant name = heads_.field(TablesOf(kind()).nameField);
    heads_.refresh();
    // A line another program deleted and added again is still the one shown.
    if (!heads_.moveToRowid(row) && !name.isNull())
        heads_.findFirst(TablesOf(kind()).nameField, name);
    if (heads_.hasCurrent())
        bindPoints();
    else
        points_.refresh();
}

double LossGainEditor::shownLevel(float stored) const { return LossShownLevel(stored, sign_); }
// Levels are converted with sign_, set in ShowLossGain before the grid is filled.
float LossGainEditor::storedLevel(double entered) const { return LossStoredLevel(entered, sign_); }

QString LossGainEditor::enteredDistance() const { return distanceBox_->text(); }
QString LossGainEditor::enteredMemo() const { return memoBox_->toPlainText(); }
void LossGainEditor::showDistance(const QString& text) { distanceBox_->setText(text); }

void LossGainEditor::ShowLossGain()
{
    heads_.ensureLoaded();
    // With no components nothing changes; otherwise the first becomes current when none is.
    if (heads_.isEmpty())
        return;
    if (!heads_.hasCurrent())
        heads_.setCurrentIndex(0);
    SetComboItems(definitionChooser_, heads_.column(QStringLiteral("LosName")), heads_.currentIndex());
    bindPoints();
    const QVariant typ = heads_.field(QStringLiteral("lostyp"));
    if (const auto sign = typ.isNull() ? std::nullopt : LossGainSign(typ.toInt())) {
        // The stored type's button is checked, and the distance is shown only for type 0, an
        // antenna.
        SetQuietly(typeButtons_->button(typ.toInt()), true);
        distanceLabel_->setVisible(typ.toInt() == 0);
        distanceBox_->setVisible(typ.toInt() == 0);
        sign_ = *sign;
    } else {
        // A component without a type (a new one) shows no type, and its
        // levels are taken as entered: the type and sign of the component
        // shown before are never carried over.
        typeButtons_->setExclusive(false);
        for (QAbstractButton* b : typeButtons_->buttons())
            b->setChecked(false);
        typeButtons_->setExclusive(true);
        distanceLabel_->setVisible(false);
        distanceBox_->setVisible(false);
        sign_ = 1;
    }
    // The sign is reported before FillGrid, which shows every level with it.
    emit signShown(sign_);
    distanceBox_->setText(DistanceText(heads_.field(QStringLiteral("Distance"))));
    memoBox_->setPlainText(heads_.field(QStringLiteral("Memo")).toString());
    dateBox_->setText(heads_.field(QStringLiteral("dat")).toString());
    timeBox_->setText(heads_.field(QStringLiteral("tim")).toString());
    boundRow_ = heads_.currentRowid();
    FillGrid();
}

void LossGainEditor::showDistanceField(bool shown)
{
    // The caption and the box are always shown or hidden together.
    distanceLabel_->setVisible(shown);
    distanceBox_->setVisible(shown);
}
