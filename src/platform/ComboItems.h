#pragma once
// Filling the choosers of names: a list refilled only when it changed, so a
// refresh keeps the user's place and text in a list that is the same.
#include "ValueInUse.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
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

// A combo box for names: editable, a typed name is not added to its list;
// the owner connects what a choice from the list does.
inline QComboBox* NameCombo(QWidget* parent, const QString& tip)
{
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setToolTip(tip);
    c->setMinimumContentsLength(20);
    return c;
}

// Replaces the list of a combo box when it differs, keeping the text.
inline void SetComboList(QComboBox* box, const QStringList& items)
{
    QStringList now;
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    if (now == items)
        return;
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

// Shows text in an editable chooser as a refresh does: only when it differs
// from what the box shows, and in a box with the focus the caret stays.
inline void ShowComboText(QComboBox* box, const QString& text)
{
    if (box->currentText() == text)
        return;
    if (!box->lineEdit()) {
        box->setEditText(text);
        return;
    }
    ShowReadBack(box->lineEdit(), text);
    // The chooser's own news, as its setEditText tells it.
    QAccessibleValueChangeEvent news(box, text);
    QAccessible::updateAccessibility(&news);
}

// Sets the text quietly (no signal reaches a handler).
inline void SetComboText(QComboBox* box, const QString& text)
{
    const QSignalBlocker block(box);
    // The list's place follows the shown name, so the arrows move on from it.
    box->setCurrentIndex(box->findText(text.trimmed(), Qt::MatchFixedString));
    ShowComboText(box, text);
}
