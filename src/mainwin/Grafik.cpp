#include "Grafik.h"

#include "GrafikLayout.h"
#include "MeasureControls.h"
#include "ModeSwitch.h"
#include "Panels.h"
#include "emc/EmcEngine.h"
#include "emc/EmcState.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/Picture.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Sweeps.h"
#include "link/Trigger.h"
#include "platform/Twips.h"
#include "platform/UserToggle.h"
#include "testdefs/ConfigTab.h"
#include "testdefs/DefinitionDialogs.h"
#include "testdefs/EmcTestTab.h"
#include "tables/Tables.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QPointer>
#include <QSignalBlocker>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QLabel* ReadoutLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

QColor ScreenColor(ColorTable::Index i)
{
    const uint32_t c = G.colors.screen(i);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void Patch(QLabel* l, ColorTable::Index i)
{
    l->setStyleSheet(QStringLiteral("background-color: %1").arg(ScreenColor(i).name()));
}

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

void Select(QButtonGroup* g, int id)
{
    SetQuietly(g->button(id), true);
}

QCheckBox* Box(const QString& caption, const QString& tip, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setToolTip(tip);
    return c;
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

Grafik::Grafik(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Measurement Display"));
    grtab = new QTabWidget(this);
    grtab->setObjectName(QStringLiteral("grtab"));
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    auto* page3 = new QWidget;
    grtab->addTab(page0, QStringLiteral("Signal-Window"));
    grtab->addTab(page1, QStringLiteral("Settings-Normal"));
    grtab->addTab(page2, QStringLiteral("Settings-EMC"));
    grtab->addTab(page3, QStringLiteral("EMC-Definitions"));

    picture1_ = new Picture(page0);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setCursor(Qt::CrossCursor);
    picture2_ = new Picture(page0);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    picture3_ = new Picture(page0);
    picture3_->setObjectName(QStringLiteral("Picture3"));
    const QColor face = palette().color(QPalette::Window);
    picture2_->surface().setBackColor(face);
    picture3_->surface().setBackColor(face);
    Label5 = new QLabel(picture1_);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->move(4, 4);
    Label5->setVisible(false);

    buildSidePanel(page0);
    buildSettingsNormal(page1);
    buildSettingsEmc(page2);
    buildDefinitions(page3);
    buildFrame1();
    wire();

    resize(TwipsToPixels(MinGrafikWidth), TwipsToPixels(MinGrafikHeight));
    SetChartView(this);
    installEmcHooks();
}

Grafik::~Grafik()
{
    if (CurrentChartView() == static_cast<ChartView*>(this))
        SetChartView(nullptr);
}

void Grafik::buildSidePanel(QWidget* page)
{
    side_ = new SidePanel(page);
}

SidePanel::SidePanel(QWidget* page) : QWidget(page)
{
    setObjectName(QStringLiteral("Picture4"));
    resize(TwipsToPixels(SidePanelWidth), height());
    auto* side = new QVBoxLayout(this);
    side->setContentsMargins(2, 0, 2, 0);
    side->setSpacing(2);
    check5_ = ::Box(QStringLiteral("Known b."), QStringLiteral("View the known signal"), this);
    emcCommand1 = new QPushButton(QStringLiteral("Start"), this);
    emcCommand2 = new QPushButton(QStringLiteral("Stop"), this);
    command1_ = new QPushButton(QStringLiteral("CA -> PK"), this);
    Command2 = new QPushButton(QStringLiteral("CA = CF"), this);
    command3_ = new QPushButton(QStringLiteral("2 * CF"), this);
    check1_ = ::Box(QStringLiteral("Log"), QStringLiteral("Scale the frequency axis logarithmic"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{check5_, emcCommand1, emcCommand2, command1_,
                                                      Command2, command3_, check1_})
        side->addWidget(w);
    // The style's smallest button is wider than these captions need; the
    // panel is as wide as its texts.
    for (QPushButton* b : {emcCommand1, emcCommand2, command1_, Command2, command3_})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 2 * b->fontMetrics().averageCharWidth());

    const char* captions[9] = {"Average", "Max. Hld", "Mem B", "QPeak", "Cursor A",
                               "Cursor B", "Cur. A-B (dB)", "Ambi. V", "Ambi. H"};
    for (int i = 0; i < 9; ++i) {
        Label2[i] = new QLabel(QLatin1String(captions[i]), this);
        Label2[i]->setObjectName(QStringLiteral("Label2_%1").arg(i));
    }
    for (int i = 0; i < 6; ++i) {
        Label3[i] = new QLabel(this);
        Label3[i]->setFixedSize(TwipsToPixels(200), TwipsToPixels(120));
    }
    freqa_ = ReadoutLabel(this, "freqa");
    leva_ = ReadoutLabel(this, "leva");
    freqb_ = ReadoutLabel(this, "freqb");
    levb_ = ReadoutLabel(this, "levb");
    freqab_ = ReadoutLabel(this, "freqab");
    levab_ = ReadoutLabel(this, "levab");
    side->addWidget(Label2[4]);
    side->addWidget(freqa_);
    side->addWidget(leva_);
    side->addWidget(Label2[5]);
    side->addWidget(freqb_);
    side->addWidget(levb_);
    side->addWidget(Label2[6]);
    side->addWidget(freqab_);
    side->addWidget(levab_);
    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    side->addWidget(Label6);
    Label11 = new QLabel(QStringLiteral("UNCAL"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    Label11->setVisible(G.link.uncal == 1);
    side->addWidget(Label11);

    // Legend rows: the caption and its colour patch; Label1 and Label2(3)
    // share the first row.
    Label1 = new QLabel(QStringLiteral("Sample"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto row = [&](QWidget* a, QWidget* b, QLabel* patch) {
        auto* h = new QHBoxLayout;
        h->addWidget(a);
        if (b)
            h->addWidget(b);
        h->addStretch(1);
        h->addWidget(patch);
        side->addLayout(h);
    };
    row(Label1, Label2[3], Label3[0]);
    row(Label2[0], nullptr, Label3[1]);
    row(Label2[1], nullptr, Label3[2]);
    row(Label2[2], nullptr, Label3[3]);
    row(Label2[8], nullptr, Label3[5]);
    row(Label2[7], nullptr, Label3[4]);
    emcLabel1 = new QLabel(this);
    emcLabel3 = new QLabel(this);
    side->addWidget(emcLabel1);
    side->addWidget(emcLabel3);
    side->addStretch(1);

    // The names tests find the controls by.
    check1_->setObjectName(QStringLiteral("Check1"));
    check5_->setObjectName(QStringLiteral("Check5"));
    command1_->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    command3_->setObjectName(QStringLiteral("Command3"));
    emcCommand1->setObjectName(QStringLiteral("emcCommand1"));
    emcCommand2->setObjectName(QStringLiteral("emcCommand2"));
    emcLabel1->setObjectName(QStringLiteral("emcLabel1"));
    emcLabel3->setObjectName(QStringLiteral("emcLabel3"));
    for (int i = 0; i < 6; ++i)
        Label3[i]->setObjectName(QStringLiteral("Label3%1").arg(i));

    OnUserToggle(check1_, this, [this](bool on) { emit logClicked(on); });
    OnUserToggle(check5_, this, [this](bool on) { emit knownBandsClicked(on); });
    connect(command1_, &QPushButton::clicked, this, &SidePanel::cursorToPeakClicked);
    connect(emcCommand1, &QPushButton::clicked, this, &SidePanel::emcStartClicked);
    connect(emcCommand2, &QPushButton::clicked, this, &SidePanel::emcStopClicked);
    connect(Command2, &QPushButton::clicked, this, &SidePanel::centerToCursorClicked);
    connect(command3_, &QPushButton::clicked, this, &SidePanel::doubleCenterClicked);
}

void Grafik::buildSettingsNormal(QWidget* page)
{
    settings_ = new SettingsPanel(page);
    lNotvalid1 = new QLabel(QStringLiteral("Mode->Normal not selected"), page);
    lNotvalid1->setObjectName(QStringLiteral("lNotvalid1"));
    lNotvalid1->move(TwipsToPixels(240), TwipsToPixels(240));
}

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

void Grafik::buildSettingsEmc(QWidget* page)
{
    emcView_ = new EmcViewPanel(page);
    lNotValid2 = new QLabel(QStringLiteral("Mode->EMC not selected"), page);
    lNotValid2->setObjectName(QStringLiteral("lNotValid2"));
    lNotValid2->move(TwipsToPixels(240), TwipsToPixels(240));
    Hooks().loadEmcTest = [] { LoadEmcTest(); };
}

EmcViewPanel::EmcViewPanel(QWidget* page) : QFrame(page)
{
    setObjectName(QStringLiteral("fTest"));
    auto* grid = new QGridLayout(this);
    auto* signal = new QGroupBox(QStringLiteral("Signal-Window"), this);
    auto* sg = new QGridLayout(signal);
    const char* caps[9] = {"", "Peak", "QPeak", "Average", "Sweep", "Calc/View Horizontal",
                           "Calc/View Vertical", "Calc On", "View Ambient"};
    const char* tips[9] = {"", "View the peak signals", "View the quasipeak signals", "View the average signals",
                           "View the recorded sweep signals",
                           "View  and calculate the recorded ambient signals (horizontal)",
                           "View  and calculate the recorded ambient signals (vertical)",
                           "View only signals they are x dB greather then the ambient",
                           "View the recorded ambient signals"};
    for (int i = 1; i <= 8; ++i)
        emcCheck[i] = ::Box(QLatin1String(caps[i]), QLatin1String(tips[i]), signal);
    emcText1 = new QLineEdit(signal);
    emcText1->setToolTip(QStringLiteral("Difference between signals and ambient"));
    sg->addWidget(new QLabel(QStringLiteral("View-Signals"), signal), 0, 0);
    sg->addWidget(emcCheck[3], 1, 0);
    sg->addWidget(emcCheck[2], 2, 0);
    sg->addWidget(emcCheck[1], 3, 0);
    sg->addWidget(emcCheck[4], 4, 0);
    sg->addWidget(new QLabel(QStringLiteral("View-Ambient-Signals"), signal), 0, 1);
    sg->addWidget(emcCheck[8], 1, 1);
    sg->addWidget(emcCheck[7], 2, 1);
    sg->addWidget(emcText1, 2, 2);
    sg->addWidget(new QLabel(QStringLiteral("dB"), signal), 2, 3);
    sg->addWidget(emcCheck[5], 3, 1);
    sg->addWidget(emcCheck[6], 4, 1);
    New3 = new QPushButton(QStringLiteral("New/Copy"), this);
    Delete3 = new QPushButton(QStringLiteral("Delete"), this);
    grid->addWidget(signal, 0, 0, 1, 2);
    grid->addWidget(New3, 1, 0);
    grid->addWidget(Delete3, 1, 1);
    grid->setRowStretch(2, 1);
    // The EMC test definition beside the view boxes.
    grid->addWidget(new EmcTestTab(this), 0, 2, 3, 1);

    // The names tests find the controls by.
    for (int i = 1; i <= 8; ++i)
        emcCheck[i]->setObjectName(QStringLiteral("emcCheck%1").arg(i));
    emcText1->setObjectName(QStringLiteral("emcText1"));
    New3->setObjectName(QStringLiteral("New3"));
    Delete3->setObjectName(QStringLiteral("Delete3"));

    for (int i = 1; i <= 8; ++i) {
        if (i == 2)
            connect(emcCheck[i], &QCheckBox::toggled, this, [this, i](bool on) { emit viewChanged(i, on); });
        else
            OnUserToggle(emcCheck[i], this, [this, i](bool on) { emit viewChanged(i, on); });
    }
    connect(New3, &QPushButton::clicked, this, &EmcViewPanel::newTestClicked);
    connect(Delete3, &QPushButton::clicked, this, &EmcViewPanel::deleteTestClicked);
    emcText1->installEventFilter(this);
    FilterNumericPaste(emcText1);
}

void EmcViewPanel::setViewChecked(int box, bool checked)
{
    if (box == 2)
        emcCheck[box]->setChecked(checked);
    else
        SetQuietly(emcCheck[box], checked);
}

void EmcViewPanel::setAmbientDistanceText(const QString& text)
{
    emcText1->setText(text);
}

bool EmcViewPanel::eventFilter(QObject* watched, QEvent* e)
{
    const bool press = e->type() == QEvent::KeyPress;
    const bool release = e->type() == QEvent::KeyRelease;
    if (watched != emcText1 || (!press && !release))
        return QFrame::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    if (release) {
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter)
            emit ambientDistanceEntered(emcText1->text());
        return enter;
    }
    return FilterNumericKeyPress(emcText1, *key);
}

// What the EMC test engine shows while it loads and runs a test.
void Grafik::installEmcHooks()
{
    UiHooks& h = Hooks();
    QPointer<Grafik> self(this);
    h.setEmcStartEnabled = [self](bool on) {
        if (self)
            self->side_->setEmcStartEnabled(on);
    };
    auto label = [self](int which) {
        return [self, which](const QString& text) {
            if (self)
                self->side_->setEmcLabel(which, text);
        };
    };
    h.setEmcLabel1 = label(1);
    h.setEmcLabel3 = label(3);
    h.setGrafikCaption = [self](const QString& text) {
        if (self)
            self->setCaption(text);
    };
    h.setCursorToPeakEnabled = [self](bool on) {
        if (self)
            self->side_->setCursorToPeakEnabled(on);
    };
    h.showEmcTest = [self](bool detectors) {
        if (!self)
            return;
        // Set from code, the "QPeak" box stores its value again: the same value.
        const uint8_t values[9] = {0, G.view.viewmaxhold, G.view.viewqpeak, G.view.viewaverage, G.view.viewb,
                                   G.ambient.viewambih, G.ambient.viewambiv, G.ambient.calcambi, G.ambient.viewambi};
        for (int i = detectors ? 1 : 4; i <= 8; ++i)
            self->emcView_->setViewChecked(i, values[i] == 1);
        self->emcView_->setAmbientDistanceText(QString::number(G.ambient.ambidist));
        // The tab's current test follows the loaded one, so that what it
        // shows, what its controls write and what "Start" runs are one test.
        if (EmcTestPage())
            ShowLoadedEmcTest();
    };
}

void Grafik::buildDefinitions(QWidget* page)
{
    definitions_ = new DefinitionsPanel(page);
}

DefinitionsPanel::DefinitionsPanel(QWidget* page) : QFrame(page)
{
    setObjectName(QStringLiteral("fEquip"));
    equTab = new QTabWidget(this);
    const char* tabs[4] = {"Loss/Gain Components", "Limit definition", "Workplace configuration", "Known bands"};
    for (int i = 0; i < 4; ++i) {
        auto* p = new QWidget;
        equTab->addTab(p, QLatin1String(tabs[i]));
        if (i < 3) {
            auto* v = new QVBoxLayout(p);
            New[i] = new QPushButton(QStringLiteral("New/Copy"), p);
            Delete[i] = new QPushButton(QStringLiteral("Delete"), p);
            v->addWidget(New[i]);
            v->addWidget(Delete[i]);
            v->addStretch(1);
        }
    }
    // The workplace configuration page.
    static_cast<QVBoxLayout*>(equTab->widget(2)->layout())->insertWidget(0, new ConfigTab(equTab->widget(2)));
    // The definition editors stand in front of their pages' buttons.
    InstallLossGainEditor(equTab->widget(0), New[0], Delete[0]);
    InstallLimitEditor(equTab->widget(1), New[1], Delete[1]);
    InstallKnownSignalsEditor(equTab->widget(3));

    // The names tests find the controls by.
    equTab->setObjectName(QStringLiteral("equTab"));
    for (int i = 0; i < 3; ++i) {
        New[i]->setObjectName(QStringLiteral("New%1").arg(i));
        Delete[i]->setObjectName(QStringLiteral("Delete%1").arg(i));
    }

    connect(equTab, &QTabWidget::currentChanged, this, &DefinitionsPanel::tabChanged);
    for (int i = 0; i < 3; ++i) {
        connect(New[i], &QPushButton::clicked, this, [this, i] { emit newClicked(i); });
        connect(Delete[i], &QPushButton::clicked, this, [this, i] { emit deleteClicked(i); });
    }
}

void DefinitionsPanel::setTabsSize(int width, int height)
{
    equTab->setGeometry(equTab->x(), equTab->y(), width, height);
}

QSize DefinitionsPanel::tabsMinimumSizeHint() const
{
    return equTab->minimumSizeHint();
}

void Grafik::buildFrame1()
{
    frame1_ = new ViewFrame(this);
}

ViewFrame::ViewFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame1"));
    setVisible(false);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(new QLabel(QStringLiteral("View:"), this));
    paintmode = new QButtonGroup(this);
    const char* caps[3] = {"Hor/L+Ver/N", "Hor/L", "Ver/N"};
    const char* tips[3] = {"View the horizontal/L and the vertical/N measured signals",
                           "View the horizontal/L measured signals", "View the vertical/N measured signals"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QLatin1String(caps[i]), this);
        b->setToolTip(QLatin1String(tips[i]));
        paintmode->addButton(b, i);
        h->addWidget(b);
    }
    Select(paintmode, G.displayOptions.paintMode);
    check6_ = ::Box(QStringLiteral("Zoom On"), QStringLiteral("Switch to the zoom mode"), this);
    Label4 = new QLabel(QStringLiteral("Startfreq"), this);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setToolTip(QStringLiteral("Startfrequeny for the zoomed display"));
    Label7 = new QLabel(QStringLiteral("Span"), this);
    Text4 = new QLineEdit(this);
    Text4->setObjectName(QStringLiteral("Text4"));
    Text4->setToolTip(QStringLiteral("Span for the zoomed display"));
    Command7[1] = new QPushButton(QStringLiteral("-"), this);
    Command7[1]->setToolTip(QStringLiteral("Subtract 50% of the Span from the Startfrequency"));
    Command7[0] = new QPushButton(QStringLiteral("+"), this);
    Command7[0]->setToolTip(QStringLiteral("Add 50% of the Span from the Startfrequency"));
    // The zoom boxes show a whole frequency ("1000.000"); the two step
    // buttons need no more than their sign.
    for (QLineEdit* box : {Text2, Text4}) {
        const QFontMetrics fm = box->fontMetrics();
        box->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00000.000")) + 2 * fm.averageCharWidth());
    }
    for (QPushButton* b : {Command7[1], Command7[0]})
        b->setMinimumWidth(3 * b->fontMetrics().height());
    for (QWidget* w : std::initializer_list<QWidget*>{check6_, Label4, Text2, Label7, Text4, Command7[1], Command7[0]})
        h->addWidget(w);
    h->addStretch(1);
    enableZoomControls(false);

    // The names tests find the controls by.
    paintmode->setObjectName(QStringLiteral("paintmode"));
    check6_->setObjectName(QStringLiteral("Check6"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Label7->setObjectName(QStringLiteral("Label7"));
    for (int i = 0; i < 2; ++i)
        Command7[i]->setObjectName(QStringLiteral("Command7%1").arg(i));

    connect(check6_, &QCheckBox::toggled, this, &ViewFrame::zoomToggled);
    connect(Command7[0], &QPushButton::clicked, this, [this] { emit zoomStepClicked(0); });
    connect(Command7[1], &QPushButton::clicked, this, [this] { emit zoomStepClicked(1); });
    connect(paintmode, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit paintModeChosen(id);
    });
    for (QObject* o : std::initializer_list<QObject*>{Text2, Text4})
        o->installEventFilter(this);
}

void ViewFrame::enableZoomControls(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Command7[0], Command7[1], Text2, Text4, Label4, Label7})
        w->setEnabled(on);
}

void Grafik::wire()
{
    for (Picture* p : {picture1_, picture2_, picture3_})
        connect(p, &Picture::resized, this, &Grafik::scheduleRedraw);
    connect(picture1_, &Picture::mouseMoved, this, &Grafik::Picture1_MouseMove);
    connect(picture1_, &Picture::mousePressed, this, &Grafik::Picture1_MouseDown);
    connect(picture1_, &Picture::doubleClicked, this, &Grafik::Picture1_DblClick);
    connect(grtab, &QTabWidget::currentChanged, this, &Grafik::grtab_Click);
    // The tab bar reports the press before it changes the tab; a press that
    // changes it is served by currentChanged, one on the page shown refreshes
    // that page once the press is over.
    connect(grtab->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0 || index == grtab->currentIndex())
            QTimer::singleShot(0, this, [this] { grtab_Click(grtab->currentIndex()); });
    });
    connect(definitions_, &DefinitionsPanel::tabChanged, this, [this] { equTab_Click(); });
    // Pages: 0 loss/gain, 1 limit lines, 2 workplace configurations, 3 EMC tests.
    connect(definitions_, &DefinitionsPanel::newClicked, this, [](int i) {
        switch (i) {
        case 0: OpenNewLossDialog(); break;
        case 1: OpenNewLimitDialog(); break;
        default: OpenNewConfigDialog(); break;
        }
    });
    connect(definitions_, &DefinitionsPanel::deleteClicked, this, [](int i) {
        switch (i) {
        case 0: OpenDeleteLossDialog(); break;
        case 1: OpenDeleteLimitDialog(); break;
        default: OpenDeleteConfigDialog(); break;
        }
    });
    connect(emcView_, &EmcViewPanel::newTestClicked, this, [] { OpenNewTestDialog(); });
    connect(emcView_, &EmcViewPanel::deleteTestClicked, this, [] { OpenDeleteTestDialog(); });

    // Side panel and view options.
    connect(side_, &SidePanel::logClicked, this, [](bool on) {
        G.scale.logAxis = on ? 1 : 0;
        G.ui.redrawRequest = 1;
    });
    connect(side_, &SidePanel::knownBandsClicked, this, [](bool on) {
        G.displayOptions.knownBandsVisible = on ? -1 : 0;
        G.ui.redrawRequest = 1;
    });
    connect(frame1_, &ViewFrame::zoomToggled, this, [this](bool on) { frame1_->enableZoomControls(ZoomSwitched(on)); });
    connect(frame1_, &ViewFrame::zoomStepClicked, this, [this](int i) { frame1_->setZoomStart(MoveZoom(i)); });
    connect(frame1_, &ViewFrame::paintModeChosen, this, [](int id) { ChoosePaintMode(id); });
    connect(frame1_, &ViewFrame::zoomStartEntered, this,
            [this](const QString& text) { frame1_->setZoomStart(CommitZoomStart(text)); });
    connect(frame1_, &ViewFrame::zoomSpanEntered, this, [this](const QString& text) {
        const ZoomTexts t = CommitZoomSpan(text);
        frame1_->setZoomTexts(t.start, t.span);
    });
    connect(side_, &SidePanel::cursorToPeakClicked, this, [] { CursorToPeak(); });
    connect(side_, &SidePanel::emcStartClicked, this, [] { StartEmcTest(); });
    connect(side_, &SidePanel::emcStopClicked, this, [] { StopEmcTest(); });
    connect(side_, &SidePanel::centerToCursorClicked, this, [] { CenterToCursorA(); });
    connect(side_, &SidePanel::doubleCenterClicked, this, [] { DoubleCenter(); });

    // EMC view boxes.
    connect(emcView_, &EmcViewPanel::viewChanged, this, [](int i, bool on) {
        uint8_t* members[9] = {nullptr, &G.view.viewmaxhold, &G.view.viewqpeak, &G.view.viewaverage, &G.view.viewb,
                               &G.ambient.viewambih, &G.ambient.viewambiv, &G.ambient.calcambi, &G.ambient.viewambi};
        *members[i] = on ? 1 : 0;
    });
    connect(emcView_, &EmcViewPanel::ambientDistanceEntered, this,
            [this](const QString& text) {
                // A text that is no number keeps the stored distance, shown again.
                if (!CommitAmbientDistance(text))
                    emcView_->setAmbientDistanceText(QString::number(G.ambient.ambidist));
            });

    // Analyzer settings.
    SettingsPanel* p = settings_;
    connect(p, &SettingsPanel::spanChosen, this, [](int id) { ChooseSpan(id); });
    connect(p, &SettingsPanel::bandwidthChosen, this, [](int id) { ChooseBandwidth(id); });
    connect(p, &SettingsPanel::attenuatorChosen, this, [](int id) { ChooseAttenuator(id); });
    connect(p, &SettingsPanel::videoFilterToggled, this, [](bool on) { VideoFilterChanged(on); });
    connect(p, &SettingsPanel::dbPerDivToggled, this, [](bool on) { DbPerDivChanged(on); });
    connect(p, &SettingsPanel::trackingClicked, this, [](bool on) { TrackingSwitched(on); });
    connect(p, &SettingsPanel::centerFreqEntered, this,
            [p](const QString& text) { p->setCenterText(CommitCenterFreq(text)); });
    connect(p, &SettingsPanel::refLevelEntered, this, [p](const QString& text) {
        p->setRefText(CommitRefLevel(text));
        QApplication::beep();
    });
    connect(p, &SettingsPanel::trackingLevelEntered, this, [p](const QString& text) {
        p->setTrackingLevelText(CommitTrackingLevel(text));
        QApplication::beep();
    });

    // Detector, memory, limit lines, unit and configuration.
    connect(p, &SettingsPanel::displayModeChosen, this, [](int id) { ChooseDisplayMode(id); });
    connect(p, &SettingsPanel::memoryViewChosen, this, [](int id) { ChooseMemoryView(id); });
    connect(p, &SettingsPanel::traceViewClicked, this, [](int box, bool on) {
        const TraceView which[4] = {TraceView::Sample, TraceView::Sample, TraceView::Average, TraceView::Maxhold};
        TraceViewChanged(which[box], on);
    });
    connect(p, &SettingsPanel::limitViewClicked, this, [p](int which, bool on, const QString& name) {
        p->setLimitViewChecked(which, LimitViewChanged(which, on, name));
    });
    connect(p, &SettingsPanel::calculationClicked, this,
            [p](bool on) { p->setCalculationChecked(CalculationChanged(on)); });
    connect(p, &SettingsPanel::saveMemoryBClicked, this, [] { SaveMemoryB(); });
    connect(p, &SettingsPanel::saveSettingsClicked, this, [] { SaveSettings(); });
    connect(p, &SettingsPanel::recallSettingsClicked, this, [] { RecallSettings(); });
    connect(p, &SettingsPanel::resetCalculationClicked, this, [] { ResetCalculation(); });
    connect(p, &SettingsPanel::settingMemoryChosen, this, [](int i) { ChooseSettingMemory(i); });
    connect(p, &SettingsPanel::limitNameChosen, this,
            [](int which, const QString& name) { ApplyLimitName(which, name, true); });
    connect(p, &SettingsPanel::unitNameChosen, this, [](const QString& name) { ApplyUnitName(name, true); });
    connect(p, &SettingsPanel::configNameChosen, this, [](const QString& name) { ApplyConfigName(name, true); });
    connect(p, &SettingsPanel::correctionClicked, this, [p](bool on, const QString& config) {
        p->setCorrectionChecked(CorrectionChanged(on, config));
    });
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

bool ViewFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != Text2 && watched != Text4)
        return QFrame::eventFilter(watched, e);
    auto commit = [&] {
        if (watched == Text2)
            emit zoomStartEntered(Text2->text());
        else
            emit zoomSpanEntered(Text4->text());
    };
    // The zoom boxes take their entry also when the user leaves them.
    if (e->type() == QEvent::FocusOut) {
        commit();
        return false;
    }
    const bool press = e->type() == QEvent::KeyPress;
    const bool release = e->type() == QEvent::KeyRelease;
    if (!press && !release)
        return QFrame::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (press && enter) {
        commit();
        return true;
    }
    return false;
}

