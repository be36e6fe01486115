// The trigger measurement against the simulator: arming, the wait for the
// second "RD", the read that follows, printing and arming again, the ways a
// wait ends, and the line kept free of other traffic while it waits.
#include "SimFixture.h"
#include "Controls.h"

#include "core/Hooks.h"
#include "core/Startup.h"
#include "link/Commands.h"
#include "link/ui/Monitor.h"
#include "link/Serial.h"
#include "link/Sweeps.h"
#include "link/Trigger.h"
#include "core/KeyFilter.h"
#include "print/PrintSystem.h"
#include "platform/SerialPort.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace {
using Wire = std::vector<std::string>;

}  // namespace

class TriggerLink : public SimLink {
protected:
    void SetUp() override
    {
        SimLink::SetUp();
        TriggerStatusDisplay() = [this](const QString& s) { status << s; };
        Hooks().printReport = [this] { ++prints; };
        Hooks().refreshDetectorPanel = [this] { ++detectorRefreshes; };
        StartSim();
        OpenOnline();
    }
    void TearDown() override
    {
        TriggerStatusDisplay() = nullptr;
        SimLink::TearDown();
    }
    // "Start" without the window: the measurement from the current state.
    void Run()
    {
        G.trigger.triggerActive = 1;
        RunTriggerMeasurement();
    }
    // The analyzer fires whenever the test says so, once per wait.
    void FireWheneverArmed(QTimer& firing)
    {
        QObject::connect(&firing, &QTimer::timeout, [this] {
            if (TriggerMeasurementRunning() && G.ui.busy == 1 && sim->state().triggerArmed)
                sim->fireTrigger();
        });
        firing.start(5);
    }
    // Everything ended cleanly: hourglass off, poll on, trigger off, line free.
    void ExpectEndedCleanly()
    {
        EXPECT_EQ(G.ui.busy, 0);
        EXPECT_EQ(timer4, 1);
        EXPECT_EQ(G.trigger.triggerActive, 0);
        EXPECT_EQ(G.ui.linkBusy, 0);
        EXPECT_FALSE(TriggerMeasurementRunning());
        ASSERT_FALSE(status.isEmpty());
        EXPECT_EQ(status.last(), "Not activ");
    }

    QStringList status;
    int prints = 0;
    int detectorRefreshes = 0;
};

TEST_F(TriggerLink, FiresReadsOnceAndSwitchesTheTriggerOff)
{
    G.view.viewsample = 1;
    G.view.viewmaxhold = 1;
    G.view.viewaverage = 1;
    G.ui.redrawRequest = 1;
    WhenWaiting([this] { EXPECT_TRUE(sim->fireTrigger()); });
    Run();

    const Wire heard = Commands();
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "#tr-30.0");
    EXPECT_EQ(heard.back(), "#tr0");
    EXPECT_EQ(Count("#tr-30.0"), 1);
    EXPECT_GE(Count("#cf"), 1);   // the settings read back
    EXPECT_GE(Count("#bm1"), 1);  // and the traces
    EXPECT_FALSE(sim->state().triggerArmed);
    EXPECT_EQ(status, QStringList({"Init", "Wait for trigger", "Read Datas", "Not activ"}));
    // Memory B and average shown, sample and max hold off.
    EXPECT_EQ(G.view.viewb, 1);
    EXPECT_EQ(G.view.viewsample, 0);
    EXPECT_EQ(G.view.viewmaxhold, 0);
    EXPECT_EQ(G.view.viewaverage, 1);
    EXPECT_EQ(G.view.viewab, 0);
    EXPECT_GE(detectorRefreshes, 1);
    EXPECT_EQ(G.ui.redrawRequest, 1);  // the read asks for a redraw
    EXPECT_EQ(prints, 0);
    ExpectEndedCleanly();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
}

