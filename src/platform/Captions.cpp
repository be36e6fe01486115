#include "Captions.h"

#include <QLabel>
#include <QString>
#include <QWidget>

void NameByUnshownCaption(QWidget* control, const QString& caption)
{
    if (!control || !control->parentWidget())
        return;
    control->setAccessibleName(caption);
    // Qt finds the labels that name a control among its siblings.
    auto* label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    label->hide();
}
