/*
 * Builds the EMC test page and connects each of its controls to the testdefs functions that store
 * the change. The program draws the page only through showTest, which applies the set fields of an
 * EmcTestShow and leaves unset ones as they are. Choosers act on activation or on Enter through
 * chooserKey, check boxes on a user toggle, and the memo on every edit. The seven number boxes
 * commit on leaving focus or through NumericKeyPress, and commit writes back the text each Commit
 * function returns. The page registers itself for EmcTestPage and installs the hook that shows the
 * loaded test.
 */
#include "EmcTestTab.h"

#include "Controls.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "platform/PasteFilter.h"
#include "platform/UserToggle.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

using namespace testdefs;

namespace {
// The tab built last. QPointer turns back to nullptr once that tab is destroyed, and EmcTestPage
// then returns nullptr.
QPointer<EmcTestTab> page;

QCheckBox* Check(const QString& caption, QWidget* parent)
{
    return new QCheckBox(caption, parent);
}

QLineEdit* Entry(const QString& tip, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setToolTip(tip);
    e->setMaximumWidth(90);
    // Room for a whole frequency, "1000.000".
    const QFontMetrics fm = e->fontMetrics();
    // Nine characters plus two average characters of margin, but never above the 90-pixel maximum,
    // so the minimum cannot exceed it.
    e->setMinimumWidth(std::min(90, fm.horizontalAdvance(QStringLiteral("00000.000")) + 2 * fm.averageCharWidth()));
    return e;
}

void SetText(QLineEdit* box, const std::optional<QString>& text)
{
    // An unset text leaves the box as it is.
    if (text)
        box->setText(*text);
}

void SetChecked(QCheckBox* box, const std::optional<bool>& on)
{
    if (on) {
        // Blocked so the box emits no signals while the program sets it, and showing a flag does
        // not store it again.
        const QSignalBlocker block(box);
        box->setChecked(*on);
    }
}
}  // namespace

EmcTestTab* EmcTestPage()
{
    return page;
}

