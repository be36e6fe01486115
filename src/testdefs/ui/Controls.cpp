#include "Controls.h"

#include "core/KeyFilter.h"
#include "platform/UserToggle.h"

#include <QAbstractItemView>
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
    group->setExclusive(false);
    SetQuietly(checked, false);
    group->setExclusive(true);
}

namespace {

// A choice made with the keys: as one made in the list with the mouse.
void choose(QComboBox* box, int row)
{
    if (row < 0 || row >= box->count() || row == box->currentIndex())
        return;
    box->setCurrentIndex(row);
    emit box->activated(row);
    emit box->textActivated(box->itemText(row));
}

}  // namespace

bool ChooserKeyPress(QComboBox* box, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    switch (k->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (mods != Qt::NoModifier && mods != Qt::AltModifier)
            return false;
        if (mods == Qt::AltModifier) {
            box->showPopup();
        } else {
            const bool down = k->key() == Qt::Key_Down || k->key() == Qt::Key_PageDown;
            choose(box, down ? box->currentIndex() + 1 : box->currentIndex() - 1);
        }
        return true;
    case Qt::Key_F4:
    case Qt::Key_Space:
        if (mods != Qt::NoModifier)
            return false;
        box->showPopup();
        return true;
    default:
        break;
    }
    const std::optional<QChar> typed = TypedCharacter(*k);
    if (!typed || (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // The list's own search: a letter typed soon after another extends the text searched for.
    QAbstractItemView* list = box->view();
    list->setCurrentIndex(box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex()));
    const int before = list->currentIndex().row();
    list->keyboardSearch(k->text());
    const int row = list->currentIndex().row();
    if (row != before)
        choose(box, row);
    return true;
}

bool IsEnter(QEvent* e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
        return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

bool NumericKeyPress(QLineEdit* box, QEvent* e, const std::function<void()>& commit)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (IsEnter(e)) {
        commit();
        return true;
    }
    return FilterNumericKeyPress(box, *k);
}

}  // namespace testdefs
