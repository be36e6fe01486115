/*
 * Stores and loads named sets of analyzer, view and limit settings as rows of the settings table
 * in the main definitions database. Columns() pairs each stored column with a getter for saving
 * and a setter for loading, so Write and Read walk one list in one order. SaveCommand and
 * LoadCommand check the name the user typed, report problems in message boxes, and then call Write
 * or Read. An existing row is changed or deleted through UpdateRecord or DeleteRecord, together
 * with the definitions generation read before the list was looked at. After a load, the scale's
 * start and stop frequencies are worked out from the loaded center and span.
 */
#include "SettingSets.h"

#include "FieldValue.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/StoredRecord.h"
#include "core/State.h"
#include "link/Commands.h"
#include "platform/Dialogs.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

using namespace fieldvalue;

namespace settingsets {

namespace {

const QChar CR(13);
const QString AppTitle = QStringLiteral("RK720N");

// name is both the SQL column and the key that Read looks up in its lower-cased field map.
struct Column {
    const char* name;
    std::function<QVariant()> value;             // for the save
    std::function<void(const QVariant&)> take;   // for the load
};

// The 22 columns after name, in the order they are written and read.
const std::vector<Column>& Columns()
{
    // The vector is built once, on the first call; its lambdas read and write G each time they
    // run, not when they are built.
    static const std::vector<Column> c = {
        {"centerfreq", [] { return QVariant(double(G.analyzer.centerfreq)); }, [](const QVariant& x) { Take(x, G.analyzer.centerfreq); }},
        {"reflevel", [] { return QVariant(double(G.analyzer.reflevel)); }, [](const QVariant& x) { Take(x, G.analyzer.reflevel); }},
        {"attenuator", [] { return QVariant(double(G.analyzer.attenuator)); }, [](const QVariant& x) { Take(x, G.analyzer.attenuator); }},
        {"bandwith", [] { return QVariant(int(G.analyzer.bandwith)); }, [](const QVariant& x) { Take(x, G.analyzer.bandwith); }},
        {"videofilter", [] { return QVariant(int(G.analyzer.videofilter)); }, [](const QVariant& x) { Take(x, G.analyzer.videofilter); }},
        {"span", [] { return QVariant(int(G.analyzer.span)); }, [](const QVariant& x) { Take(x, G.analyzer.span); }},
        {"unit", [] { return QVariant(G.analyzer.unitName.value()); }, [](const QVariant& x) { Take(x, G.analyzer.unitName); }},
        {"correctionon", [] { return QVariant(int(G.workplace.correctionon)); }, [](const QVariant& x) { Take(x, G.workplace.correctionon); }},
        {"configname", [] { return QVariant(G.workplace.configname.value()); }, [](const QVariant& x) { Take(x, G.workplace.configname); }},
        {"readmode", [] { return QVariant(int(G.analyzer.readmode)); }, [](const QVariant& x) { Take(x, G.analyzer.readmode); }},
        {"viewsample", [] { return QVariant(int(G.view.viewsample)); }, [](const QVariant& x) { Take(x, G.view.viewsample); }},
        {"viewaverage", [] { return QVariant(int(G.view.viewaverage)); }, [](const QVariant& x) { Take(x, G.view.viewaverage); }},
        {"viewmaxhold", [] { return QVariant(int(G.view.viewmaxhold)); }, [](const QVariant& x) { Take(x, G.view.viewmaxhold); }},
        {"viewb", [] { return QVariant(int(G.view.viewb)); }, [](const QVariant& x) { Take(x, G.view.viewb); }},
        {"viewab", [] { return QVariant(int(G.view.viewab)); }, [](const QVariant& x) { Take(x, G.view.viewab); }},
        {"viewlimitmax", [] { return QVariant(int(G.view.viewlimitmax)); }, [](const QVariant& x) { Take(x, G.view.viewlimitmax); }},
        {"viewlimitave", [] { return QVariant(int(G.view.viewlimitave)); }, [](const QVariant& x) { Take(x, G.view.viewlimitave); }},
        // Crossed against their names, as every stored set has them.
        {"averagename", [] { return QVariant(G.limits.maxholdLimitNr); }, [](const QVariant& x) { Take(x, G.limits.maxholdLimitNr); }},
        {"maxholdname", [] { return QVariant(G.limits.averageLimitNr); }, [](const QVariant& x) { Take(x, G.limits.averageLimitNr); }},
        {"tgon", [] { return QVariant(int(G.analyzer.tgon)); }, [](const QVariant& x) { Take(x, G.analyzer.tgon); }},
        {"tglevel", [] { return QVariant(double(G.analyzer.tglevel)); }, [](const QVariant& x) { Take(x, G.analyzer.tglevel); }},
        {"calc", [] { return QVariant(int(G.analyzer.calc)); }, [](const QVariant& x) { Take(x, G.analyzer.calc); }},
    };
    return c;
}

}  // namespace

std::optional<std::vector<Entry>> ReadList(QString* why)
{
    std::vector<Entry> out;
    QSqlDatabase db = MainDb();
    // A closed database gives an empty list, not a failure, so LoadCommand then reports NoSets
    // rather than an unreadable database.
    if (!db.isOpen())
        return out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Names that differ only in case stay in rowid order, so FindIn finds the older one first.
    if (!q.exec(QStringLiteral("select rowid, name from settings order by name collate nocase, rowid"))) {
        if (why)
            *why = DefinitionsReadFailure(db);
        return std::nullopt;
    }
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString()});
    return out;
}

