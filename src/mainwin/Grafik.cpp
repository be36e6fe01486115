#include "Grafik.h"

#include "DefinitionsPanel.h"
#include "EmcViewPanel.h"
#include "GrafikLayout.h"
#include "MeasureControls.h"
#include "ModeSwitch.h"
#include "Panels.h"
#include "SettingsPanel.h"
#include "SidePanel.h"
#include "ViewFrame.h"
#include "emc/EmcEngine.h"
#include "emc/EmcState.h"
#include "core/ChildWindow.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/KeyFilter.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/ui/Picture.h"
#include "link/Commands.h"
#include "link/Connection.h"
#include "link/Sweeps.h"
#include "link/Trigger.h"
#include "platform/Twips.h"
#include "platform/UserToggle.h"
#include "testdefs/ui/ConfigTab.h"
#include "testdefs/ui/DefinitionDialogs.h"
#include "testdefs/ui/EmcTestTab.h"
#include "tables/ui/Tables.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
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

constexpr int EmcViewBoxes = 8;

// The member behind EMC view box 1 ("Peak") .. 8, as the panel numbers its
// boxes; none for any other number.
uint8_t* EmcViewMember(int box)
{
    uint8_t* const members[EmcViewBoxes] = {&G.view.viewmaxhold, &G.view.viewqpeak,  &G.view.viewaverage,
                                            &G.view.viewb,       &G.ambient.viewambih, &G.ambient.viewambiv,
                                            &G.ambient.calcambi, &G.ambient.viewambi};
    return box >= 1 && box <= EmcViewBoxes ? members[box - 1] : nullptr;
}

}  // namespace

