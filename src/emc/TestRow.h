#pragma once
// The test row a run and the loader use: the first row in name order whose
// name matches, blanks trimmed, whatever the case.
#include <QSqlRecord>
#include <QString>
#include <optional>

// None when no name matches or the database cannot be read; readFailure,
// when given, then says why it could not be read (empty when it could).
std::optional<QSqlRecord> TestRow(const QString& name, QString* readFailure = nullptr);
// The loader's choice: that row, or the first test in name order when no
// name matches; none only when the table is empty or unreadable.
std::optional<QSqlRecord> TestRowOrFirst(const QString& name);
