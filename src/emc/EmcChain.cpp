#include "EmcChain.h"

#include "EmcState.h"

#include "core/DefinitionsDb.h"
#include "core/State.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <cmath>
#include <optional>

namespace {

// The first row of `sql` with one bound value; empty when there is none or
// the database cannot be read.
std::optional<QSqlRecord> firstRow(const QString& sql, const QVariant& bind)
{
    const QSqlDatabase db = MainDb();
    if (!db.isValid() || !db.isOpen())
        return std::nullopt;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return std::nullopt;
    q.addBindValue(bind);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.record();
}

// A field as a finite number; none for an empty field or text.
std::optional<double> number(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QLatin1String(name));
    if (i < 0 || r.value(i).isNull())
        return std::nullopt;
    bool ok = false;
    const double d = r.value(i).toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

QString JoinedWithAnd(const QStringList& items)
{
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.back();
}

// What the test row lacks for a run; the loader would keep the previous
// test's value in its place without a word.
QString MissingSettings(const QSqlRecord& test)
{
    QStringList missing;
    if (!number(test, "startfreq"))
        missing << QStringLiteral("start frequency");
    if (!number(test, "stopfreq"))
        missing << QStringLiteral("stop frequency");
    const auto step = number(test, "step");
    if (!step || !(std::nearbyint(*step) > 0))
        missing << QStringLiteral("step width");
    const auto rbw = number(test, "rbw");
    if (!rbw || (*rbw != 0 && *rbw != 1 && *rbw != 2))
        missing << QStringLiteral("bandwidth");
    const auto mode = number(test, "mode");
    if (!mode || (*mode != 0 && *mode != 1))
        missing << QStringLiteral("measuring method");
    if (!number(test, "ref"))
        missing << QStringLiteral("reference level");
    if (!number(test, "atten"))
        missing << QStringLiteral("attenuator");
    return JoinedWithAnd(missing);
}

// A component number of a configuration slot that names no component.
QString MissingComponent(const QString& test)
{
    const auto& w = G.workplace;
    for (int slot = 0; slot < 5; ++slot) {
        const int32_t losnr = w.device(slot);
        if (losnr <= 0)
            continue;  // an empty slot
        if (firstRow(QStringLiteral("select losnr from loshead where losnr = ?"), losnr))
            continue;
        return QStringLiteral("The workplace configuration \"%1\" of the test \"%2\" names a component in "
                              "slot %3 (No. %4) that does not exist: its results would lack that "
                              "correction. Choose a component for the slot or clear it.")
            .arg(w.configname.trimmed(), test, QString(QChar(u'A' + slot)), QString::number(losnr));
    }
    return QString();
}

// A limit line number of the test that names no limit line (0 is "none").
QString MissingLimitLine(const QSqlRecord& row, const QString& test)
{
    const struct {
        const char* column;
        const char* kind;
    } lines[] = {{"peak", "peak"}, {"average", "average"}};
    for (const auto& l : lines) {
        const auto nr = number(row, l.column);
        if (!nr || std::nearbyint(*nr) == 0)
            continue;
        const qint64 limitnr = qint64(std::nearbyint(*nr));
        if (firstRow(QStringLiteral("select limitnr from LimitHead where limitnr = ?"), limitnr))
            continue;
        return QStringLiteral("The %1 limit line (No. %2) of the test \"%3\" does not exist: its results "
                              "could not be judged against it. Choose a limit line for the test or clear it.")
            .arg(QLatin1String(l.kind), QString::number(limitnr), test);
    }
    return QString();
}

// A "Sweep + Step" test marks its critical frequencies on its active line.
QString UnusableActiveLine(const QString& test)
{
    const auto& t = G.emcTest;
    const auto& l = G.limits;
    if (t.testMode == 1)
        return QString();
    const bool average = t.limitbezug != 0;
    const int32_t nr = average ? l.averageLimitNr : l.maxholdLimitNr;
    const QString kind = average ? QStringLiteral("average") : QStringLiteral("peak");
    if (nr == 0)
        return QStringLiteral("The test \"%1\" has no %2 limit line (Not set): a Sweep + Step test "
                              "marks its critical frequencies on it.")
            .arg(test, kind);
    if (LimitPoints(nr).empty())
        return QStringLiteral("The %1 limit line \"%2\" of the test \"%3\" has no points: a Sweep + "
                              "Step test marks its critical frequencies on it.")
            .arg(kind, (average ? l.averagename : l.maxholdname).trimmed(), test);
    return QString();
}

// The row the loader made the current test (the first of that name, blanks
// trimmed, whatever the case); none when the table is empty.
std::optional<QSqlRecord> TestRow(const QString& name)
{
    const QSqlDatabase db = MainDb();
    if (!db.isValid() || !db.isOpen())
        return std::nullopt;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from test order by Name collate nocase")))
        return std::nullopt;
    while (q.next()) {
        const QVariant v = q.value(QStringLiteral("Name"));
        if (!v.isNull() && v.toString().trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return q.record();
    }
    return std::nullopt;
}

}  // namespace

QString RunChainRefusal()
{
    const QString test = G.emcTest.testName.trimmed();
    const auto row = TestRow(test);
    if (!row)
        return QStringLiteral("The test \"%1\" does not exist: there is no test to start.").arg(test);
    if (const QString missing = MissingSettings(*row); !missing.isEmpty())
        return QStringLiteral("The test \"%1\" has no %2: nothing of it can be measured. Complete the test "
                              "on the EMC tab.")
            .arg(test, missing);
    const QString configuration = EmcState().missingConfiguration;
    if (!configuration.isEmpty())
        return QStringLiteral("The workplace configuration \"%1\" of the test \"%2\" does not exist: "
                              "its results would lack the correction. Choose a configuration for the "
                              "test or clear it.")
            .arg(configuration, test);
    if (G.workplace.correctionon == 1) {
        if (const QString component = MissingComponent(test); !component.isEmpty())
            return component;
    }
    if (const QString line = MissingLimitLine(*row, test); !line.isEmpty())
        return line;
    return UnusableActiveLine(test);
}
