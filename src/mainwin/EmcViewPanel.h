#pragma once
#include <QFrame>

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
    QCheckBox* viewBoxes_[9] = {};  // 1..8 used
    QLineEdit* ambientDistanceBox_ = nullptr;
    QPushButton* newTestButton_ = nullptr;
    QPushButton* deleteTestButton_ = nullptr;
};
