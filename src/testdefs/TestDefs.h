#pragma once
// The EMC test definitions and workplace configurations: the views on the
// tables `test` and `config`, what the EMC test tab and the workplace tab
// show, and every entry, option and choice of those tabs, each stored at
// once into the current row. The tabs (EmcTestTab, ConfigTab) and the
// dialogs only read their controls and call these.
#include "core/DataView.h"
#include "core/Names.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The data controls of the two tabs.
struct TestDefViews {
    // The tests by name; the current row is the test shown and edited.
    DataView testData1 = DataView::onTable(QStringLiteral("test"), QStringLiteral("order by Name collate nocase"));
    // Read with their row ids: a choice is stored as the record chosen, known
    // by its name (core/StoredRecord.h).
    DataView testData2 = DataView::onTable(QStringLiteral("config"));
    DataView testData3 = DataView::onTable(QStringLiteral("LimitHead"));
    DataView testData4{QStringLiteral("select * from unit")};
    // All components (slot A), the configurations, losses and gains (slots B to E).
    DataView conData1 = DataView::onTable(QStringLiteral("loshead"));
    DataView conData2 = DataView::onTable(QStringLiteral("config"));
    DataView conData3 = DataView::onTable(QStringLiteral("loshead"), QStringLiteral("where lostyp > 0"));
    void refreshAll();
};
TestDefViews& TestViews();

