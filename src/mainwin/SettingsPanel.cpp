/*
 * Builds the measurement window's settings frame from option groups, ticks, number boxes and name
 * choosers, and turns what the user does on them into signals. The constructor works in a fixed
 * order: build the frames, place them in the grid, chain the Tab order, set object and accessible
 * names, and only then wire signals and event filters. Key presses on the number boxes and
 * choosers pass through eventFilter, which commits a number only on Enter and, for a chooser that
 * holds names, reports keys instead of letting them edit its text. The show methods take the
 * structs the Compute functions of Panels.h fill and put them into the controls, most through
 * QSignalBlocker or SetQuietly, and keep listed_ in step with which choosers have names.
 */
#include "SettingsPanel.h"
#include "platform/ComboItems.h"

#include "PanelWidgets.h"
#include "Panels.h"
#include "core/KeyFilter.h"
#include "core/ui/ChooserKeys.h"
#include "platform/UserToggle.h"
#include "platform/Captions.h"
#include "platform/ValueInUse.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Adds one radio button per caption to box, column by column, with the caption's index as its id,
// so an id is also the element index of the matching option table in Panels.h. rows is the caption
// count divided by columns, rounded up: 12 span captions in 2 columns give 6 rows, so index 7 ("5
// MHz") lands at row 1, column 1, and index 11 ("30 MHz") at row 5, column 1. Captions past the
// end of tips get no tooltip.
QButtonGroup* Options(QWidget* owner, QGroupBox* box, const QStringList& captions,
                      const QStringList& tips, int columns = 1)
{
    auto* group = new QButtonGroup(owner);
    auto* grid = new QGridLayout(box);
    const int rows = (int(captions.size()) + columns - 1) / columns;
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], box);
        if (i < tips.size())
            b->setToolTip(tips[i]);
        group->addButton(b, i);
        grid->addWidget(b, i % rows, i / rows);
    }
    return group;
}

void ShowCombo(QComboBox* box, const QStringList& items, const std::optional<QString>& text)
{
    // The blocker lasts to the end of the function, so neither the refill nor the new text raises
    // any signal of the box.
    const QSignalBlocker block(box);
    ReplaceComboItems(box, items);
    if (text)
        ShowComboText(box, *text);
}
}  // namespace

SettingsPanel::SettingsPanel(QWidget* page) : QFrame(page)
{
    setObjectName(QStringLiteral("fSetunit"));
    auto* grid = new QGridLayout(this);
    // Built in this order, which is also the order of the Tab key but where
    // set below.
    const SpanGroups spanGroups = buildSpanGroups();
    // Each build method sets member pointers that the Tab chains, nameControls and wire below
    // dereference, so all of them must run first.
    QWidget* levels = buildLevels();
    QWidget* emc = buildEmc();
    QWidget* analyzer = buildAnalyzer();
    QWidget* settings = buildSettings();
    QWidget* readView = buildReadView();
    QWidget* tracking = buildTracking();

    // The span group fills rows 0 and 1 of column 0, bandwidth sits above attenuator in column 1,
    // and the level column and EMC frame fill both rows of columns 2 and 3; row 2 holds Analyzer,
    // Read / View, Settings and Tracking from left to right.
    grid->addWidget(spanGroups.span, 0, 0, 2, 1);
    grid->addWidget(spanGroups.bandwidth, 0, 1);
    grid->addWidget(spanGroups.attenuator, 1, 1);
    grid->addWidget(levels, 0, 2, 2, 1);
    grid->addWidget(emc, 0, 3, 2, 1);
    grid->addWidget(analyzer, 2, 0);
    grid->addWidget(readView, 2, 1);
    grid->addWidget(settings, 2, 2);
    grid->addWidget(tracking, 2, 3);

    // Tab follows the eye where the build order does not: each limit's
    // chooser before its view tick, and below the columns the frames from
    // the left ("Read / View" before "Settings", the tick before its level).
    QList<QWidget*> order{maxHoldLimitCombo_, maxHoldLimitBox_, averageLimitCombo_, averageLimitBox_};
    // Each setTabOrder call puts the second widget right after the first, so walking the list
    // pairwise chains the widgets in list order.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    order = {resetCalculationButton_};
    // All memory view buttons join the chain after the reset button and before the trace view
    // ticks.
    for (QAbstractButton* b : memoryViewOptions_->buttons())
        order << b;
    order << traceViewBoxes_[0] << traceViewBoxes_[1] << traceViewBoxes_[2] << settingMemoryCombo_
          << saveSettingsButton_ << recallSettingsButton_ << trackingBox_ << trackingLevelBox_;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    nameControls();
    wire();
}