EmcTestTab::EmcTestTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EmcTestTab"));
    // Registered first; the end of the constructor also sets Hooks().selectEmcTest.
    page = this;
    auto* grid = new QGridLayout(this);

    // Test, memo, configuration.
    testDBCombo1 = NameCombo(this, QStringLiteral("Select the EMC-Test"));
    Text1 = new QLineEdit(this);
    Text1->setToolTip(QStringLiteral("User defined Text"));
    // The user's text is the longer of the two: it gets the larger share.
    auto* head = new QHBoxLayout;
    head->addWidget(testDBCombo1, 2);
    head->addWidget(Text1, 3);
    grid->addLayout(head, 0, 0, 1, 4);

    auto* conf = new QGroupBox(QStringLiteral("Workplace configuration"), this);
    auto* cl = new QHBoxLayout(conf);
    testDBCombo2 = NameCombo(conf, QStringLiteral("Select the workplace configuration"));
    testCommand3 = new QPushButton(QStringLiteral("Clear"), conf);
    testCommand3->setToolTip(QStringLiteral("Push the button to select no workplace configuration"));
    cl->addWidget(testDBCombo2, 1);
    cl->addWidget(testCommand3);
    grid->addWidget(conf, 1, 0, 1, 2);

    auto* unitBox = new QGroupBox(this);
    auto* ul = new QHBoxLayout(unitBox);
    ul->addWidget(new QLabel(QStringLiteral("Unit"), unitBox));
    testDBCombo5 = NameCombo(unitBox, QStringLiteral("Select the Unit for the EMC-Test"));
    ul->addWidget(testDBCombo5, 1);
    grid->addWidget(unitBox, 1, 2, 1, 2);

    // Limit lines with their "Active" options.
    auto* limit = new QGroupBox(QStringLiteral("Limit"), this);
    auto* ll = new QGridLayout(limit);
    testDBCombo3 = NameCombo(limit, QStringLiteral("Select the limitdefinition for the peak/quasipeak signals"));
    testDBCombo4 = NameCombo(limit, QStringLiteral("Select the limitdefinition for the average signals"));
    testCommand2 = new QPushButton(QStringLiteral("Clear"), limit);
    testCommand2->setToolTip(QStringLiteral("Push the button to select no limitline for the peak/quasipeak signals"));
    testCommand1 = new QPushButton(QStringLiteral("Clear"), limit);
    testCommand1->setToolTip(QStringLiteral("Push the button to select no limitline for average signals"));
    // No layout is given: the two Active buttons are placed one by one on the peak and average
    // rows of the limit grid below.
    oactive = MouseUpOptions(limit, nullptr, {QStringLiteral("Active"), QStringLiteral("Active")},
                             {QStringLiteral("Activate this limitline for the distance calculation. Only "
                                             "necessary for the Sweep+Step mode")},
                             [](int i) { ChooseActiveLimit(i); });
    ll->addWidget(new QLabel(QStringLiteral("Peak / Quasipeak"), limit), 0, 0);
    ll->addWidget(testDBCombo3, 0, 1);
    ll->addWidget(testCommand2, 0, 2);
    ll->addWidget(oactive->button(0), 0, 3);
    ll->addWidget(new QLabel(QStringLiteral("Average"), limit), 1, 0);
    ll->addWidget(testDBCombo4, 1, 1);
    ll->addWidget(testCommand1, 1, 2);
    ll->addWidget(oactive->button(1), 1, 3);
    grid->addWidget(limit, 2, 0, 1, 4);

    // Frequencies, levels, times.
    auto* values = new QGroupBox(this);
    auto* vl = new QGridLayout(values);
    testText1 = Entry(QStringLiteral("Set the startfrequency for the EMC-Test (xxxx.xxxMHz)"), values);
    testText2 = Entry(QStringLiteral("Set the stopfrequency for the EMC-Test (xxxx.xxxMHz)"), values);
    testText3 = Entry(QStringLiteral("Set the reference level for the EMC-Test"), values);
    testText4 = Entry(QStringLiteral("Define the most allowable distance from the Signal to the active limit line"),
                      values);
    testText5 = Entry(QStringLiteral("Measure time per sweep"), values);
    // Places one labelled row. The extra text, when given, goes into a fourth column, as the sweep
    // time's "(sweep)" does.
    auto row = [&](int r, const QString& label, QLineEdit* box, const QString& unit, const QString& extra = {}) {
        vl->addWidget(new QLabel(label, values), r, 0);
        vl->addWidget(box, r, 1);
        vl->addWidget(new QLabel(unit, values), r, 2);
        if (!extra.isEmpty())
            vl->addWidget(new QLabel(extra, values), r, 3);
    };
    row(0, QStringLiteral("Startfrequency"), testText1, QStringLiteral("MHz"));
    row(1, QStringLiteral("Stopfrequency"), testText2, QStringLiteral("MHz"));
    row(2, QStringLiteral("Reflevel"), testText3, QString());
    row(3, QStringLiteral("Lim. distance"), testText4, QStringLiteral("dB"));
    row(4, QStringLiteral("Meas.time"), testText5, QStringLiteral("sec"), QStringLiteral("(sweep)"));
    grid->addWidget(values, 3, 0, 2, 2);

    auto* stepBox = new QGroupBox(QStringLiteral("Step settings"), this);
    auto* sl = new QGridLayout(stepBox);
    steptime = Entry(QStringLiteral("Measure time per frequency step"), stepBox);
    incwidth = Entry(QStringLiteral("Frequency step width. Step mode resolution: 1kHz / Sweep + Step resolution: "
                                    "BW: 9kHz => 1kHz / BW: 120kHz => 10kHz / BW: 1000kHz => 100kHz."),
                     stepBox);
    sl->addWidget(new QLabel(QStringLiteral("Step width"), stepBox), 0, 0);
    sl->addWidget(incwidth, 0, 1);
    sl->addWidget(new QLabel(QStringLiteral("kHz"), stepBox), 0, 2);
    sl->addWidget(new QLabel(QStringLiteral("Meas.time"), stepBox), 1, 0);
    sl->addWidget(steptime, 1, 1);
    sl->addWidget(new QLabel(QStringLiteral("sec"), stepBox), 1, 2);
    // Tab follows the rows: step width, then its time.
    setTabOrder(incwidth, steptime);
    grid->addWidget(stepBox, 5, 0, 1, 2);

    // Option groups.
    auto group = [&](const QString& title, int r, int c) {
        auto* g = new QGroupBox(title, this);
        grid->addWidget(g, r, c);
        return g;
    };
    QGroupBox* modeBox = group(QStringLiteral("Mode"), 3, 2);
    auto* ml = new QVBoxLayout(modeBox);
    omode = MouseUpOptions(
        modeBox, ml, {QStringLiteral("Sweep + Step"), QStringLiteral("Step")},
        {QStringLiteral("Sweep first between the start-frequency and the stop-frequency with the peak detector and "
                        "measure then only the critical signals by checking the most allowable distance from the "
                        "active limit line"),
         QStringLiteral("Measure from the start-frequency to the stop-frequency with the defined step width and "
                        "measure time")},
        [](int i) { ChooseMethod(i); });
    testCheck4 = Check(QStringLiteral("Ambient"), modeBox);
    ml->addWidget(testCheck4);

    QGroupBox* bwBox = group(QStringLiteral("Bandwidth"), 3, 3);
    auto* bl = new QVBoxLayout(bwBox);
    rbw = MouseUpOptions(bwBox, bl, {QStringLiteral("1000kHz"), QStringLiteral("120kHz"), QStringLiteral("9kHz")},
                         {QStringLiteral("Select the bandwidth for the EMC-Test")},
                         [this](int i) { incwidth->setText(ChooseBandwidth(i)); });

    QGroupBox* attBox = group(QStringLiteral("Attenuator"), 4, 2);
    auto* al = new QVBoxLayout(attBox);
    att = MouseUpOptions(attBox, al,
                         {QStringLiteral("0 dB"), QStringLiteral("10 dB"), QStringLiteral("20 dB"),
                          QStringLiteral("30 dB"), QStringLiteral("40 dB")},
                         {QStringLiteral("Select the Attenuator for the EMC-Test. >>>>> 0dB be careful <<<<"),
                          QStringLiteral("Select the Attenuator for the EMC-Test")},
                         [](int i) { ChooseAttenuator(i); });

    QGroupBox* detBox = group(QStringLiteral("Detector"), 4, 3);
    auto* dl = new QVBoxLayout(detBox);
    detect = MouseUpOptions(
        detBox, dl, {QStringLiteral("Peak"), QStringLiteral("Quasipeak")},
        {QStringLiteral("Select the peak detector (All selected detectors works parallel )"),
         QStringLiteral("Select the Quasipeak detector (Peak is also detected. All selected detectors works "
                        "parallel )")},
        [](int i) { ChooseDetector(i); });
    testCheck1 = Check(QStringLiteral("Average"), detBox);
    dl->addWidget(testCheck1);

    QGroupBox* polBox = group(QStringLiteral("Polarisation"), 5, 2);
    auto* pl = new QVBoxLayout(polBox);
    testCheck2 = Check(QStringLiteral("Horizontal / L"), polBox);
    testCheck3 = Check(QStringLiteral("Vertical / N"), polBox);
    pl->addWidget(testCheck2);
    pl->addWidget(testCheck3);
    // The empty row under the groups takes the spare height, keeping the controls at the top.
    grid->setRowStretch(6, 1);

    // Handlers.
    connect(testDBCombo1, QOverload<int>::of(&QComboBox::activated), this, [this] { testDBCombo1_MouseUp(); });
    const std::pair<QComboBox*, TestItem> items[] = {{testDBCombo2, TestItem::Config},
                                                     {testDBCombo3, TestItem::PeakLimit},
                                                     {testDBCombo4, TestItem::AverageLimit},
                                                     {testDBCombo5, TestItem::Unit}};
    for (const auto& [box, item] : items) {
        // Copied into a plain variable because the lambda captures it by value, and a structured
        // binding cannot be captured before C++20.
        const TestItem it = item;
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, it] { testDBCombo_MouseUp(it); });
    }
    // Every "Clear" acts alike for a click, Space or Enter and the accessibility press.
    connect(testCommand1, &QPushButton::clicked, this, [] { ClearTestItem(TestItem::AverageLimit); });
    connect(testCommand2, &QPushButton::clicked, this, [] { ClearTestItem(TestItem::PeakLimit); });
    connect(testCommand3, &QPushButton::clicked, this, [] { ClearTestItem(TestItem::Config); });
    // textEdited fires for typing, not for setText, so each keystroke stores the memo while
    // showTest's own updates store nothing.
    connect(Text1, &QLineEdit::textEdited, this, [](const QString& t) { StoreMemo(t); });
    const std::pair<QCheckBox*, TestFlag> flags[] = {{testCheck1, TestFlag::Average},
                                                     {testCheck2, TestFlag::Horizontal},
                                                     {testCheck3, TestFlag::Vertical},
                                                     {testCheck4, TestFlag::Ambient}};
    for (const auto& [box, flag] : flags) {
        // Copied for capture by value, as with the items above.
        const TestFlag f = flag;
        OnUserToggle(box, this, [f](bool on) { StoreFlag(f, on); });
    }
    // The seven number boxes commit through eventFilter, and their pastes go through
    // FilterNumericPaste.
    for (QLineEdit* box : {testText1, testText2, testText3, testText4, testText5, steptime, incwidth}) {
        box->installEventFilter(this);
        FilterNumericPaste(box);
    }
    // The choosers' keys are handled in chooserKey.
    for (QComboBox* box : {testDBCombo1, testDBCombo2, testDBCombo3, testDBCombo4, testDBCombo5})
        box->installEventFilter(this);
    // Shows the loaded test, found again by name.
    Hooks().selectEmcTest = [] { ShowLoadedEmcTest(); };
}

