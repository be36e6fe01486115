#pragma once
#include <QFrame>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The EMC view frame below the tabs: paint mode and zoom.
class ViewFrame : public QFrame {
    Q_OBJECT
public:
    explicit ViewFrame(QWidget* parent);
    // 0 both polarisations, 1 horizontal/L, 2 vertical/N.
    void setPaintMode(int mode);
    void setZoomChecked(bool checked);
    void setZoomTexts(const QString& start, const QString& span);
    void setZoomStart(const QString& start);
    void enableZoomControls(bool on);
    void setZoomSwitchEnabled(bool enabled);

signals:
    void paintModeChosen(int id);
    void zoomToggled(bool on);
    // 0 "+", 1 "-".
    void zoomStepClicked(int direction);
    // Enter in a zoom box, or leaving it.
    void zoomStartEntered(const QString& text);
    void zoomSpanEntered(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Enter, or the user leaving the box, takes its entry.
    void commitZoom(QLineEdit* box);

    QButtonGroup* paintModeOptions_ = nullptr;
    QCheckBox* zoomBox_ = nullptr;
    QLabel* zoomStartLabel_ = nullptr;
    QLineEdit* zoomStartBox_ = nullptr;
    QLabel* zoomSpanLabel_ = nullptr;
    QLineEdit* zoomSpanBox_ = nullptr;
    QPushButton* zoomStepButtons_[2] = {};
};
