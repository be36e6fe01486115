#pragma once
// Menu items of the main window found and pressed as a screen reader presses them.
#include "MainWindowControls.h"
#include "mainwin/MDI.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

inline QAction* MenuItem(MDI* mdi, const char* menu, const char* item)
{
    for (QAction* a : Control<QMenu>(mdi, menu)->actions())
        if (a->objectName() == QLatin1String(item))
            return a;
    return nullptr;
}

// The press of a menu item as a screen reader makes it.
inline void PressThroughAccessibility(MDI* mdi, const char* menu, const char* item)
{
    QAccessibleInterface* m = QAccessible::queryAccessibleInterface(Control<QMenu>(mdi, menu));
    ASSERT_TRUE(m);
    QAction* wanted = MenuItem(mdi, menu, item);
    ASSERT_TRUE(wanted);
    for (int i = 0; i < m->childCount(); ++i) {
        QAccessibleInterface* c = m->child(i);
        if (c && c->text(QAccessible::Name) == wanted->text().remove(QLatin1Char('&')) && c->actionInterface()) {
            c->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            return;
        }
    }
    ADD_FAILURE() << item << " is not reported to the accessibility interface";
}
