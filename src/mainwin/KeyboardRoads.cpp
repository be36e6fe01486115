#include "KeyboardRoads.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QToolBar>

namespace {

// Scrolls the area so that the control w (inside one of its windows) is in
// view: a control larger than the view shows its top left corner.
void ScrollAreaTo(QMdiArea* area, QWidget* w)
{
    QWidget* view = area->viewport();
    if (!w || !view->isAncestorOf(w) || w->window() != area->window())
        return;
    constexpr int margin = 4;  // the focus frame drawn around the control
    const QRect r = QRect(w->mapTo(view, QPoint(0, 0)), w->size()).adjusted(-margin, -margin, margin, margin);
    auto scroll = [](QScrollBar* bar, int low, int high, int size) {
        int by = 0;
        if (high > size)
            by = high - size;
        if (low - by < 0)
            by = low;
        if (by != 0)
            bar->setValue(bar->value() + by);
    };
    scroll(area->horizontalScrollBar(), r.left(), r.right() + 1, view->width());
    scroll(area->verticalScrollBar(), r.top(), r.bottom() + 1, view->height());
}

// The area as the accessibility interface sees it: its windows and the
// scroll bars it draws (the stock interface lists the windows only, so a
// screen reader could not reach what the mouse scrolls with).
class AccessibleArea : public QAccessibleWidget {
public:
    explicit AccessibleArea(QMdiArea* area) : QAccessibleWidget(area, QAccessible::Client) {}
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> c = children();
        return index >= 0 && index < c.size() ? QAccessible::queryAccessibleInterface(c[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(children().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> children() const
    {
        auto* area = static_cast<QMdiArea*>(widget());
        QList<QWidget*> c;
        for (QMdiSubWindow* w : area->subWindowList())
            c << w;
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            if (bar->isVisible())
                c << bar;
        return c;
    }
};

QAccessibleInterface* AreaAccessibility(const QString& className, QObject* object)
{
    if (className == QLatin1String("QMdiArea") && qobject_cast<QMdiArea*>(object))
        return new AccessibleArea(static_cast<QMdiArea*>(object));
    return nullptr;
}

}  // namespace

std::vector<std::pair<const char*, QKeySequence>> ToolbarKeys()
{
    return {{"Command1", QKeySequence(Qt::CTRL | Qt::Key_P)},
            {"Command5", QKeySequence(Qt::ALT | Qt::Key_N)},
            {"ckrm", QKeySequence(Qt::ALT | Qt::Key_L)},
            {"ckauto", QKeySequence(Qt::ALT | Qt::Key_A)},
            {"Command7", QKeySequence(Qt::Key_F5)},
            {"Command4", QKeySequence(Qt::ALT | Qt::Key_E)},
            {"Command3", QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_R)},
            {"Command6", QKeySequence(Qt::ALT | Qt::Key_B)},
            {"Command2", QKeySequence(Qt::ALT | Qt::Key_R)}};
}

void InstallToolbarKeys(QToolBar* bar)
{
    // Alt with a letter that no menu (D, S, M) and no child window's mnemonic
    // takes; a key acts exactly as a click (and not while the control is
    // disabled or hidden).
    for (const auto& [w, key] : ToolbarKeys()) {
        auto* b = bar->findChild<QAbstractButton*>(QLatin1String(w), Qt::FindDirectChildrenOnly);
        b->setShortcut(key);
        b->setToolTip(b->text() + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
}

void AreaFollowsTheFocus(QMdiArea* area)
{
    // A click gives the focus to what the user sees already: the area stays put under the mouse.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        if (QApplication::mouseButtons() == Qt::NoButton)
            ScrollAreaTo(area, now);
    });
}

void InstallAreaAccessibility()
{
    static const bool installed = (QAccessible::installFactory(AreaAccessibility), true);
    Q_UNUSED(installed);
}