SettingsPanel::SpanGroups SettingsPanel::buildSpanGroups()
{
    auto* span = new QGroupBox(QStringLiteral("Span"), this);
    QStringList spanTips;
    // Only the Zero Span option, index 10, gets a tip of its own; the other eleven share one.
    for (int i = 0; i < 12; ++i)
        spanTips << (i == 10 ? QStringLiteral("Switch to zero span") : QStringLiteral("Select the frequency span"));
    spanOptions_ = Options(this, span,
                    {QStringLiteral("1000 MHz"), QStringLiteral("500 MHz"), QStringLiteral("200 MHz"),
                     QStringLiteral("100 MHz"), QStringLiteral("50 MHz"), QStringLiteral("20 MHz"),
                     QStringLiteral("10 MHz"), QStringLiteral("5 MHz"), QStringLiteral("2 MHz"),
                     QStringLiteral("1 MHz"), QStringLiteral("Zero Span"), QStringLiteral("30 MHz")},
                    spanTips, 2);
    auto* bw = new QGroupBox(QStringLiteral("Bandwidth"), this);
    const QString bwTip = QStringLiteral("Select the bandwidth for the measurement");
    bandwidthOptions_ = Options(this, bw, {QStringLiteral("1000 kHz"), QStringLiteral("120 kHz"), QStringLiteral("9 kHz")},
                  {bwTip, bwTip, bwTip});
    auto* att = new QGroupBox(QStringLiteral("Attenuator"), this);
    const QString attTip = QStringLiteral("Select the Attenuator for the measurement");
    // The 0 dB option carries its own warning tip; the other four options share one.
    attenuatorOptions_ = Options(this, att,
                   {QStringLiteral("0   dB"), QStringLiteral("10 dB"), QStringLiteral("20 dB"),
                    QStringLiteral("30 dB"), QStringLiteral("40 dB")},
                   {QStringLiteral("Select the Attenuator for the measurement >>>>> 0dB be careful <<<<"),
                    attTip, attTip, attTip, attTip});
    // The three groups are returned apart because the constructor places each in its own grid
    // cell.
    return {span, bw, att};
}

QWidget* SettingsPanel::buildLevels()
{
    auto* levels = new QWidget(this);
    auto* lv = new QVBoxLayout(levels);
    videoFilterBox_ = ::Box(QStringLiteral("Video Filter"), QStringLiteral("Switch the video filter to the On/Off position"), levels);
    dbPerDivBox_ = ::Box(QStringLiteral("5dB/DIV."), QStringLiteral("Select the resolution/Div."), levels);
    centerFreqBox_ = new QLineEdit(levels);
    centerFreqBox_->setToolTip(QStringLiteral("Set the centerfrequency in xxxx.xxxMHz"));
    refLevelBox_ = new QLineEdit(levels);
    refLevelBox_->setToolTip(QStringLiteral("Set the reference level"));
    // Editable, the unit chooser gets the line edit whose keys wire() filters; having no caption,
    // it is named in nameControls.
    unitCombo_ = new QComboBox(levels);
    unitCombo_->setEditable(true);
    unitCombo_->setToolTip(QStringLiteral("Select the Unit for the measurement"));
    lv->addWidget(videoFilterBox_);
    lv->addWidget(dbPerDivBox_);
    // Each box is heard by the caption above it.
    auto* centerCaption = new QLabel(QStringLiteral("Centerfreq. in MHz"), levels);
    // The buddy ties each number box to its caption, which also gives the caption's shortcut and
    // name to the box.
    centerCaption->setBuddy(centerFreqBox_);
    auto* refCaption = new QLabel(QStringLiteral("Ref. level A"), levels);
    refCaption->setBuddy(refLevelBox_);
    lv->addWidget(centerCaption);
    lv->addWidget(centerFreqBox_);
    lv->addWidget(refCaption);
    lv->addWidget(refLevelBox_);
    lv->addWidget(unitCombo_);
    // The stretch keeps the controls packed at the top when the column is taller than they need.
    lv->addStretch(1);
    return levels;
}

