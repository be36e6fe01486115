/*
 * Keeps the one shared set of definition views and the helpers that read row fields and store into
 * the current EMC test. Every store goes through the test view's update. A refused store is
 * reported by the test's name, but only when a test is current.
 */
#include "TestDefs.h"
#include "StoredFields.h"

#include "core/DefinitionsDb.h"
#include "core/Numbers.h"
#include "core/StoredNumber.h"

#include <cmath>

void TestDefViews::refreshAll()
{
    for (DataView* d : {&testData1, &testData2, &testData3, &testData4, &conData1, &conData2, &conData3})
        d->refresh();
}

// A function-local static, so every caller shares the same views, built on the first call.
TestDefViews& TestViews()
{
    static TestDefViews v;
    return v;
}

namespace testdefs {

// A field of a row; nothing when it holds no number.
std::optional<double> Number(const QVariant& v)
{
    return StoredNumber(v);
}

std::optional<QString> Text(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> Flag(const QVariant& v)
{
    if (const auto d = Number(v))
        return *d != 0;
    return std::nullopt;
}

// Cuts towards zero before the range check: with count 3, 2.9 gives 2, -0.5 gives 0 and 3.2 gives
// nothing.
std::optional<int> Index(const std::optional<double>& v, int count)
{
    if (!v)
        return std::nullopt;
    const int i = int(std::trunc(*v));
    if (i < 0 || i >= count)
        return std::nullopt;
    return i;
}

QVariant Single(float v)
{
    return SingleValue(v);
}

DataView& Tests()
{
    return TestViews().testData1;
}

bool StoreTestFields(const DataView::Fields& fields, const ShownRecord* source)
{
    DataView& t = Tests();
    if (t.update(fields, source))
        return true;
    // No test shown: nothing was meant to be stored.
    if (!t.hasCurrent())
        return false;
    // The message names the test by the Name field of the current row.
    TellDefinitionNotStored(QStringLiteral("Testsettings"), QStringLiteral("The change of the test"),
                            t.field(QStringLiteral("Name")).toString());
    return false;
}

bool StoreTest(const QString& field, const QVariant& value)
{
    return StoreTestFields({{field, value}});
}
}  // namespace testdefs
