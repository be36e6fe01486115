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

#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <stdexcept>

// Closes a child window of the main window as the user does: a click on
// the close button of its frame's title bar (the frame acts on the mouse,
// it has no button to look up by name).
inline void CloseByItsFrame(QWidget* child)
{
    auto* frame = child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
    if (!frame)
        throw std::runtime_error("the window has no frame in the main window");
    QStyle* style = frame->style();
    QStyleOptionTitleBar bar;
    bar.initFrom(frame);
    bar.subControls = QStyle::SC_All;
    bar.titleBarFlags = frame->windowFlags();
    bar.titleBarState = frame->windowState();
    const bool border = !style->styleHint(QStyle::SH_TitleBar_NoBorder, &bar, frame);
    const int inset = border ? 4 : 0;
    const int height = style->pixelMetric(QStyle::PM_TitleBarHeight, &bar, frame) + (border ? 4 : 0) - inset;
    bar.rect = QRect(inset, inset, frame->width() - 2 * inset, height);
    const QPoint at = style->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, frame).center();
    QTest::mouseMove(frame, at);
    QTest::mousePress(frame, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(frame, Qt::LeftButton, Qt::NoModifier, at);
}
