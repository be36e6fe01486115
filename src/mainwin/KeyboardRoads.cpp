#include "KeyboardRoads.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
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

// The toolbar as one stop of the keyboard: F6 goes there and back, the
// arrows go along it. Tab cannot reach it: the windows of the area keep Tab
// within themselves.
class ToolbarReach : public QObject {
public:
    explicit ToolbarReach(QToolBar* bar) : QObject(bar), bar_(bar)
    {
        for (const QKeySequence& key : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)}) {
            auto* s = new QShortcut(key, bar->window());
            connect(s, &QShortcut::activated, this, &ToolbarReach::toggle);
        }
        for (QWidget* w : controls(false))
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const QList<QWidget*> c = controls(true);
        const int at = int(c.indexOf(static_cast<QWidget*>(watched)));
        if (c.isEmpty() || at < 0)
            return false;
        const int n = int(c.size());
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            c[(at + n - 1) % n]->setFocus(Qt::ShortcutFocusReason);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            c[(at + 1) % n]->setFocus(Qt::ShortcutFocusReason);
            return true;
        case Qt::Key_Home:
            c.first()->setFocus(Qt::ShortcutFocusReason);
            return true;
        case Qt::Key_End:
            c.last()->setFocus(Qt::ShortcutFocusReason);
            return true;
        case Qt::Key_Escape:
            goBack();
            return true;
        default:
            return false;
        }
    }

private:
    // The toolbar's controls left to right; with usable, only those shown and enabled.
    QList<QWidget*> controls(bool usable) const
    {
        QList<QWidget*> c;
        for (QAction* a : bar_->actions()) {
            QWidget* w = bar_->widgetForAction(a);
            if (w && (!usable || (w->isVisible() && w->isEnabled())))
                c << w;
        }
        return c;
    }
    void toggle()
    {
        if (bar_->isAncestorOf(QApplication::focusWidget())) {
            goBack();
            return;
        }
        const QList<QWidget*> c = controls(true);
        if (c.isEmpty())
            return;  // a running test disables the toolbar
        back_ = QApplication::focusWidget();
        c.first()->setFocus(Qt::ShortcutFocusReason);
    }
    // To the control the user came from, or else into the window in front.
    void goBack()
    {
        if (back_ && back_->isVisible() && back_->isEnabled() && back_->window() == bar_->window()) {
            back_->setFocus(Qt::OtherFocusReason);
            return;
        }
        auto* main = qobject_cast<QMainWindow*>(bar_->window());
        auto* area = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
        QMdiSubWindow* sub = area ? area->activeSubWindow() : nullptr;
        if (sub && sub->widget())
            sub->widget()->setFocus(Qt::OtherFocusReason);
    }

    QToolBar* bar_;
    QPointer<QWidget> back_;
};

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

void ReachToolbarByKeys(QToolBar* bar)
{
    new ToolbarReach(bar);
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