QWidget* SettingsPanel::buildEmc()
{
    auto* emc = new QGroupBox(QStringLiteral("EMC"), this);
    auto* ev = new QVBoxLayout(emc);
    configCombo_ = new QComboBox(emc);
    configCombo_->setEditable(true);
    configCombo_->setToolTip(QStringLiteral("Select the workplace configuration"));
    correctionBox_ = ::Box(QStringLiteral("Correction On"),
                      QStringLiteral("Use the selected workplace settings the correct the signal"), emc);
    distanceCaption_ = new QLabel(QStringLiteral("Distance in m"), emc);
    distanceLabel_ = new QLabel(emc);
    distanceLabel_->setToolTip(QStringLiteral("Distance from the antenna to the Device Under Test (DUT)"));
    // Both start hidden; showMeasure shows and hides them together from distanceVisible.
    distanceCaption_->setVisible(false);
    distanceLabel_->setVisible(false);
    maxHoldLimitCombo_ = new QComboBox(emc);
    maxHoldLimitCombo_->setEditable(true);
    maxHoldLimitCombo_->setToolTip(QStringLiteral("Select the max. hold limitline"));
    averageLimitCombo_ = new QComboBox(emc);
    averageLimitCombo_->setEditable(true);
    averageLimitCombo_->setToolTip(QStringLiteral("Select the average limitline"));
    maxHoldLimitBox_ = ::Box(QStringLiteral("View Max. Hold limit"), QStringLiteral("View the selected max. hold limitline"), emc);
    averageLimitBox_ = ::Box(QStringLiteral("View Average limit"), QStringLiteral("View the selected average limitline"), emc);
    // Laid out with each limit chooser directly above its view tick, although both choosers are
    // built before both ticks; the constructor's first Tab chain follows this layout.
    for (QWidget* w : std::initializer_list<QWidget*>{configCombo_, correctionBox_, distanceCaption_, distanceLabel_, maxHoldLimitCombo_,
                                                      maxHoldLimitBox_, averageLimitCombo_, averageLimitBox_})
        ev->addWidget(w);
    return emc;
}

QWidget* SettingsPanel::buildAnalyzer()
{
    auto* analyzer = new QGroupBox(QStringLiteral("Analyzer"), this);
    auto* av = new QVBoxLayout(analyzer);
    auto* odetBox = new QGroupBox(analyzer);
    // Ids 0 to 4 follow the captions; showDetector selects readmode among them and enables ids 3
    // and 4 only while calculation is on.
    displayModeOptions_ = Options(this, odetBox,
                   {QStringLiteral("Sample"), QStringLiteral("Memory B"), QStringLiteral("Memory A - B"),
                    QStringLiteral("Average"), QStringLiteral("Max. Hold")},
                   {QStringLiteral("The sample signal is displayed at the analyser"),
                    QStringLiteral("The stored signal (Memory B) is displayed at the analyser"),
                    QStringLiteral("The difference between the sample and the stored signal is displayed at the analyser"),
                    QStringLiteral("The average signal is displayed at the analyser"),
                    QStringLiteral("The peak signal is displayed at the analyser")});
    saveMemoryBButton_ = new QPushButton(QStringLiteral("Save A -> B"), analyzer);
    saveMemoryBButton_->setToolTip(QStringLiteral("Store the displayed signal in the memory"));
    calculationBox_ = ::Box(QStringLiteral("Calculation On"), QStringLiteral("Switch the signal processing On/Off"), analyzer);
    resetCalculationButton_ = new QPushButton(QStringLiteral("Reset Calculation"), analyzer);
    resetCalculationButton_->setToolTip(QStringLiteral("Delete the signal processing memory"));
    for (QWidget* w : std::initializer_list<QWidget*>{odetBox, saveMemoryBButton_, calculationBox_, resetCalculationButton_})
        av->addWidget(w);
    return analyzer;
}