// A trigger that fires at once puts its "RD" right behind the arming's: the
// wait must find it in what the link has already taken from the port.
TEST_F(TriggerLink, TriggerAnswerBehindTheArmingAcknowledgement)
{
    sim->setTriggerAutoFire(0ms);
    G.trigger.triggerLevel = -5.5f;
    InstallMonitorHooks();
    G.service.transmissionMonitor = 1;
    QString monitorAtTrigger;
    TriggerStatusDisplay() = [&](const QString& s) {
        status << s;
        if (s == "Read Datas")
            monitorAtTrigger = Control<QLabel>(TransmissionMonitorWindow(), "Label4")->text() + "|" + Control<QLabel>(TransmissionMonitorWindow(), "Label5")->text();
    };
    Run();
    EXPECT_EQ(monitorAtTrigger, "RD| 82; 68;");
    EXPECT_EQ(Commands().front(), "#tr-05.5");
    EXPECT_GE(Count("#bm1"), 1);
    EXPECT_EQ(status, QStringList({"Init", "Wait for trigger", "Read Datas", "Not activ"}));
    ExpectEndedCleanly();
}

TEST_F(TriggerLink, PrintAfterTriggerArmsAgainUntilStopped)
{
    QTimer firing;
    FireWheneverArmed(firing);
    G.print.printAfterTrigger = 1;
    Hooks().printReport = [this] {
        ++prints;
        EXPECT_EQ(timer4, 0);  // the key-message poll stays off until the end
        EXPECT_FALSE(LinkAvailable());  // the report's own boxes cannot start traffic
        if (prints == 3) {
            G.trigger.triggerActive = 0;  // "Stop" while printing
            // and the analyzer fires right with the arming that follows
            sim->fireWithNextArming();
        }
    };
    Run();
    EXPECT_EQ(prints, 3);
    // A stop during the print is served by the next wait: armed once more,
    // and the answer already waiting behind the arming is not read.
    EXPECT_EQ(Count("#tr-30.0"), 4);
    EXPECT_EQ(Count("#tr0"), 1);
    EXPECT_EQ(Commands().back(), "#tr0");
    EXPECT_EQ(status.count("Read Datas"), 3);
    EXPECT_EQ(status.count("Wait for trigger"), 4);
    ExpectEndedCleanly();
}

// Print after trigger prints no report of traces whose read failed (bad
// checksums in every request of an attempt, a fault taken as lasting at
// once): it says why, and the next read that works is printed.
TEST_F(TriggerLink, PrintAfterTriggerPrintsNoTracesThatWereNotRead)
{
    QTimer firing;
    FireWheneverArmed(firing);
    G.print.printAfterTrigger = 1;
    G.view.viewaverage = 1;
    G.service.lastingFaultMs = 0;
    sim->setChecksumFaults(3);
    Hooks().printReport = [this] {
        ++prints;
        G.trigger.triggerActive = 0;  // "Stop" after the first report
    };
    Run();
    EXPECT_EQ(prints, 1);
    EXPECT_EQ(Messages().filter(QStringLiteral("Print|")), QStringList{QStringLiteral("Print|") + UnreadReportText()});
    EXPECT_EQ(status.count("Read Datas"), 2);
    EXPECT_FALSE(G.traces.readFailed);
}

TEST_F(TriggerLink, StopWhileWaiting)
{
    WhenWaiting([] { G.trigger.triggerActive = 0; });
    Run();
    EXPECT_EQ(Commands(), (Wire{"#tr-30.0", "#tr0"}));
    EXPECT_FALSE(sim->state().triggerArmed);
    EXPECT_EQ(status, QStringList({"Init", "Wait for trigger", "Not activ"}));
    ExpectEndedCleanly();
    EXPECT_TRUE(Messages().isEmpty());
}