std::vector<Entry> List()
{
    // Here a failed read and an empty table look the same; LoadCommand calls ReadList to tell them
    // apart.
    return ReadList().value_or(std::vector<Entry>{});
}

namespace {

std::optional<Entry> FindIn(const std::vector<Entry>& sets, const QString& name)
{
    // The first case-insensitive match wins: with "Test" and "test" both stored, the one earlier
    // in list order is returned.
    for (const Entry& e : sets)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return std::nullopt;
}

const QString SetsTable = QStringLiteral("settings");

}  // namespace

std::optional<Entry> Find(const QString& name)
{
    return FindIn(List(), name);
}

bool Write(const QString& name, const std::optional<Entry>& existing, int readGeneration)
{
    // The name comes first, then the 22 columns in Columns() order; their names go straight into
    // the SQL text.
    RecordFields fields{{QStringLiteral("name"), name}};
    for (const Column& c : Columns())
        fields.emplace_back(QString::fromLatin1(c.name), c.value());
    if (existing) {
        ShownRecord set{SetsTable, existing->row, existing->name, readGeneration};
        // The row is identified by rowid and stored name together with the generation the caller
        // read, and the new fields carry the typed spelling as the name.
        return UpdateRecord(set, fields);
    }
    // A new row is inserted only after DefinitionsWriteAllowed agrees.
    if (!DefinitionsWriteAllowed())
        return false;
    QSqlDatabase db = MainDb();
    QStringList names;
    QSqlQuery q(db);
    for (const auto& f : fields)
        names << f.first;
    // With 23 fields this becomes "insert into settings (name, centerfreq, ..., calc) values
    // (?,?,...)" with 23 placeholders, bound in the same order below.
    q.prepare(QStringLiteral("insert into settings (") + names.join(QStringLiteral(", ")) +
              QStringLiteral(") values (") + QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
              QLatin1Char(')'));
    for (const auto& f : fields)
        q.addBindValue(f.second);
    if (!q.exec()) {
        // The refusal is noted here; SaveCommand tells the user through TellDefinitionNotStored.
        NoteDefinitionsRefusal(db);
        return false;
    }
    return true;
}

bool Read(qint64 row, QString* why)
{
    QSqlDatabase db = MainDb();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // select * returns the columns in table order, so they are keyed by lower-cased name instead
    // of by position.
    q.prepare(QStringLiteral("select * from settings where rowid = ?"));
    q.addBindValue(row);
    if (!q.exec()) {
        if (why)
            *why = DefinitionsReadFailure(db);
        return false;
    }
    // A rowid that is gone returns false with why left empty, which LoadCommand takes as a set
    // that does not exist.
    if (!q.next())
        return false;
    QVariantMap values;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        values.insert(rec.fieldName(i).toLower(), rec.value(i));
    for (const Column& c : Columns())
        c.take(Field(values, c.name));
    return true;
}

bool Remove(const Entry& set, int readGeneration)
{
    return DeleteRecord({SetsTable, set.row, set.name, readGeneration});
}

