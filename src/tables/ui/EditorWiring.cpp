// The owner's side of the curve editors and the known-bands editor: what the
// user did in an editor reaches the definition and band procedures here, and
// the editors only show the outcome.
#include "Tables.h"

#include "CurveEditors.h"
#include "KnownSignals.h"
#include "core/DefinitionsDb.h"
#include "core/KeyFilter.h"
#include "core/State.h"
#include "display/Surface.h"
#include "platform/Dialogs.h"
#include "tables/EditorFormat.h"
#include "tables/Preview.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// ---- both curve editors ------------------------------------------------------------

// A change of a definition the database refused: told once, with its reason;
// the editor shows what is stored.
void TellRefused(CurveEditor* e)
{
    const bool limit = e->kind() == DefKind::Limit;
    TellDefinitionNotStored(limit ? QStringLiteral("Limit definition") : QStringLiteral("Loss/Gain Components"),
                            limit ? QStringLiteral("The change of the limit line")
                                  : QStringLiteral("The change of the component"),
                            e->heads().field(TablesOf(e->kind()).nameField).toString());
}

// The bound head fields (distance and memo) are written where they differ
// from the head row they show, before another row is shown or changed. A
// distance that is no number (or none a single holds) keeps the stored one,
// shown again. False when the database refused them (told; the editor shows
// what is stored).
bool CommitHeadFields(CurveEditor* e)
{
    DataView& heads = e->heads();
    const qint64 row = e->boundRow();
    if (row < 0 || heads.currentRowid() != row)
        return true;
    bool wrote = false;
    const auto entered = BoxNumber(e->enteredDistance());
    // Stored as a single: a number beyond its range is no distance either.
    const bool hasDistance = entered && std::fabs(*entered) <= double(std::numeric_limits<float>::max());
    const float distance = hasDistance ? float(*entered) : 0.0f;
    const QString memo = e->enteredMemo();
    const QVariant stored = heads.field(QStringLiteral("Distance"));
    auto write = [&](const char* field, const QVariant& value) {
        if (!SetHeadField(e->kind(), ShownHead(e->kind(), heads), QLatin1String(field), value))
            return false;
        wrote = true;
        return true;
    };
    if ((hasDistance && (stored.isNull() || float(stored.toDouble()) != distance) &&
         !write("Distance", double(distance))) ||
        (memo != heads.field(QStringLiteral("Memo")).toString() && !write("Memo", memo))) {
        TellRefused(e);
        e->showCurrent();
        return false;
    }
    if (wrote) {
        heads.refresh();
        heads.moveToRowid(row);
    }
    if (!hasDistance)
        e->showDistance(DistanceText(heads.field(QStringLiteral("Distance"))));
    return true;
}

// The definition at row index of the chooser becomes current (the entry
// fields start again at 0), then the editor shows it.
void ChooseDefinition(CurveEditor* e, int index, bool byEnter)
{
    DataView& heads = e->heads();
    if (heads.isEmpty())
        return;
    CommitHeadFields(e);
    if (index >= 0 && index < heads.rowCount()) {
        heads.setCurrentIndex(index);
        e->setChosenPoint(-1);
        e->showPointEntry(QStringLiteral("0"), QStringLiteral("0"));
        if (byEnter)
            QApplication::beep();
    }
    e->showCurrent();
}

// A row of the grid loads its point into the entry fields.
void Grid_Click(CurveEditor* e, qint64 rowid)
{
    if (e->points().isEmpty() || rowid < 0)
        return;
    for (const CurvePointRow& p : CurvePointsOf(e->points())) {
        if (p.rowid == rowid) {
            e->setChosenPoint(rowid);
            e->showPointEntry(GeneralNumber(p.frequency), GeneralNumber(float(e->shownLevel(p.level))));
            return;
        }
    }
}

