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
public:
    explicit ColorDefinition(QWidget* parent = nullptr);

    // The index into the colour table that button n (1..26) edits.
    static size_t TableIndex(int n);

    void Form_Load();
    void Form_Unload();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Command_Click(int n);
    void showPatch(int n);
    // The patch of button n at n - 1. The buttons' object names are
    // "Command1" .. "Command26", the patches' "Label1" .. "Label26".
    std::array<QLabel*, 26> colorPatches_{};
    bool unloaded_ = false;
};

// The open window, or nullptr.
ColorDefinition* colordef();
// Opens the window inside the main window, or repaints the open one.
void ShowColorDefinition();
