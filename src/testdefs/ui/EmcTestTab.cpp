/*
 * Builds the EMC-test page: choosers for test, workplace configuration, limit lines and unit,
 * numeric entry boxes for frequencies, levels and times, and option groups for mode, bandwidth,
 * attenuator and detector, plus polarisation check boxes. The tab holds no test data itself. User
 * actions leave it as signals, and ConnectEmcTestTab routes each signal to a testdefs step,
 * writing any text the step returns back into the matching box. The program shows a test through
 * showTest, which changes only the fields the EmcTestShow carries and sets check boxes with their
 * signals blocked. The tab filters key events of its entry boxes and choosers to handle Enter and
 * the number and chooser key rules.
 */
#include "EmcTestTab.h"

#include "Controls.h"
#include "core/ui/ChooserKeys.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "platform/PasteFilter.h"
#include "platform/Captions.h"
#include "platform/UserToggle.h"
#include "platform/ValueInUse.h"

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
// Points to the most recently constructed tab and turns null when that tab is destroyed;
// EmcTestPage returns it, so the show hook does nothing while no tab exists.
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
    // The minimum width is the width of nine digits plus two average characters, capped at the
    // 90-pixel maximum; for example, a 60 px text with 6 px characters gives 72 px.
    e->setMinimumWidth(std::min(90, fm.horizontalAdvance(QStringLiteral("00000.000")) + 2 * fm.averageCharWidth()));
    return e;
}

// A missing value leaves the box's current text unchanged, which the commit-on-leave rule in
// connectControls relies on.
void SetText(QLineEdit* box, const std::optional<QString>& text)
{
    if (text)
        box->setText(*text);
}

