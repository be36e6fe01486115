#include "ValueInUse.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QString>

namespace {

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
        if (!overTyping && typing())
            return;
        box_->setText(text);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == box_ && e->type() == QEvent::FocusOut && box_->isModified() && leftByUser(*e))
            box_->setText(inUse_);
        return false;
    }

private:
    bool typing() const { return box_->isModified() && (box_->hasFocus() || box_->window()->focusWidget() == box_); }
    static bool leftByUser(const QEvent& e)
    {
        switch (static_cast<const QFocusEvent&>(e).reason()) {
        case Qt::ActiveWindowFocusReason:  // another program or window of the desktop in front
        case Qt::PopupFocusReason:         // the box's own menu, an open list
        case Qt::MenuBarFocusReason:
        case Qt::NoFocusReason:
            return false;
        default:
            return true;
        }
    }

    QLineEdit* box_;
    QString inUse_;
};

}  // namespace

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
    box->setText(text);
}