EmcTestTab::~EmcTestTab() = default;

void EmcTestTab::showTest(const EmcTestShow& s)
{
    TestDefViews& v = TestViews();
    // The five lists are refilled from the views on every show. Both limit boxes list the same
    // limit lines.
    SetComboList(testDBCombo1, v.testData1.column(QStringLiteral("Name")));
    SetComboList(testDBCombo2, v.testData2.column(QStringLiteral("ConfigName")));
    SetComboList(testDBCombo3, v.testData3.column(QStringLiteral("LimitName")));
    SetComboList(testDBCombo4, v.testData3.column(QStringLiteral("LimitName")));
    SetComboList(testDBCombo5, v.testData4.column(QStringLiteral("unitname")));
    if (s.name)
        SetComboText(testDBCombo1, *s.name);
    if (s.config)
        SetComboText(testDBCombo2, *s.config);
    // Distance, sweep time and Ambient belong to the sweep and are disabled in Step mode.
    if (s.sweepControlsEnabled) {
        for (QWidget* w : {static_cast<QWidget*>(testText4), static_cast<QWidget*>(testText5),
                           static_cast<QWidget*>(testCheck4)})
            w->setEnabled(*s.sweepControlsEnabled);
    }
    // Each Active button is enabled or disabled on its own, depending on whether its limit line
    // was found.
    for (int i = 0; i < 2; ++i)
        if (s.activeEnabled[i])
            oactive->button(i)->setEnabled(*s.activeEnabled[i]);
    if (s.peakLimit)
        SetComboText(testDBCombo3, *s.peakLimit);
    if (s.averageLimit)
        SetComboText(testDBCombo4, *s.averageLimit);
    if (s.detect)
        SelectOption(detect, *s.detect);
    if (s.rbw)
        SelectOption(rbw, *s.rbw);
    if (s.unit)
        SetComboText(testDBCombo5, *s.unit);
    if (s.att)
        SelectOption(att, *s.att);
    SetText(testText3, s.refText);
    SetText(testText2, s.stopText);
    SetText(testText1, s.startText);
    SetText(testText4, s.distText);
    SetText(testText5, s.sweepText);
    SetText(incwidth, s.stepText);
    SetText(steptime, s.stepTimeText);
    if (s.omode)
        SelectOption(omode, *s.omode);
    if (s.oactive)
        SelectOption(oactive, *s.oactive);
    // Compared first so the memo box, and its cursor, are left alone when it already holds the
    // stored memo, as it does while the user types.
    if (s.memo && Text1->text() != *s.memo)
        Text1->setText(*s.memo);
    SetChecked(testCheck1, s.avdet);
    SetChecked(testCheck2, s.horizontal);
    SetChecked(testCheck3, s.vertical);
    SetChecked(testCheck4, s.ambient);
}

