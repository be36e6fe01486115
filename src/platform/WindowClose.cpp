#include "WindowClose.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qpa/qwindowsysteminterface_p.h>

bool MainWindowCloseWaits()
{
    // Only Qt's own queue of the window system's events holds a close not yet taken.
    auto* close = static_cast<QWindowSystemInterfacePrivate::CloseEvent*>(
        QWindowSystemInterfacePrivate::peekWindowSystemEvent(QWindowSystemInterfacePrivate::Close));
    if (!close || !close->window)
        return false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == close->window && w->inherits("QMainWindow"))
            return true;
    return false;
}
