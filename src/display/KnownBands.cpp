/*
 * Reads the bands of the knownsignals table from an open Qt SQL database, in ascending start
 * frequency, and finds the band that holds one frequency. KnownBandNameAt reuses ReadKnownBands
 * and passes the frequency itself as the stop, so the read ends just past it.
 */
#include "KnownBands.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <cmath>

KnownBandRead ReadKnownBands(const QSqlDatabase& db, float stopfreq)
{
    KnownBandRead r;
    if (!db.isValid() || !db.isOpen())
        return r;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from knownsignals order by startfreq")))
        return r;
    const QSqlRecord rec = q.record();
    const int iStart = rec.indexOf(QStringLiteral("startfreq"));
    const int iStop = rec.indexOf(QStringLiteral("stopfreq"));
    const int iMin = rec.indexOf(QStringLiteral("min-level"));
    const int iMax = rec.indexOf(QStringLiteral("max-level"));
    const int iHor = rec.indexOf(QStringLiteral("hor"));
    const int iVer = rec.indexOf(QStringLiteral("ver"));
    const int iColor = rec.indexOf(QStringLiteral("screencolor"));
    const int iName = rec.indexOf(QStringLiteral("signal"));
    // Each of the eight columns is looked up by name once; if any is missing, the result stays not
    // ok and has no rows.
    if (iStart < 0 || iStop < 0 || iMin < 0 || iMax < 0 || iHor < 0 || iVer < 0 || iColor < 0 || iName < 0)
        return r;
    while (q.next()) {
        KnownBandRow row;
        row.startfreq = q.value(iStart).toDouble();
        row.stopfreq = q.value(iStop).toDouble();
        row.minLevel = q.value(iMin).toDouble();
        row.maxLevel = q.value(iMax).toDouble();
        row.hor = q.value(iHor).toLongLong() != 0;
        row.ver = q.value(iVer).toLongLong() != 0;
        row.color = uint32_t(q.value(iColor).toLongLong());
        row.name = q.value(iName).toString();
        r.rows.push_back(row);
        // The row for which BandEndsScan holds is kept, and reading stops after it.
        if (BandEndsScan(row.startfreq, stopfreq))
            break;
    }
    // ok only says the table was read; a read with zero rows still counts as a success.
    r.ok = true;
    return r;
}

std::optional<QString> KnownBandNameAt(const QSqlDatabase& db, double f)
{
    if (!std::isfinite(f))
        return std::nullopt;
    const KnownBandRead read = ReadKnownBands(db, float(f));
    for (const KnownBandRow& row : read.rows) {
        // The test is half-open, so a frequency on the boundary of two adjacent bands belongs to
        // the later band.
        if (row.startfreq <= f && row.stopfreq > f)
            return row.name;
    }
    return std::nullopt;
}
