// Test main for every suite: a QApplication (offscreen in CTest) so that
// widgets, timers and the serial port work as in the program.
#include <QApplication>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