// The trigger wait, which may last for hours, is the window loop's own: it
// never blocks on the port, so the window answers a screen reader's
// questions, each asked once the one before has been answered, as quickly
// as when nothing waits (a wait that polled the port would hold each for
// the length of its poll).
TEST_F(TriggerLink, TheWindowAnswersTheAccessibilityInterfaceWhileTheTriggerWaitsAsWhenIdle)
{
    QLabel label(QStringLiteral("Wait for trigger"));
    label.show();
    constexpr int Questions = 100;
    int asked = 0;
    QString heard;
    QElapsedTimer took;
    qint64 answeredAll = -1;
    std::function<void()> ask = [&] {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&label);
        heard = a ? a->text(QAccessible::Name) : QString();
        if (++asked < Questions)
            QTimer::singleShot(0, &label, ask);
        else
            answeredAll = took.elapsed();
    };
    // A wait the questions never reach is stopped here, and fails below.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { G.trigger.triggerActive = 0; });
    QTimer stopWhenAnswered;
    QObject::connect(&stopWhenAnswered, &QTimer::timeout, [&] {
        if (answeredAll >= 0)
            G.trigger.triggerActive = 0;
    });
    WhenWaiting([&] {
        took.start();
        QTimer::singleShot(0, &label, ask);
        stopWhenAnswered.start(5);
        giveUp.start(5000);
    });
    Run();
    ASSERT_GE(answeredAll, 0) << "the questions were not answered while the trigger waited";
    EXPECT_EQ(heard, QStringLiteral("Wait for trigger"));
    EXPECT_LT(answeredAll, 500) << Questions << " questions, one after another";
    EXPECT_EQ(Commands(), (Wire{"#tr-30.0", "#tr0"}));
    ExpectEndedCleanly();
}

// A print waited on from the events the trigger wait lets run ends its own
// hourglass only: the trigger's stays until the measurement ends.
TEST_F(TriggerLink, APrintWaitedOnDuringTheWaitLeavesTheHourglassOn)
{
    const auto shown = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    };
    Qt::CursorShape whileWaiting = Qt::ArrowCursor, afterThePrint = Qt::ArrowCursor;
    WhenWaiting([&] {
        whileWaiting = shown();
        // A print system that gives no answer within the wait.
        EXPECT_FALSE(printsystem::WaitWithEvents([] { return false; }, 50));
        afterThePrint = shown();
        EXPECT_TRUE(TriggerMeasurementRunning());
        G.trigger.triggerActive = 0;
    });
    Run();
    EXPECT_EQ(whileWaiting, Qt::WaitCursor);
    EXPECT_EQ(afterThePrint, Qt::WaitCursor);
    ExpectEndedCleanly();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass ends with the measurement";
}

// While the trigger waits, window events run; whatever they try to send
// (panels, the sweep read of the main loop, a raw query) is refused, so the
// trigger's "RD" is never taken by another exchange, and the user is told
// why once for all that one doing asked.
TEST_F(TriggerLink, NothingElseSendsWhileTheTriggerWaits)
{
    Wire heardWhileWaiting;
    WhenWaiting([&] {
        EXPECT_FALSE(LinkAvailable());
        G.analyzer.centerfreq = 100;
        SetCenterFreq();
        QueryAllSettings();
        ReadSweeps();
        G.link.serialCommand = "#vf";
        EXPECT_FALSE(SendQuery());
        G.link.serialCommand = "#kl0";
        EXPECT_FALSE(SendCommand());
        heardWhileWaiting = Commands();
        EXPECT_TRUE(sim->fireTrigger());
    });
    Run();
    EXPECT_EQ(heardWhileWaiting, Wire{"#tr-30.0"});
    EXPECT_EQ(status, QStringList({"Init", "Wait for trigger", "Read Datas", "Not activ"}));
    EXPECT_GE(Count("#bm1"), 1);
    ExpectEndedCleanly();
    EXPECT_EQ(Messages(), QStringList{"Toolbox|" + WaitingForTriggerText()});
}

