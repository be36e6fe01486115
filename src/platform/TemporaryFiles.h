#pragma once
// Hidden temporary files that a writer fills beside its target and moves
// into place only when whole. Their names carry the writer's computer, the
// start of that computer and the writer's process id: a leftover of a
// killed writer can then be told from a file that another running instance
// is still writing, and no name a user gives a file is taken for one.
#include <QString>

namespace tempfiles {

// Who may read and change a temporary file: its owner alone, or whoever the
// user's new files admit (the umask decides), for a file that is put in
// place as the user's own file as it is.
enum class Rights { OwnerOnly, AsNewFile };

// Creates a new, empty temporary file for the file named targetName in
// folder; never one that exists. Its path, or empty with the system's reason
// (and its error number in *error, when asked for).
QString CreateFor(const QString& folder, const QString& targetName, QString* reason,
                  Rights rights = Rights::OwnerOnly, int* error = nullptr);

// The name of the temporary file of targetName that process pid of this
// computer writes; unique is six letters or digits.
QString NameFor(const QString& targetName, qint64 pid, const QString& unique);

// True when fileName is such a temporary file (or its database journal)
// whose writer is gone: a process of this computer that no longer runs, or
// one of an earlier start of it. Files of other computers are never taken.
bool IsLeftover(const QString& fileName);

// Removes the leftovers in folder; how many were removed.
int RemoveLeftovers(const QString& folder);

}  // namespace tempfiles