void Grafik::scheduleRedraw()
{
    if (redrawPending_)
        return;
    redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        redrawPending_ = false;
        if (!isMinimized())
            DrawDisplay();
    });
}

// Closed by the user, the window leaves its placement for the next start.
void Grafik::closeEvent(QCloseEvent* e)
{
    StorePlacement();
    QWidget::closeEvent(e);
}

void Grafik::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    arrange();
}

void Grafik::arrange()
{
    QWidget* frame = parentWidget() ? parentWidget() : this;
    if (frame->isMinimized() || G.ui.layoutBusy != 0)
        return;
    G.ui.layoutBusy = -1;
    const bool emc = G.modeState.mode != 0;
    const double w = PixelsToTwips(frame->width());
    const double h = PixelsToTwips(frame->height());
    const GrafikLayout l = ComputeGrafikLayout(w, h, emc, room(emc));
    if (l.width != w || l.height != h)
        frame->resize(std::max(frame->width(), TwipsToPixels(l.width)),
                      std::max(frame->height(), TwipsToPixels(l.height)));
    auto px = [](double t) { return TwipsToPixels(t); };
    grtab->setGeometry(grtab->x(), grtab->y(), px(l.grtab.width()), px(l.grtab.height()));
    frame1_->setVisible(l.frame1Visible);
    if (l.frame1Visible)
        frame1_->setGeometry(frame1_->x(), px(l.frame1.top()), px(l.frame1.width()), px(550));
    for (QFrame* f : std::initializer_list<QFrame*>{settings_, emcView_, definitions_})
        f->setGeometry(f->x(), f->y(), px(l.pages.width()), px(l.pages.height()));
    definitions_->setTabsSize(px(l.equTab.width()), px(l.equTab.height()));
    // The pictures are placed in the tab control's coordinates; the page
    // starts below the tab strip.
    const int strip = px(375);
    auto place = [&](QWidget* wdg, const QRectF& r, bool keepWidth = false) {
        wdg->setGeometry(px(r.left()), px(r.top()) - strip, keepWidth ? wdg->width() : px(r.width()),
                         px(r.height()));
    };
    place(picture2_, l.picture2);
    place(picture3_, l.picture3);
    place(side_, l.picture4);
    place(picture1_, l.picture1);
    side_->setLogChecked(G.scale.logAxis == 1);
    side_->setKnownBandsChecked(G.displayOptions.knownBandsVisible != 0);
    G.ui.layoutBusy = 0;
}

