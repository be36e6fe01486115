#pragma once
// The window "Color-Definition" (colordef): one button and colour patch for
// each of the 26 colours of the colour table, screen and printer.
#include "core/State.h"

#include <QColor>
#include <QWidget>
#include <array>

class QLabel;

// A colour of the table (red in the low byte) as a Qt colour, and back.
QColor ColorFromTable(uint32_t rgb);
uint32_t ColorToTable(const QColor& c);

class ColorDefinition : public QWidget {
    Q_OBJECT
public:
    explicit ColorDefinition(QWidget* parent = nullptr);

    // The index into the colour table that button n (1..26) edits.
    static size_t TableIndex(int n);

    // The patch of button n shows colour.
    void showColor(int n, const QColor& colour);

signals:
    void colorClicked(int n);  // button n (1..26)
    void closing();            // closed, however; told once

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // The patch of button n at n - 1. The buttons' object names are
    // "Command1" .. "Command26", the patches' "Label1" .. "Label26".
    std::array<QLabel*, 26> colorPatches_{};
    bool unloaded_ = false;
};

// The open window, or nullptr.
ColorDefinition* colordef();
// Opens the window inside the main window, or repaints the open one.
void ShowColorDefinition();
