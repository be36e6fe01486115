#include "Grafik.h"

#include "DefinitionsPanel.h"
#include "EmcViewPanel.h"
#include "GrafikLayout.h"
#include "GrafikWiring.h"
#include "Panels.h"
#include "SettingsPanel.h"
#include "SidePanel.h"
#include "ViewFrame.h"
#include "core/ChildWindow.h"
#include "display/ui/Picture.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>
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
}

Grafik::~Grafik()
{
    emit destroying();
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
    connect(chartPicture_, &Picture::mouseMoved, this, &Grafik::chartMouseMoved);
    connect(chartPicture_, &Picture::mousePressed, this, &Grafik::chartPressed);
    connect(chartPicture_, &Picture::doubleClicked, this, &Grafik::chartDoubleClicked);
    // The chart's keys move a cursor as the mouse drags it.
    chartPicture_->setTakesCursorKeys(true);
    connect(chartPicture_, &Picture::cursorKeyPressed, this, &Grafik::chartCursorKeyPressed);
    connect(chartPicture_, &Picture::focusChanged, this, &Grafik::chartFocusChanged);
    connect(tabs_, &QTabWidget::currentChanged, this, &Grafik::emitTabChosen);
    // Each page asks for its own room: the chart's page fits a small screen,
    // the larger settings pages grow the window (and the area scrolls).
    connect(tabs_, &QTabWidget::currentChanged, this, &Grafik::roomChanged);
    // The tab bar reports the press before it changes the tab; a press that
    // changes it is served by currentChanged, one on the page shown refreshes
    // that page once the press is over.
    connect(tabs_->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index < 0 || index == tabs_->currentIndex())
            QTimer::singleShot(0, this, [this] { emitTabChosen(tabs_->currentIndex()); });
    });
    ConnectDefinitionsPanel(definitions_);
    ConnectEmcViewPanel(emcView_);
    ConnectSidePanel(side_);
    ConnectViewFrame(viewFrame_);
    ConnectSettingsPanel(settings_);
}

// A tab chosen while the window snaps back to the chart is no choice of the user's.
void Grafik::emitTabChosen(int index)
{
    if (!tabSnapBack_)
        emit tabChosen(index);
}
void Grafik::scheduleRedraw()
{
    if (redrawPending_)
        return;
    redrawPending_ = true;
    QTimer::singleShot(0, this, [this] {
        redrawPending_ = false;
        if (!isMinimized())
            emit chartRedrawDue();
    });
}

// Closed by the user, the window leaves its placement for the next start.
void Grafik::closeEvent(QCloseEvent* e)
{
    emit closing();
    QWidget::closeEvent(e);
}

void Grafik::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    emit resized();
}