// Delete/Backspace in the grid deletes the row's point.
void Grid_KeyDown(CurveEditor* e, int key, qint64 rowid)
{
    if (key != Qt::Key_Delete && key != Qt::Key_Backspace) {
        Grid_Click(e, rowid);
        return;
    }
    if (e->points().isEmpty() || rowid < 0)
        return;
    // The point's row id counts only in the file its points were read from.
    ShownRecord head = ShownHead(e->kind(), e->heads());
    head.generation = std::min(head.generation, e->points().generation());
    if (DeletePoint(e->kind(), head, rowid)) {
        e->setChosenPoint(-1);
        e->points().refresh();
        e->FillGrid();
        QApplication::beep();
    } else if (!DefinitionsRefusal().isEmpty()) {
        TellRefused(e);
        e->FillGrid();
    }
}

// Enter in the level field stores the point of both fields.
void EnterPoint(CurveEditor* e, const QString& frequencyText, const QString& levelText)
{
    const auto f = BoxNumber(frequencyText);
    const auto level = BoxNumber(levelText);
    DataView& heads = e->heads();
    const QVariant nr = heads.field(TablesOf(e->kind()).nrField);
    // No point without a definition, a frequency and a level; a number beyond
    // a single's range is refused like any other entry that cannot be stored.
    const float stored = level ? e->storedLevel(*level) : 0.0f;
    if (!heads.hasCurrent() || nr.isNull() || !f || !level || !std::isfinite(float(*f)) || !std::isfinite(stored)) {
        QApplication::beep();
        return;
    }
    if (!StorePoint(e->kind(), ShownHead(e->kind(), heads), float(*f), stored, e->chosenPoint())) {
        if (!DefinitionsRefusal().isEmpty())
            TellRefused(e);
        else
            QApplication::beep();
        return;
    }
    e->setChosenPoint(-1);
    e->points().refresh();
    e->clearPointEntry();
    e->FillGrid();
    QApplication::beep();
}

void ConnectCurveEditor(CurveEditor* e)
{
    QObject::connect(e, &CurveEditor::pointChosen, e, [e](qint64 rowid) { Grid_Click(e, rowid); });
    QObject::connect(e, &CurveEditor::pointDeleteKeyPressed, e,
                     [e](int key, qint64 rowid) { Grid_KeyDown(e, key, rowid); });
    QObject::connect(e, &CurveEditor::pointEntered, e,
                     [e](const QString& frequency, const QString& level) { EnterPoint(e, frequency, level); });
    QObject::connect(e, &CurveEditor::headFieldsLeft, e, [e] { CommitHeadFields(e); });
    QObject::connect(e, &CurveEditor::definitionChosen, e,
                     [e](int index, bool byEnter) { ChooseDefinition(e, index, byEnter); });
}

// ---- limit lines ---------------------------------------------------------------------

// The unit chosen becomes the line's unit, and its levels are shown in it.
void limDBCombo2_Choose(LimitEditor* e, const QString& unitName)
{
    DataView& heads = e->heads();
    DataView& units = e->units();
    if (heads.isEmpty() || units.isEmpty())
        return;
    if (!CommitHeadFields(e))
        return;
    const int u = units.indexOf(QStringLiteral("unitname"), unitName.trimmed());
    if (u >= 0 && heads.hasCurrent()) {
        const QString name = units.value(u, QStringLiteral("unitname")).toString();
        if (SetHeadField(DefKind::Limit, ShownHead(DefKind::Limit, heads), QStringLiteral("limunit"), name)) {
            G.defEdit.limitUnitOffset = LimitUnitOffset(units.value(u, QStringLiteral("unitoffset")).toDouble());
            const qint64 row = heads.currentRowid();
            heads.refresh();
            heads.moveToRowid(row);
        } else {
            TellRefused(e);
        }
    }
    e->ShowLimit();
}

// A tick of the line's "Radiated" or "Logarithmic def." box (field Radiated or loga).
void StoreLimitFlag(LimitEditor* e, const char* field, bool on)
{
    if (!CommitHeadFields(e))
        return;
    if (e->heads().hasCurrent() &&
        !SetHeadField(DefKind::Limit, ShownHead(DefKind::Limit, e->heads()), QLatin1String(field), on ? -1 : 0)) {
        TellRefused(e);
        e->ShowLimit();
        return;
    }
    e->refreshData();
}

