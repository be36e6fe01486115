/*
 * Puts a guard on an entry box so that every way text can be pasted into it passes through the
 * box's rule. The guard is a child of the box, so it goes when the box goes. It refuses drops and
 * filters the box's events: the paste shortcut, middle-button clicks and the context menu, whose
 * Paste item is rewired. Each route ends in paste(), which runs the rule on the clipboard text.
 */
#include "PasteFilter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace {

// The "Paste" of a box's own menu. Some Qt releases leave it unnamed; its
// caption (before the shortcut) is the box's own translation all the same.
bool IsPasteItem(const QAction& item)
{
    return item.objectName() == QLatin1String("edit-paste") ||
           item.text().section(QLatin1Char('\t'), 0, 0) == QLineEdit::tr("&Paste");
}

class PasteGuard : public QObject {
public:
    PasteGuard(QLineEdit* box, PasteRule rule) : QObject(box), box_(box), rule_(std::move(rule))
    {
        // A drop would insert text without passing through the rule.
        box->setAcceptDrops(false);
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != box_)
            return false;
        // Returning true consumes the key, so the box's own paste never runs.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) {
            paste();
            return true;
        }
        // Both press and release are swallowed, so the box never does its own selection paste;
        // only the release pastes, and only where the system has a selection.
        if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) &&
            static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton) {
            // The selection paste of X11.
            if (e->type() == QEvent::MouseButtonRelease && QApplication::clipboard()->supportsSelection())
                paste(QClipboard::Selection);
            return true;
        }
        if (e->type() == QEvent::ContextMenu) {
            // The QPointer turns null if the menu is destroyed during exec, and the delete then
            // does nothing.
            QPointer<QMenu> menu = box_->createStandardContextMenu();
            for (QAction* a : menu->actions()) {
                if (IsPasteItem(*a)) {
                    // Cuts the menu's own paste connection, so only the guarded paste runs.
                    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
                    QObject::connect(a, &QAction::triggered, this, [this] { paste(); });
                }
            }
            menu->exec(static_cast<QContextMenuEvent*>(e)->globalPos());
            delete menu;
            return true;
        }
        return false;
    }

private:
    void paste(QClipboard::Mode mode = QClipboard::Clipboard)
    {
        if (box_->isReadOnly() || !box_->isEnabled())
            return;
        // A refused paste (nullopt) beeps and leaves the text alone; an empty result inserts
        // nothing; any other text replaces the selection.
        const auto text = rule_(*box_, QApplication::clipboard()->text(mode));
        if (!text) {
            QApplication::beep();
            return;
        }
        if (!text->isEmpty())
            box_->insert(*text);
    }

    QLineEdit* box_;
    PasteRule rule_;
};

}  // namespace

void RulePastedText(QLineEdit* box, PasteRule rule)
{
    if (box)
        new PasteGuard(box, std::move(rule));
}
