#include "Application.h"

namespace {

// Every thread hands out its own objects' events through notify.
thread_local int depth = 0;

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* e)
{
    struct Deeper {
        Deeper() { ++depth; }
        ~Deeper() { --depth; }
    } deeper;
    return QApplication::notify(receiver, e);
}

int Application::HandlingDepth()
{
    return depth;
}

bool Application::Running()
{
    return dynamic_cast<Application*>(QCoreApplication::instance()) != nullptr;
}