QWidget* SettingsPanel::buildSettings()
{
    auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto* sv = new QVBoxLayout(settings);
    settingMemoryCombo_ = new QComboBox(settings);
    settingMemoryCombo_->setToolTip(QStringLiteral("Select the setting memory"));
    saveSettingsButton_ = new QPushButton(QStringLiteral("Save"), settings);
    saveSettingsButton_->setToolTip(QStringLiteral("Save the settings in the selected memory"));
    recallSettingsButton_ = new QPushButton(QStringLiteral("Recall"), settings);
    recallSettingsButton_->setToolTip(QStringLiteral("Recall the settings in the selected memory"));
    sv->addWidget(settingMemoryCombo_);
    sv->addWidget(saveSettingsButton_);
    sv->addWidget(recallSettingsButton_);
    return settings;
}

QWidget* SettingsPanel::buildReadView()
{
    auto* readView = new QGroupBox(QStringLiteral("Read / View"), this);
    auto* rv = new QVBoxLayout(readView);
    auto* membBox = new QGroupBox(readView);
    // Ids 0 Memory Off, 1 Memory B and 2 Memory A-B are what showDetector's memoryView selects.
    memoryViewOptions_ = Options(this, membBox, {QStringLiteral("Memory Off"), QStringLiteral("Memory B"), QStringLiteral("Memory A-B")},
                    {QStringLiteral("Memory B is not displayed"),
                     QStringLiteral("Read the memory B signal and display it at the PC"),
                     QStringLiteral("Read the memory A-B signal and display it at the PC")});
    // Elements 0 to 2 are Sample, Average and Max. Hold; wire() reports them as 1 to 3 and
    // nameControls names them detecCheck1 to detecCheck3.
    traceViewBoxes_[0] = ::Box(QStringLiteral("Sample"), QStringLiteral("Read the sample signal and display it at the PC"), readView);
    traceViewBoxes_[1] = ::Box(QStringLiteral("Average"), QStringLiteral("Read the average signal and display it at the PC"), readView);
    traceViewBoxes_[2] = ::Box(QStringLiteral("Max. Hold"), QStringLiteral("Read the peak signal and display it at the PC"), readView);
    for (QWidget* w : std::initializer_list<QWidget*>{membBox, traceViewBoxes_[0], traceViewBoxes_[1], traceViewBoxes_[2]})
        rv->addWidget(w);
    return readView;
}

QWidget* SettingsPanel::buildTracking()
{
    auto* tracking = new QGroupBox(this);
    auto* tv = new QGridLayout(tracking);
    trackingLevelBox_ = new QLineEdit(tracking);
    trackingLevelBox_->setToolTip(QStringLiteral("Set the Level of the tracking generator"));
    // dBuV/m is shown only until showTracking writes the unit the shared state resolves to.
    trackingUnitLabel_ = new QLabel(QStringLiteral("dBuV/m"), tracking);
    trackingBox_ = ::Box(QStringLiteral("Tracking-generator"),
                 QStringLiteral("Switch the tracking generator to the On/Off position"), tracking);
    tv->addWidget(trackingBox_, 0, 0, 1, 2);
    tv->addWidget(trackingLevelBox_, 1, 0);
    tv->addWidget(trackingUnitLabel_, 1, 1);
    // All three stay disabled until setTrackingControlsEnabled(true) is called.
    for (QWidget* w : std::initializer_list<QWidget*>{trackingLevelBox_, trackingBox_, trackingUnitLabel_})
        w->setEnabled(false);
    return tracking;
}

