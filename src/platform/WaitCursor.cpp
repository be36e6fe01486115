#include "WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
// The hourglasses this program pushed and has not taken back yet: another
// part's override cursor is never taken away.
int waitCursors = 0;
}

void ShowWaitCursor()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++waitCursors;
}

void HideWaitCursor()
{
    if (waitCursors == 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    --waitCursors;
    QGuiApplication::restoreOverrideCursor();
}
