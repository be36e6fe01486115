/*
 * Turns the current row of the EMC test table into an EmcTestShow for the tab, and writes each
 * control's change back to that row. ComputeEmcTestShow reads testData1's current row and looks up
 * its configuration, limit lines and unit in testData2 to testData4. It also copies several values
 * into G.emcTest, which CommitRefLevel and ChooseAttenuator later read and change. The Choose,
 * Store and Commit functions store one field, or a few together, and return the text the box
 * should show. When the database refuses while a test is current, they show what is stored again.
 * ShowEmcTest recomputes the view and passes it to the tab through a hook.
 */
#include "TestDefs.h"
#include "StoredFields.h"

#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "core/Numbers.h"
#include "core/State.h"
#include "display/ChartFormat.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The EMC test tab: what it shows of the current test and what each of its
// controls stores.

namespace testdefs {

namespace {
const QString TestsettingsTitle = QStringLiteral("Testsettings");

// A store the database refused, of a test that is shown: the tab goes back
// to what is stored (the refusal has been told).
bool Refused(bool stored)
{
    // True only when the store failed while a test row is current. A failure with no current row
    // has nothing stored to go back to, so callers then keep the text they computed.
    return !stored && Tests().hasCurrent();
}

// A text that is no number keeps the stored value: the box shows it again
// and nothing is written ("" when the test holds no value there).
QString StoredText(const char* field, QString (*format)(double))
{
    // No current row counts as no value, and the result is then empty.
    const QVariant v = Tests().hasCurrent() ? Tests().field(QLatin1String(field)) : QVariant();
    if (v.isNull() || !v.isValid())
        return {};
    // Narrowed to float first, as entries are in SingleEntry, before SingleValue and the formatter
    // turn it into text.
    return format(SingleValue(float(v.toDouble())));
}

// The whole-number counterpart of StoredText; because it goes through WholeText, a stored 0 also
// comes back empty.
QString StoredWholeText(const char* field)
{
    const QVariant v = Tests().hasCurrent() ? Tests().field(QLatin1String(field)) : QVariant();
    if (v.isNull() || !v.isValid())
        return {};
    return WholeText(v.toInt());
}
}  // namespace

QString FreqText(double mhz)
{
    // Frequencies in MHz with three decimals, which is a kHz resolution.
    return FormatFixed(mhz, 3);
}

QString LevelText(double db)
{
    // Levels and distances in dB with one decimal.
    return FormatFixed(db, 1);
}

QString WholeText(int value)
{
    // Zero is shown as an empty box, so a width or time of 0 reads as not set.
    return value == 0 ? QString() : QString::number(value);
}

std::optional<float> SingleEntry(const QString& text)
{
    const auto v = BoxNumber(text);
    // A text that is no number, or one too large for a float (say 1e39), gives nothing, so callers
    // keep the stored value instead of storing an infinity.
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(*v);
}

std::optional<int16_t> WholeEntry(const QString& text)
{
    const auto v = BoxNumber(text);
    if (!v)
        return std::nullopt;
    // Truncated toward zero, then held in the int16 range: 12.9 gives 12, -3.7 gives -3 and 40000
    // gives 32767. Callers clamp further to their own ranges.
    return int16_t(std::clamp(std::trunc(*v), -32768.0, 32767.0));
}

int StepWidthClamp(int w, std::optional<int> rbwIndex)
{
    // Every width is at least 1, and without a chosen bandwidth no other rule applies, so -5
    // becomes 1.
    w = std::max(w, 1);
    if (!rbwIndex)
        return w;
    // Each bandwidth caps the width and rounds it down to its resolution. Index 0 (1000 kHz) turns
    // 2345 into 2000 and 50 into 100. Index 1 (120 kHz) turns 255 into 240 and 37 into 30. Index 2
    // (9 kHz) only caps, so 25 becomes 18.
    switch (*rbwIndex) {
    case 0:
        return std::max(std::min(w, 2000) / 100 * 100, 100);
    case 1:
        return std::max(std::min(w, 240) / 10 * 10, 10);
    case 2:
        return std::min(w, 18);
    default:
        return w;
    }
}

int StepOfBandwidth(int index)
{
    // The step width stored with each bandwidth option, in the option order 1000, 120, 9 kHz. An
    // index outside 0..2 gives 0, which WholeText shows as an empty box.
    static constexpr int steps[3] = {1000, 120, 9};
    return index >= 0 && index < 3 ? steps[index] : 0;
}

// ---- showing the test ------------------------------------------------------------

EmcTestShow ComputeEmcTestShow()
{
    TestDefViews& v = TestViews();
    DataView& t = v.testData1;
    t.ensureLoaded(QStringLiteral("Name"));
    EmcTestShow s;
    if (t.isEmpty() || !t.hasCurrent()) {
        // No test to show: the tab keeps its fields, but its choosers list
        // what the database holds, so a deleted test is no longer offered.
        for (DataView* d : {&v.testData2, &v.testData3, &v.testData4})
            d->ensureLoaded();
        s.tests = t.column(QStringLiteral("Name"));
        s.configurations = v.testData2.column(QStringLiteral("ConfigName"));
        s.limitLines = v.testData3.column(QStringLiteral("LimitName"));
        s.units = v.testData4.column(QStringLiteral("unitname"));
        return s;
    }
    // From here the lookups also write G.emcTest, so showing a test sets the values that the
    // commits below compute with.
    s.shown = true;
    EmcTestParams& e = G.emcTest;

    s.name = Text(t.field(QStringLiteral("Name")));

    const auto config = Text(t.field(QStringLiteral("config")));
    // The configuration name is shown only when testData2 holds it; a blank or unknown name gives
    // NotSet.
    s.config = config && v.testData2.findFirst(QStringLiteral("ConfigName"), config->trimmed())
                   ? v.testData2.field(QStringLiteral("ConfigName")).toString()
                   : NotSet;

    // A test without a mode (a new one) offers every control, so that it can
    // be filled in.
    const auto mode = Number(t.field(QStringLiteral("mode")));
    // A missing mode leaves G.emcTest.testMode as the previous test left it, but sweep below is
    // then true regardless.
    if (mode)
        e.testMode = uint8_t(int(*mode));
    // Mode 1 is the second option, Step. It disables the distance, sweep time and Ambient controls
    // and both Active options.
    const bool sweep = !mode || e.testMode != 1;
    s.activeEnabled[0] = s.activeEnabled[1] = sweep;
    s.sweepControlsEnabled = sweep;

    const QString limitFields[2] = {QStringLiteral("peak"), QStringLiteral("average")};
    std::optional<QString>* limitTexts[2] = {&s.peakLimit, &s.averageLimit};
    for (int i = 0; i < 2; ++i) {
        const auto nr = Number(t.field(limitFields[i]));
        // An Active option stays usable only when its limit line is found and the mode is Sweep +
        // Step (0) or unset. Otherwise it is disabled and its chooser shows NotSet.
        if (nr && v.testData3.findFirst(QStringLiteral("limitnr"), *nr)) {
            *limitTexts[i] = v.testData3.field(QStringLiteral("LimitName")).toString();
            s.activeEnabled[i] = !mode || e.testMode == 0;
        } else {
            *limitTexts[i] = NotSet;
            s.activeEnabled[i] = false;
        }
    }

    // The tab shows what the row holds: an option without a value is shown
    // with none chosen, an entry without a value empty.
    s.detect = Index(Number(t.field(QStringLiteral("peakdet"))), 2).value_or(-1);
    s.rbw = Index(Number(t.field(QStringLiteral("rbw"))), 3).value_or(-1);

    const auto unit = Text(t.field(QStringLiteral("unit")));
    if (unit && v.testData4.findFirst(QStringLiteral("unitname"), unit->trimmed())) {
        s.unit = v.testData4.field(QStringLiteral("unitname")).toString();
        // The unit's offset shifts the shown reference level. An unknown unit falls back to
        // DefaultUnit with no offset.
        e.testUnitOffset = float(Number(v.testData4.field(QStringLiteral("unitoffset"))).value_or(0));
    } else {
        s.unit = DefaultUnit;
        e.testUnitOffset = 0;
    }

    const auto ref = Number(t.field(QStringLiteral("ref")));
    if (ref)
        e.testRef = float(*ref);
    // A reference level typed for a test without attenuation is taken as is.
    const auto atten = Number(t.field(QStringLiteral("atten")));
    e.testAtten = atten ? float(*atten) : 0.0f;
    // The attenuator option is the attenuation in tens of dB, so 30 dB gives index 3. The option
    // list holds five, 0 to 40 dB.
    s.att = atten ? Index(double(std::trunc(e.testAtten / 10.0f)), 5).value_or(-1) : -1;
    // The stored reference excludes unit offset and attenuation, and the box shows their sum: ref
    // -40, offset 0 and atten 10 show -30.0.
    s.refText = ref ? LevelText(SingleValue(e.testRef + e.testUnitOffset + e.testAtten)) : QString();

    const auto stop = Number(t.field(QStringLiteral("stopfreq")));
    s.stopText = stop ? FreqText(SingleValue(float(*stop))) : QString();
    const auto start = Number(t.field(QStringLiteral("startfreq")));
    s.startText = start ? FreqText(SingleValue(float(*start))) : QString();
    const auto step = Number(t.field(QStringLiteral("step")));
    // Step and step time are shown truncated to whole numbers. Unlike WholeText, a stored 0 still
    // shows as 0 here.
    s.stepText = step ? QString::number(int(*step)) : QString();
    const auto stepTime = Number(t.field(QStringLiteral("steptime")));
    s.stepTimeText = stepTime ? QString::number(int(*stepTime)) : QString();

    if (const auto h = Flag(t.field(QStringLiteral("horizontal"))))
        e.horizontal = *h ? -1 : 0;
    if (const auto vv = Flag(t.field(QStringLiteral("vertical"))))
        e.vertical = *vv ? -1 : 0;
    const auto dist = Number(t.field(QStringLiteral("leveldist")));
    if (dist)
        e.leveldist = float(*dist);
    const auto meas = Number(t.field(QStringLiteral("meastime")));
    if (meas)
        e.meastime = int16_t(*meas);
    const auto lb = Number(t.field(QStringLiteral("limitbezug")));
    if (lb)
        e.limitbezug = uint8_t(int(*lb));
    s.distText = dist ? LevelText(SingleValue(e.leveldist)) : QString();
    // The sweep time goes through WholeText, so a stored 0 shows an empty box.
    s.sweepText = meas ? WholeText(e.meastime) : QString();

    // The options follow G.emcTest, which holds the row's values only where they were present. A
    // missing field asks for no choice with -1.
    s.omode = mode ? Index(double(e.testMode), 2).value_or(-1) : -1;
    s.oactive = lb ? Index(double(e.limitbezug), 2).value_or(-1) : -1;

    s.memo = Text(t.field(QStringLiteral("memo"))).value_or(QString());
    s.avdet = Flag(t.field(QStringLiteral("avdet"))).value_or(false);
    s.horizontal = Flag(t.field(QStringLiteral("horizontal"))).value_or(false);
    s.vertical = Flag(t.field(QStringLiteral("vertical"))).value_or(false);
    s.ambient = Flag(t.field(QStringLiteral("ambient"))).value_or(false);
    // The lists as the look-ups above left them (a look-up reads its table on first use).
    s.tests = t.column(QStringLiteral("Name"));
    s.configurations = v.testData2.column(QStringLiteral("ConfigName"));
    s.limitLines = v.testData3.column(QStringLiteral("LimitName"));
    s.units = v.testData4.column(QStringLiteral("unitname"));
    return s;
}

// ---- option groups and bound controls ------------------------------------------

void ChooseMethod(int index)
{
    // Stores the mode and redraws at once, since the mode decides which controls are enabled.
    StoreTest(QStringLiteral("mode"), index);
    ShowEmcTest();
}

QString ChooseBandwidth(int index)
{
    const int step = StepOfBandwidth(index);
    // Bandwidth and its default step width are stored together, so the step box follows the new
    // resolution: choosing 120 kHz stores step 120.
    if (Refused(StoreTestFields({{QStringLiteral("rbw"), index}, {QStringLiteral("step"), step}}))) {
        ShowEmcTest();
        // After a refusal the step box shows the stored step, not the default just computed.
        return StoredWholeText("step");
    }
    return WholeText(step);
}

void ChooseAttenuator(int index)
{
    // The option index becomes the attenuation in dB, 0 to 40. It is kept in G.emcTest before the
    // store so that a following reference entry uses it. The redraw then shows the reference level
    // with the new attenuation added.
    G.emcTest.testAtten = float(int16_t(10 * index));
    StoreTest(QStringLiteral("atten"), Single(G.emcTest.testAtten));
    ShowEmcTest();
}

void ChooseDetector(int index)
{
    if (Refused(StoreTest(QStringLiteral("peakdet"), index)))
        ShowEmcTest();
}

void ChooseActiveLimit(int index)
{
    if (Refused(StoreTest(QStringLiteral("limitbezug"), index)))
        ShowEmcTest();
}

void StoreMemo(const QString& text)
{
    if (Refused(StoreTest(QStringLiteral("memo"), text)))
        ShowEmcTest();
}

void StoreFlag(TestFlag flag, bool on)
{
    static const char* fields[] = {"avdet", "horizontal", "vertical", "ambient"};
    // The flag's value as an integer picks its field, so this list must follow the TestFlag order.
    // Checked stores -1, unchecked 0.
    if (Refused(StoreTest(QLatin1String(fields[int(flag)]), on ? -1 : 0)))
        ShowEmcTest();
}

// ---- entry boxes -------------------------------------------------------------

namespace {

// Keeps the stored range at least 0.5 MHz wide after a start or stop entry.
void StartStopRule(FreqCommit& r, bool afterStart, float enteredStop)
{
    DataView& t = Tests();
    const auto stop = Number(t.field(QStringLiteral("stopfreq")));
    const auto start = Number(t.field(QStringLiteral("startfreq")));
    if (!stop || !start)
        return;
    float fstart = float(*start), fstop = float(*stop);
    // Any gap above 0.499 MHz is accepted, so a range of exactly 0.5 MHz stands.
    if (fstop - fstart > 0.499f)
        return;
    dialogs().message(TestsettingsTitle, QStringLiteral("(Stopfrequency - Startfrequency) < 500kHz"));
    const float maxF = G.link.maxFrequency;
    // This decides which end moves. After a start entry, the start moves down when the stored stop
    // already sits at the top. After a stop entry, it moves only when the entered stop equals the
    // top, which ClampFreq yields for any entry above it. Otherwise the stop moves up to start +
    // 0.5.
    const bool stopAtTop = afterStart ? fstop >= maxF : enteredStop == maxF;
    // A correction the database refuses leaves both boxes showing what is stored.
    auto refused = [&r] {
        r.startText = StoredText("startfreq", FreqText);
        r.stopText = StoredText("stopfreq", FreqText);
    };
    if (stopAtTop) {
        // With a 1000 MHz top, stop 1000 and a start entered as 999.8, the start becomes 999.3.
        fstart -= 0.5f;
        if (!StoreTestFields({{QStringLiteral("startfreq"), Single(fstart)}}))
            return refused();
        r.startText = FreqText(SingleValue(fstart));
        return;
    }
    // Start 100 with stop 100.2 gives stop 100.5.
    fstop = fstart + 0.5f;
    if (fstop > maxF) {
        // A start near the top would push the stop beyond the analyzer's
        // range; the range ends at the top instead.
        fstop = maxF;
        // With a 1000 MHz top, a start of 999.8 gives stop 1000 and start 999.5.
        fstart = maxF - 0.5f;
        if (!StoreTestFields(
                {{QStringLiteral("startfreq"), Single(fstart)}, {QStringLiteral("stopfreq"), Single(fstop)}}))
            return refused();
        r.startText = FreqText(SingleValue(fstart));
    } else if (!StoreTestFields({{QStringLiteral("stopfreq"), Single(fstop)}})) {
        return refused();
    }
    r.stopText = FreqText(SingleValue(fstop));
}

float ClampFreq(float f)
{
    // Entries are held between 0 and the analyzer's top frequency. A negative top is taken as 0,
    // so std::clamp never gets an upper bound below its lower one.
    return std::clamp(f, 0.0f, std::max(G.link.maxFrequency, 0.0f));
}

}  // namespace

FreqCommit CommitStartFreq(const QString& text)
{
    FreqCommit r;
    const auto entered = SingleEntry(text);
    if (!entered) {
        r.startText = StoredText("startfreq", FreqText);
        return r;
    }
    const float f = ClampFreq(*entered);
    // The box shows the clamped value even before the store: entering 5000 with a 1000 MHz top
    // shows 1000.000.
    r.startText = FreqText(SingleValue(f));
    const bool stored = StoreTest(QStringLiteral("startfreq"), Single(f));
    // The range rule runs only after a successful store, since it reads both frequencies back from
    // the row.
    if (stored)
        StartStopRule(r, true, 0);
    else if (Refused(stored))
        r.startText = StoredText("startfreq", FreqText);
    return r;
}

FreqCommit CommitStopFreq(const QString& text)
{
    FreqCommit r;
    const auto entered = SingleEntry(text);
    if (!entered) {
        r.stopText = StoredText("stopfreq", FreqText);
        return r;
    }
    const float f = ClampFreq(*entered);
    r.stopText = FreqText(SingleValue(f));
    const bool stored = StoreTest(QStringLiteral("stopfreq"), Single(f));
    // The entered stop is passed on so the rule can tell whether it reached the top.
    if (stored)
        StartStopRule(r, false, f);
    else if (Refused(stored))
        r.stopText = StoredText("stopfreq", FreqText);
    return r;
}

QString CommitRefLevel(const QString& text)
{
    EmcTestParams& e = G.emcTest;
    const float before = e.testRef;
    if (const auto v = SingleEntry(text))
        e.testRef = std::clamp(*v - e.testAtten - e.testUnitOffset, -99.8f, -27.0f);
    const QString shown = LevelText(SingleValue(e.testRef + e.testUnitOffset + e.testAtten));
    if (Refused(StoreTest(QStringLiteral("ref"), Single(e.testRef)))) {
        // G.emcTest must not keep a value the row refused. The box then shows the stored
        // reference, or nothing when the row has none.
        e.testRef = before;
        ShowEmcTest();
        return Tests().field(QStringLiteral("ref")).isNull()
                   ? QString()
                   : LevelText(SingleValue(e.testRef + e.testUnitOffset + e.testAtten));
    }
    ShowEmcTest();
    return shown;
}

QString CommitLevelDistance(const QString& text)
{
    const auto entered = SingleEntry(text);
    if (!entered)
        return StoredText("leveldist", LevelText);
    // The allowed distance to the limit line is held within ±100 dB.
    const float d = std::clamp(*entered, -100.0f, 100.0f);
    if (Refused(StoreTest(QStringLiteral("leveldist"), Single(d))))
        return StoredText("leveldist", LevelText);
    return LevelText(SingleValue(d));
}

QString CommitSweepTime(const QString& text)
{
    const auto entered = WholeEntry(text);
    if (!entered)
        return StoredWholeText("meastime");
    // Sweep time runs from 1 to 10000 s, so an entry of 0 or less stores 1.
    const int t = std::clamp(int(*entered), 1, 10000);
    if (Refused(StoreTest(QStringLiteral("meastime"), t)))
        return StoredWholeText("meastime");
    return WholeText(t);
}

QString CommitStepTime(const QString& text)
{
    const auto entered = WholeEntry(text);
    if (!entered)
        return StoredWholeText("steptime");
    // Step time runs from 1 to 100 s, so 250 stores 100.
    const int t = std::clamp(int(*entered), 1, 100);
    if (Refused(StoreTest(QStringLiteral("steptime"), t)))
        return StoredWholeText("steptime");
    return WholeText(t);
}

QString CommitStepWidth(const QString& text, std::optional<int> rbwIndex)
{
    const auto entered = WholeEntry(text);
    if (!entered)
        return StoredWholeText("step");
    // The width follows the bandwidth checked in the tab, as StepWidthClamp applies it.
    const int w = StepWidthClamp(*entered, rbwIndex);
    if (Refused(StoreTest(QStringLiteral("step"), w)))
        return StoredWholeText("step");
    return WholeText(w);
}

// ---- choosers ------------------------------------------------------------------

bool ChooseTest(const QString& text)
{
    DataView& t = Tests();
    // Read anew so the search runs over what the table holds now. An empty table chooses nothing
    // and returns false.
    t.refresh();
    if (t.isEmpty())
        return false;
    const QString name = text.trimmed();
    // A name no row bears leaves the view where it stands; the loader and ShowLoadedEmcTest settle
    // which test is shown.
    t.findFirst(QStringLiteral("Name"), name);
    ShowEmcTest();
    G.emcTest.testName = name;
    G.emcTest.testRangeRequest = 1;
    if (Hooks().loadEmcTest)
        Hooks().loadEmcTest();
    // The loader falls back to the first test for a name it does not find:
    // the tab shows and edits the test that was loaded.
    ShowLoadedEmcTest();
    return true;
}

namespace {
DataView& ItemList(TestItem item)
{
    TestDefViews& v = TestViews();
    switch (item) {
    case TestItem::Config:
        return v.testData2;
    // Peak and average limit lines share one list.
    case TestItem::PeakLimit:
    case TestItem::AverageLimit:
        return v.testData3;
    default:
        // Any other item, which is Unit, uses the unit table.
        return v.testData4;
    }
}
}  // namespace

bool TestItemListEmpty(TestItem item)
{
    DataView& list = ItemList(item);
    list.ensureLoaded();
    return list.isEmpty();
}

bool ChooseTestItem(TestItem item, const QString& text)
{
    DataView& list = ItemList(item);
    list.ensureLoaded();
    // An empty list returns false, so the caller lets the box handle the key itself.
    if (list.isEmpty())
        return false;
    switch (item) {
    case TestItem::Config:
        // A text that names no row stores nothing. The tab is still redrawn from the row, which
        // puts the box back to the stored choice.
        if (list.findFirst(QStringLiteral("ConfigName"), text)) {
            const ShownRecord config = list.record();
            // The configuration name is stored trimmed, with the chosen record passed along.
            StoreTestFields({{QStringLiteral("config"), list.field(QStringLiteral("ConfigName")).toString().trimmed()}},
                            &config);
        }
        break;
    case TestItem::PeakLimit:
    case TestItem::AverageLimit:
        // The line's number stands for it only in the file it was read from.
        if (list.findFirst(QStringLiteral("LimitName"), text)) {
            const ShownRecord line = list.record();
            StoreTestFields({{item == TestItem::PeakLimit ? QStringLiteral("peak") : QStringLiteral("average"),
                              list.field(QStringLiteral("limitnr"))}},
                            &line);
        }
        break;
    case TestItem::Unit:
        if (list.findFirst(QStringLiteral("unitname"), text))
            StoreTest(QStringLiteral("unit"), list.field(QStringLiteral("unitname")).toString());
        break;
    }
    ShowEmcTest();
    return true;
}

void ClearTestItem(TestItem item)
{
    switch (item) {
    case TestItem::Config:
        // No configuration is stored as a single space, which the show trims to an empty name
        // before its lookup.
        StoreTest(QStringLiteral("config"), QStringLiteral(" "));
        break;
    case TestItem::PeakLimit:
        StoreTest(QStringLiteral("peak"), 0);
        break;
    case TestItem::AverageLimit:
        StoreTest(QStringLiteral("average"), 0);
        break;
    case TestItem::Unit:
        // The unit has no clear: nothing is stored and the tab is only redrawn.
        break;
    }
    ShowEmcTest();
}

}  // namespace testdefs

// ---- the show procedures ----------------------------------------------------------

void ShowEmcTest()
{
    // Recomputed from the database on every call. Without a tab hook the result is dropped, though
    // G.emcTest has still been updated.
    const testdefs::EmcTestShow s = testdefs::ComputeEmcTestShow();
    if (Hooks().showEmcTestTab)
        Hooks().showEmcTestTab(s);
}

void ShowLoadedEmcTest()
{
    DataView& t = TestViews().testData1;
    // Reads the table anew, then reselects by G.emcTest.testName, the name the loader left.
    t.refresh();
    if (!t.isEmpty())
        t.findFirst(QStringLiteral("Name"), G.emcTest.testName.trimmed());
    ShowEmcTest();
}

void RefreshTestLists()
{
    TestDefViews& v = TestViews();
    // Only the three choosers' tables are refreshed here; ComputeEmcTestShow reads the test table
    // itself.
    v.testData2.refresh();
    v.testData3.refresh();
    v.testData4.refresh();
}
