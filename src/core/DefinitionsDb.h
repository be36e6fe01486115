#pragma once
// Opening, version test and selection of the definitions database.
#include <QSqlDatabase>
#include <QString>
#include <vector>

struct CurvePoint;

inline const QString DefaultDbName = QStringLiteral("default.mdb");
inline const QString TemplateDbName = QStringLiteral("RK720.mdb");
constexpr float CurrentDbVersion = 1.1f;

// Start-up: opens the database named by mainDbPath, tests its version and
// reads the quasi-peak constants; offers the selection when it is unusable.
void OpenDefinitionsDatabase();
// Lets the user choose another database file.
void SelectDatabase();
// True when the file at path opens as a definitions database: every table of
// the program and a version row.
bool IsUsableDefinitionsDatabase(const QString& path);
// Start-up could not make the default database from the template (a line
// naming the template and why); a failing database step adds it to its
// message. An empty line: nothing was wrong.
void NoteTemplateProblem(const QString& line);
// Points the data-bound views at mainDbPath.
void BindDataControls();

// The open definitions database; an invalid handle when none is open, which
// every user has to cope with. Each call first looks whether the file at
// mainDbPath is still the one open (CheckDefinitionsFile).
QSqlDatabase MainDb();
bool MainDbOpen();
void CloseMainDb();

// ---- the file open and the file at its path ----------------------------------
// Changes whenever another file becomes the definitions database (a
// selection, or a file put in place of the open one): record numbers read
// before belong to the file of their number only.
int DefinitionsGeneration();
// When another definitions database has been put at mainDbPath while the
// program runs (a backup put back, a copy that replaced the file), the new
// file becomes the one open: the user meant it to be the database, and the
// file open before is gone. A file there that cannot be used (removed, not a
// definitions database) leaves the open one in use, and nothing can be stored
// until a usable one is back. Either is told once, after the current event,
// and the windows then read the definitions anew.
void CheckDefinitionsFile();

// ---- storing definitions ----------------------------------------------------------
// Every writer of a definition asks first: false when nothing may be written,
// because the file at mainDbPath is not the one open or the records the
// writer acts on were read from a file no longer open (readGeneration, when
// given, the DefinitionsGeneration() they were read at). When true, the
// connection has forgotten the pages it read before: what follows reads the
// file as it is now, also where another file was copied over it in place.
bool DefinitionsWriteAllowed(int readGeneration = -1);
// A statement on the definitions database failed: its reason is recorded.
void NoteDefinitionsRefusal(const QSqlDatabase& db);
void NoteDefinitionsRefusal(const QString& reason);
// Why the last write of a definition was refused, in the user's words; empty
// when none was refused since the last DefinitionsWriteAllowed().
QString DefinitionsRefusal();
// Tells the user once that subject ("The change of the test") could not be
// stored for the record name, with the recorded reason and the file.
void TellDefinitionNotStored(const QString& title, const QString& subject, const QString& name);
// Why the definitions database cannot be written at all (the file or its
// folder), in the user's words; empty when it can.
QString DefinitionsWriteObstacle(const QString& path);
// Another program's lock on the definitions database was met: for a short
// while statements fail at once instead of each waiting for it.
void DefinitionsLockMet();
// A record was not found as a window showed it (another file copied over
// the open one, another program's change): once the current event is over,
// every window reads the definitions anew.
void RereadDefinitionsLater();
// Why the last statement on the definitions database, a read that failed,
// failed, in the user's words: another program holds it, or the database's
// reason; empty when no database is open.
QString DefinitionsReadFailure(const QSqlDatabase& db);

enum class VersionVerdict { Unusable, Refused, Warned, Current };
// The version test on an open database: sets databaseVersion and, unless
// refused or unusable, the quasi-peak constants.
VersionVerdict TestDatabaseVersion(const QSqlDatabase& db);

// The points of limit line limitnr from table limitdef, ascending in
// frequency; none when the database or the line is missing.
std::vector<CurvePoint> LimitPoints(int32_t limitnr);
// The EMC test that loading the test called name takes: the stored name of
// that test (blanks trimmed, compared without case), else of the first test
// by name; empty when there is no test, or when the tests cannot be read
// (*unreadable then says why).
QString EmcTestNameFor(const QString& name, QString* unreadable = nullptr);
