#include "SettingsPanel.h"

#include "MeasureControls.h"
#include "PanelWidgets.h"
#include "Panels.h"
#include "core/KeyFilter.h"
#include "platform/UserToggle.h"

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
// A read-back never writes under the caret: while the box has the keyboard
// focus and holds text the user has not committed, that text stays until
// Enter commits it or the user leaves the box.
void ShowReadBack(QLineEdit* box, const QString& text)
{
    if (box->isModified() && (box->hasFocus() || box->window()->focusWidget() == box))
        return;
    box->setText(text);
}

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

void ShowCombo(QComboBox* box, const DataView& view, const QString& field, const std::optional<QString>& text)
{
    const QSignalBlocker block(box);
    const QStringList items = view.column(field);
    QStringList now;
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    if (now != items) {
        box->clear();
        box->addItems(items);
    }
    if (text)
        box->setEditText(*text);
}
}  // namespace

SettingsPanel::SettingsPanel(QWidget* page) : QFrame(page)
{
    setObjectName(QStringLiteral("fSetunit"));
    auto* grid = new QGridLayout(this);

    auto* span = new QGroupBox(QStringLiteral("Span"), this);
    QStringList spanTips;
    for (int i = 0; i < 12; ++i)
        spanTips << (i == 10 ? QStringLiteral("Switch to zero span") : QStringLiteral("Select the frequency span"));
    ospan = Options(this, span,
                    {QStringLiteral("1000 MHz"), QStringLiteral("500 MHz"), QStringLiteral("200 MHz"),
                     QStringLiteral("100 MHz"), QStringLiteral("50 MHz"), QStringLiteral("20 MHz"),
                     QStringLiteral("10 MHz"), QStringLiteral("5 MHz"), QStringLiteral("2 MHz"),
                     QStringLiteral("1 MHz"), QStringLiteral("Zero Span"), QStringLiteral("30 MHz")},
                    spanTips, 2);
    auto* bw = new QGroupBox(QStringLiteral("Bandwidth"), this);
    const QString bwTip = QStringLiteral("Select the bandwidth for the measurement");
    obw = Options(this, bw, {QStringLiteral("1000 kHz"), QStringLiteral("120 kHz"), QStringLiteral("9 kHz")},
                  {bwTip, bwTip, bwTip});
    auto* att = new QGroupBox(QStringLiteral("Attenuator"), this);
    const QString attTip = QStringLiteral("Select the Attenuator for the measurement");
    oatt = Options(this, att,
                   {QStringLiteral("0   dB"), QStringLiteral("10 dB"), QStringLiteral("20 dB"),
                    QStringLiteral("30 dB"), QStringLiteral("40 dB")},
                   {QStringLiteral("Select the Attenuator for the measurement >>>>> 0dB be careful <<<<"),
                    attTip, attTip, attTip, attTip});

    auto* levels = new QWidget(this);
    auto* lv = new QVBoxLayout(levels);
    CVideo = ::Box(QStringLiteral("Video Filter"), QStringLiteral("Switch the video filter to the On/Off position"), levels);
    db = ::Box(QStringLiteral("5dB/DIV."), QStringLiteral("Select the resolution/Div."), levels);
    measText1 = new QLineEdit(levels);
    measText1->setToolTip(QStringLiteral("Set the centerfrequency in xxxx.xxxMHz"));
    measText2 = new QLineEdit(levels);
    measText2->setToolTip(QStringLiteral("Set the reference level"));
    DBmeasur1 = new QComboBox(levels);
    DBmeasur1->setEditable(true);
    DBmeasur1->setToolTip(QStringLiteral("Select the Unit for the measurement"));
    lv->addWidget(CVideo);
    lv->addWidget(db);
    lv->addWidget(new QLabel(QStringLiteral("Centerfreq. in MHz"), levels));
    lv->addWidget(measText1);
    lv->addWidget(new QLabel(QStringLiteral("Ref. level A"), levels));
    lv->addWidget(measText2);
    lv->addWidget(DBmeasur1);
    lv->addStretch(1);

    auto* emc = new QGroupBox(QStringLiteral("EMC"), this);
    auto* ev = new QVBoxLayout(emc);
    DBmeasur2 = new QComboBox(emc);
    DBmeasur2->setEditable(true);
    DBmeasur2->setToolTip(QStringLiteral("Select the workplace configuration"));
    cCorrection = ::Box(QStringLiteral("Correction On"),
                      QStringLiteral("Use the selected workplace settings the correct the signal"), emc);
    measLabel3 = new QLabel(QStringLiteral("Distance in m"), emc);
    measLabel4 = new QLabel(emc);
    measLabel4->setToolTip(QStringLiteral("Distance from the antenna to the Device Under Test (DUT)"));
    measLabel3->setVisible(false);
    measLabel4->setVisible(false);
    detecDBCombo1 = new QComboBox(emc);
    detecDBCombo1->setEditable(true);
    detecDBCombo1->setToolTip(QStringLiteral("Select the max. hold limitline"));
    detecDBCombo2 = new QComboBox(emc);
    detecDBCombo2->setEditable(true);
    detecDBCombo2->setToolTip(QStringLiteral("Select the average limitline"));
    detecCheck[5] = ::Box(QStringLiteral("View Max. Hold limit"), QStringLiteral("View the selected max. hold limitline"), emc);
    detecCheck[6] = ::Box(QStringLiteral("View Average limit"), QStringLiteral("View the selected average limitline"), emc);
    for (QWidget* w : std::initializer_list<QWidget*>{DBmeasur2, cCorrection, measLabel3, measLabel4, detecDBCombo1,
                                                      detecCheck[5], detecDBCombo2, detecCheck[6]})
        ev->addWidget(w);

    auto* analyzer = new QGroupBox(QStringLiteral("Analyzer"), this);
    auto* av = new QVBoxLayout(analyzer);
    auto* odetBox = new QGroupBox(analyzer);
    odet = Options(this, odetBox,
                   {QStringLiteral("Sample"), QStringLiteral("Memory B"), QStringLiteral("Memory A - B"),
                    QStringLiteral("Average"), QStringLiteral("Max. Hold")},
                   {QStringLiteral("The sample signal is displayed at the analyser"),
                    QStringLiteral("The stored signal (Memory B) is displayed at the analyser"),
                    QStringLiteral("The difference between the sample and the stored signal is displayed at the analyser"),
                    QStringLiteral("The average signal is displayed at the analyser"),
                    QStringLiteral("The peak signal is displayed at the analyser")});
    detecCommand[1] = new QPushButton(QStringLiteral("Save A -> B"), analyzer);
    detecCommand[1]->setToolTip(QStringLiteral("Store the displayed signal in the memory"));
    detecCheck[7] = ::Box(QStringLiteral("Calculation On"), QStringLiteral("Switch the signal processing On/Off"), analyzer);
    detecCommand[4] = new QPushButton(QStringLiteral("Reset Calculation"), analyzer);
    detecCommand[4]->setToolTip(QStringLiteral("Delete the signal processing memory"));
    for (QWidget* w : std::initializer_list<QWidget*>{odetBox, detecCommand[1], detecCheck[7], detecCommand[4]})
        av->addWidget(w);

    auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto* sv = new QVBoxLayout(settings);
    cset = new QComboBox(settings);
    cset->setToolTip(QStringLiteral("Select the setting memory"));
    detecCommand[2] = new QPushButton(QStringLiteral("Save"), settings);
    detecCommand[2]->setToolTip(QStringLiteral("Save the settings in the selected memory"));
    detecCommand[3] = new QPushButton(QStringLiteral("Recall"), settings);
    detecCommand[3]->setToolTip(QStringLiteral("Recall the settings in the selected memory"));
    sv->addWidget(cset);
    sv->addWidget(detecCommand[2]);
    sv->addWidget(detecCommand[3]);

    auto* readView = new QGroupBox(QStringLiteral("Read / View"), this);
    auto* rv = new QVBoxLayout(readView);
    auto* membBox = new QGroupBox(readView);
    omemb = Options(this, membBox, {QStringLiteral("Memory Off"), QStringLiteral("Memory B"), QStringLiteral("Memory A-B")},
                    {QStringLiteral("Memory B is not displayed"),
                     QStringLiteral("Read the memory B signal and display it at the PC"),
                     QStringLiteral("Read the memory A-B signal and display it at the PC")});
    detecCheck[1] = ::Box(QStringLiteral("Sample"), QStringLiteral("Read the sample signal and display it at the PC"), readView);
    detecCheck[2] = ::Box(QStringLiteral("Average"), QStringLiteral("Read the average signal and display it at the PC"), readView);
    detecCheck[3] = ::Box(QStringLiteral("Max. Hold"), QStringLiteral("Read the peak signal and display it at the PC"), readView);
    for (QWidget* w : std::initializer_list<QWidget*>{membBox, detecCheck[1], detecCheck[2], detecCheck[3]})
        rv->addWidget(w);

    auto* tracking = new QGroupBox(this);
    auto* tv = new QGridLayout(tracking);
    tgText1 = new QLineEdit(tracking);
    tgText1->setToolTip(QStringLiteral("Set the Level of the tracking generator"));
    tgLabel4 = new QLabel(QStringLiteral("dBuV/m"), tracking);
    ctrack = ::Box(QStringLiteral("Tracking-generator"),
                 QStringLiteral("Switch the tracking generator to the On/Off position"), tracking);
    tv->addWidget(ctrack, 0, 0, 1, 2);
    tv->addWidget(tgText1, 1, 0);
    tv->addWidget(tgLabel4, 1, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{tgText1, ctrack, tgLabel4})
        w->setEnabled(false);

    grid->addWidget(span, 0, 0, 2, 1);
    grid->addWidget(bw, 0, 1);
    grid->addWidget(att, 1, 1);
    grid->addWidget(levels, 0, 2, 2, 1);
    grid->addWidget(emc, 0, 3, 2, 1);
    grid->addWidget(analyzer, 2, 0);
    grid->addWidget(readView, 2, 1);
    grid->addWidget(settings, 2, 2);
    grid->addWidget(tracking, 2, 3);

    // The names tests find the controls by.
    ospan->setObjectName(QStringLiteral("ospan"));
    obw->setObjectName(QStringLiteral("obw"));
    oatt->setObjectName(QStringLiteral("oatt"));
    CVideo->setObjectName(QStringLiteral("CVideo"));
    db->setObjectName(QStringLiteral("db"));
    measText1->setObjectName(QStringLiteral("measText1"));
    measText2->setObjectName(QStringLiteral("measText2"));
    DBmeasur1->setObjectName(QStringLiteral("DBmeasur1"));
    DBmeasur2->setObjectName(QStringLiteral("DBmeasur2"));
    cCorrection->setObjectName(QStringLiteral("cCorrection"));
    measLabel3->setObjectName(QStringLiteral("measLabel3"));
    measLabel4->setObjectName(QStringLiteral("measLabel4"));
    detecDBCombo1->setObjectName(QStringLiteral("detecDBCombo1"));
    detecDBCombo2->setObjectName(QStringLiteral("detecDBCombo2"));
    odet->setObjectName(QStringLiteral("odet"));
    cset->setObjectName(QStringLiteral("cset"));
    omemb->setObjectName(QStringLiteral("omemb"));
    tgText1->setObjectName(QStringLiteral("tgText1"));
    ctrack->setObjectName(QStringLiteral("ctrack"));
    tgLabel4->setObjectName(QStringLiteral("tgLabel4"));
    for (int i : {1, 2, 3, 5, 6, 7})
        detecCheck[i]->setObjectName(QStringLiteral("detecCheck%1").arg(i));
    for (int i = 1; i < 5; ++i)
        detecCommand[i]->setObjectName(QStringLiteral("detecCommand%1").arg(i));
    wire();
}

