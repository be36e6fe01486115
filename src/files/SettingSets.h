#pragma once
// Named setting sets: rows of table settings of the definitions database,
// each a name and 22 values of the shared state. The save and load dialogs
// are thin; their commands live here and work on the shared state.
#include "core/Names.h"

#include <QString>
#include <optional>
#include <vector>

namespace settingsets {

constexpr int MinNameLength = 4;

struct Entry {
    qint64 row = 0;  // rowid
    QString name;
};

// The stored sets in the order of their names (letter case not significant).
std::vector<Entry> List();
// The same; none when the database is open but the sets cannot be read
// (another program holds it), with the reason in *why.
std::optional<std::vector<Entry>> ReadList(QString* why = nullptr);
// The first set in that order whose name equals name, letter case not
// significant; the name is taken as given.
std::optional<Entry> Find(const QString& name);
// Stores name and the 22 values of the shared state into the set found
// (existing, read at readGeneration), or into a new row when there is none.
// Limit line 1's number goes into "averagename" and limit line 2's into
// "maxholdname": stored sets depend on this pairing. Refused, with the reason
// recorded (DefinitionsRefusal()), when the database refuses it or the set is
// no longer the one found (core/StoredRecord.h).
bool Write(const QString& name, const std::optional<Entry>& existing, int readGeneration = -1);
// Reads the 22 values of row into the shared state; an empty column leaves
// its member as it was. False when the row cannot be read; *why then says
// why when the database could not be read (empty for a row that is gone).
bool Read(qint64 row, QString* why = nullptr);
// Deletes the set shown (read at readGeneration).
bool Remove(const Entry& set, int readGeneration = -1);

// The save command of the save dialog, with its messages. True when the set
// was stored and the dialog is to close.
bool SaveCommand(const QString& typedName);

enum class LoadOutcome { NoSets, Loaded, NotFound, Unreadable };
// The load command of the load dialog: loads the set named (blanks at both
// ends removed), sets the frequency axis from centre and span and refreshes
// the settings panels; an unknown name is reported. The dialog closes
// unless there are no sets.
LoadOutcome LoadCommand(const QString& comboText);

// True when a typed key is to be discarded from a name box holding text:
// a character that would make the name longer than 80 characters. Erasing
// is never refused.
bool DiscardNameKey(const QString& text, const QString& keyText, bool hasSelection);

// Closing a setting-set dialog: a mode switch that waited for it runs now.
void PerformPendingModeSwitch(bool toEmc);

}  // namespace settingsets
