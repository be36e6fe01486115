/*
 * Two application-wide event filters that change what keys do on buttons; each install function
 * adds its filter at most once. EnterPressesButton turns a plain Return or Enter on an enabled
 * push button that is neither default nor auto-default into a click. OwnMnemonicFirst catches Alt
 * and a key on both the shortcut override and the key press. It looks for a single visible,
 * enabled button with that mnemonic in the content of the sub-window holding the focused widget,
 * and presses it on the key press. Neither filter keeps state; the application owns both.
 */
#include "ButtonKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        // Every modifier but the keypad's lets the key pass: Shift+Enter or Ctrl+Enter reach the
        // widget unchanged, while Enter on the numeric keypad still counts.
        if (k->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // Buttons of dialogs handle Enter themselves (their default button).
        if (!button || !button->isEnabled() || button->autoDefault() || button->isDefault())
            return false;
        button->click();
        // Consuming the event keeps the button from also receiving the key.
        return true;
    }
};

// The one button of the child window around w whose mnemonic is Alt+key,
// or nullptr.
QAbstractButton* MnemonicButton(QWidget* w, int key)
{
    // Walks up to the top-level window; each ancestor whose parent is a QMdiSubWindow overwrites
    // window, so the outermost sub-window's content widget is searched, and a widget outside any
    // sub-window gives nullptr.
    QWidget* window = nullptr;
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p->parentWidget()))
            window = sub->widget();
    if (!window)
        return nullptr;
    // For key S this is Alt+S, which is what QKeySequence::mnemonic gives for a caption such as
    // "&Start".
    const QKeySequence wanted(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || !b->isEnabled() || QKeySequence::mnemonic(b->text()) != wanted)
            continue;
        if (found)
            return nullptr;  // two of the window's own: Qt moves between them
        found = b;
    }
    return found;
}

class OwnMnemonicFirst : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Only Alt alone (keypad allowed) qualifies, so Alt+Shift+S passes on; non-widgets are
        // skipped because the next line casts to QWidget.
        if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || !watched->isWidgetType())
            return false;
        QAbstractButton* button = MnemonicButton(static_cast<QWidget*>(watched), k->key());
        if (!button)
            return false;
        // Taking the override keeps the shortcut map out; the key press
        // that follows presses the button as its mnemonic does.
        e->accept();
        // Both events of one keystroke reach here, but only the key press clicks, so a keystroke
        // presses the button once.
        if (e->type() == QEvent::KeyPress)
            button->animateClick();
        return true;
    }
};

}  // namespace

void WindowMnemonicsFirst(QCoreApplication* app)
{
    const QString name = QStringLiteral("WindowMnemonicsFirst");
    // A filter of this name among the application's direct children means an earlier call
    // installed it, so repeat calls do nothing; a null app is ignored.
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    // Parented to the application, the filter lives and is deleted with it.
    auto* filter = new OwnMnemonicFirst(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

void PressButtonsOnEnter(QCoreApplication* app)
{
    const QString name = QStringLiteral("PressButtonsOnEnter");
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new EnterPressesButton(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}
