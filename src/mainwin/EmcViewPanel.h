#pragma once
#include <QFrame>
#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The view boxes of the page "Settings-EMC" and the test definition beside them.
class EmcViewPanel : public QFrame {
    Q_OBJECT
public:
    explicit EmcViewPanel(QWidget* page);
    // Box 1..8 as the EMC test engine shows it.
    void setViewChecked(int box, bool checked);
    void setAmbientDistanceText(const QString& text);

signals:
    // "QPeak" (box 2) follows every change, the others the user only.
    void viewChanged(int box, bool on);
    void ambientDistanceEntered(const QString& text);
    void newTestClicked();
    void deleteTestClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Boxes 1..8 in the engine's order.
    std::array<QCheckBox*, 8> viewBoxes() const;
    QCheckBox* viewBox(int box) const { return viewBoxes()[size_t(box - 1)]; }

    QCheckBox* peakBox_ = nullptr;  // 1 "Peak"
    QCheckBox* quasiPeakBox_ = nullptr;  // 2 "QPeak"
    QCheckBox* averageBox_ = nullptr;  // 3 "Average"
    QCheckBox* sweepBox_ = nullptr;  // 4 "Sweep"
    QCheckBox* ambientHorizontalBox_ = nullptr;  // 5 "Calc/View Horizontal"
    QCheckBox* ambientVerticalBox_ = nullptr;  // 6 "Calc/View Vertical"
    QCheckBox* calcOnBox_ = nullptr;  // 7 "Calc On"
    QCheckBox* viewAmbientBox_ = nullptr;  // 8 "View Ambient"
    QLineEdit* ambientDistanceBox_ = nullptr;
    // Enter was pressed in the ambient box and not yet released: only such a
    // release commits (not one of the Enter that closed a notice over it).
    bool enterPressedInBox_ = false;
    QPushButton* newTestButton_ = nullptr;
    QPushButton* deleteTestButton_ = nullptr;
};
