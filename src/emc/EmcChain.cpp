#include "EmcChain.h"

#include "EmcRunParts.h"
#include "EmcState.h"
#include "TestRow.h"

#include "core/DefinitionsDb.h"
#include "core/State.h"

#include "core/Numbers.h"
#include "core/StoredNumber.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <cmath>
#include <optional>

namespace {

using emcrun::Fixed;

// The first row of `sql` with one bound value; empty when there is none or
// the database cannot be read.
std::optional<QSqlRecord> FirstRow(const QString& sql, const QVariant& bind)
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

// A field of a record as the number it holds.
std::optional<double> FieldNumber(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QLatin1String(name));
    if (i < 0)
        return std::nullopt;
    return StoredNumber(r.value(i));
}

QString JoinedWithAnd(const QStringList& items)
{
    if (items.size() < 2)
        return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.back();
}

QString ShownDistance(float metres)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(metres), 'g', 7) + QStringLiteral(" m");
}

// The row's method: 1 "Step", 0 "Sweep + Step"; none when it has none.
std::optional<int> Method(const QSqlRecord& test)
{
    const auto mode = FieldNumber(test, "mode");
    if (!mode || (*mode != 0 && *mode != 1))
        return std::nullopt;
    return int(*mode);
}

// What the test row lacks for a run; the loader would keep the previous
// test's value in its place without a word. Its yes/no fields are not among
// them: the tab shows an empty one unticked, and the run takes it as "no".
QString MissingSettings(const QSqlRecord& test)
{
    QStringList missing;
    if (!FieldNumber(test, "startfreq"))
        missing << QStringLiteral("start frequency");
    if (!FieldNumber(test, "stopfreq"))
        missing << QStringLiteral("stop frequency");
    if (!FieldNumber(test, "step"))
        missing << QStringLiteral("step width");
    const auto rbw = FieldNumber(test, "rbw");
    if (!rbw || (*rbw != 0 && *rbw != 1 && *rbw != 2))
        missing << QStringLiteral("bandwidth");
    if (!Method(test))
        missing << QStringLiteral("measuring method");
    if (!FieldNumber(test, "ref"))
        missing << QStringLiteral("reference level");
    if (!FieldNumber(test, "atten"))
        missing << QStringLiteral("attenuator");
    if (!FieldNumber(test, "steptime"))
        missing << QStringLiteral("step time");
    const auto detector = FieldNumber(test, "peakdet");
    if (!detector || (*detector != 0 && *detector != 1))
        missing << QStringLiteral("detector");
    if (Method(test) == 0) {
        if (!FieldNumber(test, "meastime"))
            missing << QStringLiteral("sweep time");
        if (!FieldNumber(test, "leveldist"))
            missing << QStringLiteral("limit distance");
        if (!FieldNumber(test, "limitbezug"))
            missing << QStringLiteral("active limit line");
    }
    return JoinedWithAnd(missing);
}

// A stored value the test tab would not have let through (a database made
// elsewhere): a range that cannot be measured, or sweeps per step the step
// counter cannot hold.
QString UnmeasurableSetting(const QSqlRecord& test, const QString& name)
{
    const QString tail = QStringLiteral(" Correct it on the EMC tab.");
    const double start = *FieldNumber(test, "startfreq");
    const double stop = *FieldNumber(test, "stopfreq");
    if (start < 0)
        return QStringLiteral("The start frequency of the test \"%1\" is %2 MHz: a range cannot begin "
                              "below 0 MHz.")
                   .arg(name, Fixed(start, 3)) + tail;
    if (!(RoundFreq3(stop) > RoundFreq3(start)))
        return QStringLiteral("The stop frequency of the test \"%1\" is %2 MHz, not above its start "
                              "frequency of %3 MHz: nothing of it can be measured.")
                   .arg(name, Fixed(stop, 3), Fixed(start, 3)) + tail;
    const double step = *FieldNumber(test, "step");
    if (!(std::nearbyint(step) > 0))
        return QStringLiteral("The step width of the test \"%1\" is %2 kHz: it gives no grid of "
                              "frequencies to measure.")
                   .arg(name, Fixed(step, 0)) + tail;
    const double sweeps = *FieldNumber(test, "steptime");
    if (std::nearbyint(sweeps) < 1 || std::nearbyint(sweeps) > 100)
        return QStringLiteral("The step time of the test \"%1\" is %2: it must be 1 to 100.")
                   .arg(name, Fixed(sweeps, 0)) + tail;
    return QString();
}

