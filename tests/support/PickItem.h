#pragma once
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <stdexcept>
#include <string>

// Chooses the item named text in a combo box's list as the user does: the
// list opens, the row is highlighted and Enter takes it. Stops with the name
// when the list holds no such item or does not close.

inline void PickItem(QComboBox* box, const QString& text)
{
    const int i = box->findText(text, Qt::MatchFixedString);
    if (i < 0)
        throw std::runtime_error("no item \"" + text.toStdString() + "\" in " + box->objectName().toStdString());
    box->showPopup();
    QAbstractItemView* list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, 5000))
        throw std::runtime_error("the list of " + box->objectName().toStdString() + " did not open");
    list->setCurrentIndex(box->model()->index(i, box->modelColumn(), box->rootModelIndex()));
    QTest::keyClick(list, Qt::Key_Return);
    if (!QTest::qWaitFor([list] { return !list->isVisible(); }, 5000))
        throw std::runtime_error("the list of " + box->objectName().toStdString() + " did not close");
}

// Chooses the item named text with the mouse: a click opens the list, and
// a click on the row (once the list takes clicks: it ignores the release of
// the click that opened it) takes it.
inline void PickItemWithTheMouse(QComboBox* box, const QString& text)
{
    const int i = box->findText(text, Qt::MatchFixedString);
    if (i < 0)
        throw std::runtime_error("no item \"" + text.toStdString() + "\" in " + box->objectName().toStdString());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 8, box->height() / 2));
    QAbstractItemView* list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, 5000))
        throw std::runtime_error("the list of " + box->objectName().toStdString() + " did not open");
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const QModelIndex row = box->model()->index(i, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(row);
    const QPoint at = list->visualRect(row).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (!QTest::qWaitFor([list] { return !list->isVisible(); }, 5000))
        throw std::runtime_error("the list of " + box->objectName().toStdString() + " did not close");
}

// Chooses the row i (or the item named text) from the keyboard, as the user
// does in a list that is closed: the arrow keys step to it, each step taken
// as a choice. The row already chosen needs no key.
inline void ChooseItemByKeysAt(QComboBox* box, int i)
{
    if (i < 0 || i >= box->count())
        throw std::runtime_error("no item " + std::to_string(i) + " in " + box->objectName().toStdString());
    const Qt::Key step = i > box->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
    while (box->currentIndex() != i) {
        const int before = box->currentIndex();
        QTest::keyClick(box, step);
        if (box->currentIndex() == before)
            throw std::runtime_error("the keys do not reach item " + std::to_string(i) + " of " +
                                     box->objectName().toStdString());
    }
}

inline void ChooseItemByKeys(QComboBox* box, const QString& text)
{
    const int i = box->findText(text, Qt::MatchFixedString);
    if (i < 0)
        throw std::runtime_error("no item \"" + text.toStdString() + "\" in " + box->objectName().toStdString());
    ChooseItemByKeysAt(box, i);
}
