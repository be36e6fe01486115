#pragma once
// A chooser's list refilled only when it changed, so a refresh keeps the
// user's place and text in a list that is the same.
#include <QComboBox>
#include <QStringList>

inline void ReplaceComboItems(QComboBox* box, const QStringList& items)
{
    QStringList now;
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    if (now != items) {
        box->clear();
        box->addItems(items);
    }
}
