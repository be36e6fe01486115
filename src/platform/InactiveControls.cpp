#include "InactiveControls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QValidator>

namespace {

// The accessibility interface of an entry box: Qt's own, but the value and
// the editable text are refused while the box cannot be typed into.
class EntryAccessible : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit EntryAccessible(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }
    bool writable() const { return box()->isEnabled() && box()->isVisible() && !box()->isReadOnly(); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->echoMode() == QLineEdit::Normal ? box()->text() : QString();
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = box()->placeholderText();
        return s;
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (!writable())
            return;
        QString s = text;
        int pos = 0;
        if (box()->validator() && box()->validator()->validate(s, pos) != QValidator::Acceptable)
            return;
        box()->setText(s);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = writable();
        s.readOnly = !writable();
        s.selectableText = true;
        if (box()->hasSelectedText())
            s.selected = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Text: what the box shows.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    QRect characterRect(int) const override { return {}; }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    int offsetAtPoint(const QPoint& point) const override { return box()->cursorPositionAt(box()->mapFromGlobal(point)); }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && box()->hasSelectedText()) {
            *start = box()->selectionStart();
            *end = *start + int(box()->selectedText().size());
        }
    }
    QString text(int start, int end) const override { return text(QAccessible::Value).mid(start, end - start); }
    int characterCount() const override { return int(text(QAccessible::Value).size()); }
    void removeSelection(int) override { box()->deselect(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    void setSelection(int, int start, int end) override { box()->setSelection(start, end - start); }
    void scrollToSubstring(int, int) override {}

    // Editable text: refused while the box cannot be typed into.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        QString s = box()->text();
        if (start < 0 || end < start || end > s.size())
            return;
        s.replace(start, end - start, text);
        setText(QAccessible::Value, s);
    }
};

// The accessibility interface of a push button, check box or option: Qt's
// own checks only that the control is enabled; a hidden one acted.
class ButtonAccessible : public QAccessibleWidget {
public:
    ButtonAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role)
    {
        if (button->isCheckable())
            addControllingSignal(QStringLiteral("toggled(bool)"));
        else
            addControllingSignal(QStringLiteral("clicked()"));
    }

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    bool usable() const { return button()->isEnabled() && button()->isVisible(); }

    QString text(QAccessible::Text t) const override
    {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty()) {
            s = button()->text();
            s.replace(QLatin1String("&&"), QLatin1String("\x01"));
            s.remove(QLatin1Char('&'));
            s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        }
        return s;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isCheckable())
            s.checkable = true;
        if (button()->isChecked())
            s.checked = true;
        if (button()->isDown())
            s.pressed = true;
        if (auto* box = qobject_cast<QCheckBox*>(button()); box && box->checkState() == Qt::PartiallyChecked)
            s.checkStateMixed = true;
        if (auto* push = qobject_cast<QPushButton*>(button()); push && push->isDefault())
            s.defaultButton = true;
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (usable())
            names << (role() == QAccessible::CheckBox || role() == QAccessible::RadioButton
                          ? QAccessibleActionInterface::toggleAction()
                          : QAccessibleActionInterface::pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (!usable())
            return;
        if (name == QAccessibleActionInterface::pressAction())
            button()->animateClick();
        else if (name == QAccessibleActionInterface::toggleAction())
            button()->toggle();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* GuardFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QLineEdit"))
        if (auto* box = qobject_cast<QLineEdit*>(object))
            return new EntryAccessible(box);
    if (className == QLatin1String("QPushButton"))
        return new ButtonAccessible(static_cast<QAbstractButton*>(object), QAccessible::Button);
    if (className == QLatin1String("QCheckBox"))
        return new ButtonAccessible(static_cast<QAbstractButton*>(object), QAccessible::CheckBox);
    if (className == QLatin1String("QRadioButton"))
        return new ButtonAccessible(static_cast<QAbstractButton*>(object), QAccessible::RadioButton);
    return nullptr;
}

void FollowMenu(QMenu* menu)
{
    auto* group = new QActionGroup(menu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* a : menu->actions()) {
        if (!a->actionGroup())
            group->addAction(a);
        if (QMenu* sub = a->menu())
            FollowMenu(sub);
    }
    QAction* own = menu->menuAction();
    QPointer<QActionGroup> g(group);
    auto follow = [g, own] {
        if (!g)
            return;
        g->setEnabled(own->isEnabled());
        g->setVisible(own->isVisible());
    };
    QObject::connect(own, &QAction::changed, group, follow);
    follow();
}

}  // namespace

void GuardAccessibleEntry()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(GuardFactory);
}

void ItemsFollowTheirMenus(QMenuBar* bar)
{
    if (!bar)
        return;
    for (QAction* a : bar->actions())
        if (QMenu* m = a->menu())
            FollowMenu(m);
}
