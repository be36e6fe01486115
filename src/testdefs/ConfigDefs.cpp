/*
 * Builds the workplace configuration tab's contents from three record views: conData1 lists the
 * components for slot A, conData3 those for slots B to E, and conData2 the configurations, whose
 * fields DeviceA to DeviceE hold component numbers (losnr). ComputeConfigurationShow re-reads all
 * three and turns each slot's number into a name; ChooseConfiguration moves the current
 * configuration; ChooseComponent stores a chosen component's number into a slot of the current
 * configuration. ShowConfiguration computes the contents and passes them to the tab's hook.
 */
#include "TestDefs.h"
#include "StoredFields.h"

#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "link/Trigger.h"

// The workplace configuration tab: the chain of components it shows and
// what a choice in it stores.

namespace testdefs {

ConfigurationShow ComputeConfigurationShow()
{
    TestDefViews& v = TestViews();
    v.conData1.refresh();
    v.conData3.refresh();
    // As stored now: another program may have changed the configuration shown.
    v.conData2.reread(QStringLiteral("ConfigName"));
    ConfigurationShow s;
    s.allComponents = v.conData1.column(QStringLiteral("LosName"));
    s.lossGainComponents = v.conData3.column(QStringLiteral("LosName"));
    s.configurations = v.conData2.column(QStringLiteral("ConfigName"));
    // Without a current configuration only the three lists are filled and shown stays false.
    if (v.conData2.isEmpty() || !v.conData2.hasCurrent())
        return s;
    s.shown = true;
    s.name = v.conData2.field(QStringLiteral("ConfigName")).toString();
    static const char* slotFields[5] = {"DeviceA", "DeviceB", "DeviceC", "DeviceD", "DeviceE"};
    for (int i = 0; i < 5; ++i) {
        DataView& list = i == 0 ? v.conData1 : v.conData3;
        const auto nr = Number(v.conData2.field(QLatin1String(slotFields[i])));
        // A slot holding no number, or one not found in its list, keeps an empty name.
        if (!nr || !list.findFirst(QStringLiteral("losnr"), *nr))
            continue;
        s.slotNames[size_t(i)] = list.field(QStringLiteral("LosName")).toString();
        // Only slot A can mark an antenna: a component with lostyp 0 there shows its Distance, 0
        // when that field is not a number.
        if (i == 0 && Number(list.field(QStringLiteral("lostyp"))).value_or(-1) == 0) {
            s.antenna = true;
            s.distance = PlainNumberText(Number(list.field(QStringLiteral("Distance"))).value_or(0));
        }
    }
    return s;
}

bool ChooseConfiguration(const QString& text)
{
    DataView& c = TestViews().conData2;
    c.ensureLoaded();
    if (c.isEmpty())
        return false;
    // Whether the name was found is not checked; the redraw shows whatever row is current.
    c.findFirst(QStringLiteral("ConfigName"), text.trimmed());
    ShowConfiguration();
    return true;
}

ComponentChoice ChooseComponent(int slot, const QString& text)
{
    static const char* slotFields[5] = {"DeviceA", "DeviceB", "DeviceC", "DeviceD", "DeviceE"};
    TestDefViews& v = TestViews();
    DataView& list = slot == 0 ? v.conData1 : v.conData3;
    list.ensureLoaded();
    ComponentChoice c;
    // A slot outside 0..4 is reported like an empty list, so the caller redraws nothing.
    if (slot < 0 || slot > 4 || list.isEmpty()) {
        c.listEmpty = true;
        return c;
    }
    c.found = list.findFirst(QStringLiteral("LosName"), text);
    if (!c.found)
        return c;
    if (slot == 0 && Number(list.field(QStringLiteral("lostyp"))).value_or(-1) == 0) {
        c.antenna = true;
        c.distance = PlainNumberText(Number(list.field(QStringLiteral("Distance"))).value_or(0));
    }
    v.conData2.ensureLoaded(QStringLiteral("ConfigName"));
    // The component's number stands for it only in the file it was read from.
    const ShownRecord component = list.record();
    // A failed store is told only while a configuration is current; with none it fails silently.
    if (!v.conData2.update({{QLatin1String(slotFields[slot]), list.field(QStringLiteral("losnr"))}}, &component) &&
        v.conData2.hasCurrent())
        TellDefinitionNotStored(QStringLiteral("Workplace configuration"),
                                QStringLiteral("The change of the configuration"),
                                v.conData2.field(QStringLiteral("ConfigName")).toString());
    return c;
}

}  // namespace testdefs

// Without the hook the views are still re-read but nothing is shown.
void ShowConfiguration()
{
    const testdefs::ConfigurationShow s = testdefs::ComputeConfigurationShow();
    if (Hooks().showConfigurationTab)
        Hooks().showConfigurationTab(s);
}