void SetChecked(QCheckBox* box, const std::optional<bool>& on)
{
    // The signal is blocked so the program's change does not emit toggled and store the flag back.
    if (on) {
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
    // Set before the controls are built, so EmcTestPage finds this tab from then on.
    page = this;
    auto* grid = new QGridLayout(this);
    buildChoosers(grid);
    buildLimits(grid);
    buildEntries(grid);
    buildOptions(grid);
    nameControls();
    connectControls();
    // Called here with no page controls; a later call can insert controls right after the memo
    // box.
    setPageTabOrder({});
}

void EmcTestTab::setPageTabOrder(const QList<QWidget*>& pageControls)
{
    // As the eye reads the page: the test first, then what stands beside
    // it, then the test's fields from the top down, each row from the left.
    QList<QWidget*> order{testBox_, memoBox_};
    order += pageControls;
    order += {configBox_, clearConfigButton_, unitBox_, peakLimitBox_, clearPeakButton_,
              activeLimitGroup_->button(0), averageLimitBox_, clearAverageButton_, activeLimitGroup_->button(1),
              startFreqBox_, stopFreqBox_, refLevelBox_, levelDistanceBox_, sweepTimeBox_, stepWidthBox_,
              stepTimeBox_};
    // Option buttons follow in id order. Ambient follows the mode buttons because it sits in the
    // Mode box.
    for (QButtonGroup* g : {methodGroup_, bandwidthGroup_, attenuatorGroup_, detectorGroup_}) {
        for (QAbstractButton* b : g->buttons())
            order += b;
        if (g == methodGroup_)
            order += ambientCheck_;
    }
    order += {averageCheck_, horizontalCheck_, verticalCheck_};
    // Each control is chained to the one before it, in list order.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void EmcTestTab::buildChoosers(QGridLayout* grid)
{
    // Test, memo, configuration.
    testBox_ = NameCombo(this, QStringLiteral("Select the EMC-Test"));
    memoBox_ = new QLineEdit(this);
    memoBox_->setToolTip(QStringLiteral("User defined Text"));
    // The user's text is the longer of the two: it gets the larger share.
    auto* head = new QHBoxLayout;
    // The stretch factors 2 and 3 give the memo three fifths of the row's spare width.
    head->addWidget(testBox_, 2);
    head->addWidget(memoBox_, 3);
    grid->addLayout(head, 0, 0, 1, 4);

    auto* conf = new QGroupBox(QStringLiteral("Workplace configuration"), this);
    auto* cl = new QHBoxLayout(conf);
    configBox_ = NameCombo(conf, QStringLiteral("Select the workplace configuration"));
    clearConfigButton_ = new QPushButton(QStringLiteral("Clear"), conf);
    clearConfigButton_->setToolTip(QStringLiteral("Push the button to select no workplace configuration"));
    cl->addWidget(configBox_, 1);
    cl->addWidget(clearConfigButton_);
    // The configuration takes columns 0 and 1 of grid row 1, and the unit box takes columns 2 and
    // 3.
    grid->addWidget(conf, 1, 0, 1, 2);

    auto* unitBox = new QGroupBox(this);
    auto* ul = new QHBoxLayout(unitBox);
    auto* unitCaption = new QLabel(QStringLiteral("Unit"), unitBox);
    ul->addWidget(unitCaption);
    unitBox_ = NameCombo(unitBox, QStringLiteral("Select the Unit for the EMC-Test"));
    ul->addWidget(unitBox_, 1);
    unitCaption->setBuddy(unitBox_);
    grid->addWidget(unitBox, 1, 2, 1, 2);
}

void EmcTestTab::buildLimits(QGridLayout* grid)
{
    // Limit lines with their "Active" options.
    auto* limit = new QGroupBox(QStringLiteral("Limit"), this);
    auto* ll = new QGridLayout(limit);
    peakLimitBox_ = NameCombo(limit, QStringLiteral("Select the limitdefinition for the peak/quasipeak signals"));
    averageLimitBox_ = NameCombo(limit, QStringLiteral("Select the limitdefinition for the average signals"));
    clearPeakButton_ = new QPushButton(QStringLiteral("Clear"), limit);
    clearPeakButton_->setToolTip(QStringLiteral("Push the button to select no limitline for the peak/quasipeak signals"));
    clearAverageButton_ = new QPushButton(QStringLiteral("Clear"), limit);
    clearAverageButton_->setToolTip(QStringLiteral("Push the button to select no limitline for average signals"));
    // With no layout, the two buttons are placed by hand below: id 0 in the peak row and id 1 in
    // the average row. Being in one exclusive group, at most one limit line is active. The single
    // tip serves both buttons.
    activeLimitGroup_ = MouseUpOptions(limit, nullptr, {QStringLiteral("Active"), QStringLiteral("Active")},
                             {QStringLiteral("Activate this limitline for the distance calculation. Only "
                                             "necessary for the Sweep+Step mode")},
                             [this](int i) { emit activeLimitChosen(i); });
    // The choosers are heard by their row's caption.
    auto* peakCaption = new QLabel(QStringLiteral("Peak / Quasipeak"), limit);
    peakCaption->setBuddy(peakLimitBox_);
    auto* averageCaption = new QLabel(QStringLiteral("Average"), limit);
    averageCaption->setBuddy(averageLimitBox_);
    ll->addWidget(peakCaption, 0, 0);
    ll->addWidget(peakLimitBox_, 0, 1);
    ll->addWidget(clearPeakButton_, 0, 2);
    ll->addWidget(activeLimitGroup_->button(0), 0, 3);
    ll->addWidget(averageCaption, 1, 0);
    ll->addWidget(averageLimitBox_, 1, 1);
    ll->addWidget(clearAverageButton_, 1, 2);
    ll->addWidget(activeLimitGroup_->button(1), 1, 3);
    grid->addWidget(limit, 2, 0, 1, 4);
}

void EmcTestTab::buildEntries(QGridLayout* grid)
{
    // Frequencies, levels, times.
    auto* values = new QGroupBox(this);
    auto* vl = new QGridLayout(values);
    startFreqBox_ = Entry(QStringLiteral("Set the startfrequency for the EMC-Test (xxxx.xxxMHz)"), values);
    stopFreqBox_ = Entry(QStringLiteral("Set the stopfrequency for the EMC-Test (xxxx.xxxMHz)"), values);
    refLevelBox_ = Entry(QStringLiteral("Set the reference level for the EMC-Test"), values);
    levelDistanceBox_ = Entry(QStringLiteral("Define the most allowable distance from the Signal to the active limit line"),
                      values);
    sweepTimeBox_ = Entry(QStringLiteral("Measure time per sweep"), values);
    // Each row holds a caption that is the buddy of its box, then the box, then a unit label, and
    // an optional extra label in column 3; Reflevel gets an empty unit label.
    auto row = [&](int r, const QString& label, QLineEdit* box, const QString& unit, const QString& extra = {}) {
        auto* caption = new QLabel(label, values);
        caption->setBuddy(box);
        vl->addWidget(caption, r, 0);
        vl->addWidget(box, r, 1);
        vl->addWidget(new QLabel(unit, values), r, 2);
        if (!extra.isEmpty())
            vl->addWidget(new QLabel(extra, values), r, 3);
    };
    row(0, QStringLiteral("Startfrequency"), startFreqBox_, QStringLiteral("MHz"));
    row(1, QStringLiteral("Stopfrequency"), stopFreqBox_, QStringLiteral("MHz"));
    row(2, QStringLiteral("Reflevel"), refLevelBox_, QString());
    row(3, QStringLiteral("Lim. distance"), levelDistanceBox_, QStringLiteral("dB"));
    row(4, QStringLiteral("Meas.time"), sweepTimeBox_, QStringLiteral("sec"), QStringLiteral("(sweep)"));
    // The values group spans grid rows 3 and 4 of columns 0 and 1; the option groups fill columns
    // 2 and 3 beside it.
    grid->addWidget(values, 3, 0, 2, 2);

    auto* stepBox = new QGroupBox(QStringLiteral("Step settings"), this);
    auto* sl = new QGridLayout(stepBox);
    stepTimeBox_ = Entry(QStringLiteral("Measure time per frequency step"), stepBox);
    stepWidthBox_ = Entry(QStringLiteral("Frequency step width. Step mode resolution: 1kHz / Sweep + Step resolution: "
                                    "BW: 9kHz => 1kHz / BW: 120kHz => 10kHz / BW: 1000kHz => 100kHz."),
                     stepBox);
    auto* stepWidthCaption = new QLabel(QStringLiteral("Step width"), stepBox);
    stepWidthCaption->setBuddy(stepWidthBox_);
    sl->addWidget(stepWidthCaption, 0, 0);
    sl->addWidget(stepWidthBox_, 0, 1);
    sl->addWidget(new QLabel(QStringLiteral("kHz"), stepBox), 0, 2);
    auto* stepTimeCaption = new QLabel(QStringLiteral("Meas.time"), stepBox);
    stepTimeCaption->setBuddy(stepTimeBox_);
    sl->addWidget(stepTimeCaption, 1, 0);
    sl->addWidget(stepTimeBox_, 1, 1);
    sl->addWidget(new QLabel(QStringLiteral("sec"), stepBox), 1, 2);
    grid->addWidget(stepBox, 5, 0, 1, 2);
}

void EmcTestTab::buildOptions(QGridLayout* grid)
{
    // Option groups.
    auto group = [&](const QString& title, int r, int c) {
        auto* g = new QGroupBox(title, this);
        grid->addWidget(g, r, c);
        return g;
    };
    QGroupBox* modeBox = group(QStringLiteral("Mode"), 3, 2);
    auto* ml = new QVBoxLayout(modeBox);
    // Method ids are 0 for Sweep + Step and 1 for Step; methodChosen carries that id.
    methodGroup_ = MouseUpOptions(
        modeBox, ml, {QStringLiteral("Sweep + Step"), QStringLiteral("Step")},
        {QStringLiteral("Sweep first between the start-frequency and the stop-frequency with the peak detector and "
                        "measure then only the critical signals by checking the most allowable distance from the "
                        "active limit line"),
         QStringLiteral("Measure from the start-frequency to the stop-frequency with the defined step width and "
                        "measure time")},
        [this](int i) { emit methodChosen(i); });
    ambientCheck_ = Check(QStringLiteral("Ambient"), modeBox);
    ml->addWidget(ambientCheck_);

    QGroupBox* bwBox = group(QStringLiteral("Bandwidth"), 3, 3);
    auto* bl = new QVBoxLayout(bwBox);
    // Bandwidth ids are 0 for 1000kHz, 1 for 120kHz and 2 for 9kHz; the one tip is repeated for
    // all three buttons.
    bandwidthGroup_ = MouseUpOptions(bwBox, bl, {QStringLiteral("1000kHz"), QStringLiteral("120kHz"), QStringLiteral("9kHz")},
                         {QStringLiteral("Select the bandwidth for the EMC-Test")},
                         [this](int i) { emit bandwidthChosen(i); });

    QGroupBox* attBox = group(QStringLiteral("Attenuator"), 4, 2);
    auto* al = new QVBoxLayout(attBox);
    // The first tip goes to 0 dB only, and buttons 10 to 40 dB fall back to the second tip.
    attenuatorGroup_ = MouseUpOptions(attBox, al,
                         {QStringLiteral("0 dB"), QStringLiteral("10 dB"), QStringLiteral("20 dB"),
                          QStringLiteral("30 dB"), QStringLiteral("40 dB")},
                         {QStringLiteral("Select the Attenuator for the EMC-Test. >>>>> 0dB be careful <<<<"),
                          QStringLiteral("Select the Attenuator for the EMC-Test")},
                         [this](int i) { emit attenuatorChosen(i); });

    QGroupBox* detBox = group(QStringLiteral("Detector"), 4, 3);
    auto* dl = new QVBoxLayout(detBox);
    detectorGroup_ = MouseUpOptions(
        detBox, dl, {QStringLiteral("Peak"), QStringLiteral("Quasipeak")},
        {QStringLiteral("Select the peak detector (All selected detectors works parallel )"),
         QStringLiteral("Select the Quasipeak detector (Peak is also detected. All selected detectors works "
                        "parallel )")},
        [this](int i) { emit detectorChosen(i); });
    averageCheck_ = Check(QStringLiteral("Average"), detBox);
    dl->addWidget(averageCheck_);

    QGroupBox* polBox = group(QStringLiteral("Polarisation"), 5, 2);
    auto* pl = new QVBoxLayout(polBox);
    horizontalCheck_ = Check(QStringLiteral("Horizontal / L"), polBox);
    verticalCheck_ = Check(QStringLiteral("Vertical / N"), polBox);
    pl->addWidget(horizontalCheck_);
    pl->addWidget(verticalCheck_);
    // Row 6 takes all spare height, so the groups stay packed at the top.
    grid->setRowStretch(6, 1);
}

void EmcTestTab::nameControls()
{
    // The documented control names, by which a trace or a test finds them.
    testBox_->setObjectName(QStringLiteral("testDBCombo1"));
    configBox_->setObjectName(QStringLiteral("testDBCombo2"));
    peakLimitBox_->setObjectName(QStringLiteral("testDBCombo3"));
    averageLimitBox_->setObjectName(QStringLiteral("testDBCombo4"));
    unitBox_->setObjectName(QStringLiteral("testDBCombo5"));
    memoBox_->setObjectName(QStringLiteral("Text1"));
    averageCheck_->setObjectName(QStringLiteral("testCheck1"));
    horizontalCheck_->setObjectName(QStringLiteral("testCheck2"));
    verticalCheck_->setObjectName(QStringLiteral("testCheck3"));
    ambientCheck_->setObjectName(QStringLiteral("testCheck4"));
    startFreqBox_->setObjectName(QStringLiteral("testText1"));
    stopFreqBox_->setObjectName(QStringLiteral("testText2"));
    refLevelBox_->setObjectName(QStringLiteral("testText3"));
    levelDistanceBox_->setObjectName(QStringLiteral("testText4"));
    sweepTimeBox_->setObjectName(QStringLiteral("testText5"));
    stepTimeBox_->setObjectName(QStringLiteral("steptime"));
    stepWidthBox_->setObjectName(QStringLiteral("incwidth"));
    detectorGroup_->setObjectName(QStringLiteral("detect"));
    bandwidthGroup_->setObjectName(QStringLiteral("rbw"));
    attenuatorGroup_->setObjectName(QStringLiteral("att"));
    methodGroup_->setObjectName(QStringLiteral("omode"));
    activeLimitGroup_->setObjectName(QStringLiteral("oactive"));
    clearAverageButton_->setObjectName(QStringLiteral("testCommand1"));
    clearPeakButton_->setObjectName(QStringLiteral("testCommand2"));
    clearConfigButton_->setObjectName(QStringLiteral("testCommand3"));
    // A chooser or box without a caption of its own is heard by what it holds.
    NameByUnshownCaption(testBox_, QStringLiteral("EMC-Test"));
    memoBox_->setAccessibleName(QStringLiteral("Memo"));
    configBox_->setAccessibleName(QStringLiteral("Workplace configuration"));
}

void EmcTestTab::connectControls()
{
    // QComboBox emits activated only for the user's pick, not for setCurrentIndex or
    // setCurrentText, so showing a test does not choose it again.
    connect(testBox_, QOverload<int>::of(&QComboBox::activated), this, [this] { testDBCombo1_MouseUp(); });
    const std::pair<QComboBox*, TestItem> items[] = {{configBox_, TestItem::Config},
                                                     {peakLimitBox_, TestItem::PeakLimit},
                                                     {averageLimitBox_, TestItem::AverageLimit},
                                                     {unitBox_, TestItem::Unit}};
    for (const auto& [box, item] : items) {
        // The binding is copied into a local, because a structured binding cannot be captured by a
        // C++17 lambda.
        const TestItem it = item;
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, it] { testDBCombo_MouseUp(it); });
    }
    // Every "Clear" acts alike for a click, Space or Enter and the accessibility press.
    connect(clearAverageButton_, &QPushButton::clicked, this, [this] { emit itemCleared(TestItem::AverageLimit); });
    connect(clearPeakButton_, &QPushButton::clicked, this, [this] { emit itemCleared(TestItem::PeakLimit); });
    connect(clearConfigButton_, &QPushButton::clicked, this, [this] { emit itemCleared(TestItem::Config); });
    // textEdited fires only for the user's edits, never for setText, so showing a memo stores
    // nothing.
    connect(memoBox_, &QLineEdit::textEdited, this, &EmcTestTab::memoEdited);
    const std::pair<QCheckBox*, TestFlag> flags[] = {{averageCheck_, TestFlag::Average},
                                                     {horizontalCheck_, TestFlag::Horizontal},
                                                     {verticalCheck_, TestFlag::Vertical},
                                                     {ambientCheck_, TestFlag::Ambient}};
    for (const auto& [box, flag] : flags) {
        const TestFlag f = flag;
        OnUserToggle(box, this, [this, f](bool on) { emit flagToggled(f, on); });
    }
    for (QLineEdit* box : {startFreqBox_, stopFreqBox_, refLevelBox_, levelDistanceBox_, sweepTimeBox_, stepTimeBox_, stepWidthBox_}) {
        // The tab's own filter sees the box's keys first; pasted text is filtered by the same
        // number kind.
        box->installEventFilter(this);
        FilterNumericPaste(box, numberKind(box));
        // Only what the user typed is committed on leaving: a box that still
        // shows what the program put there (a field without a value keeps
        // the text of the test shown before) writes nothing.
        TakeWhenLeft(box, this, [this, box] {
            // QLineEdit::setText clears the modified flag, so a box showing the program's text, or
            // one whose commit was just written back, is not committed again.
            if (box->isModified())
                commit(box);
        });
    }
    // Chooser keys go through chooserKey by way of eventFilter.
    for (QComboBox* box : {testBox_, configBox_, peakLimitBox_, averageLimitBox_, unitBox_})
        box->installEventFilter(this);
}

