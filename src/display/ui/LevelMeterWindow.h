#pragma once
// The "Levelmeter" window. It keeps the last picture so that covering and
// uncovering the window repaints it without querying the file again. It
// shows what its owner (ShowLevelMeter, DrawLevelMeter) gives it and tells
// when it closes.
#include "display/LevelMeter.h"

#include <QPointer>
#include <QWidget>

class QLabel;
struct WindowPlacement;

class LevelMeterWindow : public QWidget {
    Q_OBJECT
public:
    // The open window, or nullptr.
    static LevelMeterWindow* instance();
    // Makes the one window, to be adopted and loaded by its owner.
    static LevelMeterWindow* create();
    // Shows the window in its frame at left, top (twips) in state (0
    // normal, 1 minimised, 2 maximised); beside, when given, is the
    // measurement window's frame (twips), which the window is moved off
    // where the main window's area has room to its right or below it.
    void Form_Load(int state, double left, double top, const WindowPlacement* beside);

    void show(const LevelMeterPicture& pic);
    QString caption() const;
    const LevelMeterPicture& picture() const { return picture_; }
    bool hasPicture() const { return hasPicture_; }
    // The window state (0 normal, 1 minimised, 2 maximised) and place in twips.
    void placement(int* state, double* left, double* top) const;

    ~LevelMeterWindow() override;

    // The design client area and the first place, in twips.
    static constexpr int DesignWidth = 4770, DesignHeight = 2535;
    static constexpr int DefaultLeft = 7300, DefaultTop = 0;
    QSize sizeHint() const override;

signals:
    // Closed or deleted, with its window state and place then; told once.
    void closing(int state, double left, double top);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    LevelMeterWindow();
    void Form_Unload();
    QWidget* frame() const;

    QLabel* label1_ = nullptr;
    QWidget* graph_ = nullptr;
    LevelMeterPicture picture_;
    bool hasPicture_ = false;
    bool unloaded_ = false;
};

// Redraws the open level meter window from the current measurement file.
void DrawLevelMeter();
// Opens / closes the window (the menu entry "&View Levelmeter"); the
// window, opened at its stored place and drawn, or the one already open.
LevelMeterWindow* ShowLevelMeter();
void UnloadLevelMeter();