// The names tests find the controls by.
void SettingsPanel::nameControls()
{
    spanOptions_->setObjectName(QStringLiteral("ospan"));
    bandwidthOptions_->setObjectName(QStringLiteral("obw"));
    attenuatorOptions_->setObjectName(QStringLiteral("oatt"));
    videoFilterBox_->setObjectName(QStringLiteral("CVideo"));
    dbPerDivBox_->setObjectName(QStringLiteral("db"));
    centerFreqBox_->setObjectName(QStringLiteral("measText1"));
    refLevelBox_->setObjectName(QStringLiteral("measText2"));
    unitCombo_->setObjectName(QStringLiteral("DBmeasur1"));
    configCombo_->setObjectName(QStringLiteral("DBmeasur2"));
    correctionBox_->setObjectName(QStringLiteral("cCorrection"));
    distanceCaption_->setObjectName(QStringLiteral("measLabel3"));
    distanceLabel_->setObjectName(QStringLiteral("measLabel4"));
    maxHoldLimitCombo_->setObjectName(QStringLiteral("detecDBCombo1"));
    averageLimitCombo_->setObjectName(QStringLiteral("detecDBCombo2"));
    displayModeOptions_->setObjectName(QStringLiteral("odet"));
    settingMemoryCombo_->setObjectName(QStringLiteral("cset"));
    memoryViewOptions_->setObjectName(QStringLiteral("omemb"));
    trackingLevelBox_->setObjectName(QStringLiteral("tgText1"));
    trackingBox_->setObjectName(QStringLiteral("ctrack"));
    trackingUnitLabel_->setObjectName(QStringLiteral("tgLabel4"));
    // The loop runs i from 1 so the names carry the same 1-based numbers traceViewClicked sends.
    for (int i = 1; i <= 3; ++i)
        traceViewBoxes_[i - 1]->setObjectName(QStringLiteral("detecCheck%1").arg(i));
    maxHoldLimitBox_->setObjectName(QStringLiteral("detecCheck5"));
    averageLimitBox_->setObjectName(QStringLiteral("detecCheck6"));
    calculationBox_->setObjectName(QStringLiteral("detecCheck7"));
    saveMemoryBButton_->setObjectName(QStringLiteral("detecCommand1"));
    saveSettingsButton_->setObjectName(QStringLiteral("detecCommand2"));
    recallSettingsButton_->setObjectName(QStringLiteral("detecCommand3"));
    resetCalculationButton_->setObjectName(QStringLiteral("detecCommand4"));
    // Choosers and a box without a caption of their own are heard by what
    // they choose, not by what they show nor by the title of the frame they
    // stand in.
    NameByUnshownCaption(unitCombo_, QStringLiteral("Unit"));
    NameByUnshownCaption(configCombo_, QStringLiteral("Workplace configuration"));
    NameByUnshownCaption(maxHoldLimitCombo_, QStringLiteral("Max. Hold limit"));
    NameByUnshownCaption(averageLimitCombo_, QStringLiteral("Average limit"));
    NameByUnshownCaption(settingMemoryCombo_, QStringLiteral("Setting memory"));
    NameByUnshownCaption(trackingLevelBox_, QStringLiteral("Tracking-generator level"));
}

