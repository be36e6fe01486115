#include "EmcChain.h"

#include "EmcRunParts.h"
#include "EmcState.h"
#include "TestRow.h"

#include "core/DefinitionsDb.h"
#include "core/State.h"

#include "core/Numbers.h"
#include "core/StoredNumber.h"
#include "link/Protocol.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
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

// A stored number as it is, in the user's locale: 15, 12.5.
QString ShownNumber(double v)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'g', 7);
}

QString ShownDistance(float metres)
{
    return ShownNumber(double(metres)) + QStringLiteral(" m");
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
    if (!FieldNumber(test, "rbw"))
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
// elsewhere): a range that cannot be measured, a step that gives no grid in
// it, or sweeps per step the step counter cannot hold.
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
    // In kHz as the step is stored, the range in the 0.001 MHz its rows have.
    const double rangeKHz = std::round((double(RoundFreq3(stop)) - double(RoundFreq3(start))) * 1000.0);
    if (std::nearbyint(step) > rangeKHz)
        return QStringLiteral("The step width of the test \"%1\" is %2 kHz, wider than its range of %3 kHz "
                              "(%4 to %5 MHz): no step of it lies inside the range.")
                   .arg(name, Fixed(std::nearbyint(step), 0), Fixed(rangeKHz, 0), Fixed(start, 3),
                        Fixed(stop, 3)) +
               tail;
    const double sweeps = *FieldNumber(test, "steptime");
    if (std::nearbyint(sweeps) < 1 || std::nearbyint(sweeps) > 100)
        return QStringLiteral("The step time of the test \"%1\" is %2: it must be 1 to 100.")
                   .arg(name, Fixed(sweeps, 0)) + tail;
    return QString();
}

// What the analyzer's field of `query` takes, in words: "0, 10, 20, 30 or
// 40 dB", "-99.8 to -27.0 dBm".
QString TakenValues(const proto::ReplyFact& fact, const QString& unit, int decimals)
{
    if (fact.allowedCount == 0)
        return QStringLiteral("%1 to %2 %3").arg(Fixed(fact.lo, decimals), Fixed(fact.hi, decimals), unit);
    std::vector<int> values(fact.allowed.begin(), fact.allowed.begin() + fact.allowedCount);
    std::sort(values.begin(), values.end());
    QStringList shown;
    for (int v : values)
        shown << QString::number(v);
    const QString last = shown.takeLast();
    return shown.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last + QLatin1Char(' ') + unit;
}

// A stored field the run sends to the analyzer with a value that the
// analyzer's field cannot take: the run would fail on its echo with the
// link taken for lost, after the file was made.
QString UnacceptedSetting(const QSqlRecord& test, const QString& name)
{
    const proto::ModelLimits anyModel;
    // The value as the line carries it: the reference level with one decimal.
    const double ref = *FieldNumber(test, "ref");
    const double refSent = proto::FormatPattern(SingleValue(float(ref)), 2, 1).toDouble();
    const double atten = SingleValue(float(*FieldNumber(test, "atten")));
    const double rbw = *FieldNumber(test, "rbw");
    // The stored bandwidth is a choice of three: 0 1000 kHz, 1 120 kHz, 2 9 kHz.
    const std::optional<double> rbwKHz = rbw == 0 ? 1000.0 : rbw == 1 ? 120.0 : rbw == 2 ? 9.0
                                                                                     : std::optional<double>();
    const struct {
        const char* query;
        QString field;
        std::optional<double> sent;
        QString shown;
        QString unit;
        int decimals;
    } fields[] = {
        {"#rl", QStringLiteral("reference level"), refSent, Fixed(ref, 1) + QStringLiteral(" dBm"),
         QStringLiteral("dBm"), 1},
        {"#at", QStringLiteral("attenuator"), atten, ShownNumber(atten) + QStringLiteral(" dB"),
         QStringLiteral("dB"), 0},
        {"#bw", QStringLiteral("bandwidth"), rbwKHz,
         QStringLiteral("stored as %1, which stands for no bandwidth").arg(ShownNumber(rbw)), QStringLiteral("kHz"),
         0},
    };
    for (const auto& f : fields) {
        const proto::ReplyFact* fact = proto::FindReplyFact(QLatin1String(f.query));
        if (!fact || (f.sent && proto::FittingValue(*f.sent, QLatin1String(f.query), anyModel)))
            continue;
        return QStringLiteral("The %1 of the test \"%2\" is %3: the analyzer takes %4. Correct it on the "
                              "EMC tab.")
            .arg(f.field, name, f.shown, TakenValues(*fact, f.unit, f.decimals));
    }
    return QString();
}