EmcTestTab::~EmcTestTab() = default;

void EmcTestTab::showTest(const EmcTestShow& s)
{
    // The lists are always replaced; every optional field below changes its control only when
    // present.
    SetComboList(testBox_, s.tests);
    SetComboList(configBox_, s.configurations);
    SetComboList(peakLimitBox_, s.limitLines);
    SetComboList(averageLimitBox_, s.limitLines);
    SetComboList(unitBox_, s.units);
    if (s.name)
        SetComboText(testBox_, *s.name);
    if (s.config)
        SetComboText(configBox_, *s.config);
    if (s.sweepControlsEnabled) {
        // Level distance, sweep time and Ambient are enabled or disabled together.
        for (QWidget* w : {static_cast<QWidget*>(levelDistanceBox_), static_cast<QWidget*>(sweepTimeBox_),
                           static_cast<QWidget*>(ambientCheck_)})
            w->setEnabled(*s.sweepControlsEnabled);
    }
    // The two Active buttons are enabled independently, and an absent entry leaves its button as
    // it is.
    for (int i = 0; i < 2; ++i)
        if (s.activeEnabled[i])
            activeLimitGroup_->button(i)->setEnabled(*s.activeEnabled[i]);
    if (s.peakLimit)
        SetComboText(peakLimitBox_, *s.peakLimit);
    if (s.averageLimit)
        SetComboText(averageLimitBox_, *s.averageLimit);
    // A negative id clears the group, as SelectOption does for no choice.
    if (s.detect)
        SelectOption(detectorGroup_, *s.detect);
    if (s.rbw)
        SelectOption(bandwidthGroup_, *s.rbw);
    if (s.unit)
        SetComboText(unitBox_, *s.unit);
    if (s.att)
        SelectOption(attenuatorGroup_, *s.att);
    SetText(refLevelBox_, s.refText);
    SetText(stopFreqBox_, s.stopText);
    SetText(startFreqBox_, s.startText);
    SetText(levelDistanceBox_, s.distText);
    SetText(sweepTimeBox_, s.sweepText);
    SetText(stepWidthBox_, s.stepText);
    SetText(stepTimeBox_, s.stepTimeText);
    if (s.omode)
        SelectOption(methodGroup_, *s.omode);
    if (s.oactive)
        SelectOption(activeLimitGroup_, *s.oactive);
    // Compared first, so the same text does not reset the box; setText moves the cursor to the end
    // and clears undo history.
    if (s.memo && memoBox_->text() != *s.memo)
        memoBox_->setText(*s.memo);
    SetChecked(averageCheck_, s.avdet);
    SetChecked(horizontalCheck_, s.horizontal);
    SetChecked(verticalCheck_, s.vertical);
    SetChecked(ambientCheck_, s.ambient);
}

