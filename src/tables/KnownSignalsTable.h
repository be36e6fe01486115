#pragma once
// The table of known frequency bands ("Known bands"): functions on table
// knownsignals, which the tab of ui/KnownSignals.h shows and edits.
#include "core/StoredRecord.h"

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

inline const QString KnownTable = QStringLiteral("knownsignals");

// A new band with no field set; its rowid. Each write is refused, with its
// reason recorded (DefinitionsRefusal()), when the database refuses it or
// the band is no longer the one the editor read (core/StoredRecord.h).
std::optional<qint64> AddKnownSignal();
bool DeleteKnownSignal(const ShownRecord& band);
// One field of a band; only the table's own fields are accepted. A new name
// becomes the one band goes by.
bool SetKnownField(ShownRecord& band, const QString& field, const QVariant& value);

// What an Enter in entry box index (0..5) stores: the field and its value,
// and the text the box shows afterwards. Nothing when the entry stores nothing
// (a frequency that is no number).
struct KnownEntry {
    QString field;
    QVariant value;
    QString shown;
};
std::optional<KnownEntry> KnownEntryFor(int index, const QString& text, double unitoffset);