void SettingsPanel::wire()
{
    // Each option group reports the chosen button id, which indexes the matching option table of
    // Panels.h.
    OnUserChoice(spanOptions_, this, [this](int id) { emit spanChosen(id); });
    OnUserChoice(bandwidthOptions_, this, [this](int id) { emit bandwidthChosen(id); });
    OnUserChoice(attenuatorOptions_, this, [this](int id) { emit attenuatorChosen(id); });
    // These two ticks use toggled, which fires on every change of state, the setChecked calls of
    // showMeasure included; the other ticks go through OnUserToggle.
    connect(videoFilterBox_, &QCheckBox::toggled, this, &SettingsPanel::videoFilterToggled);
    connect(dbPerDivBox_, &QCheckBox::toggled, this, &SettingsPanel::dbPerDivToggled);
    OnUserToggle(trackingBox_, this, [this](bool on) { emit trackingClicked(on); });

    OnUserChoice(displayModeOptions_, this, [this](int id) { emit displayModeChosen(id); });
    OnUserChoice(memoryViewOptions_, this, [this](int id) { emit memoryViewChosen(id); });
    for (int i = 1; i <= 3; ++i)
        OnUserToggle(traceViewBoxes_[i - 1], this, [this, i](bool on) { emit traceViewClicked(i, on); });
    OnUserToggle(maxHoldLimitBox_, this,
            [this](bool on) { emit limitViewClicked(1, on, maxHoldLimitCombo_->currentText()); });
    OnUserToggle(averageLimitBox_, this,
            [this](bool on) { emit limitViewClicked(2, on, averageLimitCombo_->currentText()); });
    OnUserToggle(calculationBox_, this, [this](bool on) { emit calculationClicked(on); });
    connect(saveMemoryBButton_, &QPushButton::clicked, this, &SettingsPanel::saveMemoryBClicked);
    connect(saveSettingsButton_, &QPushButton::clicked, this, &SettingsPanel::saveSettingsClicked);
    connect(recallSettingsButton_, &QPushButton::clicked, this, &SettingsPanel::recallSettingsClicked);
    connect(resetCalculationButton_, &QPushButton::clicked, this, &SettingsPanel::resetCalculationClicked);
    // activated fires when the user picks an entry, even the one already shown, and not on
    // setCurrentIndex, so the refills in ShowCombo and showDetector do not come back as choices.
    connect(settingMemoryCombo_, &QComboBox::activated, this, &SettingsPanel::settingMemoryChosen);
    connect(maxHoldLimitCombo_, &QComboBox::activated, this, [this] { emit limitNameChosen(1, maxHoldLimitCombo_->currentText()); });
    connect(averageLimitCombo_, &QComboBox::activated, this, [this] { emit limitNameChosen(2, averageLimitCombo_->currentText()); });
    connect(unitCombo_, &QComboBox::activated, this, [this] { emit unitNameChosen(unitCombo_->currentText()); });
    connect(configCombo_, &QComboBox::activated, this, [this] { emit configNameChosen(configCombo_->currentText()); });
    OnUserToggle(correctionBox_, this,
            [this](bool on) { emit correctionClicked(on, configCombo_->currentText()); });

    // settingMemoryCombo_ is not editable and has no line edit, so its filter sits on the box
    // alone.
    for (QObject* o : std::initializer_list<QObject*>{centerFreqBox_, refLevelBox_, trackingLevelBox_, settingMemoryCombo_})
        o->installEventFilter(this);
    // Only Enter commits these boxes: left without it, they show the value in use again.
    for (QLineEdit* box : {centerFreqBox_, refLevelBox_, trackingLevelBox_}) {
        // Pastes are filtered with the same number kind numericKey uses for typed keys.
        FilterNumericPaste(box, numberKind(box));
        ShowValueInUseWhenLeft(box);
    }
    // All four choosers were made editable, so lineEdit() exists; watching both the box and its
    // line edit lets a key reach comboKey whichever of the two receives it.
    for (QComboBox* c : {unitCombo_, configCombo_, maxHoldLimitCombo_, averageLimitCombo_}) {
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }
}

