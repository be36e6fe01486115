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
// every user has to cope with.
QSqlDatabase MainDb();
bool MainDbOpen();
void CloseMainDb();

enum class VersionVerdict { Unusable, Refused, Warned, Current };
// The version test on an open database: sets databaseVersion and, unless
// refused or unusable, the quasi-peak constants.
VersionVerdict TestDatabaseVersion(const QSqlDatabase& db);

// The points of limit line limitnr from table limitdef, ascending in
// frequency; none when the database or the line is missing.
std::vector<CurvePoint> LimitPoints(int32_t limitnr);
// The EMC test that loading the test called name takes: the stored name of
// that test (blanks trimmed, compared without case), else of the first test
// by name; empty when there is no test.
QString EmcTestNameFor(const QString& name);
