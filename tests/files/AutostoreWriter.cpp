// A second instance of the automatic storage, as its own process: stores
// the live measurement `count` times with the base name given, marking each
// file with the writer and the store's index (the first two points of the
// Sample trace). Starts when the file `go` appears, so that two of them
// store at the same moment, and gives up (exit 3) when it does not appear
// within a minute. Exits 0 when no store failed.
#include "core/Startup.h"
#include "core/State.h"
#include "files/SaveMeasurement.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

namespace {
constexpr int GoWaitMs = 60000;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    ScriptedDialogs dialogs;
    SetDialogs(&dialogs);
    InitSharedState();
    G.autostore.autostoreBaseName = args[1];
    const int writer = args[2].toInt();
    const int count = args[3].toInt();
    // A test that ended before it said go leaves no writer behind.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(args[4])) {
        if (waited.elapsed() > GoWaitMs) {
            std::fprintf(stderr, "autostore_writer: %s did not appear within %d s\n",
                         qPrintable(args[4]), GoWaitMs / 1000);
            return 3;
        }
        QThread::usleep(500);
    }
    for (int i = 0; i < count; ++i) {
        G.traces.sampleTrace[1] = int16_t(-25 * writer);  // -10 dBm per writer
        G.traces.sampleTrace[2] = int16_t(-5 * i);        // -2 dBm per store
        AutoSaveMeasurement();
    }
    SetDialogs(nullptr);
    return dialogs.shown.empty() ? 0 : 1;
}
