#pragma once
// A writer that ends inside its transaction (killed, or the machine went
// down) leaves its rollback journal beside the database file, and the next
// connection plays it into whatever file then bears the name: SQLite cannot
// tell whether that is the file the journal was written for. A backup copied
// over the file, another file moved to its name, or the file changed since,
// would take the dead writer's pages. So a journal is judged before a file is
// opened, and one that is not the file's own is set aside beside it under a
// name that says so, never removed; the file is then opened as it is.
//
// A journal is the file's own when what playing it changes is what its
// writer changed, judged by what the file is, never by when it was written
// (one sync of a slow medium takes seconds): the journal's page size is the
// file's; the file is no shorter than the journal's original size; and the
// file's first page is still the journal's copy of it, or that copy as its
// writer's commit wrote it (change counter one higher, the fixed part of the
// header unchanged; a user version that is no mark may change). Every file
// this program makes carries a mark of its own in that header (FileMarkOf),
// with the program's application id, so two files of one kind differ there, and a
// file restored from before the writer's last commits differs in its change
// counter. Where the journal holds no first page (a writer whose cache
// overflowed had not changed it yet), the file's header must still give the
// journal's original size. A journal whose playing changes nothing is
// played, whichever file it was for.
#include <QString>
#include <vector>

namespace leftjournal {

// The name a journal that is not the file's own is given, beside the file;
// a number follows when that name is taken.
constexpr char SetAsideSuffix[] = ".not-this-file";

enum class Verdict {
    None,      // no journal that a connection would play now (none, empty, a live writer's)
    Plays,     // the file's own, or changing nothing: the next connection rolls it back
    SetAside,  // not the file's own: renamed; the file opens as it is
    Stays,     // not the file's own and it could not be renamed, or no file at all: the file must not be opened
};

struct Judgement {
    Verdict verdict = Verdict::None;
    QString aside;   // SetAside: the journal's new path
    QString reason;  // Stays: why, in the user's words
};

// Judges the journal beside the database file at path (the name as SQLite
// opens it), holding the file as SQLite's exclusive lock does meanwhile,
// and sets it aside when it is not the file's own. A file that cannot be
// written here, or that a live connection holds (its lock still taken
// after busyTimeoutMs), is left as it is: nothing is played into it then.
Judgement Judge(const QString& path, int busyTimeoutMs);

// A journal set aside by Judge: the file it lay beside, and its new path.
struct SetAside {
    QString file;
    QString aside;
};
// The journals set aside since the last call, oldest first.
std::vector<SetAside> TakeSetAside();
// What the user is told of one of them: one sentence, and the file.
QString SetAsideText(const SetAside& s);
// Tells the user of each journal set aside since the last call (or
// TakeSetAside), in a message under title.
void TellSetAside(const QString& title);

}  // namespace leftjournal