// Releases pass untouched. Enter sends the whole text through the box's own signal and is eaten,
// so the line edit never acts on it; any other press is left to FilterNumericKeyPress with the
// box's number kind.
bool SettingsPanel::numericKey(QLineEdit* box, QKeyEvent* key, bool release)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (release)
        return false;
    if (enter) {
        if (box == centerFreqBox_)
            emit centerFreqEntered(box->text());
        else if (box == refLevelBox_)
            emit refLevelEntered(box->text());
        else if (box == trackingLevelBox_)
            emit trackingLevelEntered(box->text());
        return true;
    }
    return FilterNumericKeyPress(box, *key, numberKind(box));
}

// The centre is a frequency; the reference and tracking levels may lie below zero.
NumberKind SettingsPanel::numberKind(const QLineEdit* box) const
{
    return box == centerFreqBox_ ? NumberKind::Unsigned : NumberKind::Level;
}

bool SettingsPanel::comboKey(QComboBox* box, QKeyEvent* key)
{
    // Returning true eats the key, so a chooser with names never edits its text from the keyboard;
    // the press is reported instead with the text shown before the key and whether it was Enter.
    // Only the four editable choosers reach here, so the final branch is configCombo_.
    const ListChooserKey kind = ToldChooserKeyOf(*key);
    // An empty list leaves the box to take the key; a listed name is only
    // chosen, never typed.
    if (kind == ListChooserKey::Other || !listed_.contains(box))
        return false;
    const bool enter = kind == ListChooserKey::Enter;
    const QString text = box->currentText();
    if (box == maxHoldLimitCombo_)
        emit limitNameKeyPressed(1, text, enter);
    else if (box == averageLimitCombo_)
        emit limitNameKeyPressed(2, text, enter);
    else if (box == unitCombo_)
        emit unitNameKeyPressed(text, enter);
    else
        emit configNameKeyPressed(text, enter);
    return true;
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* e)
{
    const bool press = e->type() == QEvent::KeyPress;
    const bool release = e->type() == QEvent::KeyRelease;
    // Both presses and releases are examined, as numericKey lets releases through itself; every
    // other event type goes to the base class.
    if (!press && !release)
        return QFrame::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    // Keys IsFocusKey accepts return false before any branch, so no watched control eats them.
    if (IsFocusKey(*key))
        return false;
    if (watched == settingMemoryCombo_) {
        // The setting memory chooser takes no typed characters: a press carrying text beeps and is
        // eaten, while keys without text, such as arrows, still move through its list.
        if (press && !key->text().isEmpty()) {
            QApplication::beep();
            return true;
        }
        return false;
    }
    // Choosers are matched before the QLineEdit cast below, which would otherwise take their line
    // edits for number boxes.
    for (QComboBox* c : {unitCombo_, configCombo_, maxHoldLimitCombo_, averageLimitCombo_}) {
        if (watched == c || watched == c->lineEdit())
            return press ? comboKey(c, key) : false;
    }
    // After the chooser loop, the three number boxes are the only watched line edits left.
    if (auto* box = qobject_cast<QLineEdit*>(watched))
        return numericKey(box, key, release);
    return QFrame::eventFilter(watched, e);
}

void SettingsPanel::setTrackingControlsEnabled(bool on)
{
    // The level box, tick and unit label are switched together so none is usable without the
    // others.
    trackingLevelBox_->setEnabled(on);
    trackingBox_->setEnabled(on);
    trackingUnitLabel_->setEnabled(on);
}

void SettingsPanel::showNames(QComboBox* box, const QStringList& names, const std::optional<QString>& text)
{
    // listed_ records which choosers hold names now; comboKey reads it, so a chooser a refill
    // leaves empty takes typed keys again.
    ShowCombo(box, names, text);
    if (names.isEmpty())
        listed_.remove(box);
    else
        listed_.insert(box);
}

