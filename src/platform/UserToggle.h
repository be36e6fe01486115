#pragma once
// Check boxes and options whose handler runs for the user's change only.
// The user changes a box by mouse, by the space key or through the
// accessibility toggle action (what screen readers use); the last one emits
// toggled but not clicked, so these handlers follow toggled and the program
// sets such a box through SetQuietly, which runs nothing.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalBlocker>
#include <utility>

// handler(bool checked) runs when the user changes box.
template <class F>
void OnUserToggle(QAbstractButton* box, QObject* context, F&& handler)
{
    QObject::connect(box, &QAbstractButton::toggled, context, std::forward<F>(handler));
}

// handler(int id) runs when the user chooses another option of group.
template <class F>
void OnUserChoice(QButtonGroup* group, QObject* context, F handler)
{
    QObject::connect(group, &QButtonGroup::idToggled, context, [handler](int id, bool on) {
        if (on)
            handler(id);
    });
}

// The program's own change of a box or an option: no handler runs.
inline void SetQuietly(QAbstractButton* box, bool checked)
{
    if (!box)
        return;
    const QSignalBlocker quietBox(box);
    const QSignalBlocker quietGroup(box->group());
    box->setChecked(checked);
}
