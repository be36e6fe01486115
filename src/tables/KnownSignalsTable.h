#pragma once
// The table of known frequency bands ("Known bands"): functions on table
// knownsignals, which the tab of ui/KnownSignals.h shows and edits.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace knownquery {
// 0 by name, 1 by start frequency; rows without a value first.
QString Ordered(int order);
// The table's own fields, in the order of the editor's grid.
const QStringList& Fields();
}

// A new band with no field set; its rowid. Each write is refused, with its
// reason recorded (DefinitionsRefusal()), when the database refuses it or the
// band was read (readGeneration) from a file no longer open.
std::optional<qint64> AddKnownSignal();
bool DeleteKnownSignal(qint64 rowid, int readGeneration = -1);
// One field of a band; only the table's own fields are accepted.
bool SetKnownField(qint64 rowid, const QString& field, const QVariant& value, int readGeneration = -1);

// What an Enter in entry box index (0..5) stores: the field and its value,
// and the text the box shows afterwards. Nothing when the entry stores nothing
// (a frequency that is no number).
struct KnownEntry {
    QString field;
    QVariant value;
    QString shown;
};
std::optional<KnownEntry> KnownEntryFor(int index, const QString& text, double unitoffset);