void limCheck1_Click(LimitEditor* e, bool on) { StoreLimitFlag(e, "Radiated", on); }
void limCheck2_Click(LimitEditor* e, bool on) { StoreLimitFlag(e, "loga", on); }

// ---- loss/gain components ------------------------------------------------------------

// The type chosen is stored; only an antenna has a distance.
void lgOption1_MouseUp(LossGainEditor* e, int index)
{
    e->showDistanceField(index == 0);
    DataView& heads = e->heads();
    if (heads.hasCurrent() && CommitHeadFields(e)) {
        const qint64 row = heads.currentRowid();
        if (SetHeadField(DefKind::LossGain, ShownHead(DefKind::LossGain, heads), QStringLiteral("lostyp"), index)) {
            heads.refresh();
            heads.moveToRowid(row);
        } else {
            TellRefused(e);
        }
    }
    e->ShowLossGain();
}

// ---- known bands -----------------------------------------------------------------------

uint32_t ToRgbValue(const QColor& c)
{
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

// The band of row id row as the editor read it, as a write names it.
ShownRecord BandRecord(KnownSignalsEditor* e, qint64 row)
{
    const DataView& known = e->known();
    for (int r = 0; r < known.rowCount(); ++r)
        if (known.rowid(r) == row)
            return known.record(r, KnownTable);
    return {};
}

// A change of a band the database refused: told once, with its reason.
void TellKnownRefused(KnownSignalsEditor* e, qint64 row)
{
    const DataView& known = e->known();
    const int i = [&] {
        for (int r = 0; r < known.rowCount(); ++r)
            if (known.rowid(r) == row)
                return r;
        return -1;
    }();
    TellDefinitionNotStored(QStringLiteral("Known bands"), QStringLiteral("The change of the known band"),
                            known.value(i, QStringLiteral("signal")).toString());
}

// The boxes of a band's row (name, bottom and top frequency, max and min
// level) are stored into the band they show when they are left or another
// band is chosen, not only on Enter; true when something was written. A
// refusal is told once and stops the rest: the boxes then show what is stored.
bool CommitKnownEntries(KnownSignalsEditor* e, bool* refused = nullptr)
{
    if (refused)
        *refused = false;
    // Without a band shown the changes wait for one.
    if (e->shownRow() < 0)
        return false;
    bool wrote = false;
    // One band for every box: its name, once written, is the one it goes by.
    ShownRecord band = BandRecord(e, e->shownRow());
    for (const auto& [index, text] : e->takeEditedEntries()) {
        const auto entry = KnownEntryFor(index, text, double(G.analyzer.unitoffset));
        if (!entry)
            continue;
        if (!SetKnownField(band, entry->field, entry->value)) {
            TellKnownRefused(e, e->shownRow());
            ShowKnownSignal(e);
            if (refused)
                *refused = true;
            break;
        }
        wrote = true;
    }
    return wrote;
}

// A box left after a change: stored, and shown as stored; a text that is no
// number keeps the stored value, shown again.
void Text3_LostFocus(KnownSignalsEditor* e, int index, const QString& text)
{
    bool refused = false;
    if (CommitKnownEntries(e, &refused))
        e->refreshData();
    const auto entry = KnownEntryFor(index, text, double(G.analyzer.unitoffset));
    e->showEntryText(index, entry && !refused ? entry->shown : e->storedText(index, double(G.analyzer.unitoffset)));
}

// Another row of the grid: the boxes of the band left are stored first.
void DBGrid1_RowColChange(KnownSignalsEditor* e, int row)
{
    DataView& known = e->known();
    const qint64 target = row >= 0 && row < known.rowCount() ? known.rowid(row) : -1;
    if (CommitKnownEntries(e)) {
        known.refresh();
        e->FillGrid();
    }
    if (target < 0 || !known.moveToRowid(target))
        known.setCurrentIndex(row);
    e->selectCurrentBand();
    ShowKnownSignal(e);
}

// The ticks of the measurement conditions (field hor or ver).
void StoreKnownFlag(KnownSignalsEditor* e, const char* field, bool on)
{
    DataView& known = e->known();
    if (!known.hasCurrent())
        return;
    ShownRecord band = known.record(-1, KnownTable);
    if (SetKnownField(band, QLatin1String(field), on ? -1 : 0)) {
        e->refreshData();
        return;
    }
    TellKnownRefused(e, known.currentRowid());
    ShowKnownSignal(e);
}

void Check3_MouseUp(KnownSignalsEditor* e, bool on) { StoreKnownFlag(e, "hor", on); }
void Check4_MouseUp(KnownSignalsEditor* e, bool on) { StoreKnownFlag(e, "ver", on); }

// "New entry": an empty band becomes the current one, its name to be typed.
void NewKnownEntry(KnownSignalsEditor* e)
{
    DataView& known = e->known();
    known.ensureLoaded();
    bool refused = false;
    if (CommitKnownEntries(e, &refused))
        e->refreshData();
    if (refused)
        return;
    const auto row = AddKnownSignal();
    if (!row)
        TellDefinitionNotStored(QStringLiteral("Known bands"), QStringLiteral("A new known band"), QString());
    known.refresh();
    if (row)
        known.moveToRowid(*row);  // the new band is the current one, whatever the order
    e->FillGrid();
    ShowKnownSignal(e);
    e->focusEntry(0);
}

// "Delete entry": the current band.
void DeleteKnownEntry(KnownSignalsEditor* e)
{
    DataView& known = e->known();
    known.ensureLoaded();
    bool refused = false;
    if (CommitKnownEntries(e, &refused))
        e->refreshData();
    if (refused || !known.hasCurrent())
        return;
    if (!DeleteKnownSignal(known.record(-1, KnownTable)))
        TellKnownRefused(e, known.currentRowid());
    known.refresh();
    e->FillGrid();
    ShowKnownSignal(e);
}

// 0 sort by name, 1 sort by frequency.
void Command5_Click(KnownSignalsEditor* e, int order)
{
    CommitKnownEntries(e);
    e->known().setSource(knownquery::Ordered(order));
    e->known().refresh();
    e->FillGrid();
    ShowKnownSignal(e);
}

// The band's colour, chosen in the colour window.
void Command6_Click(KnownSignalsEditor* e)
{
    DataView& known = e->known();
    known.ensureLoaded();
    if (!known.hasCurrent())
        return;
    const uint32_t old = uint32_t(known.field(QStringLiteral("screencolor")).toLongLong());
    const auto chosen = dialogs().chooseColor(FromRgbValue(old));
    // Cancel stores nothing: a new band without a colour keeps having none.
    if (!chosen)
        return;
    ShownRecord band = known.record(-1, KnownTable);
    if (!SetKnownField(band, QStringLiteral("screencolor"), qint64(ToRgbValue(*chosen))))
        TellKnownRefused(e, known.currentRowid());
    e->refreshData();
    ShowKnownSignal(e);
}

void StoreKnownEntry(KnownSignalsEditor* e, int index, const QString& text)
{
    DataView& known = e->known();
    known.ensureLoaded();
    if (!known.hasCurrent())
        return;
    const auto entry = KnownEntryFor(index, text, double(G.analyzer.unitoffset));
    const qint64 row = e->shownRow() >= 0 ? e->shownRow() : known.currentRowid();
    if (!entry) {
        // A text that is no number keeps the stored value, shown again.
        if (index < 5)
            e->showEntryText(index, e->storedText(index, double(G.analyzer.unitoffset)));
        return;
    }
    ShownRecord band = BandRecord(e, row);
    if (!SetKnownField(band, entry->field, entry->value)) {
        TellKnownRefused(e, row);
        ShowKnownSignal(e);
        return;
    }
    e->refreshData();
    if (index < 5)
        e->showEntryText(index, entry->shown);
}

// Enter in entry box index stores it and moves on to the next box.
void Text3_Enter(KnownSignalsEditor* e, int index, const QString& text)
{
    StoreKnownEntry(e, index, text);
    if (index < 5)
        e->focusEntry(index + 1);
}

}  // namespace

