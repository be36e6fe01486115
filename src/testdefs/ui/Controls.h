#pragma once
// Small controls the definition tabs and dialogs share.
#include "platform/ComboItems.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

class QButtonGroup;
class QLineEdit;
class QObject;
class QEvent;
enum class NumberKind;

namespace testdefs {

// An option group with its documented indices as ids; handler(index) (the
// group's MouseUp handler) runs when the user chooses an element, by mouse,
// keyboard or accessibility alike, never for the program's choice.
QButtonGroup* MouseUpOptions(QWidget* owner, QLayout* layout, const QStringList& captions,
                             const QStringList& tips, std::function<void(int)> handler);
// Selects element id without running a handler; an id outside the group
// leaves the selection as it was.
void SelectOption(QButtonGroup* group, int id);

// The numeric entry rule of the entry boxes for a key press: Enter runs
// commit, every other key goes through the number boxes' one key filter
// (core/KeyFilter.h) as a box of kind. True when the key was taken.
bool NumericKeyPress(QLineEdit* box, NumberKind kind, QEvent* e, const std::function<void()>& commit);
// True for Return or Enter, pressed or released.
bool IsEnter(QEvent* e);

}  // namespace testdefs
