// The measurement window in the main window: the mode switch, the tab lock,
// and the settings panels resolved against the definitions database.
#include "OfflineMainWindow.h"
#include "TestHome.h"
#include "core/DefinitionsDb.h"
#include "core/Hooks.h"
#include "core/State.h"
#include "display/Display.h"
#include "display/ChartGeometry.h"
#include "preview/Preview.h"
#include "files/MeasurementFile.h"
#include "display/ui/LevelMeterWindow.h"
#include "mainwin/FormRefs.h"
#include "mainwin/Grafik.h"
#include "GrafikControls.h"
#include "mainwin/MDI.h"
#include "MainWindowControls.h"
#include "mainwin/MeasureControls.h"
#include "mainwin/ModeSwitch.h"
#include "mainwin/Panels.h"
#include "platform/Twips.h"
#include "testdefs/ui/DefinitionDialogs.h"
#include "tables/ui/CurveEditors.h"
#include "tables/ui/Tables.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMdiArea>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include "display/ui/Picture.h"
#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>

namespace {

class GrafikWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        mdi = StartOfflineMainWindow();
        ASSERT_TRUE(mdi);
        g = Forms().grafik;
        ASSERT_TRUE(g);
        ASSERT_TRUE(MainDbOpen());
        QSqlQuery(MainDb()).exec(QStringLiteral("delete from test"));  // no ready-made tests here
    }
    void TearDown() override { CloseMainWindow(mdi); }
    void sql(const QString& text)
    {
        QSqlQuery q(MainDb());
        ASSERT_TRUE(q.exec(text)) << text.toStdString();
    }

    TestHome home;
    std::unique_ptr<MDI> mdi;
    Grafik* g = nullptr;
};

TEST_F(GrafikWindow, ModeSwitchSetsLegendPagesAndEnabledControls)
{
    G.link.linkOnline = 1;  // "Auto" does not connect
    Control<QCheckBox>(mdi.get(), "ckauto")->setChecked(true);
    G.view.viewaverage = 1;
    SwitchToEmcMode();
    EXPECT_EQ(G.modeState.mode, 1);
    EXPECT_TRUE(Control<QCheckBox>(mdi.get(), "ckauto")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(mdi.get(), "ckauto")->isEnabled());
    for (const char* name : {"Command2", "Command3", "Command4", "Command6"})
        EXPECT_FALSE(Control<QPushButton>(MainToolbar(mdi.get()), name)->isEnabled()) << name;
    EXPECT_FALSE(Control<QAction>(mdi.get(), "mnusave")->isEnabled());
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnuemc")->isChecked());
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnulevelmeter")->isEnabled());
    EXPECT_EQ(Control<QLabel>(g, "Label2_1")->text(), QStringLiteral("Peak"));
    EXPECT_EQ(Control<QLabel>(g, "Label2_2")->text(), QStringLiteral("Sweep"));
    EXPECT_TRUE(Control<QLabel>(g, "Label2_3")->isVisibleTo(g));
    EXPECT_FALSE(Control<QLabel>(g, "Label1")->isVisibleTo(g));
    EXPECT_TRUE(Control<QLabel>(g, "Label2_8")->isVisibleTo(g));
    EXPECT_FALSE(Control<QPushButton>(g, "Command2")->isVisibleTo(g));
    EXPECT_TRUE(Control<QFrame>(g, "Frame1")->isVisibleTo(g));
    EXPECT_TRUE(Control<QFrame>(g, "fTest")->isVisibleTo(Control<QTabWidget>(g, "grtab")->widget(2)));
    EXPECT_TRUE(Control<QLabel>(g, "lNotvalid1")->isVisibleTo(Control<QTabWidget>(g, "grtab")->widget(1)));
    EXPECT_TRUE(Control<QPushButton>(g, "emcCommand1")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(g, "emcCommand2")->isEnabled());
    EXPECT_EQ(G.emcTest.testRangeRequest, 1);
    const int emcTabHeight = Control<QTabWidget>(g, "grtab")->height();

    G.scale.zoomOn = -1;
    G.ui.emcRunning = -1;
    SwitchToNormalMode();
    EXPECT_EQ(G.view.viewsample, 1);
    EXPECT_EQ(G.view.viewaverage + G.view.viewmaxhold + G.view.viewb + G.view.viewab + G.view.viewqpeak, 0);
    EXPECT_EQ(G.scale.zoomOn, 0);
    EXPECT_EQ(G.ui.emcRunning, 0);
    EXPECT_TRUE(Control<QCheckBox>(mdi.get(), "ckauto")->isEnabled());
    EXPECT_TRUE(Control<QAction>(mdi.get(), "mnunormal")->isChecked());
    EXPECT_FALSE(Control<QAction>(mdi.get(), "mnulevelmeter")->isEnabled());
    EXPECT_EQ(Control<QLabel>(g, "Label2_1")->text(), QStringLiteral("Max. Hld"));
    EXPECT_EQ(Control<QLabel>(g, "Label2_2")->text(), QStringLiteral("Mem B"));
    EXPECT_FALSE(Control<QFrame>(g, "Frame1")->isVisibleTo(g));
    EXPECT_TRUE(Control<QFrame>(g, "fSetunit")->isVisibleTo(Control<QTabWidget>(g, "grtab")->widget(1)));
    EXPECT_TRUE(Control<QLabel>(g, "lNotValid2")->isVisibleTo(Control<QTabWidget>(g, "grtab")->widget(2)));
    EXPECT_TRUE(Control<QCheckBox>(g, "detecCheck1")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(g, "detecCheck2")->isChecked());
    EXPECT_GT(Control<QTabWidget>(g, "grtab")->height(), emcTabHeight);
    EXPECT_EQ(Control<QTabWidget>(g, "grtab")->currentIndex(), 0);
}

