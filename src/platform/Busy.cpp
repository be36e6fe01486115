#include "Busy.h"

#include <QCursor>
#include <QGuiApplication>

void ShowWaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && !QGuiApplication::overrideCursor())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void HideWaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
}

namespace {
int heldInput = 0;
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
