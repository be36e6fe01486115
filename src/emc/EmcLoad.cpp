// Loading the selected EMC test from the definitions database.
#include "EmcEngine.h"
#include "EmcState.h"

#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <optional>

namespace {

using Row = QSqlRecord;

// Every field is taken on its own: an empty or unreadable field leaves the
// member it feeds as it was.
QVariant field(const Row& r, const char* name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : r.value(i);
}
std::optional<double> number(const Row& r, const char* name)
{
    const QVariant v = field(r, name);
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}
std::optional<QString> text(const Row& r, const char* name)
{
    const QVariant v = field(r, name);
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toString();
}
std::optional<bool> boolean(const Row& r, const char* name)
{
    const auto v = number(r, name);
    if (!v)
        return std::nullopt;
    return *v != 0;
}
template <typename T>
bool wholeInto(const Row& r, const char* name, T& target, double lo, double hi)
{
    const auto v = number(r, name);
    if (!v)
        return false;
    const double n = std::nearbyint(*v);
    if (n < lo || n > hi)
        return false;
    target = T(n);
    return true;
}

std::vector<Row> rowsOf(const QString& sql, const QVariantList& binds = {})
{
    std::vector<Row> out;
    const QSqlDatabase db = MainDb();
    if (!db.isValid() || !db.isOpen())
        return out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return out;
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        return out;
    while (q.next())
        out.push_back(q.record());
    return out;
}

// The first row whose text field equals value, blanks trimmed, whatever the case.
const Row* findByName(const std::vector<Row>& rows, const char* fieldName, const QString& value)
{
    const QString wanted = value.trimmed();
    for (const Row& r : rows) {
        const auto t = text(r, fieldName);
        if (t && t->trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

struct LimitTarget {
    int32_t& nr;
    int16_t& log;
    float& dist;
    uint8_t& view;
    FixedText<80>& name;
};

void loadLimit(const Row& test, const char* column, LimitTarget t)
{
    std::vector<Row> found;
    int32_t nr = 0;
    if (wholeInto(test, column, nr, -2147483648.0, 2147483647.0))
        found = rowsOf(QStringLiteral("select * from LimitHead where limitnr = ?"), {nr});
    if (found.empty()) {
        t.nr = 0;
        t.name = QStringLiteral("Not set");
        t.log = 0;
        t.dist = 0;
        t.view = 0;
        return;
    }
    const Row& l = found.front();
    t.nr = nr;
    if (const auto b = boolean(l, "loga"))
        t.log = *b ? -1 : 0;
    if (const auto d = number(l, "distance"))
        t.dist = float(*d);
    t.view = 1;
    if (const auto n = text(l, "limitname"))
        t.name = *n;
}

}  // namespace

void LoadEmcTest()
{
    auto& e = EmcState();
    auto& test = G.emcTest;
    auto& a = G.analyzer;
    const std::vector<Row> tests = rowsOf(QStringLiteral("select * from test order by Name collate nocase"));
    if (tests.empty())
        return;
    const Row* t = findByName(tests, "name", test.testName.value());
    if (!t)
        t = &tests.front();
    const Row& r = *t;
    if (const auto n = text(r, "name"))
        test.testName = *n;

    // Workplace configuration and the antenna distance of slot A.
    auto& w = G.workplace;
    const std::vector<Row> configs = rowsOf(QStringLiteral("select * from config"));
    const Row* c = nullptr;
    e.missingConfiguration.clear();
    if (const auto name = text(r, "config")) {
        c = findByName(configs, "configname", *name);
        // A blank name is the test's "no configuration"; any other name that
        // matches none was deleted or renamed since.
        if (!c && !name->trimmed().isEmpty())
            e.missingConfiguration = name->trimmed();
    }
    if (c) {
        if (const auto n = text(*c, "configname"))
            w.configname = *n;
        w.correctionon = 1;
        wholeInto(*c, "devicea", w.devicea, -2147483648.0, 2147483647.0);
        wholeInto(*c, "deviceb", w.deviceb, -2147483648.0, 2147483647.0);
        wholeInto(*c, "devicec", w.devicec, -2147483648.0, 2147483647.0);
        wholeInto(*c, "deviced", w.deviced, -2147483648.0, 2147483647.0);
        wholeInto(*c, "devicee", w.devicee, -2147483648.0, 2147483647.0);
        w.configdist = 0;
        const auto antenna = rowsOf(QStringLiteral("select * from loshead where losnr = ?"), {w.devicea});
        if (!antenna.empty()) {
            const auto typ = number(antenna.front(), "lostyp");
            const auto dist = number(antenna.front(), "distance");
            if (typ && *typ == 0 && dist && *dist > 0)
                w.configdist = float(*dist);
        }
    } else {
        w.configdist = 0;
        w.correctionon = 0;
    }

    G.view.viewsample = 0;
    auto& l = G.limits;
    loadLimit(r, "peak", {l.maxholdLimitNr, l.lmaxlog, l.lmaxdist, G.view.viewlimitmax, l.maxholdname});
    loadLimit(r, "average", {l.averageLimitNr, l.lavelog, l.lavedist, G.view.viewlimitave, l.averagename});

    if (const auto pd = number(r, "peakdet")) {
        if (*pd == 1) {
            e.peakDetector = 1;
            e.qpeakDetector = 1;
        } else if (*pd == 0) {
            e.peakDetector = 1;
            e.qpeakDetector = 0;
        }
    }
    if (const auto av = boolean(r, "avdet"))
        e.averageDetector = *av ? 1 : 0;
    else
        e.averageDetector = 0;
    if (const auto rbw = number(r, "rbw")) {
        if (*rbw == 0)
            a.bandwith = 1000;
        else if (*rbw == 1)
            a.bandwith = 120;
        else if (*rbw == 2)
            a.bandwith = 9;
    }

    const std::vector<Row> units = rowsOf(QStringLiteral("select * from unit"));
    const Row* u = nullptr;
    if (const auto name = text(r, "unit"))
        u = findByName(units, "unitname", *name);
    if (u) {
        if (const auto n = text(*u, "unitname"))
            a.unitName = *n;
        if (const auto o = number(*u, "unitoffset"))
            a.unitoffset = float(*o);
    } else {
        a.unitName = QStringLiteral("dBmW");
        a.unitoffset = 0;
    }

    if (const auto v = number(r, "ref"))
        a.reflevel = float(*v);
    if (const auto v = number(r, "atten"))
        a.attenuator = float(*v);
    wholeInto(r, "mode", test.testMode, 0, 255);
    if (wholeInto(r, "step", e.stepKHz, -32768, 32767))
        e.stepWidth = float(e.stepKHz / 1000.0);
    wholeInto(r, "steptime", e.stepSweeps, 0, 255);

    const bool range = test.testRangeRequest == 1;
    if (range) {
        test.testRangeRequest = 0;
        if (const auto v = number(r, "stopfreq"))
            G.scale.stopfreq = float(*v);
        if (const auto v = number(r, "startfreq")) {
            G.scale.startfreq = float(*v);
            a.centerfreq = G.scale.startfreq;
        }
        G.view.viewaverage = e.averageDetector == 1 ? 1 : 0;
        G.view.viewmaxhold = e.peakDetector == 1 ? 1 : 0;
        G.view.viewqpeak = e.qpeakDetector == 1 ? 1 : 0;
        G.modeState.mode = test.testMode == 0 ? 2 : 1;
    }
    a.span = 1000;

    wholeInto(r, "meastime", test.meastime, -32768, 32767);
    wholeInto(r, "limitbezug", test.limitbezug, 0, 255);
    if (const auto v = number(r, "leveldist"))
        test.leveldist = float(*v);
    if (const auto v = boolean(r, "horizontal"))
        test.horizontal = *v ? -1 : 0;
    if (const auto v = boolean(r, "vertical"))
        test.vertical = *v ? -1 : 0;
    test.ambient = 0;
    if (const auto v = boolean(r, "ambient"))
        test.ambient = *v ? 1 : 0;

    if (Hooks().showEmcTest)
        Hooks().showEmcTest(range);
}