void EmcTestTab::testDBCombo1_MouseUp()
{
    ChooseTest(testDBCombo1->currentText());
}

void EmcTestTab::testDBCombo_MouseUp(TestItem item)
{
    QComboBox* boxes[] = {testDBCombo2, testDBCombo3, testDBCombo4, testDBCombo5};
    // Indexed by the TestItem value, so this array must keep the order Config, PeakLimit,
    // AverageLimit, Unit.
    ChooseTestItem(item, boxes[int(item)]->currentText());
}

void EmcTestTab::commit(QLineEdit* box)
{
    // A commit already running returns here. A dialog shown during a commit, such as the
    // start-stop warning, can move focus and send the box another FocusOut.
    if (committing_)
        return;
    committing_ = true;
    // Clears the flag on every way out of the function.
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{committing_};
    auto selectedRbw = [this]() -> std::optional<int> {
        // A negative id means no bandwidth is checked. The width is then only kept at 1 or more.
        const int id = rbw->checkedId();
        return id >= 0 ? std::optional<int>(id) : std::nullopt;
    };
    const QString text = box->text();
    auto freq = [this](const FreqCommit& r) {
        // An empty text leaves a box as it is. Both boxes can change, since the range rule may
        // move the other end.
        if (!r.startText.isEmpty())
            testText1->setText(r.startText);
        if (!r.stopText.isEmpty())
            testText2->setText(r.stopText);
    };
    if (box == testText1)
        freq(CommitStartFreq(text));
    else if (box == testText2)
        freq(CommitStopFreq(text));
    else if (box == testText3)
        testText3->setText(CommitRefLevel(text));
    else if (box == testText4)
        testText4->setText(CommitLevelDistance(text));
    else if (box == testText5)
        testText5->setText(CommitSweepTime(text));
    else if (box == steptime)
        steptime->setText(CommitStepTime(text));
    else if (box == incwidth)
        incwidth->setText(CommitStepWidth(text, selectedRbw()));
}

