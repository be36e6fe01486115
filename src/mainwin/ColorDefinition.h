#pragma once
// The window "Color-Definition" (colordef): one button and colour patch for
// each of the 26 colours of the colour table, screen and printer.
#include "core/State.h"

#include <QColor>
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

// A colour of the table (red in the low byte) as a Qt colour, and back.
QColor ColorFromTable(uint32_t rgb);
uint32_t ColorToTable(const QColor& c);

class ColorDefinition : public QWidget {
public:
    explicit ColorDefinition(QWidget* parent = nullptr);

    // Buttons and patches by their numbers 1..26.
    QPushButton* Command(int n) const { return command_[size_t(n - 1)]; }
    QLabel* Label(int n) const { return label_[size_t(n - 1)]; }
    // The index into the colour table that button n edits.
    static size_t TableIndex(int n);

    void Form_Load();
    void Command_Click(int n);
    void Form_Unload();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void showPatch(int n);
    std::array<QPushButton*, 26> command_{};
    std::array<QLabel*, 26> label_{};
    bool unloaded_ = false;
};

// The open window, or nullptr.
ColorDefinition* colordef();
// Opens the window inside the main window, or repaints the open one.
void ShowColorDefinition();
