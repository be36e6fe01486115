// Loading the selected EMC test from the definitions database.
#include "EmcEngine.h"
#include "EmcState.h"
#include "TestRow.h"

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

// A row with its field names in lower case, as fieldvalue::Field looks them up.
using Row = QVariantMap;

std::optional<QString> Text(const Row& r, const char* name)
{
    const QVariant v = Field(r, name);
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toString();
}

Row RowOf(const QSqlRecord& rec)
{
    Row row;
    for (int i = 0; i < rec.count(); ++i)
        row.insert(rec.fieldName(i).toLower(), rec.value(i));
    return row;
}

std::vector<Row> RowsOf(const QString& sql, const QVariantList& binds = {})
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
        out.push_back(RowOf(q.record()));
    return out;
}

// The first row whose text field equals value, blanks trimmed, whatever the case.
const Row* FindByName(const std::vector<Row>& rows, const char* fieldName, const QString& value)
{
    const QString wanted = value.trimmed();
    for (const Row& r : rows) {
        const auto t = Text(r, fieldName);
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
const std::vector<TestField>& TestFields()
{
    static const std::vector<TestField> f = {
        {"peakdet",
         [](const QVariant& v) {
             auto& e = EmcState();
             if (const auto pd = StoredNumber(v)) {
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
             const auto av = StoredNumber(v);
             EmcState().averageDetector = av && *av != 0 ? 1 : 0;
         }},
        {"rbw",
         [](const QVariant& v) {
             if (const auto rbw = StoredNumber(v)) {
                 if (*rbw == 0)
                     G.analyzer.bandwith = 1000;
                 else if (*rbw == 1)
                     G.analyzer.bandwith = 120;
                 else if (*rbw == 2)
                     G.analyzer.bandwith = 9;
             }
         }},
        {"ref", [](const QVariant& v) { Take(v, G.analyzer.reflevel); }},
        {"atten", [](const QVariant& v) { Take(v, G.analyzer.attenuator); }},
        {"mode", [](const QVariant& v) { Take(v, G.emcTest.testMode); }},
        {"step",
         [](const QVariant& v) {
             auto& e = EmcState();
             if (Take(v, e.stepKHz))
                 e.stepWidth = float(e.stepKHz / 1000.0);
         }},
        {"steptime", [](const QVariant& v) { Take(v, EmcState().stepSweeps); }},
        {"meastime", [](const QVariant& v) { Take(v, G.emcTest.meastime); }},
        {"limitbezug", [](const QVariant& v) { Take(v, G.emcTest.limitbezug); }},
        {"leveldist", [](const QVariant& v) { Take(v, G.emcTest.leveldist); }},
        // No value is not that polarisation, as the tab's unticked box shows it.
        {"horizontal",
         [](const QVariant& v) {
             G.emcTest.horizontal = 0;
             TakeFlag(v, G.emcTest.horizontal);
         }},
        {"vertical",
         [](const QVariant& v) {
             G.emcTest.vertical = 0;
             TakeFlag(v, G.emcTest.vertical);
         }},
        // No value is no ambient pass.
        {"ambient",
         [](const QVariant& v) {
             const auto a = StoredNumber(v);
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

void LoadLimit(const Row& test, const char* column, LimitTarget t)
{
    std::vector<Row> found;
    int32_t nr = 0;
    if (Take(Field(test, column), nr))
        found = RowsOf(QStringLiteral("select * from LimitHead where limitnr = ?"), {nr});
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
    TakeFlag(Field(l, "loga"), t.log);
    t.dist = 0;
    Take(Field(l, "distance"), t.dist);
    t.view = 1;
    t.name = QString();
    Take(Field(l, "limitname"), t.name);
}

// The component number of a configuration slot; an empty slot holds no
// component, whatever the configuration loaded before held there.
int32_t SlotNumber(const QVariant& v)
{
    int32_t nr = 0;
    Take(v, nr);
    return nr;
}

}  // namespace

void LoadEmcTest()
{
    auto& e = EmcState();
    auto& test = G.emcTest;
    auto& a = G.analyzer;
    const auto testRecord = TestRowOrFirst(test.testName.value());
    if (!testRecord)
        return;
    const Row r = RowOf(*testRecord);
    Take(Field(r, "name"), test.testName);

    // Workplace configuration and the antenna distance of slot A.
    auto& w = G.workplace;
    const std::vector<Row> configs = RowsOf(QStringLiteral("select * from config"));
    const Row* c = nullptr;
    e.missingConfiguration.clear();
    if (const auto name = Text(r, "config")) {
        c = FindByName(configs, "configname", *name);
        // A blank name is the test's "no configuration"; any other name that
        // matches none was deleted or renamed since.
        if (!c && !name->trimmed().isEmpty())
            e.missingConfiguration = name->trimmed();
    }
    if (c) {
        Take(Field(*c, "configname"), w.configname);
        w.correctionon = 1;
        w.devicea = SlotNumber(Field(*c, "devicea"));
        w.deviceb = SlotNumber(Field(*c, "deviceb"));
        w.devicec = SlotNumber(Field(*c, "devicec"));
        w.deviced = SlotNumber(Field(*c, "deviced"));
        w.devicee = SlotNumber(Field(*c, "devicee"));
        w.configdist = 0;
        const auto antenna = RowsOf(QStringLiteral("select * from loshead where losnr = ?"), {w.devicea});
        if (!antenna.empty()) {
            const auto typ = StoredNumber(Field(antenna.front(), "lostyp"));
            const auto dist = StoredNumber(Field(antenna.front(), "distance"));
            if (typ && *typ == 0 && dist && *dist > 0)
                w.configdist = float(*dist);
        }
    } else {
        w.configdist = 0;
        w.correctionon = 0;
    }

    G.view.viewsample = 0;
    auto& l = G.limits;
    LoadLimit(r, "peak", {l.maxholdLimitNr, l.lmaxlog, l.lmaxdist, G.view.viewlimitmax, l.maxholdname});
    LoadLimit(r, "average", {l.averageLimitNr, l.lavelog, l.lavedist, G.view.viewlimitave, l.averagename});

    for (const TestField& f : TestFields())
        f.take(Field(r, f.name));

    const std::vector<Row> units = RowsOf(QStringLiteral("select * from unit"));
    const Row* u = nullptr;
    if (const auto name = Text(r, "unit"))
        u = FindByName(units, "unitname", *name);
    if (u) {
        Take(Field(*u, "unitname"), a.unitName);
        Take(Field(*u, "unitoffset"), a.unitoffset);
    } else {
        a.unitName = QStringLiteral("dBmW");
        a.unitoffset = 0;
    }

    const bool range = test.testRangeRequest == 1;
    if (range) {
        test.testRangeRequest = 0;
        Take(Field(r, "stopfreq"), G.scale.stopfreq);
        if (Take(Field(r, "startfreq"), G.scale.startfreq))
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