void SettingsPanel::wire()
{
    OnUserChoice(ospan, this, [this](int id) { emit spanChosen(id); });
    OnUserChoice(obw, this, [this](int id) { emit bandwidthChosen(id); });
    OnUserChoice(oatt, this, [this](int id) { emit attenuatorChosen(id); });
    connect(CVideo, &QCheckBox::toggled, this, &SettingsPanel::videoFilterToggled);
    connect(db, &QCheckBox::toggled, this, &SettingsPanel::dbPerDivToggled);
    OnUserToggle(ctrack, this, [this](bool on) { emit trackingClicked(on); });

    OnUserChoice(odet, this, [this](int id) { emit displayModeChosen(id); });
    OnUserChoice(omemb, this, [this](int id) { emit memoryViewChosen(id); });
    for (int i = 1; i <= 3; ++i)
        OnUserToggle(detecCheck[i], this, [this, i](bool on) { emit traceViewClicked(i, on); });
    OnUserToggle(detecCheck[5], this,
            [this](bool on) { emit limitViewClicked(1, on, detecDBCombo1->currentText()); });
    OnUserToggle(detecCheck[6], this,
            [this](bool on) { emit limitViewClicked(2, on, detecDBCombo2->currentText()); });
    OnUserToggle(detecCheck[7], this, [this](bool on) { emit calculationClicked(on); });
    connect(detecCommand[1], &QPushButton::clicked, this, &SettingsPanel::saveMemoryBClicked);
    connect(detecCommand[2], &QPushButton::clicked, this, &SettingsPanel::saveSettingsClicked);
    connect(detecCommand[3], &QPushButton::clicked, this, &SettingsPanel::recallSettingsClicked);
    connect(detecCommand[4], &QPushButton::clicked, this, &SettingsPanel::resetCalculationClicked);
    connect(cset, &QComboBox::activated, this, &SettingsPanel::settingMemoryChosen);
    connect(detecDBCombo1, &QComboBox::activated, this, [this] { emit limitNameChosen(1, detecDBCombo1->currentText()); });
    connect(detecDBCombo2, &QComboBox::activated, this, [this] { emit limitNameChosen(2, detecDBCombo2->currentText()); });
    connect(DBmeasur1, &QComboBox::activated, this, [this] { emit unitNameChosen(DBmeasur1->currentText()); });
    connect(DBmeasur2, &QComboBox::activated, this, [this] { emit configNameChosen(DBmeasur2->currentText()); });
    OnUserToggle(cCorrection, this,
            [this](bool on) { emit correctionClicked(on, DBmeasur2->currentText()); });

    for (QObject* o : std::initializer_list<QObject*>{measText1, measText2, tgText1, cset})
        o->installEventFilter(this);
    for (QLineEdit* box : {measText1, measText2, tgText1})
        FilterNumericPaste(box);
    for (QComboBox* c : {DBmeasur1, DBmeasur2, detecDBCombo1, detecDBCombo2}) {
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
    }
}