namespace testdefs {
inline const QString NotSet = QStringLiteral("Not set");
inline const QString DefaultUnit = QStringLiteral("dBmW");

// Number texts of the tabs, with the user's decimal separator: "###0.000",
// "###0.0" and "####" (nothing for 0).
QString FreqText(double mhz);
QString LevelText(double db);
QString WholeText(int value);
// A box's text as a single-precision number; nothing when it is no number.
std::optional<float> SingleEntry(const QString& text);
// A box's text as a 16-bit whole number cut towards zero, a number beyond
// the 16-bit range limited to it; nothing when it is no number.
std::optional<int16_t> WholeEntry(const QString& text);

// The step width clamped by the selected bandwidth element (0 "1000kHz",
// 1 "120kHz", 2 "9kHz"; nothing when none is selected).
int StepWidthClamp(int w, std::optional<int> rbwIndex);
// The step width that a bandwidth element stores.
int StepOfBandwidth(int index);

// What ShowEmcTest puts on the tab. A member without a value leaves its
// control as it was.
struct EmcTestShow {
    bool shown = false;  // false: no test, the tab stays as it was
    // The choosers' lists: tests, configurations, limit lines (peak and
    // average alike), units.
    QStringList tests, configurations, limitLines, units;
    std::optional<QString> name, config, peakLimit, averageLimit, unit;
    // Options: -1 when the row holds no value for them (none chosen).
    std::optional<int> detect, rbw, att, omode, oactive;
    // Entries: empty when the row holds no value for them.
    std::optional<QString> startText, stopText, refText, distText, sweepText, stepText, stepTimeText;
    // The controls only "Sweep + Step" uses.
    std::optional<bool> activeEnabled[2];
    std::optional<bool> sweepControlsEnabled;  // limit distance, sweep time, "Ambient"
    // The bound controls.
    std::optional<QString> memo;
    std::optional<bool> avdet, horizontal, vertical, ambient;
};
// Resolves the current test against the other tables and sets testMode,
// testUnitOffset, testRef, testAtten, horizontal, vertical, leveldist,
// meastime and limitbezug.
EmcTestShow ComputeEmcTestShow();

// Option groups of the EMC test tab (user's choice only).
void ChooseMethod(int index);
QString ChooseBandwidth(int index);  // the step width text
void ChooseAttenuator(int index);
void ChooseDetector(int index);
void ChooseActiveLimit(int index);
// The bound controls of the tab.
void StoreMemo(const QString& text);
enum class TestFlag { Average, Horizontal, Vertical, Ambient };
void StoreFlag(TestFlag flag, bool on);

// Entry boxes. Each commit stores into the current test and returns the text
// its box shows; the frequency commits may change the other frequency box.
struct FreqCommit {
    QString startText, stopText;  // empty: that box is left alone
};
FreqCommit CommitStartFreq(const QString& text);
FreqCommit CommitStopFreq(const QString& text);
QString CommitRefLevel(const QString& text);
QString CommitLevelDistance(const QString& text);
QString CommitSweepTime(const QString& text);
QString CommitStepTime(const QString& text);
QString CommitStepWidth(const QString& text, std::optional<int> rbwIndex);

// Choosers of the EMC test tab.
// The test of that name becomes current, is shown and loaded; false when
// there is no test at all.
bool ChooseTest(const QString& text);
enum class TestItem { Config, PeakLimit, AverageLimit, Unit };
// The item named text (as shown) is stored into the current test; false
// when the item's table is empty (then the chooser takes typed keys).
bool ChooseTestItem(TestItem item, const QString& text);
bool TestItemListEmpty(TestItem item);
void ClearTestItem(TestItem item);  // Config, PeakLimit or AverageLimit

// The workplace configuration tab.
struct ConfigurationShow {
    bool shown = false;  // false: no configuration, only the lists are new
    QStringList allComponents, lossGainComponents, configurations;
    QString name;
    std::array<QString, 5> slotNames;  // LosName of slots A .. E; empty when not found
    bool antenna = false;          // slot A holds an antenna
    QString distance;              // its distance
};
ConfigurationShow ComputeConfigurationShow();
// Chooses the configuration named text (trimmed); false when none exists.
bool ChooseConfiguration(const QString& text);
// Slot 0..4 (A..E): stores the component named text (as shown).
struct ComponentChoice {
    bool listEmpty = false;
    bool found = false;
    bool antenna = false;
    QString distance;
};
ComponentChoice ChooseComponent(int slot, const QString& text);


// The create / copy / delete dialogs of tests and configurations.
struct DefinitionKind {
    QString table;
    QString nameField;
    QString kindWord;          // opens the duplicate-name message
    QStringList copyFields;    // in the order Copy transfers them
    QString* lastName;         // remembered destination
};
const DefinitionKind& TestKind();
const DefinitionKind& ConfigKind();
// The table's shown refresh: ShowEmcTest or ShowConfiguration.
void RefreshKind(const DefinitionKind& kind);
// What the measurement window does when a dialog of kind closes or loses
// the focus: re-read its view, then load the test or show the configuration.
void TakeUpKind(const DefinitionKind& kind);

enum class AddResult { EmptyName, TooLong, Duplicate, Added, Failed };
// Add New: name trimmed; refuses an empty, an overlong and an existing name
// (compared without regard to case); shows its message and calls the refresh.
AddResult AddNewDefinition(const DefinitionKind& kind, DataView& source, DataView& dest, const QString& typed);
// Copy: the kind's fields of the source row onto the destination row.
bool CopyDefinition(const DefinitionKind& kind, DataView& source, DataView& dest);
// Delete: removes the row named shownName (as shown, letter case not
// significant), re-reads the view; returns the name the
// combo shows afterwards (empty when the table is empty).
QString DeleteDefinition(const DefinitionKind& kind, DataView& view, const QString& shownName);
}  // namespace testdefs

// Shows the current test on the EMC test tab and sets the members of the
// shown test.
void ShowEmcTest();
// Makes the test named testName (as LoadEmcTest took it; the first test when
// no test bears it) the tab's current test and shows it: after a test was
// loaded, the tab shows and edits the test that runs.
void ShowLoadedEmcTest();
// Re-reads the component lists and shows the current configuration.
void ShowConfiguration();
// Brings the EMC test tab's lists of configurations and limit lines up to date.
void RefreshTestLists();
