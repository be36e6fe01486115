#pragma once
// The "Levelmeter" window. It keeps the last picture so that covering and
// uncovering the window repaints it without querying the file again.
#include "display/LevelMeter.h"

#include <QPointer>
#include <QWidget>

class QLabel;

class LevelMeterWindow : public QWidget {
    Q_OBJECT
public:
    // The open window, or nullptr.
    static LevelMeterWindow* instance();
    // Creates and loads the window when it is not loaded.
    static LevelMeterWindow* load();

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
    void Form_Load();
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
// Opens / closes the window (the menu entry "&View Levelmeter").
void ShowLevelMeter();
void UnloadLevelMeter();
