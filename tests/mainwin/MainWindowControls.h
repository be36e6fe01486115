#pragma once
// The main window's controls as tests reach them: by object name. Its
// toolbar's buttons are looked up on the toolbar ("Picture1"), since the
// measurement window and the child windows have controls of the same names.
#include "Controls.h"

#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

inline QToolBar* MainToolbar(const QObject* mdi)
{
    return Control<QToolBar>(mdi, "Picture1");
}