bool SaveCommand(const QString& typedName)
{
    // Blanks around the name are dropped before the length checks and are never stored.
    const QString name = typedName.trimmed();
    if (name.size() < MinNameLength) {
        dialogs().message(AppTitle, QStringLiteral("The name should be longer than 3 characters"));
        return false;
    }
    if (NameTooLong(name)) {
        dialogs().message(AppTitle, QStringLiteral("The name should not be longer than 80 characters"));
        return false;
    }
    // The generation is read before Find, so a write over an existing set carries the generation
    // that matches the list the overwrite question was based on.
    const int read = DefinitionsGeneration();
    const std::optional<Entry> found = Find(name);
    // A set whose name matches in any case counts as existing, and the user is asked before it is
    // overwritten; any answer other than Yes stores nothing.
    if (found &&
        dialogs().message(QStringLiteral("Save setting"),
                          QStringLiteral("Setting exist ( ") + name + QStringLiteral(" )") + CR + CR +
                              QStringLiteral("Overwrite?") + CR + CR,
                          MsgButtons::YesNo) != MsgResult::Yes)
        return false;
    if (!Write(name, found, read)) {
        TellDefinitionNotStored(QStringLiteral("Save setting"), QStringLiteral("The setting"), name);
        return false;
    }
    return true;
}

LoadOutcome LoadCommand(const QString& comboText)
{
    const QString name = comboText.trimmed();
    // Sets that cannot be read (another program holds the database) are
    // not said to be missing.
    QString unreadable;
    // unreadable is filled by ReadList or Read only when a query fails; it stays empty for a name
    // that is missing.
    auto tellUnreadable = [&] {
        dialogs().message(QStringLiteral("load setting"), QStringLiteral("The setting ( ") + name +
                                                              QStringLiteral(" ) cannot be read: ") + unreadable +
                                                              QStringLiteral(".") + CR + CR +
                                                              G.paths.mainDbPath.trimmed());
        return LoadOutcome::Unreadable;
    };
    const std::optional<std::vector<Entry>> sets = ReadList(&unreadable);
    if (!sets)
        return tellUnreadable();
    // An empty table gives NoSets with no message, and the load window then stays open.
    if (sets->empty())
        return LoadOutcome::NoSets;
    const std::optional<Entry> found = FindIn(*sets, name);
    // Read runs only for a name that was found, so a missing name leaves unreadable empty and
    // leads to the "not exist" message.
    const bool read = found && Read(found->row, &unreadable);
    if (!read && !unreadable.isEmpty())
        return tellUnreadable();
    if (!read) {
        dialogs().message(QStringLiteral("load setting"),
                          QStringLiteral("Setting not exist ( ") + name + QStringLiteral(" )"));
        return LoadOutcome::NotFound;
    }
    auto& a = G.analyzer;
    // A loaded center of 100 with a span of 20 gives a start of 90 and a stop of 110.
    G.scale.startfreq = a.centerfreq - float(a.span) / 2;
    G.scale.stopfreq = a.centerfreq + float(a.span) / 2;
    RefreshSettingsPanels();
    return LoadOutcome::Loaded;
}

bool DiscardNameKey(const QString& text, const QString& keyText, bool hasSelection)
{
    // Keys with no text (arrows, modifiers) and typing over a selection, which replaces text, are
    // never dropped.
    if (keyText.isEmpty() || hasSelection)
        return false;
    const QChar k = keyText.at(0);
    // Backspace (8), Delete (127) and non-printing keys pass; a surrogate counts as a printable
    // character, so characters outside the basic plane are limited like any other.
    if (k == QChar(8) || k == QChar(127) || (!k.isPrint() && !k.isSurrogate()))
        return false;
    return !NameTakesAnotherCharacter(text);
}

void PerformPendingModeSwitch(bool toEmc)
{
    if (!G.ui.modeSwitchPending)
        return;
    // The flag is cleared before the hook runs, so a call made from inside the hook returns at
    // once and the switch happens only once.
    G.ui.modeSwitchPending = 0;
    const auto& h = Hooks();
    const auto& sw = toEmc ? h.switchToEmcMode : h.switchToNormalMode;
    // A hook that is not set is skipped, and the cleared flag still drops the pending switch.
    if (sw)
        sw();
}

}  // namespace settingsets