void SettingsPanel::showMeasure(const MeasurePanelShow& s)
{
    // An index of -1, OptionIndex finding no matching value, leaves the group on its current
    // button.
    if (s.spanIndex >= 0)
        Select(spanOptions_, s.spanIndex);
    if (s.attIndex >= 0)
        Select(attenuatorOptions_, s.attIndex);
    if (s.bwIndex >= 0)
        Select(bandwidthOptions_, s.bwIndex);
    // Changing these two runs their handlers, which send the value again.
    videoFilterBox_->setChecked(s.video);
    SetQuietly(correctionBox_, s.correction);
    dbPerDivBox_->setChecked(s.db5);
    showNames(configCombo_, s.configNames, s.configText);
    distanceCaption_->setVisible(s.distanceVisible);
    distanceLabel_->setVisible(s.distanceVisible);
    // While hidden, the distance label keeps its last text.
    if (s.distanceVisible)
        distanceLabel_->setText(s.distanceText);
    showNames(unitCombo_, s.unitNames, s.unitText);
    // A read-back never writes under the caret (platform/ValueInUse.h).
    ShowValueInUse(centerFreqBox_, s.centerText);
    ShowValueInUse(refLevelBox_, s.refText);
}

void SettingsPanel::showDetector(const DetectorPanelShow& s)
{
    if (s.readmode >= 0)
        Select(displayModeOptions_, s.readmode);
    {
        // Emptied and filled again only when the names changed: a list the
        // user is in hears nothing of a read that changed nothing.
        const QSignalBlocker block(settingMemoryCombo_);
        ReplaceComboItems(settingMemoryCombo_, s.memoryNames);
        // findText gives -1 when memoryText is not listed, and setCurrentIndex(-1) then shows no
        // entry.
        settingMemoryCombo_->setCurrentIndex(settingMemoryCombo_->findText(s.memoryText));
    }
    SetQuietly(traceViewBoxes_[0], s.sample);
    SetQuietly(traceViewBoxes_[1], s.average);
    SetQuietly(traceViewBoxes_[2], s.maxhold);
    SetQuietly(averageLimitBox_, s.limitave);
    SetQuietly(maxHoldLimitBox_, s.limitmax);
    // memoryView is always applied; its default of 0 is Memory Off.
    Select(memoryViewOptions_, s.memoryView);
    // limit1 feeds the max. hold chooser and limit2 the average one, matching the 1 and 2 the
    // limit signals carry.
    showNames(maxHoldLimitCombo_, s.limit1Names, s.limit1Text);
    showNames(averageLimitCombo_, s.limit2Names, s.limit2Text);
    SetQuietly(calculationBox_, s.calc);
    // The Average and Max. Hold display modes, ids 3 and 4, and the reset button can be used only
    // while calculation is on.
    displayModeOptions_->button(3)->setEnabled(s.calc);
    displayModeOptions_->button(4)->setEnabled(s.calc);
    resetCalculationButton_->setEnabled(s.calc);
}

void SettingsPanel::showTracking(const TrackingPanelShow& s)
{
    trackingUnitLabel_->setText(s.unit);
    ShowValueInUse(trackingLevelBox_, s.level);
    SetQuietly(trackingBox_, s.on);
}

// The three text setters write one read-back each and pass true to ShowValueInUse, which
// showMeasure and showTracking do not.
void SettingsPanel::setCenterText(const QString& text) { ShowValueInUse(centerFreqBox_, text, true); }
void SettingsPanel::setRefText(const QString& text) { ShowValueInUse(refLevelBox_, text, true); }
void SettingsPanel::setTrackingLevelText(const QString& text) { ShowValueInUse(trackingLevelBox_, text, true); }
// which is 1 for the max. hold tick; any other number sets the average tick.
void SettingsPanel::setLimitViewChecked(int which, bool checked) { SetQuietly(which == 1 ? maxHoldLimitBox_ : averageLimitBox_, checked); }
void SettingsPanel::setCalculationChecked(bool checked) { SetQuietly(calculationBox_, checked); }
void SettingsPanel::setCorrectionChecked(bool checked) { SetQuietly(correctionBox_, checked); }