Grafik::Grafik(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Measurement Display"));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("grtab"));
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    auto* page3 = new QWidget;
    tabs_->addTab(page0, QStringLiteral("Signal-Window"));
    tabs_->addTab(page1, QStringLiteral("Settings-Normal"));
    tabs_->addTab(page2, QStringLiteral("Settings-EMC"));
    tabs_->addTab(page3, QStringLiteral("EMC-Definitions"));

    chartPicture_ = new Picture(page0);
    chartPicture_->setObjectName(QStringLiteral("Picture1"));
    chartPicture_->setCursor(Qt::CrossCursor);
    chartPicture_->setAccessibleName(QStringLiteral("Chart"));
    levelScalePicture_ = new Picture(page0);
    levelScalePicture_->setObjectName(QStringLiteral("Picture2"));
    freqScalePicture_ = new Picture(page0);
    freqScalePicture_->setObjectName(QStringLiteral("Picture3"));
    const QColor face = palette().color(QPalette::Window);
    levelScalePicture_->surface().setBackColor(face);
    freqScalePicture_->surface().setBackColor(face);
    distanceLabel_ = new QLabel(chartPicture_);
    distanceLabel_->setObjectName(QStringLiteral("Label5"));
    distanceLabel_->move(4, 4);
    distanceLabel_->setVisible(false);

    buildSidePanel(page0);
    buildSettingsNormal(page1);
    buildSettingsEmc(page2);
    buildDefinitions(page3);
    buildFrame1();
    wire();
    showKeyCursor();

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

void Grafik::buildSettingsNormal(QWidget* page)
{
    settings_ = new SettingsPanel(page);
    normalNotSelectedLabel_ = new QLabel(QStringLiteral("Mode->Normal not selected"), page);
    normalNotSelectedLabel_->setObjectName(QStringLiteral("lNotvalid1"));
    normalNotSelectedLabel_->move(TwipsToPixels(240), TwipsToPixels(240));
}

void Grafik::buildSettingsEmc(QWidget* page)
{
    emcView_ = new EmcViewPanel(page);
    emcNotSelectedLabel_ = new QLabel(QStringLiteral("Mode->EMC not selected"), page);
    emcNotSelectedLabel_->setObjectName(QStringLiteral("lNotValid2"));
    emcNotSelectedLabel_->move(TwipsToPixels(240), TwipsToPixels(240));
    Hooks().loadEmcTest = [] { LoadEmcTest(); };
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
        for (int i = detectors ? 1 : 4; i <= EmcViewBoxes; ++i)
            self->emcView_->setViewChecked(i, *EmcViewMember(i) == 1);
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

void Grafik::buildFrame1()
{
    viewFrame_ = new ViewFrame(this);
}

void Grafik::wire()
{
    for (Picture* p : {chartPicture_, levelScalePicture_, freqScalePicture_})
        connect(p, &Picture::resized, this, &Grafik::scheduleRedraw);
    connect(chartPicture_, &Picture::mouseMoved, this, &Grafik::Picture1_MouseMove);
    connect(chartPicture_, &Picture::mousePressed, this, &Grafik::Picture1_MouseDown);
    connect(chartPicture_, &Picture::doubleClicked, this, &Grafik::Picture1_DblClick);
    // The chart's keys move a cursor as the mouse drags it.
    chartPicture_->setTakesCursorKeys(true);
    connect(chartPicture_, &Picture::cursorKeyPressed, this, [this](int key, Qt::KeyboardModifiers mods) {
        ChartCursorKey(key, mods);
        showKeyCursor();
    });
    connect(chartPicture_, &Picture::focusChanged, this, &Grafik::showKeyCursor);
    connect(tabs_, &QTabWidget::currentChanged, this, &Grafik::grtab_Click);
    // Each page asks for its own room: the chart's page fits a small screen,
    // the larger settings pages grow the window (and the area scrolls).
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { arrange(); });
    // The tab bar reports the press before it changes the tab; a press that
    // changes it is served by currentChanged, one on the page shown refreshes
    // that page once the press is over.
    connect(tabs_->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0 || index == tabs_->currentIndex())
            QTimer::singleShot(0, this, [this] { grtab_Click(tabs_->currentIndex()); });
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
    connect(viewFrame_, &ViewFrame::zoomToggled, this, [this](bool on) { viewFrame_->enableZoomControls(ZoomSwitched(on)); });
    connect(viewFrame_, &ViewFrame::zoomStepClicked, this, [this](int i) { viewFrame_->setZoomStart(MoveZoom(i)); });
    connect(viewFrame_, &ViewFrame::paintModeChosen, this, [](int id) { ChoosePaintMode(id); });
    connect(viewFrame_, &ViewFrame::zoomStartEntered, this,
            [this](const QString& text) { viewFrame_->setZoomStart(CommitZoomStart(text)); });
    connect(viewFrame_, &ViewFrame::zoomSpanEntered, this, [this](const QString& text) {
        const ZoomTexts t = CommitZoomSpan(text);
        viewFrame_->setZoomTexts(t.start, t.span);
    });
    connect(side_, &SidePanel::cursorToPeakClicked, this, [] { CursorToPeak(); });
    connect(side_, &SidePanel::emcStartClicked, this, [] { StartEmcTest(); });
    connect(side_, &SidePanel::emcStopClicked, this, [] { StopEmcTest(); });
    connect(side_, &SidePanel::centerToCursorClicked, this, [] { CenterToCursorA(); });
    connect(side_, &SidePanel::doubleCenterClicked, this, [] { DoubleCenter(); });

    // EMC view boxes.
    connect(emcView_, &EmcViewPanel::viewChanged, this, [](int i, bool on) {
        if (uint8_t* member = EmcViewMember(i))
            *member = on ? 1 : 0;
    });
    connect(emcView_, &EmcViewPanel::ambientDistanceEntered, this,
            [this](const QString& text) {
                // The box shows the whole number in effect: the typed one
                // rounded, or the stored one when the text is no number.
                CommitAmbientDistance(text);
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
        const TraceView which[3] = {TraceView::Sample, TraceView::Average, TraceView::Maxhold};
        if (box >= 1 && box <= 3)
            TraceViewChanged(which[box - 1], on);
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
    layOut(false);
}

void Grafik::arrange()
{
    layOut(true);
}

void Grafik::layOut(bool fitArea)
{
    QWidget* frame = parentWidget() ? parentWidget() : this;
    if (frame->isMinimized() || G.ui.layoutBusy != 0)
        return;
    G.ui.layoutBusy = -1;
    const bool emc = G.modeState.mode != 0;
    // The arrangement counts 400 twips of the outer height for the frame's
    // title bar and borders; the frame's own take their place, so that a
    // maximised window (no title bar) gives that room to the chart.
    const int decoPx = frame != this ? frame->contentsMargins().top() + frame->contentsMargins().bottom() : 0;
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    const bool maximized = sub && sub->isMaximized() && sub->mdiArea();
    // A size the arrangement did not give is the user's (a drag of the
    // frame, a restore, the stored placement).
    if (!maximized && frame->size() != arrangedSize_)
        chosenSize_ = frame->size();
    QSize frameSize = frame->size();
    if (maximized) {
        // Maximised, the window fills the area unless its page needs more; a
        // page that needed more before gives the room back.
        frameSize = sub->mdiArea()->viewport()->size();
    } else if (fitArea) {
        // A page or mode that needs less than the one before gives the room
        // back: the window returns to the user's size, within the area.
        frameSize = chosenSizeInArea();
    }
    const double w = PixelsToTwips(frameSize.width());
    const double h = PixelsToTwips(frameSize.height() - decoPx) + FrameDecoration;
    // Only the page in front asks for room; the others are hidden and get
    // theirs when they are chosen.
    const GrafikLayout l = ComputeGrafikLayout(w, h, emc, room(emc, tabs_->currentIndex()));
    const QSize wanted(std::max(frameSize.width(), TwipsToPixels(l.width)),
                       std::max(frameSize.height(), TwipsToPixels(l.height - FrameDecoration) + decoPx));
    if (wanted != frame->size())
        frame->resize(wanted);
    if (fitArea && sub && !maximized)
        KeepFrameInView(sub);
    arrangedSize_ = frame->size();
    auto px = [](double t) { return TwipsToPixels(t); };
    tabs_->setGeometry(tabs_->x(), tabs_->y(), px(l.grtab.width()), px(l.grtab.height()));
    viewFrame_->setVisible(l.frame1Visible);
    if (l.frame1Visible)
        viewFrame_->setGeometry(viewFrame_->x(), px(l.frame1.top()), px(l.frame1.width()), px(550));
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
    place(levelScalePicture_, l.picture2);
    place(freqScalePicture_, l.picture3);
    place(side_, l.picture4);
    place(chartPicture_, l.picture1);
    side_->setLogChecked(G.scale.logAxis == 1);
    side_->setKnownBandsChecked(G.displayOptions.knownBandsVisible != 0);
    G.ui.layoutBusy = 0;
}

QSize Grafik::chosenSizeInArea() const
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub && sub->mdiArea() && sub->mdiArea()->isVisible())
        return chosenSize_.boundedTo(sub->mdiArea()->maximumViewportSize());
    return chosenSize_;
}

// The twips of the arrangement were chosen for other fonts: the pages, the
// side panel and the view frame get what their texts need, and the smallest
// window grows by that.
GrafikRoom Grafik::room(bool emc, int tab) const
{
    auto tw = [](int px) { return std::ceil(PixelsToTwips(px)); };
    const QSize pages = tab == 1 || tab == 2 ? settings_->minimumSizeHint().expandedTo(emcView_->minimumSizeHint())
                                             : QSize(0, 0);
    // equTab is 130 twips narrower and 260 twips lower than the pages.
    const QSize defs = tab == 3 ? definitions_->tabsMinimumSizeHint() : QSize(0, 0);
    GrafikRoom r;
    r.sideWidth = tw(side_->minimumSizeHint().width());
    const double below = emc ? 550 + 400 : 400;
    const double chartMin = 1500;  // twips of chart left between the scales and the side panel
    const double chartMinHeight = 3000;  // and of its height
    r.minWidth = std::max({tw(pages.width()) + 240, tw(defs.width()) + 250 + 120,
                           660 + chartMin + 20 + 60 + std::max(r.sideWidth, SidePanelWidth) + 120,
                           emc ? tw(viewFrame_->minimumSizeHint().width()) + 120 : 0.0});
    // Heights count the frame's decoration as the arrangement does (arrange
    // puts the frame's own in its place).
    r.minHeight = std::max({tw(pages.height()) + 420 + below, tw(defs.height()) + 680 + below,
                            tw(side_->minimumSizeHint().height()) + 860 + below, chartMinHeight + 860 + below});
    return r;
}

void Grafik::setupForMode(bool emc)
{
    side_->setupForMode(emc);
    emcView_->setVisible(emc);
    emcNotSelectedLabel_->setVisible(!emc);
    settings_->setVisible(!emc);
    normalNotSelectedLabel_->setVisible(emc);
    // The side panel and the pages of the mode need other room.
    arrange();
}

void Grafik::colorLegend(bool emc)
{
    side_->colorLegend(emc);
}

void Grafik::setCurrentTab(int index)
{
    tabs_->setCurrentIndex(index);
}

void Grafik::setRunLocked(bool locked)
{
    side_->setEmcButtonsEnabled(!locked, locked);
    // A view tick like the frames' ticks: a run's view does not change under it.
    side_->setKnownBandsEnabled(!locked);
    for (QWidget* w : std::initializer_list<QWidget*>{settings_, emcView_, definitions_, viewFrame_})
        w->setEnabled(!locked);
    viewFrame_->setZoomSwitchEnabled(!locked);
}

void Grafik::setTrackingControlsEnabled(bool on)
{
    settings_->setTrackingControlsEnabled(on);
}

void Grafik::showMeasurePanel(const MeasurePanelShow& s)
{
    settings_->showMeasure(s);
    distanceLabel_->setVisible(s.label5Visible);
    if (s.label5Visible) {
        distanceLabel_->setText(s.label5Text);
        distanceLabel_->adjustSize();
    }
}

void Grafik::showDetectorPanel(const DetectorPanelShow& s)
{
    settings_->showDetector(s);
}

void Grafik::showTrackingPanel(const TrackingPanelShow& s)
{
    settings_->showTracking(s);
}

// ---- tabs and chart mouse ---------------------------------------------------------

// The one tab switch: a tab becoming current and a press on the tab already
// shown refresh the page alike.
void Grafik::grtab_Click(int index)
{
    if (tabSnapBack_)
        return;
    if (G.ui.emcRunning != 0) {
        tabSnapBack_ = true;
        tabs_->setCurrentIndex(0);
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
    chartPicture_->setCursor(overCursor ? Qt::SizeHorCursor : Qt::CrossCursor);
    showKeyCursor();
}

// While the chart has the keys, the cursor they move is marked beside it;
// a screen reader is told which one it is.
void Grafik::showKeyCursor()
{
    const int which = G.cursor.keyCursor == 2 ? 2 : 1;
    side_->setKeyCursor(chartPicture_->hasFocus() ? which : 0);
    chartPicture_->setAccessibleDescription(
        which == 2 ? QStringLiteral("The arrow keys move cursor B; Space changes to cursor A")
                   : QStringLiteral("The arrow keys move cursor A; Space changes to cursor B"));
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

Surface* Grafik::chart() { return &chartPicture_->surface(); }
Surface* Grafik::levelScale() { return &levelScalePicture_->surface(); }
Surface* Grafik::freqScale() { return &freqScalePicture_->surface(); }
void Grafik::setCaption(const QString& text) { setWindowTitle(text); }
QString Grafik::caption() const { return windowTitle(); }
void Grafik::setDistanceCaption(const QString& text)
{
    distanceLabel_->setText(text);
    distanceLabel_->adjustSize();
}
void Grafik::setDistanceVisible(bool visible) { distanceLabel_->setVisible(visible); }
void Grafik::setUnitCaption(const QString& text) { side_->setUnitCaption(text); }
void Grafik::setLogEnabled(bool enabled) { side_->setLogEnabled(enabled); }
void Grafik::setLogChecked(bool checked) { side_->setLogChecked(checked); }
void Grafik::setKnownBandsChecked(bool checked) { side_->setKnownBandsChecked(checked); }
void Grafik::setZoomChecked(bool checked) { viewFrame_->setZoomChecked(checked); }
void Grafik::setZoomTexts(const QString& start, const QString& span) { viewFrame_->setZoomTexts(start, span); }
void Grafik::setReadouts(const CursorTexts& t) { side_->setReadouts(t); }
CursorTexts Grafik::readouts() const { return side_->readouts(); }
void Grafik::setLiveButtonsEnabled(bool enabled) { side_->setLiveButtonsEnabled(enabled); }
void Grafik::setLegendCaption(int index, const QString& text) { side_->setLegendCaption(index, text); }
void Grafik::setUncalVisible(bool visible) { side_->setUncalVisible(visible); }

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
    QRect g = frame->geometry();
    // What another page took is given back on the chart's page: the window
    // is placed (and starts next time) at the size it has there.
    if (*state == 0 && frame != this && chosenSize_.isValid() && g.size() == arrangedSize_ &&
        tabs_->currentIndex() != 0) {
        const bool emc = G.modeState.mode != 0;
        const GrafikLayout l = ComputeGrafikLayout(0, 0, emc, room(emc, 0));
        const int decoPx = frame->contentsMargins().top() + frame->contentsMargins().bottom();
        g.setSize(chosenSizeInArea().expandedTo(
            QSize(TwipsToPixels(l.width), TwipsToPixels(l.height - FrameDecoration) + decoPx)));
    }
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
