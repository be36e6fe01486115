#pragma once
// The measurement window "Measurement Display", a child of the main window.
// It hosts the chart and its two scales and the controls the signal display
// writes, and hands them to the display as its ChartView.
#include "display/ChartView.h"

#include <QWidget>

class Picture;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Grafik : public QWidget, public ChartView {
    Q_OBJECT
public:
    explicit Grafik(QWidget* parent = nullptr);
    ~Grafik() override;

    // Places the window from the stored layout and binds the data views.
    void Form_Load();
    // Stores the placement into the shared layout.
    void StorePlacement();
    // The window state (0 normal, 1 minimised, 2 maximised) and geometry in twips.
    void placement(int* state, double* left, double* top, double* width, double* height) const;

    Picture* Picture1() const { return picture1_; }
    Picture* Picture2() const { return picture2_; }
    Picture* Picture3() const { return picture3_; }
    QCheckBox* Check1() const { return check1_; }
    QCheckBox* Check5() const { return check5_; }
    QCheckBox* Check6() const { return check6_; }
    QPushButton* Command1() const { return command1_; }
    QPushButton* Command3() const { return command3_; }

    // ChartView
    Surface* chart() override;
    Surface* levelScale() override;
    Surface* freqScale() override;
    void setCaption(const QString& text) override;
    QString caption() const override;
    void setDistanceCaption(const QString& text) override;
    void setDistanceVisible(bool visible) override;
    void setUnitCaption(const QString& text) override;
    void setLogEnabled(bool enabled) override;
    void setLogChecked(bool checked) override;
    void setKnownBandsChecked(bool checked) override;
    void setZoomChecked(bool checked) override;
    void setZoomTexts(const QString& start, const QString& span) override;
    void setReadouts(const CursorTexts& texts) override;
    CursorTexts readouts() const override;
    void setLiveButtonsEnabled(bool enabled) override;
    void setLegendCaption(int index, const QString& text) override;
    void setUncalVisible(bool visible) override;

private:
    // A new size of any picture discards its image; one redraw follows the
    // whole re-layout.
    void scheduleRedraw();
    void Picture1_MouseMove(Qt::MouseButtons buttons, QPointF at);

    Picture* picture1_ = nullptr;
    Picture* picture2_ = nullptr;
    Picture* picture3_ = nullptr;
    QLabel* label5_ = nullptr;
    QLabel* label6_ = nullptr;
    QLabel* label11_ = nullptr;
    QLabel* label2_[4] = {};
    QCheckBox* check1_ = nullptr;
    QCheckBox* check5_ = nullptr;
    QCheckBox* check6_ = nullptr;
    QLineEdit* text2_ = nullptr;
    QLineEdit* text4_ = nullptr;
    QLabel* freqa_ = nullptr;
    QLabel* freqb_ = nullptr;
    QLabel* freqab_ = nullptr;
    QLabel* leva_ = nullptr;
    QLabel* levb_ = nullptr;
    QLabel* levab_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command3_ = nullptr;
    bool redrawPending_ = false;
};