bool SettingsPanel::numericKey(QLineEdit* box, QKeyEvent* key, bool release)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (release)
        return false;
    if (enter) {
        if (box == measText1)
            emit centerFreqEntered(box->text());
        else if (box == measText2)
            emit refLevelEntered(box->text());
        else if (box == tgText1)
            emit trackingLevelEntered(box->text());
        return true;
    }
    return FilterNumericKeyPress(box, *key);
}

bool SettingsPanel::comboKey(QComboBox* box, QKeyEvent* key)
{
    if (key->text().isEmpty())
        return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QString text = box->currentText();
    bool listed = true;
    if (box == detecDBCombo1)
        listed = ApplyLimitName(1, text, enter);
    else if (box == detecDBCombo2)
        listed = ApplyLimitName(2, text, enter);
    else if (box == DBmeasur1)
        listed = ApplyUnitName(text, enter);
    else if (box == DBmeasur2)
        listed = ApplyConfigName(text, enter);
    return listed;
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* e)
{
    const bool press = e->type() == QEvent::KeyPress;
    const bool release = e->type() == QEvent::KeyRelease;
    if (!press && !release)
        return QFrame::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (IsFocusKey(*key))
        return false;
    if (watched == cset) {
        if (press && !key->text().isEmpty()) {
            QApplication::beep();
            return true;
        }
        return false;
    }
    for (QComboBox* c : {DBmeasur1, DBmeasur2, detecDBCombo1, detecDBCombo2}) {
        if (watched == c || watched == c->lineEdit())
            return press ? comboKey(c, key) : false;
    }
    if (auto* box = qobject_cast<QLineEdit*>(watched))
        return numericKey(box, key, release);
    return QFrame::eventFilter(watched, e);
}

