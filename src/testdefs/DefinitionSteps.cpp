#include "TestDefs.h"

#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "platform/Dialogs.h"

#include <algorithm>

// The steps of the create / copy and delete windows of tests and
// configurations.

namespace testdefs {

namespace {
const QString AddNewTitle = QStringLiteral("Add new");
}  // namespace

const DefinitionKind& TestKind()
{
    static const DefinitionKind k{
        QStringLiteral("test"), QStringLiteral("Name"), QStringLiteral("EMC-Test"),
        QStringList{QStringLiteral("config"), QStringLiteral("peak"), QStringLiteral("average"),
                    QStringLiteral("startfreq"), QStringLiteral("stopfreq"), QStringLiteral("peakdet"),
                    QStringLiteral("avdet"), QStringLiteral("rbw"), QStringLiteral("ref"),
                    QStringLiteral("unit"), QStringLiteral("atten"), QStringLiteral("horizontal"),
                    QStringLiteral("vertical"), QStringLiteral("mode"), QStringLiteral("leveldist"),
                    QStringLiteral("meastime"), QStringLiteral("limitbezug"), QStringLiteral("ambient"),
                    QStringLiteral("step"), QStringLiteral("steptime"), QStringLiteral("tgon")},
        &G.defEdit.lastTestName};
    return k;
}

const DefinitionKind& ConfigKind()
{
    static const DefinitionKind k{QStringLiteral("config"), QStringLiteral("ConfigName"),
                                  QStringLiteral("Configuration"),
                                  QStringList{QStringLiteral("DeviceA"), QStringLiteral("DeviceB"),
                                              QStringLiteral("DeviceC"), QStringLiteral("DeviceD"),
                                              QStringLiteral("DeviceE")},
                                  &G.defEdit.lastConfigName};
    return k;
}

namespace {
bool IsTest(const DefinitionKind& kind)
{
    return &kind == &TestKind();
}

// Said once when the database refuses an insert, an update or a deletion of
// a dialog, with its reason.
QString FailedText(const DefinitionKind& kind, const QString& name, const QString& done)
{
    const QString reason = DefinitionsRefusal().isEmpty() ? QStringLiteral("the database refused the change")
                                                         : DefinitionsRefusal();
    return kind.kindWord + QStringLiteral(" ( ") + name + QStringLiteral(" ) could not be ") + done +
           QStringLiteral(": ") + reason + QStringLiteral(".") + QChar(13) + QChar(13) +
           G.paths.mainDbPath.trimmed();
}
}  // namespace

void RefreshKind(const DefinitionKind& kind)
{
    // The dialogs change the table through views of their own: the tab's
    // view is read again so that it shows (and writes) the stored record,
    // and lists the new names. A deleted record is not shown any longer.
    if (IsTest(kind)) {
        DataView& t = TestViews().testData1;
        if (!t.reload())
            t.findFirst(QStringLiteral("Name"), G.emcTest.testName.trimmed());
        ShowEmcTest();
    } else {
        TestViews().conData2.reload();
        ShowConfiguration();
    }
}

void TakeUpKind(const DefinitionKind& kind)
{
    if (IsTest(kind)) {
        TestViews().testData1.refresh();
        if (Hooks().loadEmcTest)
            Hooks().loadEmcTest();
        ShowLoadedEmcTest();
    } else {
        // The tab keeps the configuration it shows unless that was deleted.
        TestViews().conData2.reload();
        ShowConfiguration();
    }
}

AddResult AddNewDefinition(const DefinitionKind& kind, DataView& source, DataView& dest, const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return AddResult::EmptyName;
    AddResult result = AddResult::Added;
    // The table as it is now: another window may have added the name meanwhile.
    dest.refresh();
    if (NameTooLong(name)) {
        dialogs().message(AddNewTitle, QStringLiteral("The name should not be longer than 80 characters"));
        result = AddResult::TooLong;
    } else if (dest.findFirst(kind.nameField, name)) {
        dialogs().message(AddNewTitle, kind.kindWord + QStringLiteral(" exist ( ") + name + QStringLiteral(" )"));
        result = AddResult::Duplicate;
    } else if (!dest.add({{kind.nameField, name}})) {
        dialogs().message(AddNewTitle, FailedText(kind, name, QStringLiteral("added")));
        result = AddResult::Failed;
    } else {
        source.refresh();
        dest.refresh();
        dest.findFirst(kind.nameField, name);
        *kind.lastName = dest.field(kind.nameField).toString();
        if (!IsTest(kind) && !kind.lastName->isEmpty()) {
            DataView& conf = TestViews().conData2;
            conf.reload();
            conf.findFirst(QStringLiteral("ConfigName"), kind.lastName->trimmed());
            ShowConfiguration();
        }
    }
    RefreshKind(kind);
    return result;
}

bool CopyDefinition(const DefinitionKind& kind, DataView& source, DataView& dest)
{
    // Rows read from a file that is no longer the definitions database are
    // not copied (nor read anew, which would put both on their first row).
    const bool fromOpenFile = !source.stale() && !dest.stale();
    if (fromOpenFile) {
        source.ensureLoaded();
        dest.ensureLoaded();
    }
    if (source.isEmpty() || dest.isEmpty() || !source.hasCurrent() || !dest.hasCurrent())
        return false;
    bool copied = false;
    if (fromOpenFile) {
        DataView::Fields fields;
        for (const QString& f : kind.copyFields)
            fields.emplace_back(f, source.field(f));
        const ShownRecord from = source.record();
        copied = dest.update(fields, &from);
    } else {
        DefinitionsWriteAllowed(std::min(source.generation(), dest.generation()));  // records why
    }
    if (!copied) {
        dialogs().message(QStringLiteral("Copy"),
                          FailedText(kind, dest.field(kind.nameField).toString().trimmed(), QStringLiteral("copied")));
        // The names chosen, as stored now, for the next "Copy".
        source.reread(kind.nameField);
        dest.reread(kind.nameField);
    }
    RefreshKind(kind);
    return copied;
}

QString DeleteDefinition(const DefinitionKind& kind, DataView& view, const QString& shownName)
{
    view.ensureLoaded();
    if (view.isEmpty())
        return {};
    // Only the definition the box names is deleted; a typed name that no
    // row bears deletes nothing.
    if (!view.findFirst(kind.nameField, shownName))
        return view.field(kind.nameField).toString();
    if (!view.deleteCurrent()) {
        dialogs().message(kind.table == QStringLiteral("test") ? QStringLiteral("Delete EMC-Test")
                                                               : QStringLiteral("Delete Configurations"),
                          FailedText(kind, view.field(kind.nameField).toString().trimmed(), QStringLiteral("deleted")));
        view.reread(kind.nameField);  // the names as stored now
        RefreshKind(kind);
        return view.field(kind.nameField).toString();
    }
    view.refresh();
    if (view.isEmpty()) {
        // The tab's lists no longer offer the last one deleted.
        RefreshKind(kind);
        return {};
    }
    const QString first = view.field(kind.nameField).toString();
    RefreshKind(kind);
    return first;
}

}  // namespace testdefs