// A component number of a configuration slot that names no component.
QString MissingComponent(const QString& test)
{
    const auto& w = G.workplace;
    for (int slot = 0; slot < 5; ++slot) {
        const int32_t losnr = w.device(slot);
        if (losnr <= 0)
            continue;  // an empty slot
        if (FirstRow(QStringLiteral("select losnr from loshead where losnr = ?"), losnr))
            continue;
        return QStringLiteral("The workplace configuration \"%1\" of the test \"%2\" names a component in "
                              "slot %3 (No. %4) that does not exist: its results would lack that "
                              "correction. Choose a component for the slot or clear it.")
            .arg(w.configname.trimmed(), test, QString(QChar(u'A' + slot)), QString::number(losnr));
    }
    return QString();
}

// A component whose curve does not reach every frequency the run stores a
// result at (the test's range, its ends included): those results would
// lack its correction without a word.
QString UncoveredRange(const QString& test)
{
    const auto& w = G.workplace;
    const float start = RoundFreq3(G.scale.startfreq);
    const float stop = RoundFreq3(G.scale.stopfreq);
    for (int slot = 0; slot < 5; ++slot) {
        const int32_t losnr = w.device(slot);
        if (losnr <= 0)
            continue;
        const auto head = FirstRow(QStringLiteral("select LosName from loshead where losnr = ?"), losnr);
        const QString component = head ? head->value(0).toString().trimmed() : QString::number(losnr);
        const QString where = QStringLiteral("The component \"%1\" in slot %2 of the workplace configuration "
                                             "\"%3\"")
                                  .arg(component, QString(QChar(u'A' + slot)), w.configname.trimmed());
        const auto extent = FirstRow(QStringLiteral("select count(frequency), min(frequency), max(frequency) "
                                                    "from losdef where losnr = ?"),
                                     losnr);
        if (!extent || extent->value(0).toInt() == 0)
            return where + QStringLiteral(" has no curve points: the results of the test \"%1\" would lack "
                                          "its correction. Enter its curve or clear the slot.")
                               .arg(test);
        const float low = extent->value(1).toFloat();
        const float high = extent->value(2).toFloat();
        QStringList gaps;
        if (low > start)
            gaps << QStringLiteral("from %1 to %2 MHz").arg(Fixed(start, 3), Fixed(low, 3));
        if (high < stop)
            gaps << QStringLiteral("from %1 to %2 MHz").arg(Fixed(high, 3), Fixed(stop, 3));
        if (gaps.isEmpty())
            continue;
        return where + QStringLiteral(" has a curve from %1 to %2 MHz, short of the range of the test \"%3\" "
                                      "(%4 to %5 MHz): %6 its results would lack that correction. Extend "
                                      "the curve or narrow the test's range.")
                           .arg(Fixed(low, 3), Fixed(high, 3), test, Fixed(start, 3), Fixed(stop, 3),
                                JoinedWithAnd(gaps));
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
        const auto nr = FieldNumber(row, l.column);
        if (!nr || std::nearbyint(*nr) == 0)
            continue;
        const qint64 limitnr = qint64(std::nearbyint(*nr));
        if (FirstRow(QStringLiteral("select limitnr from LimitHead where limitnr = ?"), limitnr))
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

// Every level of a run is referred to the distance of limit line 1 (or, when
// that line states none, measured at the configuration's distance); a line 2
// for another distance would be judged that far off, in the marking, on the
// chart and in the report alike.
QString DisagreeingDistances(const QString& test)
{
    const auto& l = G.limits;
    const auto& w = G.workplace;
    if (G.view.viewlimitave != 1 || !(l.lavedist > 0))
        return QString();
    const bool byLine1 = G.view.viewlimitmax == 1 && l.lmaxdist > 0;
    const float levels = byLine1 ? l.lmaxdist : (w.correctionon == 1 && w.configdist > 0 ? w.configdist : 0.0f);
    if (!(levels > 0) || levels == l.lavedist)
        return QString();
    const double off = std::fabs(20.0 * std::log10(double(levels) / double(l.lavedist)));
    const QString tail = QStringLiteral(", so its average results would be judged %1 dB off. Choose limit lines "
                                        "for one distance.")
                             .arg(Fixed(off, 2));
    if (byLine1)
        return QStringLiteral("The peak limit line \"%1\" of the test \"%2\" is for %3 and its average "
                              "limit line \"%4\" for %5: a run refers every level to the %3 of the peak line")
                   .arg(l.maxholdname.trimmed(), test, ShownDistance(l.lmaxdist), l.averagename.trimmed(),
                        ShownDistance(l.lavedist)) +
               tail;
    return QStringLiteral("The average limit line \"%1\" of the test \"%2\" is for %3, while its peak limit "
                          "line states no distance: a run keeps every level at the %4 of the workplace "
                          "configuration \"%5\"")
               .arg(l.averagename.trimmed(), test, ShownDistance(l.lavedist), ShownDistance(w.configdist),
                    w.configname.trimmed()) +
           tail;
}

// Why the definitions database cannot be read now (another program holds
// it); empty when it can.
QString DefinitionsUnreadable()
{
    const QSqlDatabase db = MainDb();
    if (!db.isValid() || !db.isOpen())
        return QString();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("select count(*) from test")))
        return QString();
    return DefinitionsReadFailure(db);
}

