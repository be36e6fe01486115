// Test main for every suite: the program's application (offscreen in CTest)
// so that widgets, timers and the serial port work as in the program.
#include "TestLimit.h"
#include "platform/Application.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Windows a test closed ask to be deleted once the event loop runs, and no
// loop runs between tests: without this, a closed window would live on into
// the next test and be found there by its instance pointer, half torn down.
class EndClosedWindowsWithTheirTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests compare shown numbers, dates and system reasons as the C
    // locale writes them, whatever the machine's locale; a test of another
    // locale sets it itself (LC_ALL stays free for that). Set before the
    // application reads it.
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys())
        if (name.startsWith(QLatin1String("LC_")))
            qunsetenv(name.toLatin1().constData());
    qunsetenv("LANGUAGE");
    qputenv("LANG", "C.UTF-8");
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndClosedWindowsWithTheirTest);
    LimitEachTest();
    return RUN_ALL_TESTS();
}