bool EmcTestTab::chooserKey(QComboBox* box, QEvent* e)
{
    // Only key presses other than focus keys are handled here; every other event passes on to the
    // box.
    if (e->type() != QEvent::KeyPress || IsFocusKey(*static_cast<QKeyEvent*>(e)))
        return false;
    // While the test table holds rows, every key is taken here, so typing cannot change the shown
    // test. Only Enter chooses the named test.
    if (box == testDBCombo1) {
        if (TestViews().testData1.isEmpty())
            return false;  // an empty table: the box takes the key
        if (IsEnter(e))
            ChooseTest(box->currentText());
        return true;
    }
    const TestItem item = box == testDBCombo2   ? TestItem::Config
                          : box == testDBCombo3 ? TestItem::PeakLimit
                          : box == testDBCombo4 ? TestItem::AverageLimit
                                                : TestItem::Unit;
    // An empty list lets the box take the key.
    if (TestItemListEmpty(item))
        return false;
    if (IsEnter(e))
        ChooseTestItem(item, box->currentText());  // shows the test again
    else
        ShowEmcTest();
    return true;
}

bool EmcTestTab::eventFilter(QObject* watched, QEvent* e)
{
    if (auto* box = qobject_cast<QComboBox*>(watched))
        return chooserKey(box, e);
    if (auto* box = qobject_cast<QLineEdit*>(watched)) {
        if (e->type() == QEvent::FocusOut) {
            // Only what the user typed is committed on leaving: a box that
            // still shows what the program put there (a field without a value
            // keeps the text of the test shown before) writes nothing.
            if (box->isModified())
                commit(box);
            // False lets the box still receive its focus loss.
            return false;
        }
        // Key presses go to NumericKeyPress, which is given this box's commit to call.
        return NumericKeyPress(box, e, [this, box] { commit(box); });
    }
    // Events of any other watched object get the base handling.
    return QWidget::eventFilter(watched, e);
}
