#include "InactiveControls.h"

#include "HeldInput.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QValidator>
#include <functional>
#include <utility>
#include <vector>

namespace {

// A caption as shown: "&&" is one ampersand, a single one marks the mnemonic.
QString WithoutMnemonic(QString s)
{
    s.replace(QLatin1String("&&"), QLatin1String("\x01"));
    s.remove(QLatin1Char('&'));
    s.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return s;
}

// A control's own name as Qt gives it (its accessible name, else the label
// that is its buddy), but never the title of the group it stands in, which
// Qt falls back to and which every control of that group would share.
QString OwnName(const QWidget* w)
{
    if (!w->accessibleName().isEmpty())
        return w->accessibleName();
    if (const QWidget* parent = w->parentWidget())
        for (const QObject* o : parent->children())
            if (auto* label = qobject_cast<const QLabel*>(o); label && label->buddy() == w)
                return WithoutMnemonic(label->text());
    return {};
}

// A window behind a modal dialog takes no mouse and no keys; a control of it
// takes nothing from the accessibility interface either.
bool BehindModal(const QWidget* w)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->isAncestorOf(w) || modal == w)
        return false;
    // A window opened from the dialog is not behind it.
    for (const QWidget* p = w->window(); p; p = p->parentWidget())
        if (p == modal)
            return false;
    if (modal->windowModality() != Qt::WindowModal)
        return true;
    for (const QWidget* p = modal->parentWidget(); p; p = p->parentWidget())
        if (p->window() == w->window())
            return true;
    return false;
}

// The accessibility interface of an entry box: Qt's own, but the value and
// the editable text are refused while the box cannot be typed into.
class EntryAccessible : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit EntryAccessible(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }
    bool writable() const
    {
        return box()->isEnabled() && box()->isVisible() && !box()->isReadOnly() && !BehindModal(box());
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->echoMode() == QLineEdit::Normal ? box()->text() : QString();
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString s = OwnName(box());
        return s.isEmpty() ? box()->placeholderText() : s;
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

// The key of a caption's mnemonic, as Qt reports it ("Alt+S" for "&Start").
QString MnemonicKey(const QString& caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return QKeySequence(Qt::ALT).toString(QKeySequence::NativeText) + caption.at(i + 1);
    }
    return {};
}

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
    bool usable() const { return button()->isEnabled() && button()->isVisible() && !BehindModal(button()); }

    // Named as Qt names a button: by its own caption first, so that the
    // options of one group are not all called after the group.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!button()->accessibleName().isEmpty())
                return button()->accessibleName();
            const QString caption = WithoutMnemonic(button()->text());
            return caption.isEmpty() ? OwnName(button()) : caption;
        }
        if (t == QAccessible::Accelerator) {
            auto* push = qobject_cast<QPushButton*>(button());
            if (push && push->isDefault())
                return QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
            return MnemonicKey(button()->text());
        }
        return QAccessibleWidget::text(t);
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
    // While the line is in an exchange the press takes its turn after it, as
    // a click does (HeldInput.h); then only if the control can still act.
    void doAction(const QString& name) override
    {
        if (!usable())
            return;
        const bool press = name == QAccessibleActionInterface::pressAction();
        if (!press && name != QAccessibleActionInterface::toggleAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        QPointer<QAbstractButton> b = button();
        // Taken later, among the clicks held with it, it clicks at once:
        // an animated click would come after the clicks that follow it.
        const bool later = !TakesInputAtOnce(b) && InputGateHoldsCalls();
        TakeInTurn(b, [b, press, later] {
            if (!b || !b->isEnabled() || !b->isVisible() || BehindModal(b))
                return;
            if (!press)
                b->toggle();
            else if (later)
                b->click();
            else
                b->animateClick();
        }, b);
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

// Whether the window of a menu bar is behind a modal dialog; each menu's
// items follow it as they follow their menu.
class BlockWatch : public QObject {
public:
    explicit BlockWatch(QMenuBar* bar) : QObject(bar) { bar->installEventFilter(this); }
    bool blocked() const { return blocked_; }
    void add(std::function<void()> follow) { follows_.push_back(std::move(follow)); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowUnblocked) {
            blocked_ = e->type() == QEvent::WindowBlocked;
            for (const auto& f : follows_)
                f();
        }
        return false;
    }

private:
    bool blocked_ = false;
    std::vector<std::function<void()>> follows_;
};

void FollowMenu(QMenu* menu, BlockWatch* watch)
{
    auto* group = new QActionGroup(menu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* a : menu->actions()) {
        if (!a->actionGroup())
            group->addAction(a);
        if (QMenu* sub = a->menu())
            FollowMenu(sub, watch);
    }
    QAction* own = menu->menuAction();
    QPointer<QActionGroup> g(group);
    QPointer<BlockWatch> w(watch);
    auto follow = [g, own, w] {
        if (!g)
            return;
        g->setEnabled(own->isEnabled() && !(w && w->blocked()));
        g->setVisible(own->isVisible());
    };
    QObject::connect(own, &QAction::changed, group, follow);
    watch->add(follow);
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
    auto* watch = new BlockWatch(bar);
    for (QAction* a : bar->actions())
        if (QMenu* m = a->menu())
            FollowMenu(m, watch);
}
