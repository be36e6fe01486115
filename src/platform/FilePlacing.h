#pragma once
// The one way every writer of whole files puts a new file in place and
// follows a link to the file it names.
#include <QString>
#include <functional>

namespace fileplace {

// Moves the complete file `from` to `to` only while nothing of that name
// exists: checking and taking the name is one step, so two writers at the
// same moment never replace each other. 0, or the system's error (EEXIST:
// the name is taken). Tries a rename that refuses to replace, then a hard
// link, then an empty placeholder claimed exclusively, in that order, for
// file systems without the first or the first two.
int PlaceAsNew(const QString& from, const QString& to);

// The file that path names at the end of its whole chain of links; it need
// not exist yet (a dangling link names the file to create). path itself
// when it is no link. Empty, with the system's error in *error, for a loop.
QString EndOfLinks(const QString& path, int* error = nullptr);

// A database file has companions beside it under its name: SQLite keeps its
// rollback journal, its write-ahead log and the log's shared-memory index
// there ("-journal", "-wal", "-shm"), and at its next open plays a journal or
// log it finds into whatever file then bears the name. So they go with the
// file that wrote them, never to a new file.
enum class Placing { Replace, AsNew };
// Puts the complete database file `from` (the caller's own, open nowhere
// else) at `to`: in place of what is there, or only while nothing of that
// name exists, as PlaceAsNew does. The earlier file at `to` is first brought
// to its last committed state (SettleDatabase), which takes its companions;
// what remains of them goes once the new file has the name, and until then
// whoever opens the name waits for it, as for a writer's commit. Companions
// beside a name where no file is belong to no file any more and go first.
// The file at `to` is not replaced while a live connection writes it
// (SQLite's own lock tells it, waited for as briefly as the window's thread
// waits for a lock) or holds it open in write-ahead-log mode; nor is a name
// taken whose journal a live process still holds open, its file gone from
// there: EBUSY, and nothing is placed or removed. 0, or the system's error.
int PlaceDatabase(const QString& from, const QString& to, Placing how);

// Called with the name a database file has just taken through PlaceDatabase,
// before its writer goes on (empty: nothing is called). Another program may
// put its own file at that name the very next moment; tests do so here.
std::function<void(const QString& to)>& AfterPlacing();

}  // namespace fileplace
