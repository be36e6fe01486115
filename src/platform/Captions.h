#pragma once
// A control that the window shows without a caption of its own (a chooser
// under the box whose unit it chooses, a list below the window's title) is
// named by the caption it would have: a screen reader names a chooser on this
// desktop by what it shows and by the label that names it, a box or a list by
// its name, and both by a label before the title of the group they stand in.
class QString;
class QWidget;

// Names control by caption: its accessible name, and a label that names it
// but is never shown. Once the control has its parent.
void NameByUnshownCaption(QWidget* control, const QString& caption);