// Anything but "RD" and the key messages in place of the trigger's answer
// may be the trigger's "RD" garbled: whether it fired is not known, so the
// wait ends as soon as the bytes cannot become an answer any more, the
// trigger is switched off once the rest of the answer has passed, and the
// user is told what came; the analyzer still answers, so the link stays.
TEST_F(TriggerLink, WrongAnswersEndTheWaitAndAreTold)
{
    const struct {
        const char* answer;
        const char* shown;
    } answers[] = {{"RXy", "RX"}, {"RX", "RX"}, {"xRD", "x"}, {"DR!", "D"}, {"P\r", "P<13>"}, {"L\xb7", "L\u00b7"}};
    // A wait that is still on after that would wait for ever: stopped, it fails below.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    giveUp.setInterval(5000);
    QObject::connect(&giveUp, &QTimer::timeout, [] { G.trigger.triggerActive = 0; });
    for (const auto& [answer, shown] : answers) {
        SCOPED_TRACE(answer);
        // The wrong answer ends a wait before the helper sees it: the last
        // one's helper must not act in this wait.
        StopWaitHelpers();
        giveUp.stop();
        OpenOnline();
        home.dialogs().clear();
        sim->clearLog();
        status.clear();
        sim->setTriggerAnswer(answer);
        sim->setTriggerAutoFire(0ms);
        WhenWaiting([] {}, &giveUp);
        Run();
        EXPECT_EQ(Commands(), (Wire{"#tr-30.0", "#tr0"}));
        EXPECT_FALSE(sim->state().triggerArmed);
        EXPECT_EQ(status, QStringList({"Init", "Wait for trigger", "Not activ"}));
        ExpectEndedCleanly();
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Toolbox|") + WrongTriggerAnswerText(QString::fromUtf8(shown))});
        EXPECT_EQ(G.link.linkOnline, 1);
    }
}

// The analyzer's keys work while its trigger is armed. "PR" asks for a report
// now: the trigger is switched off for the read, the report printed, and the
// wait for the trigger goes on. "LO" took the analyzer out of remote mode:
// the measurement ends offline and sends nothing more.
TEST_F(TriggerLink, KeysPressedWhileTheTriggerWaits)
{
    WhenWaiting([this] {
        sim->sendUnsolicited("PR");
        Hooks().printReport = [this] {
            ++prints;
            sim->setTriggerAutoFire(0ms);  // the trigger fires at the next arming
        };
    });
    Run();
    EXPECT_EQ(prints, 1);  // the key's report; the trigger's reads without printing
    EXPECT_EQ(Count("#tr-30.0"), 2);
    EXPECT_EQ(Count("#tr0"), 2);
    EXPECT_EQ(Commands()[1], "#tr0");
    EXPECT_EQ(Count("#bm1"), 2);
    EXPECT_EQ(status, QStringList({"Init", "Wait for trigger", "Read Datas", "Wait for trigger", "Read Datas",
                                   "Not activ"}));
    ExpectEndedCleanly();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_EQ(G.link.linkOnline, 1);

    sim->setTriggerAutoFire(-1ms);
    sim->clearLog();
    status.clear();
    remoteChecked = autoChecked = -1;
    caption.clear();
    WhenWaiting([this] { sim->sendUnsolicited("LO"); });
    Run();
    EXPECT_EQ(Commands(), Wire{"#tr-30.0"});
    EXPECT_EQ(status, QStringList({"Init", "Wait for trigger", "Not activ"}));
    ExpectEndedCleanly();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(remoteChecked, 0);
    EXPECT_EQ(autoChecked, 0);
    EXPECT_EQ(caption, Caption::Program + Caption::Offline);
}

TEST_F(TriggerLink, LostLineWhileWaitingIsReportedOnce)
{
    WhenWaiting([this] { sim->stop(); });
    Run();
    EXPECT_EQ(Messages(), QStringList{Box(QStringLiteral(" Data read error ( #tr-30.0 )\rThe serial port ") +
                                          QString::fromStdString(config.linkPath) +
                                          QStringLiteral(" is gone (Input/output error) and was closed"))});
    EXPECT_FALSE(LinkPortOpen());
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(autoChecked, 0);
    EXPECT_EQ(status, QStringList({"Init", "Wait for trigger", "Not activ"}));
    ExpectEndedCleanly();
}

// Shut-down closes the port from the events the wait lets run.
TEST_F(TriggerLink, ClosedPortEndsTheWaitQuietly)
{
    WhenWaiting([] { Comm1().close(); });
    Run();
    EXPECT_EQ(Commands(), Wire{"#tr-30.0"});
    EXPECT_TRUE(Messages().isEmpty());
    ExpectEndedCleanly();
}