bool Grafik::layOut(bool emc, bool fitArea)
{
    QWidget* frame = parentWidget() ? parentWidget() : this;
    if (frame->isMinimized())
        return false;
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
    // theirs when they are chosen. The side panel takes two columns where
    // the chart is too low for its one.
    GrafikLayout l = ComputeGrafikLayout(w, h, emc, room(emc, tabs_->currentIndex(), false));
    const bool compact = TwipsToPixels(l.picture4.height()) < side_->arrangedMinimum(false).height();
    if (compact)
        l = ComputeGrafikLayout(w, h, emc, room(emc, tabs_->currentIndex(), true));
    side_->arrange(compact);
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
    return true;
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
GrafikRoom Grafik::room(bool emc, int tab, bool compactSide) const
{
    auto tw = [](int px) { return std::ceil(PixelsToTwips(px)); };
    const QSize pages = tab == 1 || tab == 2 ? settings_->minimumSizeHint().expandedTo(emcView_->minimumSizeHint())
                                             : QSize(0, 0);
    // equTab is 130 twips narrower and 260 twips lower than the pages.
    const QSize defs = tab == 3 ? definitions_->tabsMinimumSizeHint() : QSize(0, 0);
    GrafikRoom r;
    // The page is as low as the side panel in two columns allows.
    const QSize sideMin = side_->arrangedMinimum(compactSide);
    const QSize sideLowest = compactSide ? sideMin : side_->arrangedMinimum(true);
    r.sideWidth = tw(sideMin.width());
    const double below = emc ? 550 + 400 : 400;
    const double chartMin = 1500;  // twips of chart left between the scales and the side panel
    const double chartMinHeight = 3000;  // and of its height
    r.minWidth = std::max({tw(pages.width()) + 240, tw(defs.width()) + 250 + 120,
                           660 + chartMin + 20 + 60 + std::max(r.sideWidth, SidePanelWidth) + 120,
                           emc ? tw(viewFrame_->minimumSizeHint().width()) + 120 : 0.0});
    // The wider panel of two columns does not narrow the chart: the window
    // grows by what it takes more.
    if (compactSide)
        r.minWidth = std::max(r.minWidth, MinGrafikWidth + r.sideWidth -
                                              std::max(tw(side_->arrangedMinimum(false).width()), SidePanelWidth));
    // Heights count the frame's decoration as the arrangement does (arrange
    // puts the frame's own in its place).
    r.minHeight = std::max({tw(pages.height()) + 420 + below, tw(defs.height()) + 680 + below,
                            tw(sideLowest.height()) + 860 + below, chartMinHeight + 860 + below});
    return r;
}

void Grafik::setupForMode(bool emc, const ColorTable& colors)
{
    side_->setupForMode(emc, colors);
    emcView_->setVisible(emc);
    emcNotSelectedLabel_->setVisible(!emc);
    settings_->setVisible(!emc);
    normalNotSelectedLabel_->setVisible(emc);
    emit roomChanged();
}

void Grafik::colorLegend(bool emc, const ColorTable& colors)
{
    side_->colorLegend(emc, colors);
}

void Grafik::setCurrentTab(int index)
{
    tabs_->setCurrentIndex(index);
}

void Grafik::snapBackToChart()
{
    tabSnapBack_ = true;
    tabs_->setCurrentIndex(0);
    tabSnapBack_ = false;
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

// ---- chart keys ----------------------------------------------------------------------

void Grafik::setKeyCursor(int which)
{
    keyCursor_ = which == 2 ? 2 : 1;
    showKeyCursor();
}

void Grafik::setChartOverCursorLine(bool over)
{
    chartPicture_->setCursor(over ? Qt::SizeHorCursor : Qt::CrossCursor);
}

// While the chart has the keys, the cursor they move is marked beside it.
// A screen reader is told which one it is and where it stands, as its
// read-outs show it: the chart's value, and its description, whose change
// the desktop's accessibility bridge passes on (it drops a changed value of
// a control without a number).
void Grafik::showKeyCursor()
{
    const int which = keyCursor_;
    side_->setKeyCursor(chartPicture_->hasFocus() ? which : 0);
    const CursorTexts t = side_->readouts();
    const QString unit = side_->unitCaption();
    QString where = QStringLiteral("Cursor %1: %2, %3")
                        .arg(which == 2 ? QStringLiteral("B") : QStringLiteral("A"), which == 2 ? t.freqb : t.freqa,
                             which == 2 ? t.levb : t.leva);
    if (!unit.isEmpty())
        where += QLatin1Char(' ') + unit;
    chartPicture_->setAccessibleValue(where);
    const QString keys = which == 2 ? QStringLiteral("The arrow keys move cursor B; Space changes to cursor A")
                                    : QStringLiteral("The arrow keys move cursor A; Space changes to cursor B");
    const QString description = where + QStringLiteral(". ") + keys;
    if (chartPicture_->accessibleDescription() != description)
        chartPicture_->setAccessibleDescription(description);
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
// The unit is told with the read-outs, which every redraw that sets it sets
// after it: one change heard once, never a cursor with another unit.
void Grafik::setUnitCaption(const QString& text) { side_->setUnitCaption(text); }
void Grafik::setLogEnabled(bool enabled) { side_->setLogEnabled(enabled); }
void Grafik::setLogChecked(bool checked) { side_->setLogChecked(checked); }
void Grafik::setKnownBandsChecked(bool checked) { side_->setKnownBandsChecked(checked); }
void Grafik::setPaintMode(int mode) { viewFrame_->setPaintMode(mode); }
void Grafik::setZoomChecked(bool checked) { viewFrame_->setZoomChecked(checked); }
void Grafik::setZoomTexts(const QString& start, const QString& span) { viewFrame_->setZoomTexts(start, span); }
void Grafik::setReadouts(const CursorTexts& t)
{
    side_->setReadouts(t);
    showKeyCursor();
}
CursorTexts Grafik::readouts() const { return side_->readouts(); }
void Grafik::setLiveButtonsEnabled(bool enabled) { side_->setLiveButtonsEnabled(enabled); }
void Grafik::setLegendCaption(int index, const QString& text) { side_->setLegendCaption(index, text); }
void Grafik::setUncalVisible(bool visible) { side_->setUncalVisible(visible); }

// ---- lifecycle ----------------------------------------------------------------------

void Grafik::Form_Load(const WindowPlacement& p)
{
    QWidget* frame = parentWidget() ? parentWidget() : this;
    frame->setGeometry(TwipsToPixels(p.left), TwipsToPixels(p.top), TwipsToPixels(p.width), TwipsToPixels(p.height));
    if (p.state == 2)
        frame->showMaximized();
    else if (p.state == 1)
        frame->showMinimized();
    else
        frame->show();
}
void Grafik::placement(bool emc, int* state, double* left, double* top, double* width, double* height) const
{
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    *state = frame->isMinimized() ? 1 : frame->isMaximized() ? 2 : 0;
    QRect g = frame->geometry();
    // What another page took is given back on the chart's page: the window
    // is placed (and starts next time) at the size it has there.
    if (*state == 0 && frame != this && chosenSize_.isValid() && g.size() == arrangedSize_ &&
        tabs_->currentIndex() != 0) {
        const GrafikLayout l = ComputeGrafikLayout(0, 0, emc, room(emc, 0, side_->compact()));
        const int decoPx = frame->contentsMargins().top() + frame->contentsMargins().bottom();
        g.setSize(chosenSizeInArea().expandedTo(
            QSize(TwipsToPixels(l.width), TwipsToPixels(l.height - FrameDecoration) + decoPx)));
    }
    *left = PixelsToTwips(g.x());
    *top = PixelsToTwips(g.y());
    *width = PixelsToTwips(g.width());
    *height = PixelsToTwips(g.height());
}
