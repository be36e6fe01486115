#include "PrintDelivery.h"
#include "PrintSystem.h"
#include "platform/HeldInput.h"
#include "platform/WaitCursor.h"
#include "platform/WindowClose.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace printsystem::detail {
namespace {

std::mutex& PostLock()
{
    static auto* lock = new std::mutex;  // outlives every static the program ends with
    return *lock;
}
QObject* receiver = nullptr;  // under PostLock
int outstanding = 0;          // window's thread: questions whose answer has not run
std::vector<QEventLoop*> waiting;  // window's thread
bool ending = false;          // window's thread: the program is quitting
bool endedByClose = false;    // window's thread: the last wait ended as the window was closed

class Receiver : public QObject {
public:
    using QObject::QObject;
    ~Receiver() override
    {
        {
            std::lock_guard<std::mutex> lock(PostLock());
            receiver = nullptr;
        }
        // The application ends: so does every thread of the print system.
        End();
    }
};

}  // namespace

void EnsureReceiver()
{
    std::lock_guard<std::mutex> lock(PostLock());
    if (receiver || !QCoreApplication::instance())
        return;
    receiver = new Receiver(QCoreApplication::instance());
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, receiver, [] {
        ending = true;
        for (QEventLoop* loop : waiting)
            loop->quit();
    });
}

void CountAnswer()
{
    ++outstanding;
}

void Deliver(std::function<void()> f, bool counted)
{
    std::lock_guard<std::mutex> lock(PostLock());
    if (!receiver)
        return;
    QMetaObject::invokeMethod(
        receiver,
        [f = std::move(f), counted] {
            f();
            if (counted)
                --outstanding;
            for (QEventLoop* loop : waiting)
                loop->quit();
        },
        Qt::QueuedConnection);
}

}  // namespace printsystem::detail

namespace printsystem {
using namespace detail;

bool WaitWithEvents(const std::function<bool()>& ready, int ms)
{
    endedByClose = false;
    QElapsedTimer clock;
    clock.start();
    ShowWaitCursor();
    std::optional<HoldUserInput> hold(std::in_place);
    bool ok = ready();
    while (!ok) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            break;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(left));
        // The close of the program's window is the user's input too, but it
        // ends the wait at once: it is taken (below) once the wait is over.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&loop] {
            if (MainWindowCloseWaits())
                loop.quit();
        });
        look.start(50);
        waiting.push_back(&loop);
        // Timers and painting go on; what the user does waits until the answer.
        const int code = loop.exec(QEventLoop::ExcludeUserInputEvents);
        waiting.erase(std::find(waiting.begin(), waiting.end(), &loop));
        ok = ready();
        if (code != 0)
            ending = true;  // every event loop of the window's thread has been told to end
        if (ending)
            break;
        if (!ok && MainWindowCloseWaits()) {
            endedByClose = true;
            break;
        }
    }
    HideWaitCursor();
    hold.reset();
    // What the user did meanwhile acts now, before anything the wait ends
    // in (a message box would take it and keep it from every other window).
    if (!UserInputHeld() && !ending && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return ok;
}

bool Ending()
{
    return ending;
}

bool WaitEndedByClose()
{
    return endedByClose;
}

void DeliverPending()
{
    QObject* r = nullptr;
    {
        std::lock_guard<std::mutex> lock(PostLock());
        r = receiver;
    }
    if (r)
        QCoreApplication::sendPostedEvents(r, QEvent::MetaCall);
}

bool Idle()
{
    return outstanding == 0;
}

}  // namespace printsystem
