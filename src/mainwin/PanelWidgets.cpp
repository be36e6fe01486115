/*
 * Builds small panel controls: a check box with caption and tool tip, and a group choice made
 * without running its handlers.
 */
#include "PanelWidgets.h"

#include "platform/UserToggle.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>

void Select(QButtonGroup* g, int id)
{
    SetQuietly(g->button(id), true);
}

QCheckBox* Box(const QString& caption, const QString& tip, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setToolTip(tip);
    return c;
}
