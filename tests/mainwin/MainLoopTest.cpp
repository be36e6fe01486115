// The main loop of the main window against the analyzer simulator.
#include "TestHome.h"
#include "core/Hooks.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"
#include "core/State.h"
#include "link/Serial.h"
#include "mainwin/MDI.h"
#include "rk720sim/simulator.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        rk720sim::Config config;
        config.baud = 0;  // hears the program at any rate, key messages included
        sim = std::make_unique<rk720sim::Simulator>(config);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        qputenv("RK720N_PORTS", QByteArray(sim->devicePath().c_str()) + ":/nonexistent/tty");

        InitSharedState();
        ApplyFixedSettingsDefaults();
        G.link.comPort = 1;
        G.link.baudRate = 19200;
        QFile f(home.file(SettingsFileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeSettingsRecord());
        f.close();

        mdi = std::make_unique<MDI>();
        ASSERT_TRUE(mdi->MDIForm_Load());
        mdi->Timer1()->stop();  // the test ticks by hand
        mdi->Timer4()->stop();
        G.service.serialTimeout = 1;
        Hooks().printReport = [this] { ++prints; };
        Hooks().previewReport = [this] { ++redraws; };
        G.display.previewOpen = 1;  // every redraw ends by refreshing the preview
    }
    void TearDown() override
    {
        mdi->close();
        mdi.reset();
        sim.reset();
        qunsetenv("RK720N_PORTS");
    }

    int count(const std::string& command) const
    {
        const auto c = sim->commands();
        return int(std::count(c.begin(), c.end(), command));
    }
    // Until the simulator has sent the n bytes and the link holds them all.
    void waitForInput(size_t n)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2000 && sim->bytesSent() < sentBefore + n)
            QCoreApplication::processEvents();
        ASSERT_TRUE(WaitForInput(int(n)));
    }

    TestHome home;
    std::unique_ptr<rk720sim::Simulator> sim;
    std::unique_ptr<MDI> mdi;
    int prints = 0;
    int redraws = 0;
    size_t sentBefore = 0;
};

TEST_F(MainLoop, OneTickReadsTheSweepAndRedrawsOnce)
{
    mdi->ckauto()->setChecked(true);  // connects
    ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(G.acq.autoRead, 1);
    EXPECT_TRUE(mdi->windowTitle().contains(QStringLiteral("Unit:7323-4")));
    sim->clearLog();
    redraws = 0;
    G.ui.redrawRequest = 1;  // a handler asked for a redraw in the same second
    mdi->Timer1_Timer();
    EXPECT_EQ(count("#bm1"), 1);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(G.ui.redrawRequest, 0);
    EXPECT_TRUE(G.traces.sampleTime.isValid());
    EXPECT_LT(G.scale.grafikmin, 1000);

    // While an EMC test runs the tick leaves the analyzer alone.
    sim->clearLog();
    G.ui.emcRunning = -1;
    mdi->Timer1_Timer();
    EXPECT_EQ(count("#bm1"), 0);
    G.ui.emcRunning = 0;
}

TEST_F(MainLoop, PrintKeyReadsPrintsAndReturnsToLocal)
{
    G.modeState.mode = 1;
    sentBefore = sim->bytesSent();
    sim->sendUnsolicited("xPRy");
    waitForInput(4);
    mdi->Timer4_Timer();
    EXPECT_EQ(G.modeState.mode, 0);  // switched to normal mode first
    EXPECT_EQ(count("#kl1"), 1);
    EXPECT_GE(count("#bm1"), 1);
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(sim->commands().back(), "#kl0");
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_TRUE(mdi->Timer4()->isActive());
}

TEST_F(MainLoop, LocalKeyGoesOfflineAndLowerCaseIsIgnored)
{
    mdi->ckauto()->setChecked(true);
    ASSERT_EQ(G.link.linkOnline, 1);
    sentBefore = sim->bytesSent();
    sim->sendUnsolicited("pr lo");
    waitForInput(5);
    mdi->Timer4_Timer();
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_EQ(prints, 0);

    sentBefore = sim->bytesSent();
    sim->pressLocalKey();
    waitForInput(std::strlen(rk720sim::kLocalKeyMessage));
    mdi->Timer4_Timer();
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_FALSE(mdi->ckauto()->isChecked());
    EXPECT_FALSE(mdi->ckrm()->isChecked());
    EXPECT_EQ(G.acq.autoRead, 0);
    EXPECT_EQ(mdi->windowTitle(), QStringLiteral("RK720N - V3.00       Offline"));
}

TEST_F(MainLoop, LoadingAFileInRemoteModeReturnsTheAnalyzerToLocalFirst)
{
    mdi->ckauto()->setChecked(true);  // connects
    ASSERT_EQ(G.link.linkOnline, 1) << home.dialogs().messages().join(QLatin1Char('\n')).toStdString();
    mdi->ckauto()->setChecked(false);
    ASSERT_TRUE(mdi->ckrm()->isChecked());
    const QString good = home.file(QStringLiteral("good.mes"));
    const QString broken = home.file(QStringLiteral("broken.mes"));
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("garbage");
    b.close();
    home.dialogs().fileAnswers = {good, broken, good};
    mdi->findChild<QAction*>(QStringLiteral("mnusmeasurement"))->trigger();
    ASSERT_TRUE(QFile::exists(good));
    sim->clearLog();

    QAction* load = mdi->findChild<QAction*>(QStringLiteral("mnulmeasure"));
    load->trigger();  // refused: the analyzer stays remote
    EXPECT_TRUE(sim->commands().empty());
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_TRUE(mdi->ckrm()->isChecked());

    load->trigger();
    EXPECT_EQ(sim->commands(), std::vector<std::string>{"#kl0"});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_FALSE(mdi->ckrm()->isChecked());
    EXPECT_EQ(mdi->windowTitle(), QStringLiteral("RK720N - V3.00   File: ") + good);
}

}  // namespace
