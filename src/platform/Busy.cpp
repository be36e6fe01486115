#include "Busy.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int heldInput = 0;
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

HoldUserInput::HoldUserInput()
{
    ++heldInput;
}

HoldUserInput::~HoldUserInput()
{
    --heldInput;
}

bool UserInputHeld()
{
    return heldInput > 0;
}