TEST_F(GrafikWindow, TabsSnapBackDuringAnEmcRun)
{
    G.ui.emcRunning = -1;
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(2);
    EXPECT_EQ(Control<QTabWidget>(g, "grtab")->currentIndex(), 0);
    G.ui.emcRunning = 0;
    G.analyzer.centerfreq = 123.4f;
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    EXPECT_EQ(Control<QTabWidget>(g, "grtab")->currentIndex(), 1);
    EXPECT_EQ(Control<QLineEdit>(g, "measText1")->text(), QStringLiteral("123.400"));
}

TEST_F(GrafikWindow, PressOnATabRefreshesThePageShownAfterThePress)
{
    QTabBar* bar = Control<QTabWidget>(g, "grtab")->tabBar();
    auto press = [&](int tab) {
        const QPoint at = bar->tabRect(tab).center();
        QMouseEvent down(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(bar, &up);
        QCoreApplication::processEvents();
    };
    G.analyzer.centerfreq = 100;
    press(1);
    ASSERT_EQ(Control<QTabWidget>(g, "grtab")->currentIndex(), 1);
    EXPECT_EQ(Control<QLineEdit>(g, "measText1")->text(), QStringLiteral("100.000"));
    // Leaving the settings page does not refresh it on the way out.
    G.analyzer.centerfreq = 200;
    press(3);
    ASSERT_EQ(Control<QTabWidget>(g, "grtab")->currentIndex(), 3);
    EXPECT_EQ(Control<QLineEdit>(g, "measText1")->text(), QStringLiteral("100.000"));
    // Pressing the page shown refreshes it.
    press(1);
    G.analyzer.centerfreq = 300;
    press(1);
    EXPECT_EQ(Control<QLineEdit>(g, "measText1")->text(), QStringLiteral("300.000"));
    // A press on the page shown refreshes it as a switch to it does, its lists too.
    sql(QStringLiteral("insert into LimitHead (limitnr, LimitName, Distance, loga) values (7, 'Fresh line', 3, 0)"));
    QComboBox* limits = Control<QComboBox>(g, "detecDBCombo1");
    ASSERT_LT(limits->findText(QStringLiteral("Fresh line")), 0);
    press(1);
    EXPECT_GE(limits->findText(QStringLiteral("Fresh line")), 0);
}

TEST_F(GrafikWindow, ClosingTheWindowKeepsItsPlacementWithoutWhatAPageTook)
{
    QWidget* frame = g->parentWidget();
    ASSERT_TRUE(frame);
    frame->showNormal();
    frame->setGeometry(20, 30, 900, 700);
    const QRect at = frame->geometry();
    frame->close();
    EXPECT_EQ(G.layout.grafikWindowState, 0);
    EXPECT_EQ(G.layout.grafikLeft, int16_t(std::round(PixelsToTwips(at.x()))));
    EXPECT_EQ(G.layout.grafikTop, int16_t(std::round(PixelsToTwips(at.y()))));
    EXPECT_EQ(G.layout.grafikWidth, int16_t(std::round(PixelsToTwips(at.width()))));
    EXPECT_EQ(G.layout.grafikHeight, int16_t(std::round(PixelsToTwips(at.height()))));

    // Closed on a page that took more room, the window keeps the size it
    // returns to on the chart's page.
    g = grafik();
    frame = g->parentWidget();
    frame->setGeometry(20, 30, 700, 500);
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    ASSERT_GT(frame->height(), 500) << "the page took more room";
    frame->close();
    EXPECT_EQ(G.layout.grafikWidth, int16_t(std::round(PixelsToTwips(700))));
    EXPECT_EQ(G.layout.grafikHeight, int16_t(std::round(PixelsToTwips(500))));
}

// With the known bands shown, a right press on the chart names the band
// under it in the window's caption; the next plain mouse move brings the
// caption back.
TEST_F(GrafikWindow, ARightPressNamesTheKnownBandUnderItUntilTheMouseMovesOn)
{
    Control<QCheckBox>(g, "Check5")->click();  // "Known b."
    ASSERT_NE(G.displayOptions.knownBandsVisible, 0);
    DrawDisplay();
    Picture* chart = Control<Picture>(g, "Picture1");
    const QString caption = g->windowTitle();
    // FM broadcast: 87.5 .. 108 MHz.
    const QPoint fm = chart->surface().transform().map(QPointF(FreqToChartX(98), 0)).toPoint() +
                      QPoint(0, chart->height() / 2);
    QTest::mousePress(chart, Qt::RightButton, Qt::NoModifier, fm);
    EXPECT_EQ(g->windowTitle(), QStringLiteral("FM broadcast"));
    QTest::mouseRelease(chart, Qt::RightButton, Qt::NoModifier, fm);
    QTest::mouseMove(chart, fm + QPoint(5, 0));
    EXPECT_EQ(g->windowTitle(), caption);
}

// The pictures drawn at one size are drawn again at the next.
TEST_F(GrafikWindow, TheChartIsDrawnAgainAfterTheWindowWasResized)
{
    int redraws = 0;
    Hooks().previewReport = [&redraws] { ++redraws; };
    G.display.previewOpen = 1;  // every redraw ends by refreshing the preview
    QCoreApplication::processEvents();
    redraws = 0;
    g->parentWidget()->resize(g->parentWidget()->size() + QSize(60, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] { return redraws == 1; }, 2000));
    G.display.previewOpen = 0;
    Hooks().previewReport = nullptr;
}

