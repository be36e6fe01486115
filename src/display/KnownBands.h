#pragma once
// Reading the known frequency bands of the definitions database.
#include "ChartGeometry.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

struct KnownBandRead {
    bool ok = false;  // false: no database, no table or a failed query
    std::vector<KnownBandRow> rows;
};
// The bands in ascending start frequency, read up to and including the first
// one that starts above stopfreq (no later band can be visible). A failed read
// gives no rows at all.
KnownBandRead ReadKnownBands(const QSqlDatabase& db, float stopfreq);

// The name of the first band, by start frequency, that holds frequency f
// (start <= f < stop); none without a database, a table or such a band.
std::optional<QString> KnownBandNameAt(const QSqlDatabase& db, double f);
