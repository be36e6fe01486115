#pragma once
// Small builders the measurement window's panels share.
class QButtonGroup;
class QCheckBox;
class QString;
class QWidget;

// Selects option id of a group without running its handlers.
void Select(QButtonGroup* g, int id);
// A check box with its caption and tool tip.
QCheckBox* Box(const QString& caption, const QString& tip, QWidget* parent);
