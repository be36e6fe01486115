#pragma once
// The stored curve definitions behind the editors and their dialogs: limit
// lines (LimitHead + limitdef) and loss/gain components (loshead + losdef).
// Plain functions on the definitions database, testable without a window.
// Table and field names are fixed here; user names only ever reach SQL as
// bound values.
#include "core/Names.h"
#include "core/StoredRecord.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <vector>

class DataView;

enum class DefKind { Limit, LossGain };

struct DefTables {
    QString head;       // head table
    QString points;     // point table
    QString nameField;  // LimitName / LosName
    QString nrField;    // limitnr / losnr
};
const DefTables& TablesOf(DefKind k);

// The queries of the record views (each names its rowid "rid").
namespace defquery {
// The editors' head lists, by name.
QString EditorHeads(DefKind k);
// The points of one definition (bind its number), ascending in frequency.
QString Points(DefKind k);
// The create/copy and delete dialogs' destination list: all limit lines in
// table order; loss/gain components numbered above 0, by name.
QString DestinationHeads(DefKind k);
// The create/copy dialog's source list: all rows in table order.
QString SourceHeads(DefKind k);
QString Units();
}  // namespace defquery

struct CurvePointRow {
    qint64 rowid = -1;
    float frequency = 0;  // MHz
    float level = 0;      // as stored
};
std::vector<CurvePointRow> CurvePoints(DefKind k, qint32 nr);
std::vector<CurvePointRow> CurvePointsOf(const DataView& view);

// The whole-dB offset of a unit, halves rounded to the even neighbour.
int16_t LimitUnitOffset(double unitoffset);
// +1 antenna and loss, -1 gain; nothing for another type (the sign stays).
std::optional<int16_t> LossGainSign(int lostyp);

// Preview ranges of a curve: the lowest frequency when above 1 MHz (else 0),
// the highest frequency, the lowest and highest stored level. Nothing for no points.
struct CurveRange {
    float freqMin = 0, freqMax = 0, levelMin = 0, levelMax = 0;
};
std::optional<CurveRange> ComputeCurveRange(const std::vector<CurvePointRow>& points);

// Entered and shown levels: limit lines store dBm (entered - unit offset),
// loss/gain curves store entered x sign.
float LimitStoredLevel(double entered, int16_t offset);
double LimitShownLevel(float stored, int16_t offset);
float LossStoredLevel(double entered, int16_t sign);
double LossShownLevel(float stored, int16_t sign);

// Every write below names the head row as the window shows it (ShownHead)
// and is refused, with its reason recorded (DefinitionsRefusal()), when that
// row is no longer the one shown (core/StoredRecord.h), was read from a
// file that is no longer the definitions database, or the database refuses.
ShownRecord ShownHead(DefKind k, const DataView& heads, int row = -1);

// Stores a point of the definition head: the point the user chose
// (chosenRowid, when it is a point of it at that frequency) gets the level;
// else the point at that frequency (compared at single precision); else a
// new point is added. False when nothing was stored.
bool StorePoint(DefKind k, const ShownRecord& head, float frequency, float storedLevel, qint64 chosenRowid = -1);
// Deletes a point of the definition head.
bool DeletePoint(DefKind k, const ShownRecord& head, qint64 pointRowid);

enum class AddResult { EmptyName, TooLong, NoCounter, Exists, Added, Failed };
struct AddOutcome {
    AddResult result = AddResult::Failed;
    QString name;       // the name trimmed
    qint32 number = 0;  // the number given (Added)
    qint64 rowid = -1;  // the new head row (Added)
};
// "Add New": a head row with the name (trimmed; an empty name and one longer
// than core/Names.h allows are refused) and the next number, one above the
// larger of MeasureCount's counter and the highest number in use (a counter
// left behind never hands out a number that holds points), counter and row
// in one transaction. A name that the destination list holds
// (compared without regard to case) is refused.
AddOutcome AddNewDefinition(DefKind k, const QString& typed);

// "Copy": the source's head settings onto the destination and every source
// point whose frequency the destination lacked before the copy (so a step
// stored as two points at one frequency arrives whole), in one transaction.
// Nothing happens when the source has no points. True when the copy was
// stored; refused (when given) is set when the database refused it.
bool CopyDefinition(DefKind k, const ShownRecord& source, const ShownRecord& dest, bool* refused = nullptr);

// Deletes the head row and every point of its number, in one transaction.
// A loss/gain component numbered 0 or lower is never deleted.
bool DeleteDefinition(DefKind k, const ShownRecord& head);

// Writes one field of a head row (bound fields of the editors).
bool SetHeadField(DefKind k, const ShownRecord& head, const QString& field, const QVariant& value);