void SettingsPanel::setTrackingControlsEnabled(bool on)
{
    tgText1->setEnabled(on);
    ctrack->setEnabled(on);
    tgLabel4->setEnabled(on);
}

void SettingsPanel::showMeasure(const MeasurePanelShow& s)
{
    if (s.spanIndex >= 0)
        Select(ospan, s.spanIndex);
    if (s.attIndex >= 0)
        Select(oatt, s.attIndex);
    if (s.bwIndex >= 0)
        Select(obw, s.bwIndex);
    // Changing these two runs their handlers, which send the value again.
    CVideo->setChecked(s.video);
    SetQuietly(cCorrection, s.correction);
    db->setChecked(s.db5);
    ShowCombo(DBmeasur2, Views().measData2, QStringLiteral("ConfigName"), s.configText);
    measLabel3->setVisible(s.distanceVisible);
    measLabel4->setVisible(s.distanceVisible);
    if (s.distanceVisible)
        measLabel4->setText(s.distanceText);
    ShowCombo(DBmeasur1, Views().measData1, QStringLiteral("unitname"), s.unitText);
    ShowReadBack(measText1, s.centerText);
    ShowReadBack(measText2, s.refText);
}

void SettingsPanel::showDetector(const DetectorPanelShow& s)
{
    if (s.readmode >= 0)
        Select(odet, s.readmode);
    {
        const QSignalBlocker block(cset);
        cset->clear();
        cset->addItems(s.memoryNames);
        cset->setCurrentIndex(cset->findText(s.memoryText));
    }
    SetQuietly(detecCheck[1], s.sample);
    SetQuietly(detecCheck[2], s.average);
    SetQuietly(detecCheck[3], s.maxhold);
    SetQuietly(detecCheck[6], s.limitave);
    SetQuietly(detecCheck[5], s.limitmax);
    Select(omemb, s.memoryView);
    ShowCombo(detecDBCombo1, Views().detecData1, QStringLiteral("LimitName"), s.limit1Text);
    ShowCombo(detecDBCombo2, Views().detecData2, QStringLiteral("LimitName"), s.limit2Text);
    SetQuietly(detecCheck[7], s.calc);
    odet->button(3)->setEnabled(s.calc);
    odet->button(4)->setEnabled(s.calc);
    detecCommand[4]->setEnabled(s.calc);
}

void SettingsPanel::showTracking(const TrackingPanelShow& s)
{
    tgLabel4->setText(s.unit);
    ShowReadBack(tgText1, s.level);
    SetQuietly(ctrack, s.on);
}

void SettingsPanel::setCenterText(const QString& text) { measText1->setText(text); }
void SettingsPanel::setRefText(const QString& text) { measText2->setText(text); }
void SettingsPanel::setTrackingLevelText(const QString& text) { tgText1->setText(text); }
void SettingsPanel::setLimitViewChecked(int which, bool checked) { SetQuietly(detecCheck[which == 1 ? 5 : 6], checked); }
void SettingsPanel::setCalculationChecked(bool checked) { SetQuietly(detecCheck[7], checked); }
void SettingsPanel::setCorrectionChecked(bool checked) { SetQuietly(cCorrection, checked); }