// The twips of the arrangement were chosen for other fonts: the pages, the
// side panel and the view frame get what their texts need, and the smallest
// window grows by that.
GrafikRoom Grafik::room(bool emc) const
{
    auto tw = [](int px) { return std::ceil(PixelsToTwips(px)); };
    QSize pages = settings_->minimumSizeHint().expandedTo(emcView_->minimumSizeHint());
    // equTab is 130 twips narrower and 260 twips lower than the pages.
    const QSize defs = definitions_->tabsMinimumSizeHint();
    GrafikRoom r;
    r.sideWidth = tw(side_->minimumSizeHint().width());
    const double below = emc ? 550 + 400 : 400;
    const double chartMin = 1500;  // twips of chart left between the scales and the side panel
    r.minWidth = std::max({tw(pages.width()) + 240, tw(defs.width()) + 250 + 120,
                           660 + chartMin + 20 + 60 + std::max(r.sideWidth, SidePanelWidth) + 120,
                           emc ? tw(frame1_->minimumSizeHint().width()) + 120 : 0.0});
    // The window's own frame (title bar, borders) lies within its outer size.
    // It is taken from the frame's margins, not from the frame's height less
    // ours: until the frame is shown and laid out, our height lags behind the
    // frame's, and the difference would grow the window by that lag.
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    const QMargins margins = frame->contentsMargins();
    const double deco = frame != this ? std::max(0.0, tw(margins.top() + margins.bottom()) - 400) : 0.0;
    r.minHeight = deco + std::max({tw(pages.height()) + 420 + below, tw(defs.height()) + 680 + below,
                                   tw(side_->minimumSizeHint().height()) + 860 + below});
    return r;
}

