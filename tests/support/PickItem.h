#pragma once
#include <QAbstractItemView>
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