void EmcTestTab::testDBCombo1_MouseUp()
{
    emit testChosen(testBox_->currentText());
}

void EmcTestTab::testDBCombo_MouseUp(TestItem item)
{
    QComboBox* boxes[] = {configBox_, peakLimitBox_, averageLimitBox_, unitBox_};
    // int(item) indexes this array, so the TestItem values must follow the order Config,
    // PeakLimit, AverageLimit, Unit.
    emit itemChosen(item, boxes[int(item)]->currentText());
}

void EmcTestTab::commit(QLineEdit* box)
{
    // A commit that starts while another is running is dropped.
    if (committing_)
        return;
    committing_ = true;
    // The guard object resets the flag on every way out of the function.
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{committing_};
    const QString text = box->text();
    if (box == startFreqBox_)
        emit startFrequencyEntered(text);
    else if (box == stopFreqBox_)
        emit stopFrequencyEntered(text);
    else if (box == refLevelBox_)
        emit refLevelEntered(text);
    else if (box == levelDistanceBox_)
        emit levelDistanceEntered(text);
    else if (box == sweepTimeBox_)
        emit sweepTimeEntered(text);
    else if (box == stepTimeBox_)
        emit stepTimeEntered(text);
    else if (box == stepWidthBox_)
        emit stepWidthEntered(text, bandwidthGroup_->checkedId());
}