void ConnectLimitEditor(LimitEditor* e)
{
    ConnectCurveEditor(e);
    // The preview and its level labels read the line's range and unit here.
    QObject::connect(e, &LimitEditor::unitShown, e, [](int16_t offset) { G.defEdit.limitUnitOffset = offset; });
    QObject::connect(e, &CurveEditor::rangeShown, e, [](const CurveRange& r) {
        G.defEdit.limitFreqMin = r.freqMin;
        G.defEdit.limitFreqMax = r.freqMax;
        G.defEdit.limitLevelMin = r.levelMin;
        G.defEdit.limitLevelMax = r.levelMax;
    });
    QObject::connect(e, &CurveEditor::previewDue, e, [e] {
        DrawLimitPreview(e->previewSurface(), e->levelStripSurface(), e->freqStripSurface(), CurvePointsOf(e->points()),
                         e->logarithmicShown());
    });
    QObject::connect(e, &LimitEditor::unitChosen, e, [e](const QString& unit) { limDBCombo2_Choose(e, unit); });
    QObject::connect(e, &LimitEditor::radiatedToggled, e, [e](bool on) { limCheck1_Click(e, on); });
    QObject::connect(e, &LimitEditor::logarithmicToggled, e, [e](bool on) { limCheck2_Click(e, on); });
}

