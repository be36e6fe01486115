#pragma once
#include <QFrame>
#include <QSet>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
enum class NumberKind;
struct MeasurePanelShow;
struct DetectorPanelShow;
struct TrackingPanelShow;

// The page "Settings-Normal": analyzer settings, detector, memory, limit
// lines, setting memories and the tracking generator.
class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* page);
    // What the three panel procedures show.
    void showMeasure(const MeasurePanelShow& s);
    void showDetector(const DetectorPanelShow& s);
    void showTracking(const TrackingPanelShow& s);
    void setTrackingControlsEnabled(bool on);
    void setCenterText(const QString& text);
    void setRefText(const QString& text);
    void setTrackingLevelText(const QString& text);
    // Limit line box 1 (max. hold) or 2 (average).
    void setLimitViewChecked(int which, bool checked);
    void setCalculationChecked(bool checked);
    void setCorrectionChecked(bool checked);

signals:
    // The options' and boxes' signals carry the user's change only, except the
    // video filter and 5 dB/div, which follow every change as before.
    void spanChosen(int id);
    void bandwidthChosen(int id);
    void attenuatorChosen(int id);
    void videoFilterToggled(bool on);
    void dbPerDivToggled(bool on);
    void trackingClicked(bool on);
    void displayModeChosen(int id);
    void memoryViewChosen(int id);
    // Box 1 sample, 2 average, 3 max. hold.
    void traceViewClicked(int box, bool on);
    void limitViewClicked(int which, bool on, const QString& limitName);
    void calculationClicked(bool on);
    void saveMemoryBClicked();
    void saveSettingsClicked();
    void recallSettingsClicked();
    void resetCalculationClicked();
    void settingMemoryChosen(int index);
    void limitNameChosen(int which, const QString& name);
    // A key in a chooser whose list is not empty: enter true for Enter,
    // which chooses the name typed; any other key shows the stored one again.
    void limitNameKeyPressed(int which, const QString& text, bool enter);
    void unitNameKeyPressed(const QString& text, bool enter);
    void configNameKeyPressed(const QString& text, bool enter);
    void unitNameChosen(const QString& name);
    void configNameChosen(const QString& name);
    void correctionClicked(bool on, const QString& configName);
    // Enter in the box.
    void centerFreqEntered(const QString& text);
    void refLevelEntered(const QString& text);
    void trackingLevelEntered(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The groups of the panel, each built with its controls.
    struct SpanGroups {
        QWidget* span;
        QWidget* bandwidth;
        QWidget* attenuator;
    };
    SpanGroups buildSpanGroups();
    QWidget* buildLevels();
    QWidget* buildEmc();
    QWidget* buildAnalyzer();
    QWidget* buildSettings();
    QWidget* buildReadView();
    QWidget* buildTracking();
    void nameControls();
    void wire();
    bool numericKey(QLineEdit* box, QKeyEvent* key, bool release);
    NumberKind numberKind(const QLineEdit* box) const;
    bool comboKey(QComboBox* box, QKeyEvent* key);
    void showNames(QComboBox* box, const QStringList& names, const std::optional<QString>& text);

    QButtonGroup* spanOptions_ = nullptr;
    QButtonGroup* bandwidthOptions_ = nullptr;
    QButtonGroup* attenuatorOptions_ = nullptr;
    QCheckBox* videoFilterBox_ = nullptr;
    QCheckBox* dbPerDivBox_ = nullptr;
    QLineEdit* centerFreqBox_ = nullptr;
    QLineEdit* refLevelBox_ = nullptr;
    QComboBox* unitCombo_ = nullptr;
    QComboBox* configCombo_ = nullptr;
    QCheckBox* correctionBox_ = nullptr;
    QLabel* distanceCaption_ = nullptr;
    QLabel* distanceLabel_ = nullptr;
    QComboBox* maxHoldLimitCombo_ = nullptr;
    QComboBox* averageLimitCombo_ = nullptr;
    QCheckBox* traceViewBoxes_[3] = {};  // "Sample", "Average", "Max. Hold": traceViewClicked 1..3
    QCheckBox* maxHoldLimitBox_ = nullptr;
    QCheckBox* averageLimitBox_ = nullptr;
    QCheckBox* calculationBox_ = nullptr;
    QButtonGroup* displayModeOptions_ = nullptr;
    QPushButton* saveMemoryBButton_ = nullptr;
    QPushButton* saveSettingsButton_ = nullptr;
    QPushButton* recallSettingsButton_ = nullptr;
    QPushButton* resetCalculationButton_ = nullptr;
    QComboBox* settingMemoryCombo_ = nullptr;
    QButtonGroup* memoryViewOptions_ = nullptr;
    QLineEdit* trackingLevelBox_ = nullptr;
    QCheckBox* trackingBox_ = nullptr;
    QLabel* trackingUnitLabel_ = nullptr;
    // The name choosers last shown a list: Enter in an empty one adds what
    // was typed to the box's items, and that is no listed name.
    QSet<const QComboBox*> listed_;
};
