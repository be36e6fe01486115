#include "NoticeBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

namespace {

const QString KeeperName = QStringLiteral("noticeKeepsTheKeyboard");

// Qt's message box as a screen reader sees it, but a notification: a reader
// speaks an alert only when it takes the keyboard, a notification as it shows.
class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(QMessageBox* box) : QAccessibleWidget(box, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* box = static_cast<const QMessageBox*>(widget());
        switch (t) {
        case QAccessible::Name: {
            const QString title = QAccessibleWidget::text(t);
            return title.isEmpty() ? box->text() : title;
        }
        case QAccessible::Value: return box->text();
        case QAccessible::Help: return box->informativeText();
        default: return QAccessibleWidget::text(t);
        }
    }
};

bool IsNotice(const QObject* object)
{
    return object->findChild<QObject*>(KeeperName, Qt::FindDirectChildrenOnly) != nullptr;
}

QAccessibleInterface* NoticeFactory(const QString&, QObject* object)
{
    if (auto* box = qobject_cast<QMessageBox*>(object); box && IsNotice(box))
        return new NoticeAccessible(box);
    return nullptr;
}

// Hands the keyboard back to the window that had it when a window system
// gives it to the notice as the notice appears (before it is first drawn).
// Later the user turns to the notice, and it keeps the keyboard.
class KeyboardStays : public QObject {
public:
    explicit KeyboardStays(QMessageBox* box) : QObject(box)
    {
        setObjectName(KeeperName);
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
            if (!shown_) {
                shown_ = true;
                appearing_ = true;
                had_ = QApplication::activeWindow();
            }
            break;
        case QEvent::Paint:
            appearing_ = false;
            break;
        case QEvent::WindowActivate:
            if (appearing_) {
                appearing_ = false;
                if (had_ && had_->isVisible())
                    had_->activateWindow();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool shown_ = false;
    bool appearing_ = false;
    QPointer<QWidget> had_;
};

}  // namespace

void MakeNotice(QMessageBox* box)
{
    static const bool installed = [] {
        QAccessible::installFactory(NoticeFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (!box || IsNotice(box))
        return;
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    new KeyboardStays(box);
    // An interface a reader asked for before the box became a notice is
    // made again, as a notification.
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box); a && a->role() != QAccessible::Notification)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
}

void AnnounceNotice(QMessageBox* box)
{
    if (!box || !box->isVisible())
        return;
    // The two events Qt sends as a message box shows: a focus held back is
    // told first, then the notice is spoken.
    QAccessibleEvent alert(box, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent shown(box, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
