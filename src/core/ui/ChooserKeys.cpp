/*
 * Key presses on a name chooser become choices. ChooserKeyPress moves through the list, opens it
 * or searches it, and reports each move through Choose as a mouse pick would be reported. The two
 * classifiers tell a curve editor or the settings page whether a key chooses, types or is left to
 * the box.
 */
#include "ChooserKeys.h"

#include "core/KeyFilter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>

namespace {

// A choice made with the keys: as one made in the list with the mouse.
void Choose(QComboBox* box, int row)
{
    // A row off either end, or the row already shown, emits nothing: Up on row 0 is a handled key
    // without a choice.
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
    // The keypad modifier is dropped so the arrows and Page keys of the number pad count as plain
    // keys.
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
            // Page Up and Page Down move one row, just as the arrows do.
            Choose(box, down ? box->currentIndex() + 1 : box->currentIndex() - 1);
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
    // The view's current row is set to the box's row, so the search starts from the name shown.
    // When nothing matches, the row stays the same, nothing is chosen, and the key still counts as
    // handled.
    list->setCurrentIndex(box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex()));
    const int before = list->currentIndex().row();
    list->keyboardSearch(k->text());
    const int row = list->currentIndex().row();
    if (row != before)
        Choose(box, row);
    return true;
}

ListChooserKey ToldChooserKeyOf(const QKeyEvent& key)
{
    if (key.text().isEmpty())
        return ListChooserKey::Other;
    // Any key that carries text counts here, so Backspace and Escape are Typed. An Enter key that
    // carries text is Enter.
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ? ListChooserKey::Enter : ListChooserKey::Typed;
}

ListChooserKey ListChooserKeyOf(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return ListChooserKey::Enter;
    // This classifier needs printable text: Backspace and other control characters are Other, and
    // Enter is recognised by its key alone.
    if (key.text().isEmpty() || !key.text().at(0).isPrint())
        return ListChooserKey::Other;
    return ListChooserKey::Typed;
}