void ConnectLossGainEditor(LossGainEditor* e)
{
    ConnectCurveEditor(e);
    // A sign never shown draws the preview unturned, its levels as stored.
    if (G.defEdit.lossGainSign != 1 && G.defEdit.lossGainSign != -1)
        G.defEdit.lossGainSign = 1;
    QObject::connect(e, &LossGainEditor::signShown, e, [](int16_t sign) { G.defEdit.lossGainSign = sign; });
    QObject::connect(e, &CurveEditor::rangeShown, e, [](const CurveRange& r) {
        G.defEdit.lossFreqMin = r.freqMin;
        G.defEdit.lossFreqMax = r.freqMax;
        G.defEdit.lossLevelMin = r.levelMin;
        G.defEdit.lossLevelMax = r.levelMax;
    });
    QObject::connect(e, &CurveEditor::previewDue, e, [e] {
        DrawLossGainPreview(e->previewSurface(), e->levelStripSurface(), e->freqStripSurface(),
                            CurvePointsOf(e->points()));
    });
    QObject::connect(e, &LossGainEditor::typeChosen, e, [e](int index) { lgOption1_MouseUp(e, index); });
}

void ConnectKnownSignalsEditor(KnownSignalsEditor* e)
{
    QObject::connect(e, &KnownSignalsEditor::newEntryClicked, e, [e] { NewKnownEntry(e); });
    QObject::connect(e, &KnownSignalsEditor::deleteEntryClicked, e, [e] { DeleteKnownEntry(e); });
    QObject::connect(e, &KnownSignalsEditor::sortClicked, e, [e](int order) { Command5_Click(e, order); });
    QObject::connect(e, &KnownSignalsEditor::colorClicked, e, [e] { Command6_Click(e); });
    QObject::connect(e, &KnownSignalsEditor::entryConfirmed, e,
                     [e](int index, const QString& text) { Text3_Enter(e, index, text); });
    QObject::connect(e, &KnownSignalsEditor::entryLeft, e,
                     [e](int index, const QString& text) { Text3_LostFocus(e, index, text); });
    QObject::connect(e, &KnownSignalsEditor::bandChosen, e, [e](int row) { DBGrid1_RowColChange(e, row); });
    QObject::connect(e, &KnownSignalsEditor::horizontalToggled, e, [e](bool on) { Check3_MouseUp(e, on); });
    QObject::connect(e, &KnownSignalsEditor::verticalToggled, e, [e](bool on) { Check4_MouseUp(e, on); });
}