// Why the records the run relies on could not be read, when they could not.
QString readFailure;

QString ReadRefusal(const QString& test)
{
    return QStringLiteral("The test \"%1\" cannot be read: %2.").arg(test, readFailure) + QChar(13) + QChar(13) +
           G.paths.mainDbPath.trimmed();
}

QString ChainRefusal()
{
    const QString test = G.emcTest.testName.trimmed();
    const auto row = TestRow(test, &readFailure);
    if (!row && !readFailure.isEmpty())
        return ReadRefusal(test);
    if (!row)
        return QStringLiteral("The test \"%1\" does not exist: there is no test to start.").arg(test);
    if (const QString missing = MissingSettings(*row); !missing.isEmpty())
        return QStringLiteral("The test \"%1\" has no %2: nothing of it can be measured. Complete the test "
                              "on the EMC tab.")
            .arg(test, missing);
    if (const QString bad = UnmeasurableSetting(*row, test); !bad.isEmpty())
        return bad;
    const QString configuration = EmcState().missingConfiguration;
    if (!configuration.isEmpty())
        return QStringLiteral("The workplace configuration \"%1\" of the test \"%2\" does not exist: "
                              "its results would lack the correction. Choose a configuration for the "
                              "test or clear it.")
            .arg(configuration, test);
    if (G.workplace.correctionon == 1) {
        if (const QString component = MissingComponent(test); !component.isEmpty())
            return component;
        if (const QString gap = UncoveredRange(test); !gap.isEmpty())
            return gap;
    }
    if (const QString line = MissingLimitLine(*row, test); !line.isEmpty())
        return line;
    if (const QString active = UnusableActiveLine(test); !active.isEmpty())
        return active;
    return DisagreeingDistances(test);
}

}  // namespace

QString RunChainRefusal()
{
    readFailure.clear();
    const QString refusal = ChainRefusal();
    if (refusal.isEmpty() || !readFailure.isEmpty())
        return refusal;
    // A record that could not be read is not missing: the user is told why
    // it could not be read, not that it does not exist.
    readFailure = DefinitionsUnreadable();
    return readFailure.isEmpty() ? refusal : ReadRefusal(G.emcTest.testName.trimmed());
}

QString RunChainTitle()
{
    // A test that could not be read has no method to name.
    if (!readFailure.isEmpty())
        return QStringLiteral("EMC - Start");
    const auto row = TestRow(G.emcTest.testName.trimmed());
    const auto method = row ? Method(*row) : std::nullopt;
    if (!method)
        return QStringLiteral("EMC - Start");
    return *method == 1 ? QStringLiteral("EMC - Stepped") : QStringLiteral("EMC - Sweep + Step");
}
