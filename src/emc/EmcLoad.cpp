// Loading the selected EMC test from the definitions database.
#include "EmcEngine.h"
#include "EmcState.h"

#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"

#include "files/FieldValue.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <optional>

namespace {

using namespace fieldvalue;

// A row with its field names in lower case, as fieldvalue::field looks them up.
using Row = QVariantMap;

std::optional<QString> text(const Row& r, const char* name)
{
    const QVariant v = field(r, name);
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toString();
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
    while (q.next()) {
        const QSqlRecord rec = q.record();
        Row row;
        for (int i = 0; i < rec.count(); ++i)
            row.insert(rec.fieldName(i).toLower(), rec.value(i));
        out.push_back(row);
    }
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

struct TestField {
    const char* name;
    std::function<void(const QVariant&)> take;
};

// The fields of a test row that go straight into the shared state, each on
// its own: an empty or unreadable field leaves the member it feeds as it
// was, unless its entry says otherwise.
const std::vector<TestField>& testFields()
{
    static const std::vector<TestField> f = {
        {"peakdet",
         [](const QVariant& v) {
             auto& e = EmcState();
             if (const auto pd = number(v)) {
                 if (*pd == 1) {
                     e.peakDetector = 1;
                     e.qpeakDetector = 1;
                 } else if (*pd == 0) {
                     e.peakDetector = 1;
                     e.qpeakDetector = 0;
                 }
             }
         }},
        // No value is no average detector.
        {"avdet",
         [](const QVariant& v) {
             const auto av = number(v);
             EmcState().averageDetector = av && *av != 0 ? 1 : 0;
         }},
        {"rbw",
         [](const QVariant& v) {
             if (const auto rbw = number(v)) {
                 if (*rbw == 0)
                     G.analyzer.bandwith = 1000;
                 else if (*rbw == 1)
                     G.analyzer.bandwith = 120;
                 else if (*rbw == 2)
                     G.analyzer.bandwith = 9;
             }
         }},
        {"ref", [](const QVariant& v) { take(v, G.analyzer.reflevel); }},
        {"atten", [](const QVariant& v) { take(v, G.analyzer.attenuator); }},
        {"mode", [](const QVariant& v) { take(v, G.emcTest.testMode); }},
        {"step",
         [](const QVariant& v) {
             auto& e = EmcState();
             if (take(v, e.stepKHz))
                 e.stepWidth = float(e.stepKHz / 1000.0);
         }},
        {"steptime", [](const QVariant& v) { take(v, EmcState().stepSweeps); }},
        {"meastime", [](const QVariant& v) { take(v, G.emcTest.meastime); }},
        {"limitbezug", [](const QVariant& v) { take(v, G.emcTest.limitbezug); }},
        {"leveldist", [](const QVariant& v) { take(v, G.emcTest.leveldist); }},
        // No value is not that polarisation, as the tab's unticked box shows it.
        {"horizontal",
         [](const QVariant& v) {
             G.emcTest.horizontal = 0;
             takeFlag(v, G.emcTest.horizontal);
         }},
        {"vertical",
         [](const QVariant& v) {
             G.emcTest.vertical = 0;
             takeFlag(v, G.emcTest.vertical);
         }},
        // No value is no ambient pass.
        {"ambient",
         [](const QVariant& v) {
             const auto a = number(v);
             G.emcTest.ambient = a && *a != 0 ? 1 : 0;
         }},
    };
    return f;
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
    if (take(field(test, column), nr))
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
    // The line's own fields, empty ones included: an empty distance states
    // none (no distance term), not the distance of the line loaded before.
    t.log = 0;
    takeFlag(field(l, "loga"), t.log);
    t.dist = 0;
    take(field(l, "distance"), t.dist);
    t.view = 1;
    t.name = QString();
    take(field(l, "limitname"), t.name);
}

// The component number of a configuration slot; an empty slot holds no
// component, whatever the configuration loaded before held there.
int32_t slotNumber(const QVariant& v)
{
    int32_t nr = 0;
    take(v, nr);
    return nr;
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
    take(field(r, "name"), test.testName);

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
        take(field(*c, "configname"), w.configname);
        w.correctionon = 1;
        w.devicea = slotNumber(field(*c, "devicea"));
        w.deviceb = slotNumber(field(*c, "deviceb"));
        w.devicec = slotNumber(field(*c, "devicec"));
        w.deviced = slotNumber(field(*c, "deviced"));
        w.devicee = slotNumber(field(*c, "devicee"));
        w.configdist = 0;
        const auto antenna = rowsOf(QStringLiteral("select * from loshead where losnr = ?"), {w.devicea});
        if (!antenna.empty()) {
            const auto typ = number(field(antenna.front(), "lostyp"));
            const auto dist = number(field(antenna.front(), "distance"));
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

    for (const TestField& f : testFields())
        f.take(field(r, f.name));

    const std::vector<Row> units = rowsOf(QStringLiteral("select * from unit"));
    const Row* u = nullptr;
    if (const auto name = text(r, "unit"))
        u = findByName(units, "unitname", *name);
    if (u) {
        take(field(*u, "unitname"), a.unitName);
        take(field(*u, "unitoffset"), a.unitoffset);
    } else {
        a.unitName = QStringLiteral("dBmW");
        a.unitoffset = 0;
    }

    const bool range = test.testRangeRequest == 1;
    if (range) {
        test.testRangeRequest = 0;
        take(field(r, "stopfreq"), G.scale.stopfreq);
        if (take(field(r, "startfreq"), G.scale.startfreq))
            a.centerfreq = G.scale.startfreq;
        G.view.viewaverage = e.averageDetector == 1 ? 1 : 0;
        G.view.viewmaxhold = e.peakDetector == 1 ? 1 : 0;
        G.view.viewqpeak = e.qpeakDetector == 1 ? 1 : 0;
        G.modeState.mode = test.testMode == 0 ? 2 : 1;
    }
    a.span = 1000;

    if (Hooks().showEmcTest)
        Hooks().showEmcTest(range);
}
