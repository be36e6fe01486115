#include "ValueInUse.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QString>

#include <algorithm>
#include <utility>

namespace {

// Typing not yet committed, in the box the user is in (also while another
// window or a menu is in front of it).
bool TypedIn(const QLineEdit* box)
{
    return box->isModified() && (box->hasFocus() || box->window()->focusWidget() == box);
}

class ValueInUse : public QObject {
public:
    explicit ValueInUse(QLineEdit* box) : QObject(box), box_(box)
    {
        setObjectName(QStringLiteral("valueInUse"));
        inUse_ = box->text();
        box->installEventFilter(this);
    }
    static ValueInUse* of(QLineEdit* box)
    {
        return box->findChild<ValueInUse*>(QStringLiteral("valueInUse"), Qt::FindDirectChildrenOnly);
    }
    void show(const QString& text, bool overTyping)
    {
        inUse_ = text;
        if (overTyping) {
            // The commit's own result: the box is no longer being typed in.
            if (box_->text() == text)
                box_->setModified(false);
            else
                box_->setText(text);
            return;
        }
        ShowReadBack(box_, text);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == box_ && e->type() == QEvent::FocusOut && box_->isModified() &&
            LeftByUser(static_cast<const QFocusEvent&>(*e)))
            box_->setText(inUse_);
        return false;
    }

private:
    QLineEdit* box_;
    QString inUse_;
};

// The window box stands in (in its frame in the main window's area, or on
// its own) is being closed: it is hidden, with the box still in it.
bool WindowClosing(const QWidget* box)
{
    for (const QWidget* w = box; w; w = w->parentWidget())
        if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w->parentWidget()))
            return !w->isVisible();
    return false;
}

class TakenWhenLeft : public QObject {
public:
    TakenWhenLeft(QWidget* box, QObject* owner, std::function<void()> take) : QObject(box), take_(std::move(take))
    {
        box->installEventFilter(this);
        // An owner tells it is going before it takes its children down, the
        // box among them, which loses the focus then.
        connect(owner, &QObject::destroyed, this, [this] { take_ = nullptr; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Closing the window (its close box, Escape) puts the typing away
        // untaken, as Escape does everywhere, and as the program's close.
        if (watched == parent() && e->type() == QEvent::FocusOut && take_ &&
            LeftByUser(static_cast<const QFocusEvent&>(*e)) && !WindowClosing(static_cast<QWidget*>(watched)))
            take_();
        return false;
    }

private:
    std::function<void()> take_;
};

}  // namespace

bool LeftByUser(const QFocusEvent& e)
{
    switch (e.reason()) {
    case Qt::ActiveWindowFocusReason:  // another program or window of the desktop in front
    case Qt::PopupFocusReason:         // the box's own menu, an open list
    case Qt::MenuBarFocusReason:
    case Qt::NoFocusReason:
        return false;
    default:
        return true;
    }
}

void ShowReadBack(QLineEdit* box, const QString& text)
{
    if (!box || box->text() == text || TypedIn(box))
        return;
    if (!box->hasFocus() && box->window()->focusWidget() != box) {
        box->setText(text);
        return;
    }
    const int caret = box->cursorPosition();
    const bool atEnd = caret == int(box->text().size());
    const bool all = box->hasSelectedText() && box->selectionLength() == int(box->text().size());
    const int start = box->selectionStart();
    const int length = box->selectionLength();
    box->setText(text);
    const int end = int(text.size());
    if (all) {
        box->selectAll();
    } else if (length > 0 && start < end) {
        const int stop = std::min(start + length, end);
        if (caret == start)
            box->setSelection(stop, start - stop);  // selected leftwards: the caret at its start
        else
            box->setSelection(start, stop - start);
    } else {
        // A caret put after the value stays after it, however long it grows.
        box->setCursorPosition(atEnd ? end : std::min(caret, end));
    }
}

void ShowValueInUseWhenLeft(QLineEdit* box)
{
    if (box && !ValueInUse::of(box))
        new ValueInUse(box);
}

void ShowValueInUse(QLineEdit* box, const QString& text, bool overTyping)
{
    if (!box)
        return;
    if (ValueInUse* v = ValueInUse::of(box)) {
        v->show(text, overTyping);
        return;
    }
    ShowReadBack(box, text);
}

void TakeWhenLeft(QWidget* box, QObject* owner, std::function<void()> take)
{
    if (box && owner && take)
        new TakenWhenLeft(box, owner, std::move(take));
}