TEST_F(TriggerLink, FailedArmingEndsAtOnce)
{
    sim->setEchoFault(rk720sim::EchoFault::WrongEcho, -1, 3);
    Run();
    EXPECT_EQ(Messages(), QStringList{Box(" Data send error ( #tr-30.0 )")});
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_EQ(status, QStringList({"Init", "Not activ"}));
    ExpectEndedCleanly();
    EXPECT_FALSE(sim->state().triggerArmed);
}

TEST_F(TriggerLink, StartOfflineConnectsFirst)
{
    G.link.linkOnline = 0;
    sim->setTriggerAutoFire(0ms);
    Run();
    EXPECT_EQ(G.link.linkOnline, 1);
    EXPECT_EQ(Count("#kl1"), 1);
    EXPECT_EQ(Count("#tr-30.0"), 1);
    EXPECT_GE(Count("#bm1"), 1);
    ExpectEndedCleanly();
}

TEST_F(TriggerLink, StartWhileTheLineIsBusyIsRefused)
{
    LinkSession other;
    bool ranInside = false;
    QObject scope;  // ends the timer below with the test, should the yield not run it
    QTimer::singleShot(0, &scope, [&] {
        ranInside = true;
        Run();
    });
    LinkYield();
    ASSERT_TRUE(ranInside);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(G.trigger.triggerActive, 0);
    EXPECT_EQ(status, QStringList{"Not activ"});
}

TEST_F(TriggerLink, StepsMoveTheCentreWithinTheRange)
{
    struct Case {
        float centre;
        QString step;
        int direction;
        float expected;
        QString stepShown;
        const char* wire;
    } cases[] = {
        {1045.0f, "10", 1, 1050.0f, "10", "#cf1050.000"},
        {5.0f, "10", -1, 0.0f, "10", "#cf0000.000"},
        {500.0f, "10.0", 1, 510.0f, "10", "#cf0510.000"},
        {500.0f, "2.50", -1, 497.5f, "2.5", "#cf0497.500"},
        {500.0f, "-", 1, 500.0f, "-", "#cf0500.000"},  // no number: the centre is sent again
        {500.0f, "", 1, 500.0f, "", "#cf0500.000"},
    };
    G.ui.decimalSeparator = '.';
    for (const Case& c : cases) {
        sim->clearLog();
        panelRefreshes = 0;
        G.analyzer.centerfreq = c.centre;
        QString text = c.step;
        EXPECT_TRUE(StepCentreFrequency(text, c.direction));
        EXPECT_FLOAT_EQ(G.analyzer.centerfreq, c.expected) << c.step.toStdString();
        EXPECT_EQ(text, c.stepShown);
        EXPECT_GE(panelRefreshes, 1);
        ASSERT_FALSE(Commands().empty());
        EXPECT_EQ(Commands().front(), c.wire);
        EXPECT_GE(Count("#bm1"), 1);  // read at once
    }
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(TriggerLink, StepOfflineConnectsSendsAndReturnsToLocal)
{
    G.link.linkOnline = 0;
    G.analyzer.calc = 1;
    G.analyzer.centerfreq = 500.0f;
    QString text = "10";
    EXPECT_TRUE(StepCentreFrequency(text, 1));
    const Wire heard = Commands();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "#cf0510.000"), heard.end());
    EXPECT_EQ(heard.back(), "#kl0");  // calculation is sent only while connected
    EXPECT_EQ(Count("#bm1"), 0);
    EXPECT_EQ(G.link.linkOnline, 0);
    EXPECT_DOUBLE_EQ(sim->state().centerMHz, 510.0);
}

TEST_F(TriggerLink, StepWhileTheTriggerWaitsIsRefused)
{
    bool refused = false;
    WhenWaiting([&] {
        QString text = "10";
        refused = !StepCentreFrequency(text, 1);
        G.trigger.triggerActive = 0;
    });
    G.analyzer.centerfreq = 500.0f;
    Run();
    EXPECT_TRUE(refused);
    EXPECT_FLOAT_EQ(G.analyzer.centerfreq, 500.0f);
    EXPECT_EQ(Commands(), (Wire{"#tr-30.0", "#tr0"}));
}

