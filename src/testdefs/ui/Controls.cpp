/*
 * Builds radio option groups whose handler is attached through OnUserChoice, selects or clears
 * their buttons through SetQuietly, and sorts key presses for numeric entry boxes: Enter runs a
 * commit callback and any other key goes to the shared numeric key filter.
 */
#include "Controls.h"

#include "core/KeyFilter.h"
#include "platform/UserToggle.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace testdefs {

QButtonGroup* MouseUpOptions(QWidget* owner, QLayout* layout, const QStringList& captions,
                             const QStringList& tips, std::function<void(int)> handler)
{
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], owner);
        // A caption without its own tip takes the last tip given, and with no tips at all it gets
        // an empty one; for example, two captions with one tip share that tip.
        b->setToolTip(tips.value(i, tips.isEmpty() ? QString() : tips.last()));
        group->addButton(b, i);
        if (layout)
            layout->addWidget(b);
    }
    // Chosen by mouse, keyboard or accessibility alike.
    OnUserChoice(group, owner, handler);
    return group;
}

void SelectOption(QButtonGroup* group, int id)
{
    if (id >= 0) {
        SetQuietly(group->button(id), true);
        return;
    }
    // None chosen: an exclusive group keeps its last button checked otherwise.
    QAbstractButton* checked = group->checkedButton();
    if (!checked)
        return;
    // Exclusivity is turned off just long enough to uncheck the button, then restored so the
    // user's later choices still exclude each other.
    group->setExclusive(false);
    SetQuietly(checked, false);
    group->setExclusive(true);
}

bool IsEnter(QEvent* e)
{
    // Both press and release count as Enter, so a filter can also swallow the release.
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
        return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

bool NumericKeyPress(QLineEdit* box, NumberKind kind, QEvent* e, const std::function<void()>& commit)
{
    // Releases return false so the box handles them itself.
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter is taken here, so the line edit does not act on it as well.
    if (IsEnter(e)) {
        commit();
        return true;
    }
    return FilterNumericKeyPress(box, *k, kind);
}

}  // namespace testdefs