void Grafik::setupForMode(bool emc)
{
    side_->setupForMode(emc);
    emcView_->setVisible(emc);
    lNotValid2->setVisible(!emc);
    settings_->setVisible(!emc);
    lNotvalid1->setVisible(emc);
}

void SidePanel::setupForMode(bool emc)
{
    Label1->setVisible(!emc);
    Label2[3]->setVisible(emc);
    Label2[8]->setVisible(emc);
    Label2[7]->setVisible(emc);
    Label3[5]->setVisible(emc);
    Label3[4]->setVisible(emc);
    for (QPushButton* b : {command1_, Command2, command3_})
        b->setVisible(!emc);
    Label2[1]->setText(emc ? QStringLiteral("Peak") : QStringLiteral("Max. Hld"));
    Label2[2]->setText(emc ? QStringLiteral("Sweep") : QStringLiteral("Mem B"));
    colorLegend(emc);
    emcCommand1->setEnabled(emc);
    emcCommand2->setEnabled(false);
    emcLabel1->setEnabled(emc);
    emcLabel3->setEnabled(emc);
    if (emc)
        Label11->setVisible(false);
}

void Grafik::colorLegend(bool emc)
{
    side_->colorLegend(emc);
}

void SidePanel::colorLegend(bool emc)
{
    Patch(Label3[0], emc ? ColorTable::Qpeak : ColorTable::Sample);
    Patch(Label3[1], ColorTable::Average);
    Patch(Label3[2], ColorTable::Maxhold);
    Patch(Label3[3], ColorTable::Memory);
    if (emc) {
        Patch(Label3[5], ColorTable::AmbientH);
        Patch(Label3[4], ColorTable::AmbientV);
    }
}