// ---- texts and numbers, no line ------------------------------------------------------

TEST(TriggerTexts, CommandAndBoxConversions)
{
    InitSharedState();
    struct Wire {
        float level;
        const char* text;
    } wire[] = {{-30.0f, "#tr-30.0"}, {-5.5f, "#tr-05.5"}, {-99.8f, "#tr-99.8"}, {-27.0f, "#tr-27.0"},
                {-45.25f, "#tr-45.3"}};
    for (const Wire& w : wire)
        EXPECT_EQ(TriggerCommand(w.level), w.text);

    G.ui.decimalSeparator = '.';
    G.analyzer.attenuator = 10;
    G.analyzer.unitoffset = 0;
    struct Box {
        const char* typed;
        float level;
        const char* shown;
    } boxes[] = {
        {"-20.0", -30.0f, "-20.0"}, {"0", -27.0f, "-17.0"},     {"-120", -99.8f, "-89.8"},
        {"-17", -27.0f, "-17.0"},   {"-89.8", -99.8f, "-89.8"}, {"-50.04", -60.04f, "-50.0"},
        {"abc", -60.04f, "-50.0"},  {"", -60.04f, "-50.0"},     {"-", -60.04f, "-50.0"},
        {"1-2", -60.04f, "-50.0"},
    };
    for (const Box& b : boxes) {
        EXPECT_EQ(TakeTriggerBox(b.typed), b.shown) << b.typed;
        EXPECT_FLOAT_EQ(G.trigger.triggerLevel, b.level) << b.typed;
        EXPECT_EQ(TriggerCommand(G.trigger.triggerLevel).left(3), "#tr");
    }

    // dBuV: the unit offset is shown and taken back out.
    G.analyzer.unitoffset = 107;
    EXPECT_EQ(TakeTriggerBox("57"), "57.0");
    EXPECT_FLOAT_EQ(G.trigger.triggerLevel, -60.0f);

    // A decimal comma in the user's format.
    G.ui.decimalSeparator = ',';
    G.analyzer.unitoffset = 0;
    EXPECT_EQ(TakeTriggerBox("-20,5"), "-20,5");
    EXPECT_FLOAT_EQ(G.trigger.triggerLevel, -30.5f);
    EXPECT_EQ(TriggerCommand(G.trigger.triggerLevel), "#tr-30.5");
    EXPECT_EQ(PlainNumberText(2.5), "2,5");
    EXPECT_FALSE(BoxNumber("2.5").has_value());
}

TEST(TriggerTexts, NumericKeyFilter)
{
    InitSharedState();
    for (char sep : {'.', ','}) {
        G.ui.decimalSeparator = uint8_t(sep);
        struct Key {
            QChar typed;
            std::optional<QChar> taken;
        } keys[] = {{'7', '7'},          {'0', '0'},         {'-', '-'},       {QChar(8), QChar(8)},
                    {',', QChar(sep)},   {'.', QChar(sep)},  {'a', {}},        {'e', {}},
                    {'+', {}},           {' ', {}},          {QChar(13), {}},  {QChar(0x00B2), {}}};
        for (const Key& k : keys)
            EXPECT_EQ(FilterNumericKey(k.typed, NumberKind::Level), k.taken) << k.typed.unicode() << " " << sep;
    }
}

TEST(TriggerTexts, PlainNumbers)
{
    InitSharedState();
    G.ui.decimalSeparator = '.';
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"10.0", "10"}, {"2.50", "2.5"}, {"0.001", "0.001"}, {"-0", "0"},
                 {".5", "0.5"},  {"1000000", "1000000"}, {"12345678", "12345680"}};
    for (const Case& c : cases) {
        const auto v = BoxNumber(c.typed);
        ASSERT_TRUE(v.has_value()) << c.typed;
        EXPECT_EQ(PlainNumberText(*v), c.shown) << c.typed;
    }
}