void EmcTestTab::showFrequencies(const FreqCommit& r)
{
    // An empty result leaves the box's text as it was.
    if (!r.startText.isEmpty())
        startFreqBox_->setText(r.startText);
    if (!r.stopText.isEmpty())
        stopFreqBox_->setText(r.stopText);
}

void EmcTestTab::setRefLevelText(const QString& text)
{
    refLevelBox_->setText(text);
}

void EmcTestTab::setLevelDistanceText(const QString& text)
{
    levelDistanceBox_->setText(text);
}

void EmcTestTab::setSweepTimeText(const QString& text)
{
    sweepTimeBox_->setText(text);
}

void EmcTestTab::setStepTimeText(const QString& text)
{
    stepTimeBox_->setText(text);
}

void EmcTestTab::setStepWidthText(const QString& text)
{
    stepWidthBox_->setText(text);
}

bool EmcTestTab::chooserKey(QComboBox* box, QEvent* e)
{
    // Releases, other events and focus keys pass through to the box.
    if (e->type() != QEvent::KeyPress || IsFocusKey(*static_cast<QKeyEvent*>(e)))
        return false;
    // An empty list, as last shown: the box takes the key.
    if (box->count() == 0)
        return false;
    if (box == testBox_) {
        // Keys ChooserKeyPress does not take are swallowed by the test box, and Enter reports the
        // current test as chosen.
        if (ChooserKeyPress(box, e))
            return true;
        if (IsEnter(e))
            emit testChosen(box->currentText());
        return true;
    }
    // Any other watched chooser is treated as the unit box.
    const TestItem item = box == configBox_   ? TestItem::Config
                          : box == peakLimitBox_ ? TestItem::PeakLimit
                          : box == averageLimitBox_ ? TestItem::AverageLimit
                                                : TestItem::Unit;
    if (ChooserKeyPress(box, e))
        return true;
    if (IsEnter(e))
        emit itemChosen(item, box->currentText());  // shows the test again
    else
        emit chooserKeyPressed();
    return true;
}