// The range the run stores its results in, rounded as its rows are: the
// test's range up to the analyzer's highest frequency. The highest frequency
// is the identified analyzer's; before the analyzer is online a stop above
// what every model reaches leaves the range unknown (none) until it is.
struct StoredRange {
    float start = 0;
    float stop = 0;
    bool cutAtTop = false;  // the analyzer's highest frequency ends it
};
std::optional<StoredRange> RunStoredRange()
{
    StoredRange r;
    r.start = RoundFreq3(G.scale.startfreq);
    r.stop = RoundFreq3(G.scale.stopfreq);
    if (G.link.linkOnline == 1) {
        const float top = RoundFreq3(G.link.maxFrequency);
        if (G.link.maxFrequency > 0 && top < r.stop) {
            r.stop = top;
            r.cutAtTop = true;
        }
        return r;
    }
    float everyModel = proto::Models.front().maxFrequency;
    for (const auto& m : proto::Models)
        everyModel = std::min(everyModel, m.maxFrequency);
    if (r.stop > RoundFreq3(everyModel))
        return std::nullopt;
    return r;
}

// "the range of the test "X" (30.000 to 1000.000 MHz)", or the part of it
// below the analyzer's highest frequency.
QString StoredRangeText(const StoredRange& r, const QString& test)
{
    const QString range = QStringLiteral("(%1 to %2 MHz)").arg(Fixed(r.start, 3), Fixed(r.stop, 3));
    if (r.cutAtTop)
        return QStringLiteral("the range of the test \"%1\" up to the analyzer's highest frequency %2")
            .arg(test, range);
    return QStringLiteral("the range of the test \"%1\" %2").arg(test, range);
}

// The parts of the stored range that a curve or a line from `low` to `high`
// does not reach: "from 30.000 to 50.000 MHz and from ...".
QStringList Gaps(const StoredRange& r, float low, float high)
{
    QStringList gaps;
    if (low > r.start)
        gaps << QStringLiteral("from %1 to %2 MHz").arg(Fixed(r.start, 3), Fixed(low, 3));
    if (high < r.stop)
        gaps << QStringLiteral("from %1 to %2 MHz").arg(Fixed(high, 3), Fixed(r.stop, 3));
    return gaps;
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
// result at (the stored range, its ends included): those results would
// lack its correction without a word.
QString UncoveredRange(const QString& test)
{
    const auto& w = G.workplace;
    const auto range = RunStoredRange();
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
        if (!range)
            continue;  // told once the analyzer is known
        const float low = extent->value(1).toFloat();
        const float high = extent->value(2).toFloat();
        const QStringList gaps = Gaps(*range, low, high);
        if (gaps.isEmpty())
            continue;
        return where + QStringLiteral(" has a curve from %1 to %2 MHz, short of %3: %4 its results would lack "
                                      "that correction. Extend the curve or narrow the test's range.")
                           .arg(Fixed(low, 3), Fixed(high, 3), StoredRangeText(*range, test),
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

// A "Sweep + Step" test marks its critical frequencies on its active line:
// a row below its first point or above its last would be passed unjudged.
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
    const QString line = (average ? l.averagename : l.maxholdname).trimmed();
    const std::vector<CurvePoint> points = LimitPoints(nr);
    if (points.empty())
        return QStringLiteral("The %1 limit line \"%2\" of the test \"%3\" has no points: a Sweep + "
                              "Step test marks its critical frequencies on it.")
            .arg(kind, line, test);
    if (points.size() == 1)
        return QStringLiteral("The %1 limit line \"%2\" of the test \"%3\" has one point only: a Sweep + "
                              "Step test marks its critical frequencies on a line of two points or more.")
            .arg(kind, line, test);
    const auto range = RunStoredRange();
    if (!range)
        return QString();  // told once the analyzer is known
    const float low = points.front().frequency;
    const float high = points.back().frequency;
    const QStringList gaps = Gaps(*range, low, high);
    if (gaps.isEmpty())
        return QString();
    return QStringLiteral("The %1 limit line \"%2\" runs from %3 to %4 MHz, short of %5: %6 no level would "
                          "be judged against it, and a level over the limit there would pass unmarked. Extend "
                          "the line or narrow the test's range.")
        .arg(kind, line, Fixed(low, 3), Fixed(high, 3), StoredRangeText(*range, test), JoinedWithAnd(gaps));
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
    if (const QString bad = UnacceptedSetting(*row, test); !bad.isEmpty())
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