TEST_F(GrafikWindow, ZoomBoxesTakeTheirEntryOnEnterAndWhenLeft)
{
    SwitchToEmcMode();
    G.scale.startfreq = 0;
    G.scale.stopfreq = 1000;
    G.scale.zoomStart = 10;
    G.scale.zoomSpan = 100;
    Control<QCheckBox>(g, "Check6")->setChecked(true);
    ASSERT_TRUE(Control<QLineEdit>(g, "Text2")->isEnabled());
    auto leave = [](QWidget* w) {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w, &out);
    };
    Control<QLineEdit>(g, "Text4")->setText(QStringLiteral("20"));
    leave(Control<QLineEdit>(g, "Text4"));
    EXPECT_FLOAT_EQ(G.scale.zoomSpan, 20.0f);
    EXPECT_EQ(Control<QLineEdit>(g, "Text4")->text(), QStringLiteral("20.000"));
    Control<QLineEdit>(g, "Text2")->setText(QStringLiteral("995"));
    leave(Control<QLineEdit>(g, "Text2"));
    EXPECT_FLOAT_EQ(G.scale.zoomStart, 980.0f);
    EXPECT_EQ(Control<QLineEdit>(g, "Text2")->text(), QStringLiteral("980.000"));
    Control<QLineEdit>(g, "Text2")->setText(QStringLiteral("40"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(Control<QLineEdit>(g, "Text2"), &enter);
    EXPECT_FLOAT_EQ(G.scale.zoomStart, 40.0f);

    // The step buttons move the start by half a span: "+" (Command70) up, "-" (Command71) down.
    QTest::mouseClick(Control<QPushButton>(g, "Command70"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(G.scale.zoomStart, 50.0f);
    EXPECT_EQ(Control<QLineEdit>(g, "Text2")->text(), QStringLiteral("50.000"));
    QTest::mouseClick(Control<QPushButton>(g, "Command71"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(g, "Command71"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(G.scale.zoomStart, 30.0f);
    EXPECT_EQ(Control<QLineEdit>(g, "Text2")->text(), QStringLiteral("30.000"));
}

TEST_F(GrafikWindow, MeasurePanelResolvesConfigurationAndUnit)
{
    sql(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (7, 'Horn', 0, 3)"));
    sql(QStringLiteral("insert into loshead (losnr, LosName, lostyp, Distance) values (8, 'Cable', 1, 0)"));
    sql(QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) values ('Lab', 7, 8, 0, 0, 0)"));
    sql(QStringLiteral("insert into config (ConfigName, DeviceA, DeviceB, DeviceC, DeviceD, DeviceE) values ('Bench', 8, 0, 0, 0, 0)"));
    auto& w = G.workplace;
    w.configname = QStringLiteral("lab");  // found without regard to case
    w.correctionon = 1;
    G.analyzer.unitName = QStringLiteral("dBmV");
    G.analyzer.span = 30;
    G.analyzer.attenuator = 15;  // no option: the previous one stays
    Control<QButtonGroup>(g, "oatt")->button(2)->setChecked(true);
    RefreshMeasurePanel();
    EXPECT_EQ(w.devicea, 7);
    EXPECT_EQ(w.deviceb, 8);
    EXPECT_FLOAT_EQ(w.configdist, 3);
    EXPECT_TRUE(Control<QLabel>(g, "measLabel4")->isVisibleTo(Control<QFrame>(g, "fSetunit")));
    EXPECT_EQ(Control<QLabel>(g, "measLabel4")->text(), QStringLiteral("3"));
    EXPECT_TRUE(Control<QLabel>(g, "Label5")->isVisibleTo(Control<Picture>(g, "Picture1")));
    EXPECT_EQ(Control<QLabel>(g, "Label5")->text(), QStringLiteral("Distance from DUT:  3m"));
    EXPECT_FLOAT_EQ(G.analyzer.unitoffset, 47);
    EXPECT_EQ(Control<QComboBox>(g, "DBmeasur1")->currentText(), QStringLiteral("dBmV"));
    EXPECT_EQ(Control<QButtonGroup>(g, "ospan")->checkedId(), 11);
    EXPECT_EQ(Control<QButtonGroup>(g, "oatt")->checkedId(), 2);

    // An antenna slot holding a loss component gives no distance.
    w.configname = QStringLiteral("Bench");
    RefreshMeasurePanel();
    EXPECT_FLOAT_EQ(w.configdist, 0);
    EXPECT_FALSE(Control<QLabel>(g, "measLabel4")->isVisibleTo(Control<QFrame>(g, "fSetunit")));
    EXPECT_FALSE(Control<QLabel>(g, "Label5")->isVisibleTo(Control<Picture>(g, "Picture1")));

    w.configname = QStringLiteral("Nowhere");
    G.analyzer.unitName = QStringLiteral("dBpW");
    RefreshMeasurePanel();
    EXPECT_EQ(w.configname.trimmed(), QStringLiteral("Not set"));
    EXPECT_EQ(w.devicea + w.deviceb, 0);
    EXPECT_FALSE(Control<QLabel>(g, "measLabel3")->isVisibleTo(Control<QFrame>(g, "fSetunit")));
    EXPECT_EQ(Control<QComboBox>(g, "DBmeasur1")->currentText(), QStringLiteral("dBmW"));
    EXPECT_FLOAT_EQ(G.analyzer.unitoffset, 0);
    EXPECT_EQ(G.analyzer.unitName.trimmed(), QStringLiteral("dBpW"));

    // A stored measurement keeps its names and looks nothing up.
    G.display.displayFromFile = 1;
    w.configname = QStringLiteral("From file");
    w.configdist = 10;
    w.devicea = 99;
    RefreshMeasurePanel();
    EXPECT_EQ(Control<QComboBox>(g, "DBmeasur2")->currentText(), QStringLiteral("From file"));
    EXPECT_EQ(w.devicea, 99);
    EXPECT_EQ(Control<QLabel>(g, "measLabel4")->text(), QStringLiteral("10"));

    // A name the list does not know, applied with Enter, switches the correction off.
    G.display.displayFromFile = 0;
    w.configname = QStringLiteral("Lab");
    w.correctionon = 1;
    ApplyConfigName(QStringLiteral("Unknown"), true);
    EXPECT_EQ(w.correctionon, 0);
    EXPECT_TRUE(CorrectionChanged(true, QStringLiteral("Bench")));
    EXPECT_EQ(w.configname.trimmed(), QStringLiteral("Bench"));
    EXPECT_EQ(w.correctionon, 1);
}

TEST_F(GrafikWindow, DeletingTheConfigurationInUseShowsNotSetAndNoCorrection)
{
    sql(QStringLiteral("insert into config (ConfigName, DeviceA) values ('Alpha', 0)"));
    sql(QStringLiteral("insert into config (ConfigName, DeviceA) values ('Lab', 0)"));
    auto& w = G.workplace;
    w.configname = QStringLiteral("Lab");
    G.display.displayFromFile = 0;
    ASSERT_TRUE(CorrectionChanged(true, QStringLiteral("Lab")));
    ASSERT_TRUE(Control<QCheckBox>(g, "cCorrection")->isChecked());

    OpenDeleteConfigDialog();
    DeleteDialog* del = delconf();
    ASSERT_NE(del, nullptr);
    // Typed as the user does: each key release selects the configuration of that name.
    QLineEdit* name = Control<QComboBox>(del, "DBCombo2")->lineEdit();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Lab"));
    QTest::mouseClick(Control<QPushButton>(del, "Command1"), Qt::LeftButton);
    del->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RefreshMeasurePanel();
    EXPECT_EQ(Control<QComboBox>(g, "DBmeasur2")->currentText(), QStringLiteral("Not set")) << "never another configuration's name";
    EXPECT_FALSE(Control<QCheckBox>(g, "cCorrection")->isChecked());
    EXPECT_EQ(w.correctionon, 0);
    EXPECT_EQ(w.configname.trimmed(), QStringLiteral("Not set"));
    EXPECT_EQ(w.devicea + w.deviceb + w.devicec + w.deviced + w.devicee, 0);
}

TEST_F(GrafikWindow, DetectorPanelSettlesTheCorrectionDistance)
{
    sql(QStringLiteral("delete from LimitHead"));
    EXPECT_FALSE(LimitViewChanged(1, true, QString())) << "an empty limit table leaves the box unticked";
    EXPECT_EQ(G.view.viewlimitmax, 0);
    sql(QStringLiteral("insert into LimitHead (limitnr, LimitName, Distance, loga) values (1, 'Peak line', 10, -1)"));
    sql(QStringLiteral("insert into LimitHead (limitnr, LimitName, Distance, loga) values (2, 'Avg line', 3, 0)"));
    auto& l = G.limits;
    l.maxholdLimitNr = 1;
    l.averageLimitNr = 2;
    struct Case {
        int max, ave;
        float dist;
    };
    for (const Case& c : {Case{1, 1, 3}, Case{1, 0, 10}, Case{0, 1, 3}, Case{0, 0, 0}}) {
        G.view.viewlimitmax = uint8_t(c.max);
        G.view.viewlimitave = uint8_t(c.ave);
        Views().detecData2.refresh();
        RefreshDetectorPanel();
        EXPECT_FLOAT_EQ(l.lmaxdist, c.dist) << c.max << c.ave;
    }
    EXPECT_EQ(l.maxholdname.trimmed(), QStringLiteral("Peak line"));
    EXPECT_EQ(l.lmaxlog, -1);
    EXPECT_EQ(Control<QComboBox>(g, "detecDBCombo2")->currentText(), QStringLiteral("Avg line"));

    // Choosing a limit line while a file is shown returns to live data.
    G.display.displayFromFile = 1;
    EXPECT_TRUE(ApplyLimitName(1, QStringLiteral("avg line"), true));
    EXPECT_EQ(l.maxholdLimitNr, 2);
    EXPECT_EQ(G.display.displayFromFile, 0);

    G.analyzer.calc = 0;
    G.analyzer.settingMemory = 3;
    RefreshDetectorPanel();
    EXPECT_FALSE(Control<QButtonGroup>(g, "odet")->button(3)->isEnabled());
    EXPECT_FALSE(Control<QButtonGroup>(g, "odet")->button(4)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(g, "detecCommand4")->isEnabled());
    EXPECT_EQ(Control<QComboBox>(g, "cset")->count(), 10);
    EXPECT_EQ(Control<QComboBox>(g, "cset")->currentText(), QStringLiteral("3"));
}

}  // namespace

namespace {

// At the measurement window's first size the point lists of the two curve
// editors show several points, not two rows above an empty page.
TEST_F(GrafikWindow, CurveEditorsShowSeveralPointsAtTheFirstSize)
{
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(3);
    QTabWidget* equTab = Control<QTabWidget>(g, "equTab");
    const struct {
        int page;
        CurveEditor* editor;
        const char* grid;
    } editors[] = {{0, lossGainEditor(), "LGGrid1"}, {1, limitEditor(), "limGrid1"}};
    for (const auto& e : editors) {
        SCOPED_TRACE(e.page);
        ASSERT_TRUE(e.editor);
        equTab->setCurrentIndex(e.page);
        QCoreApplication::processEvents();
        QTableWidget* grid = Control<QTableWidget>(e.editor, e.grid);
        ASSERT_TRUE(grid->isVisible());
        EXPECT_GE(grid->viewport()->height(), 5 * grid->verticalHeader()->defaultSectionSize());
        // The editor fills its page: the buttons below it are at the page's foot.
        const QWidget* page = equTab->widget(e.page);
        const QWidget* lowest = Control<QWidget>(g, QStringLiteral("Delete%1").arg(e.page));
        EXPECT_GE(lowest->geometry().bottom(), page->height() - 3 * lowest->height());
    }
}

}  // namespace

namespace {

// The measurement window opened again after a close shows what the program
// holds: the analyzer's "UNCAL", the paint mode chosen in EMC mode and the
// legend in the colours of the colour table.
TEST_F(GrafikWindow, OpenedAgainItShowsUncalThePaintModeAndTheLegendColours)
{
    auto reopen = [this] {
        const QPointer<Grafik> before(g);
        g->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(before) << "closed, the window is gone";
        g = grafik();
        QCoreApplication::processEvents();
    };
    G.link.uncal = 1;
    reopen();
    EXPECT_TRUE(Control<QLabel>(g, "Label11")->isVisibleTo(g));
    G.link.uncal = 0;
    reopen();
    EXPECT_FALSE(Control<QLabel>(g, "Label11")->isVisibleTo(g));

    G.colors.colors[ColorTable::Qpeak] = 0x563412;  // stored as 0xBBGGRR
    SwitchToEmcMode();
    EXPECT_TRUE(Control<QLabel>(g, "Label30")->styleSheet().contains(QStringLiteral("#123456")));
    QAbstractButton* horizontal = Control<QButtonGroup>(g, "paintmode")->button(1);
    QTest::mouseClick(horizontal, Qt::LeftButton, {}, QPoint(6, horizontal->height() / 2));
    ASSERT_EQ(G.displayOptions.paintMode, 1);
    reopen();
    EXPECT_TRUE(Control<QButtonGroup>(g, "paintmode")->button(1)->isChecked());
    EXPECT_TRUE(Control<QLabel>(g, "Label30")->styleSheet().contains(QStringLiteral("#123456")));
}

// A key typed in a chooser of the settings page is no name: the box keeps
// the name in effect and reads its list again, where another program may
// have added one.
TEST_F(GrafikWindow, AKeyInASettingsChooserReadsItsListAgainAndKeepsTheName)
{
    sql(QStringLiteral("insert into config (ConfigName, DeviceA) values ('Lab', 0)"));
    sql(QStringLiteral("insert into LimitHead (limitnr, LimitName, Distance, loga) values (70, 'Class B', 3, 0)"));
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    RefreshMeasurePanel();
    RefreshDetectorPanel();
    struct Row {
        const char* box;
        const char* insert;
        const char* added;
    };
    const Row rows[] = {
        {"DBmeasur1", "insert into unit (unitname, unitoffset) values ('dBfresh', 3)", "dBfresh"},
        {"DBmeasur2", "insert into config (ConfigName, DeviceA) values ('Fresh bench', 0)", "Fresh bench"},
        {"detecDBCombo1", "insert into LimitHead (limitnr, LimitName, Distance, loga) values (71, 'Fresh peak', 3, 0)",
         "Fresh peak"},
        {"detecDBCombo2", "insert into LimitHead (limitnr, LimitName, Distance, loga) values (72, 'Fresh avg', 3, 0)",
         "Fresh avg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        QComboBox* box = Control<QComboBox>(g, row.box);
        ASSERT_GT(box->count(), 0);
        const QString before = box->currentText();
        ASSERT_LT(box->findText(QLatin1String(row.added)), 0);
        sql(QLatin1String(row.insert));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_X);
        EXPECT_GE(box->findText(QLatin1String(row.added)), 0);
        EXPECT_EQ(box->currentText(), before);
        // Backspace is a typed key here too: the name stays whole.
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->currentText(), before);
        // Enter looks the name shown up; marks that the lookup overwrites:
        // no unit, configuration or limit line in effect.
        G.analyzer.unitName = QStringLiteral("(none)");
        G.workplace.configname = QStringLiteral("(none)");
        G.limits.maxholdLimitNr = G.limits.averageLimitNr = -1;
        const auto looked = [&] {
            const QLatin1String name(row.box);
            if (name == QLatin1String("DBmeasur1"))
                return G.analyzer.unitName.trimmed() == before.trimmed();
            if (name == QLatin1String("DBmeasur2"))
                return G.workplace.configname.trimmed() == before.trimmed();
            return (name == QLatin1String("detecDBCombo1") ? G.limits.maxholdLimitNr : G.limits.averageLimitNr) > 0;
        };
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(looked()) << "Enter did not look the name up";
        // A key without text (an arrow) is the box's own: it moves the choice.
        box->setCurrentIndex(0);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->currentIndex(), 1) << "the arrow was taken from the box";
    }
}

// The level meter opened from the menu follows cursor A as the chart's keys
// move it: the row it shows is the one at the cursor.
TEST_F(GrafikWindow, TheLevelMeterFollowsCursorAMovedByTheChartsKeys)
{
    SwitchToEmcMode();
    const QString path = home.file(QStringLiteral("run.emc"));
    ASSERT_TRUE(CreateMeasurementFileAt(path));
    {
        MeasurementFileWriter w;
        ASSERT_TRUE(w.open(path));
        for (float f : {30.f, 127.f, 500.f}) {
            MeasurementRow r;
            r.value[MeasurementFormat::Frequency] = f;
            ASSERT_TRUE(w.appendRow(r));
        }
    }
    G.paths.measFilePath = path;
    G.scale.startfreq = 30;
    G.scale.stopfreq = 1000;
    G.cursor.cursorAX = 100000;
    G.cursor.keyCursor = 1;
    QAction* entry = Control<QAction>(mdi.get(), "mnulevelmeter");
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    LevelMeterWindow* meter = LevelMeterWindow::instance();
    ASSERT_TRUE(meter);
    EXPECT_EQ(meter->caption(), QStringLiteral("Measure-Freq.: 127.000MHz"));
    QTest::keyClick(Control<Picture>(g, "Picture1"), Qt::Key_Home);
    EXPECT_EQ(G.cursor.cursorAX, 0);
    EXPECT_EQ(meter->caption(), QStringLiteral("Measure-Freq.: 030.000MHz"));
}

// An open print preview shows the chart as drawn last: a redraw of the
// chart (a double click in EMC mode) draws a new page.
TEST_F(GrafikWindow, TheOpenPreviewIsDrawnAgainWithTheChart)
{
    SwitchToEmcMode();
    QTest::mouseClick(Control<QAbstractButton>(MainToolbar(mdi.get()), "Command1"), Qt::LeftButton);
    ASSERT_EQ(G.display.previewOpen, 1);
    const qint64 page = PreviewSurface().image().cacheKey();
    Picture* chart = Control<Picture>(g, "Picture1");
    QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, chart->rect().center());
    EXPECT_NE(PreviewSurface().image().cacheKey(), page);
}

// On "EMC-Definitions" a page chosen by its tab is shown anew: the known
// bands in the unit the analyzer has now.
TEST_F(GrafikWindow, ADefinitionsPageChosenByItsTabIsShownAnew)
{
    QTabWidget* pages = Control<QTabWidget>(g, "grtab");
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier, pages->tabBar()->tabRect(3).center());
    ASSERT_EQ(pages->currentIndex(), 3);
    QTabWidget* definitions = Control<QTabWidget>(g, "equTab");
    definitions->setCurrentIndex(0);
    G.analyzer.unitName = QStringLiteral("dBfresh");
    QTest::mouseClick(definitions->tabBar(), Qt::LeftButton, Qt::NoModifier,
                      definitions->tabBar()->tabRect(3).center());
    ASSERT_EQ(definitions->currentIndex(), 3);
    EXPECT_EQ(Control<QLabel>(g, "Label18_6")->text(), QStringLiteral("dBfresh"));
}

// "New/Copy" and "Delete" on each definitions page, and those of the EMC
// tests on "Settings-EMC", open the window of their own definitions. Each
// press of "New/Copy" brings its window up ready for a new name, also while
// it is open: a name typed at once, or after a click into "New definition",
// is the whole name of what "Add New" makes.
TEST_F(GrafikWindow, EveryNewAndDeleteButtonOpensTheWindowOfItsDefinitions)
{
    QTabWidget* pages = Control<QTabWidget>(g, "grtab");
    QTabWidget* definitions = Control<QTabWidget>(g, "equTab");
    QMdiArea* area = Control<QMdiArea>(mdi.get(), "mdiArea");
    home.dialogs().clear();
    const struct {
        bool emc;
        int page;  // of "EMC-Definitions"; -1: "Settings-EMC"
        const char* button;
        const char* title;
    } rows[] = {
        {false, 0, "New0", "New / Copy Loss/Gain Components"}, {false, 0, "Delete0", "Delete Loss/Gain Components"},
        {false, 1, "New1", "New / Copy Limitdefinition"},      {false, 1, "Delete1", "Delete limitdefinition"},
        {false, 2, "New2", "New / Copy Configuration"},        {false, 2, "Delete2", "Delete Configurations"},
        {true, -1, "New3", "New / Copy Test"},                 {true, -1, "Delete3", "Delete EMC-Test"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        if (row.emc && G.modeState.mode == 0)
            SwitchToEmcMode();
        pages->setCurrentIndex(row.page < 0 ? 2 : 3);
        if (row.page >= 0)
            definitions->setCurrentIndex(row.page);
        QPushButton* button = Control<QPushButton>(pages->currentWidget(), row.button);
        QTest::mouseClick(button, Qt::LeftButton);
        QStringList titles;
        QWidget* opened = nullptr;
        for (QMdiSubWindow* s : area->subWindowList()) {
            if (s->widget() && s->isVisible())
                titles << s->widget()->windowTitle();
            if (s->widget() && s->widget()->windowTitle() == QLatin1String(row.title))
                opened = s->widget();
        }
        EXPECT_TRUE(titles.contains(QLatin1String(row.title))) << titles.join(QLatin1Char('|')).toStdString();
        if (!QByteArray(row.button).startsWith("New") || !opened)
            continue;
        for (int round = 1; round <= 2; ++round) {
            const QString name = QStringLiteral("%1 fresh %2").arg(QLatin1String(row.button)).arg(round);
            SCOPED_TRACE(name.toStdString());
            QLineEdit* nameBox = Control<QLineEdit>(opened, "Text1");
            if (round == 2) {
                QTest::mouseClick(button, Qt::LeftButton);  // the window is still open
                QTest::mouseClick(nameBox, Qt::LeftButton, Qt::NoModifier, QPoint(nameBox->width() - 4, nameBox->height() / 2));
            }
            QWidget* focus = nameBox->window()->focusWidget();
            ASSERT_EQ(focus, nameBox) << "typing goes to the name";
            QTest::keyClicks(focus, name);
            QTest::mouseClick(Control<QPushButton>(opened, "Command1"), Qt::LeftButton);
            EXPECT_EQ(Control<QComboBox>(opened, "DBCombo2")->currentText().trimmed().toStdString(), name.toStdString())
                << "made and the destination";
        }
    }
    EXPECT_TRUE(home.dialogs().messages().isEmpty()) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
}

// The buttons beside the chart: "Peak" puts cursor A on the peak found,
// "Center" makes cursor A's frequency the centre, the last one doubles the centre.
TEST_F(GrafikWindow, TheCursorButtonsBesideTheChartActOnCursorAAndTheCentre)
{
    QWidget* side = Control<QWidget>(g, "Picture4");
    const ChartMapping m = CurrentChartMapping();
    G.peak.peakFreq = float(m.freqAt(300000));
    G.cursor.cursorAX = 0;
    QTest::mouseClick(Control<QPushButton>(side, "Command1"), Qt::LeftButton);
    EXPECT_NEAR(G.cursor.cursorAX, 300000, 2);

    G.cursor.cursorAX = 700000;
    QTest::mouseClick(Control<QPushButton>(side, "Command2"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, float(m.freqAt(700000)));

    G.analyzer.centerfreq = 123;
    QTest::mouseClick(Control<QPushButton>(side, "Command3"), Qt::LeftButton);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 246);
}

// Each option and tick of "Settings-Normal", pressed as the user does,
// reaches the setting it names.
TEST_F(GrafikWindow, TheSettingsPagesOptionsAndTicksReachTheirSettings)
{
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    auto press = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); };
    const struct {
        const char* group;  // an option group, or nullptr for a tick
        int id;             // the option, or the value the setting takes ticked
        const char* box;
        std::function<int()> setting;
        int chosen;  // an option's setting once pressed
    } options[] = {
        {"ospan", 11, nullptr, [] { return int(G.analyzer.span); }, 30},
        {"obw", 2, nullptr, [] { return int(G.analyzer.bandwith); }, 9},
        {"oatt", 4, nullptr, [] { return int(G.analyzer.attenuator); }, 40},
        {"omemb", 1, nullptr, [] { return int(G.view.viewb); }, 1},
        {nullptr, 1, "CVideo", [] { return int(G.analyzer.videofilter); }, 0},
        {nullptr, 5, "db", [] { return int(G.analyzer.dbPerDiv); }, 0},
        {nullptr, 1, "detecCheck1", [] { return int(G.view.viewsample); }, 0},
        {nullptr, 1, "detecCheck2", [] { return int(G.view.viewaverage); }, 0},
        {nullptr, 1, "detecCheck3", [] { return int(G.view.viewmaxhold); }, 0},
    };
    for (const auto& o : options) {
        SCOPED_TRACE(o.group ? o.group : o.box);
        if (o.group) {
            ASSERT_NE(o.setting(), o.chosen) << "set before the press";
            press(Control<QButtonGroup>(g, o.group)->button(o.id));
            EXPECT_EQ(o.setting(), o.chosen);
        } else {
            QCheckBox* box = Control<QCheckBox>(g, o.box);
            for (int k = 0; k < 2; ++k) {
                press(box);
                EXPECT_EQ(o.setting() == o.id, box->isChecked());
            }
        }
    }
}

// A chooser of the settings page shown an empty list is an ordinary box: a
// name typed and taken by Enter is no listed name, and the box goes on taking
// the keys (it never locks on what was typed).
TEST_F(GrafikWindow, AChooserShownAnEmptyListGoesOnTakingTheKeys)
{
    struct Row {
        const char* box;
        const char* empty;
    };
    const Row rows[] = {
        {"DBmeasur1", "delete from unit"},
        {"DBmeasur2", "delete from config"},
        {"detecDBCombo1", "delete from LimitHead"},
        {"detecDBCombo2", "delete from LimitHead"},
    };
    Control<QTabWidget>(g, "grtab")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        sql(QLatin1String(row.empty));
        for (DataView* v : {&Views().measData1, &Views().measData2, &Views().detecData1, &Views().detecData2})
            v->refresh();
        RefreshMeasurePanel();
        RefreshDetectorPanel();
        QComboBox* box = Control<QComboBox>(g, row.box);
        ASSERT_EQ(box->count(), 0);
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, QStringLiteral("abc"));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QStringLiteral("xy"));
        EXPECT_EQ(box->currentText(), QStringLiteral("abxy"));
    }
}


}  // namespace