// The reference level and the limit distance may lie below zero; the
// frequencies, times and the step width never do.
NumberKind EmcTestTab::numberKind(const QLineEdit* box) const
{
    return box == refLevelBox_ || box == levelDistanceBox_ ? NumberKind::Level : NumberKind::Unsigned;
}

bool EmcTestTab::eventFilter(QObject* watched, QEvent* e)
{
    // Choosers go to chooserKey and entry boxes to the numeric rule. Enter commits even an
    // unmodified box, unlike leaving it.
    if (auto* box = qobject_cast<QComboBox*>(watched))
        return chooserKey(box, e);
    if (auto* box = qobject_cast<QLineEdit*>(watched))
        return NumericKeyPress(box, numberKind(box), e, [this, box] { commit(box); });
    return QWidget::eventFilter(watched, e);
}

EmcTestTab* ConnectEmcTestTab(EmcTestTab* tab)
{
    using namespace testdefs;
    using T = EmcTestTab;
    QObject::connect(tab, &T::testChosen, tab, [](const QString& name) { ChooseTest(name); });
    QObject::connect(tab, &T::itemChosen, tab, [](TestItem item, const QString& name) { ChooseTestItem(item, name); });
    QObject::connect(tab, &T::itemCleared, tab, [](TestItem item) { ClearTestItem(item); });
    QObject::connect(tab, &T::chooserKeyPressed, tab, [] { ShowEmcTest(); });
    QObject::connect(tab, &T::memoEdited, tab, [](const QString& text) { StoreMemo(text); });
    QObject::connect(tab, &T::flagToggled, tab, [](TestFlag flag, bool on) { StoreFlag(flag, on); });
    QObject::connect(tab, &T::methodChosen, tab, [](int i) { ChooseMethod(i); });
    // The bandwidth step returns the step-width text, which replaces the step box's text.
    QObject::connect(tab, &T::bandwidthChosen, tab, [tab](int i) { tab->setStepWidthText(ChooseBandwidth(i)); });
    QObject::connect(tab, &T::attenuatorChosen, tab, [](int i) { ChooseAttenuator(i); });
    QObject::connect(tab, &T::detectorChosen, tab, [](int i) { ChooseDetector(i); });
    QObject::connect(tab, &T::activeLimitChosen, tab, [](int i) { ChooseActiveLimit(i); });
    // A frequency commit returns both texts, and showFrequencies writes only those that are not
    // empty.
    QObject::connect(tab, &T::startFrequencyEntered, tab, [tab](const QString& t) { tab->showFrequencies(CommitStartFreq(t)); });
    QObject::connect(tab, &T::stopFrequencyEntered, tab, [tab](const QString& t) { tab->showFrequencies(CommitStopFreq(t)); });
    QObject::connect(tab, &T::refLevelEntered, tab, [tab](const QString& t) { tab->setRefLevelText(CommitRefLevel(t)); });
    QObject::connect(tab, &T::levelDistanceEntered, tab,
                     [tab](const QString& t) { tab->setLevelDistanceText(CommitLevelDistance(t)); });
    QObject::connect(tab, &T::sweepTimeEntered, tab, [tab](const QString& t) { tab->setSweepTimeText(CommitSweepTime(t)); });
    QObject::connect(tab, &T::stepTimeEntered, tab, [tab](const QString& t) { tab->setStepTimeText(CommitStepTime(t)); });
    QObject::connect(tab, &T::stepWidthEntered, tab, [tab](const QString& t, int bandwidth) {
        // A negative id, meaning no bandwidth is checked, reaches the step as nullopt.
        tab->setStepWidthText(CommitStepWidth(t, bandwidth >= 0 ? std::optional<int>(bandwidth) : std::nullopt));
    });
    // Each call replaces these hooks. The show hook looks the page up on every call, so it follows
    // the current tab and does nothing when none exists.
    Hooks().selectEmcTest = [] { ShowLoadedEmcTest(); };
    Hooks().showEmcTestTab = [](const EmcTestShow& s) {
        if (EmcTestTab* shown = EmcTestPage())
            shown->showTest(s);
    };
    return tab;
}