void Grafik::setCurrentTab(int index)
{
    grtab->setCurrentIndex(index);
}

void Grafik::setRunLocked(bool locked)
{
    side_->setEmcButtonsEnabled(!locked, locked);
    for (QWidget* w : std::initializer_list<QWidget*>{settings_, emcView_, definitions_, frame1_})
        w->setEnabled(!locked);
    frame1_->setZoomSwitchEnabled(!locked);
}

void Grafik::setTrackingControlsEnabled(bool on)
{
    settings_->setTrackingControlsEnabled(on);
}

void SettingsPanel::setTrackingControlsEnabled(bool on)
{
    tgText1->setEnabled(on);
    ctrack->setEnabled(on);
    tgLabel4->setEnabled(on);
}

void Grafik::showMeasurePanel(const MeasurePanelShow& s)
{
    settings_->showMeasure(s);
    Label5->setVisible(s.label5Visible);
    if (s.label5Visible) {
        Label5->setText(s.label5Text);
        Label5->adjustSize();
    }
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

void Grafik::showDetectorPanel(const DetectorPanelShow& s)
{
    settings_->showDetector(s);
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

void Grafik::showTrackingPanel(const TrackingPanelShow& s)
{
    settings_->showTracking(s);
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

// ---- tabs and chart mouse ---------------------------------------------------------

// The one tab switch: a tab becoming current and a press on the tab already
// shown refresh the page alike.
void Grafik::grtab_Click(int index)
{
    if (tabSnapBack_)
        return;
    if (G.ui.emcRunning != 0) {
        tabSnapBack_ = true;
        grtab->setCurrentIndex(0);
        tabSnapBack_ = false;
        return;
    }
    const bool normal = G.modeState.mode == 0;
    switch (index) {
    case 0:
        G.ui.redrawRequest = 1;
        RefreshEditorData();
        break;
    case 1:
        if (normal) {
            Views().detecData1.refresh();
            Views().detecData2.refresh();
            Views().measData2.refresh();
            RefreshDetectorPanel();
            RefreshMeasurePanel();
            RefreshTrackingPanel();
        }
        break;
    case 2:
        if (!normal) {
            RefreshTestLists();
            ShowEmcTest();
            LoadEmcTest();
        }
        break;
    case 3:
        ShowLossGain();
        ShowLimit();
        ShowConfiguration();
        ShowKnownSignal();
        break;
    }
}

void Grafik::equTab_Click()
{
    ShowLossGain();
    ShowLimit();
    ShowKnownSignal();
    ShowConfiguration();
}

void Grafik::Picture1_MouseDown(Qt::MouseButton button, QPointF at)
{
    if (button != Qt::RightButton || G.ui.emcRunning != 0 || G.displayOptions.knownBandsVisible == 0)
        return;
    const double f = FrequencyAtChartX(at.x());
    if (G.ui.savedCaption.isEmpty())
        G.ui.savedCaption = windowTitle();
    if (const auto name = KnownBandName(f))
        setWindowTitle(*name);
}

void Grafik::Picture1_MouseMove(Qt::MouseButtons buttons, QPointF at)
{
    if (G.display.displayBusy == 1 || G.ui.emcRunning != 0)
        return;
    if (!G.ui.savedCaption.isEmpty() && buttons != Qt::RightButton) {
        setWindowTitle(G.ui.savedCaption);
        G.ui.savedCaption.clear();
    }
    const bool overCursor = ChartMouseMove(buttons, at.x(), at.y());
    picture1_->setCursor(overCursor ? Qt::SizeHorCursor : Qt::CrossCursor);
}

void Grafik::Picture1_DblClick()
{
    if (G.modeState.mode == 0) {
        if (G.link.linkOnline == 0)
            ConnectAnalyzer();
        QueryAllSettings();
        ReadSweeps();
    } else {
        DrawDisplay();
    }
}

// ---- ChartView ----------------------------------------------------------------------

Surface* Grafik::chart() { return &picture1_->surface(); }
Surface* Grafik::levelScale() { return &picture2_->surface(); }
Surface* Grafik::freqScale() { return &picture3_->surface(); }
void Grafik::setCaption(const QString& text) { setWindowTitle(text); }
QString Grafik::caption() const { return windowTitle(); }
void Grafik::setDistanceCaption(const QString& text)
{
    Label5->setText(text);
    Label5->adjustSize();
}
void Grafik::setDistanceVisible(bool visible) { Label5->setVisible(visible); }
void Grafik::setUnitCaption(const QString& text) { side_->setUnitCaption(text); }
void Grafik::setLogEnabled(bool enabled) { side_->setLogEnabled(enabled); }
void Grafik::setLogChecked(bool checked) { side_->setLogChecked(checked); }
void Grafik::setKnownBandsChecked(bool checked) { side_->setKnownBandsChecked(checked); }
void Grafik::setZoomChecked(bool checked) { frame1_->setZoomChecked(checked); }
void Grafik::setZoomTexts(const QString& start, const QString& span) { frame1_->setZoomTexts(start, span); }
void Grafik::setReadouts(const CursorTexts& t) { side_->setReadouts(t); }
CursorTexts Grafik::readouts() const { return side_->readouts(); }
void Grafik::setLiveButtonsEnabled(bool enabled) { side_->setLiveButtonsEnabled(enabled); }
void Grafik::setLegendCaption(int index, const QString& text) { side_->setLegendCaption(index, text); }
void Grafik::setUncalVisible(bool visible) { side_->setUncalVisible(visible); }

// ---- panels ---------------------------------------------------------------------------

void SidePanel::setUnitCaption(const QString& text) { Label6->setText(text); }
void SidePanel::setLogEnabled(bool enabled) { check1_->setEnabled(enabled); }
void SidePanel::setLogChecked(bool checked) { SetQuietly(check1_, checked); }
void SidePanel::setKnownBandsChecked(bool checked) { SetQuietly(check5_, checked); }
void ViewFrame::setZoomChecked(bool checked) { check6_->setChecked(checked); }
void ViewFrame::setZoomSwitchEnabled(bool enabled) { check6_->setEnabled(enabled); }

void ViewFrame::setZoomTexts(const QString& start, const QString& span)
{
    Text2->setText(start);
    Text4->setText(span);
}

void ViewFrame::setZoomStart(const QString& start) { Text2->setText(start); }

void SidePanel::setReadouts(const CursorTexts& t)
{
    freqa_->setText(t.freqa);
    freqb_->setText(t.freqb);
    freqab_->setText(t.freqab);
    leva_->setText(t.leva);
    levb_->setText(t.levb);
    levab_->setText(t.levab);
}

CursorTexts SidePanel::readouts() const
{
    return {freqa_->text(), freqb_->text(), freqab_->text(), leva_->text(), levb_->text(), levab_->text()};
}

void SidePanel::setLiveButtonsEnabled(bool enabled)
{
    command1_->setEnabled(enabled);
    command3_->setEnabled(enabled);
}

void SidePanel::setCursorToPeakEnabled(bool enabled) { command1_->setEnabled(enabled); }

void SidePanel::setLegendCaption(int index, const QString& text)
{
    if (index >= 0 && index < 9) {
        Label2[index]->setText(text);
        Label2[index]->repaint();
    }
}

void SidePanel::setUncalVisible(bool visible) { Label11->setVisible(visible); }

void SidePanel::setEmcButtonsEnabled(bool start, bool stop)
{
    emcCommand1->setEnabled(start);
    emcCommand2->setEnabled(stop);
}

void SidePanel::setEmcStartEnabled(bool enabled) { emcCommand1->setEnabled(enabled); }

void SidePanel::setEmcLabel(int which, const QString& text)
{
    QLabel* l = which == 1 ? emcLabel1 : emcLabel3;
    l->setText(text);
    l->repaint();
}

// ---- lifecycle ----------------------------------------------------------------------

void Grafik::Form_Load()
{
    G.ui.layoutBusy = -1;
    BindDataControls();
    QWidget* frame = parentWidget() ? parentWidget() : this;
    const WindowLayout& l = G.layout;
    frame->setGeometry(TwipsToPixels(l.grafikLeft), TwipsToPixels(l.grafikTop), TwipsToPixels(l.grafikWidth),
                       TwipsToPixels(l.grafikHeight));
    side_->setLogChecked(G.scale.logAxis == 1);
    side_->setKnownBandsChecked(G.displayOptions.knownBandsVisible != 0);
    if (l.grafikWindowState == 2)
        frame->showMaximized();
    else if (l.grafikWindowState == 1)
        frame->showMinimized();
    else
        frame->show();
    G.ui.layoutBusy = 0;
}

void Grafik::placement(int* state, double* left, double* top, double* width, double* height) const
{
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    *state = frame->isMinimized() ? 1 : frame->isMaximized() ? 2 : 0;
    const QRect g = frame->geometry();
    *left = PixelsToTwips(g.x());
    *top = PixelsToTwips(g.y());
    *width = PixelsToTwips(g.width());
    *height = PixelsToTwips(g.height());
}

void Grafik::StorePlacement()
{
    int state = 0;
    double left, top, width, height;
    placement(&state, &left, &top, &width, &height);
    G.layout.grafikWindowState = int16_t(state);
    if (state == 0) {
        G.layout.grafikLeft = int16_t(qBound(-32768.0, std::round(left), 32767.0));
        G.layout.grafikTop = int16_t(qBound(-32768.0, std::round(top), 32767.0));
        G.layout.grafikWidth = int16_t(qBound(-32768.0, std::round(width), 32767.0));
        G.layout.grafikHeight = int16_t(qBound(-32768.0, std::round(height), 32767.0));
    }
}
